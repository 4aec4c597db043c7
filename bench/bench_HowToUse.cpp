// What the How to Use walkthrough costs the main thread in the main window over a store of
// 10,000 chats: the worst frame (the longest stretch the event loop could not turn, see
// MainThreadProbe) and the stretches over 50 ms, for its first opening, each step (Next and
// Back), the clip's restarts at its end while it plays, closing, and opening again. Each
// action is watched for a while after its click, since the player opens its clip after it.
// The clips are cached local copies, 1280x720 and two seconds long.
// `bench_HowToUse [runs] [ahead]`: with "ahead", the start's preparations (the videos'
// preload, and whatever else that step does) run and settle for 3 s before the first opening;
// without, the first opening finds nothing loaded. One first opening a process: run the
// program several times for several of them. Prints figures; never passes or fails on them.
#include "BenchEnvironment.h"
#include "BenchFigures.h"
#include "BenchStore.h"
#include "MainThreadProbe.h"
#include "MainWindowScene.h"

#include "app/StartupSequence.h"
#include "engagement/HowToUseVideoCache.h"
#include "platform/UserDefaults.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

namespace {

QByteArray makeClip()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("clip.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=1280x720:rate=25:duration=2", "-pix_fmt", "yuv420p", "-c:v",
                  "libx264", "-preset", "ultrafast", out});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return {};
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs action, then lets the event loop run for watchMs, with the probe's turns throughout.
void watch(MainThreadProbe &probe, const std::function<void()> &action, int watchMs)
{
    probe.start();
    action();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < watchMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    probe.stop();
}

struct Row {
    // From the click to the frame that shows what it opened (openings only).
    BenchFigures::Series clickCpu, clickWall;
    BenchFigures::Series worst;
    BenchFigures::Series worstCpu;
    BenchFigures::Series long50;
};

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    environment.applicationCreated(); // prints the cores and the load
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    const bool ahead = argc > 2 && QByteArray(argv[2]) == "ahead";
    std::printf("aim: no main-thread stretch over 50 ms while opening, stepping, looping or "
                "closing\n");

    MainViewModel state(benchServices());
    MainViewModel::setShared(&state);
    fillBenchStore(state, 10000, plainConversation(20));

    const QByteArray clip = makeClip();
    if (clip.isEmpty()) {
        std::printf("ffmpeg is not installed: nothing to play\n");
        return 1;
    }
    // The host is not there; every step's clip is cached.
    QList<QUrl> urls;
    for (int n = 1; n <= HowToUseVideoCache::videoCount; ++n)
        urls << QUrl(QStringLiteral("http://127.0.0.1:9/dudava/howToUseNew/%1.mp4").arg(n));
    HowToUseVideoCache::resetForTesting(urls);
    for (int n = 1; n <= HowToUseVideoCache::videoCount; ++n) {
        QFile file(HowToUseVideoCache::cacheDirectory() + QStringLiteral("/%1.mp4").arg(n));
        if (!file.open(QIODevice::WriteOnly) || file.write(clip) != clip.size())
            return 1;
    }

    MainWindowScene scene(state);
    if (ahead) {
        StartupSequence::Steps::standard(&state).preloadVideos();
        scene.settle(3000);
    }
    MainThreadProbe probe;
    probe.countStretchesOver(50);
    std::map<std::string, Row> rows;
    const auto add = [&](const std::string &name) {
        rows[name].worst.add(probe.worstFrameMs());
        rows[name].worstCpu.add(probe.worstFrameCpuMs());
        rows[name].long50.add(probe.longStretches());
    };
    FrameCost opened;
    const auto open = [&] { opened = scene.click(QStringLiteral("entryHowToUse")); };
    const auto addOpening = [&](const std::string &name) {
        rows[name].clickCpu.add(opened.cpuMs);
        rows[name].clickWall.add(opened.wallMs);
    };
    const auto next = [&] { scene.click(QStringLiteral("howToUseNextButton")); };
    const auto back = [&] { scene.click(QStringLiteral("howToUseBackButton")); };
    const auto close = [&] { scene.click(QStringLiteral("howToUseCloseButton")); };

    watch(probe, open, 1500);
    const std::string first = ahead ? "first opening, prepared ahead" : "first opening, cold";
    add(first);
    addOpening(first);
    for (int run = 0; run < runs; ++run) {
        for (int step = 0; step < 9; ++step) {
            watch(probe, next, 600);
            add("a step (Next), to 600 ms after");
        }
        watch(probe, back, 600);
        add("a step (Back), to 600 ms after");
        // Two-second clips: three restarts or more.
        watch(
            probe, [] {}, 6500);
        add("6.5 s of one clip playing, restarts at its end included");
        watch(probe, close, 800);
        add("close, to 800 ms after");
        watch(probe, open, 1500);
        add("opening again, to 1.5 s after");
        addOpening("opening again, to 1.5 s after");
    }
    watch(probe, close, 800);

    std::printf("How to Use over 10,000 chats, %d runs (one first opening):\n", runs);
    for (const auto &[name, row] : rows) {
        std::printf("  %-58s worst frame %s\n", name.c_str(), row.worst.text("ms", 1).c_str());
        if (row.clickWall.runs() > 0) {
            std::printf("  %-58s   click to its frame: %s wall, %s main-thread CPU\n", "",
                        row.clickWall.text("ms", 1).c_str(), row.clickCpu.text("ms", 1).c_str());
        }
        std::printf("  %-58s   main-thread CPU within it: %s\n", "",
                    row.worstCpu.text("ms", 1).c_str());
        std::printf("  %-58s   stretches over 50 ms: %s\n", "", row.long50.text("", 0).c_str());
    }
    return 0;
}
