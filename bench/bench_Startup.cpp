// The program's start against two references of the same window size, in the same run, on the
// same display (Xvfb), all drawing with the renderer the program picks on this machine: the
// floor (StartupFloor.cpp: the widget application object, one text, a Controls button and text
// field, TLS set up and one SQLite query: what the Qt parts the program needs cost by
// themselves), and a bare Qt Quick window with one text. The three are started in turn as real
// processes, 9 times each (each first, second and last in a third of the rounds), over stores of
// 0, 1,000 and 10,000 chats filled through the store's own code. Measured: the first swapped
// frame (the program's is its splash); the start, for the program its settled window (the
// splash gone, the first screen with its lists drawn) less the start-up routine's own waits,
// which the program reports, for the floor its first frame with TLS and the query done, for the
// bare window its first frame; the settled memory (PSS and RSS from /proc). The program's
// figures are printed as ratios to the floor's and to the bare window's. Every figure is the
// median of the runs with its minimum, maximum and the runs taken on a busy machine. Then the
// idle check: frames drawn and CPU used in 3 s of rest after the start, for the program twice:
// with the advert's animated picture playing (its frames are the picture's own, by design), then
// with the advert switched off in the stand-in's configuration, which is the rest the floor and
// the bare window are compared with. The program runs against the stand-in backend, as
// `make run` starts it.
//
//   bench_Startup                 the whole run
//   bench_Startup --program PATH  measures another build of the program in its place, for a
//                                 before/after comparison (this build's program still prepares
//                                 the stores, so both start from the same ones)
//   bench_Startup --chats N,N     only these store sizes
//   bench_Startup --fill N        (internal) fills the store under the XDG folders it is given

#include "BenchFigures.h"
#include "BenchStore.h"
#include "app/AppEnvironment.h"
#include "core/ChatMessage.h"
#include "shell/MainViewModel.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The bare window, the floor and the program, started in turn.
constexpr int programCount = 3;
// A multiple of the programs' count, so that each starts in each place of a round equally often
// and the order favours none.
constexpr int runsPerProgram = BenchFigures::minimumRuns + 2;
static_assert(runsPerProgram % programCount == 0);
constexpr int idleRuns = 3; // of the 9, the first ones also rest 3 s
constexpr qint64 idleMs = 3000;
constexpr double firstFrameAim = 1.5; // splash's first frame / bare window's
constexpr double settledAim = 1.5;    // settled window less the routine's waits / bare window's
constexpr double memoryAim = 2.0;     // program / bare window
// "Within a few per cent" of the floor: the program's start and memory beyond what its Qt parts
// cost by themselves.
constexpr double floorAim = 1.1;
constexpr qint64 settleLimitMs = 12000; // after the start-up routine has ended
constexpr qint64 startLimitMs = 60000;

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// --- Filling a store through the program's own code -----------------------------------------

int fill(int argc, char **argv, int count)
{
    AppEnvironment::configureProcessEnvironment();
    QApplication app(argc, argv);
    AppEnvironment::configureApplication();

    MainViewModel main(MainViewModel::Services::standard());
    MainViewModel::setShared(&main);
    // A returning user: the first-launch notices were seen.
    main.preferences()->setHasAcknowledgedOnboarding(true);
    main.preferences()->setHasAcknowledgedDataRetention(true);
    main.preferences()->setHasShownLaunchAtLoginIntro(true);

    // Ten turns: short questions, answers of a few paragraphs.
    QList<ChatMessage> messages;
    for (int i = 0; i < 10; ++i) {
        ChatMessage message;
        const bool answer = i % 2;
        message.role =
            answer ? ChatMessage::MessageRole::assistant : ChatMessage::MessageRole::user;
        message.content =
            answer ? QStringLiteral("Here is what I found about turn %1.\n\n"
                                    "- The first point, with **some emphasis** and a `code span`.\n"
                                    "- A second point that runs a little longer, so that the "
                                    "answer reads like a real one and wraps over lines.\n\n")
                         .arg(i)
                         .repeated(3)
                   : QStringLiteral("Question %1: how do lanterns keep their light in the wind?")
                         .arg(i);
        messages.append(message);
    }
    if (fillBenchStore(main, count, messages).isEmpty() && count > 0) {
        std::fprintf(stderr, "the store could not be saved\n");
        return 1;
    }
    MainViewModel::setShared(nullptr);
    return 0;
}

// --- Measuring one start -------------------------------------------------------------------

struct Program {
    const char *name;
    QString path;
    bool settles;     // reports when it has settled
    bool showsAdvert; // shows the stand-in's advert, whose picture is animated
};

struct Sample {
    BenchFigures::Load load;
    QByteArray renderer;
    double firstFrameMs = 0;
    double settledMs = 0;
    double waitsMs = 0;
    double pssMiB = 0;
    double rssMiB = 0;
    std::optional<int> idleFrames;
    double idleCpuSeconds = 0;
    std::optional<int> idleFramesWithoutAdvert;
    double idleCpuSecondsWithoutAdvert = 0;
};

struct Memory {
    double pssMiB = 0;
    double rssMiB = 0;
};

std::optional<Memory> memoryOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Memory memory;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "Pss:")
            memory.pssMiB = parts[1].toDouble() / 1024.0;
        else if (parts[0] == "Rss:")
            memory.rssMiB = parts[1].toDouble() / 1024.0;
    }
    return memory;
}

// User and system CPU of every thread of the process, in seconds.
double cpuSecondsOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Reads the child's report lines ("frame <ns>", "startup-finished <ns>", "renderer <name>",
// "waits <ms> <ms> <ms>", "settled <ns>") as they come.
struct Reader {
    QProcess &process;
    qint64 firstFrameNs = 0;
    qint64 settledNs = 0;
    qint64 frames = 0;
    qint64 waitsMs = 0;
    QByteArray renderer;
    bool startupFinished = false;

    void pump(int waitMs)
    {
        if (!process.canReadLine())
            process.waitForReadyRead(waitMs);
        while (process.canReadLine()) {
            const QList<QByteArray> parts = process.readLine().trimmed().split(' ');
            if (parts.size() == 4 && parts[0] == "waits") {
                waitsMs = parts[1].toLongLong() + parts[2].toLongLong() + parts[3].toLongLong();
                continue;
            }
            if (parts.size() != 2)
                continue;
            if (parts[0] == "renderer") {
                renderer = parts[1];
            } else if (parts[0] == "settled") {
                settledNs = parts[1].toLongLong();
            } else if (parts[0] == "frame") {
                ++frames;
                if (!firstFrameNs)
                    firstFrameNs = parts[1].toLongLong();
            } else if (parts[0] == "startup-finished") {
                startupFinished = true;
            }
        }
    }
    // Pumps until the condition holds or the time is up.
    template <class Condition> bool until(qint64 limitMs, Condition condition)
    {
        const qint64 end = monotonicNs() + limitMs * 1000000;
        while (!condition()) {
            if (process.state() != QProcess::Running || monotonicNs() > end)
                return false;
            pump(20);
        }
        return true;
    }
};

// A child's state for a report: still running (with its scheduler state and what it waits
// in) or how it ended.
QString childState(const QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return process.exitStatus() == QProcess::CrashExit
                   ? QStringLiteral("crashed (signal %1)").arg(process.exitCode())
                   : QStringLiteral("exited with status %1").arg(process.exitCode());
    const qint64 pid = process.processId();
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    QByteArray state = "?";
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        state = line.mid(line.lastIndexOf(')') + 2, 1);
    }
    const QByteArray waiting = wchan.open(QIODevice::ReadOnly) ? wchan.readAll() : QByteArray();
    return QStringLiteral("still running as %1 (state %2%3)")
        .arg(pid)
        .arg(QString::fromLatin1(state))
        .arg(waiting.isEmpty() || waiting == "0"
                 ? QString()
                 : QStringLiteral(", waiting in %1").arg(QString::fromLatin1(waiting)));
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Switches the advert on or off in the stand-in's configuration, which the program follows
// live. Whether the stand-in took it.
bool setAdvertShown(const QString &backend, bool shown)
{
    QNetworkAccessManager network;
    QNetworkRequest request(
        QUrl(backend + QStringLiteral("/configdb/Web/AdvertConfiguration/showAdvert.json")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(5000);
    QNetworkReply *reply = network.put(request, shown ? QByteArray("true") : QByteArray("false"));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const bool ok = reply->error() == QNetworkReply::NoError;
    delete reply;
    return ok;
}

QString tail(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll().right(2000));
}

std::optional<Sample> startOnce(const Program &program, const QProcessEnvironment &base,
                                const QString &prepared, const QString &scratch, bool idle,
                                const QString &backend)
{
    Sample sample;
    sample.load = BenchFigures::machineLoad();
    // Every start gets its own copy: a start changes its settings and store.
    const QString root = scratch + QStringLiteral("/run");
    QDir(root).removeRecursively();
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), prepared, root}) != 0) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(prepared));
        return std::nullopt;
    }
    // Every start from the same state, whatever the store's size: the copy written out and
    // the machine idle for a moment, as a start from the desktop finds it. Otherwise the
    // copy's write-back runs into the start, and how long the copy kept the processors busy
    // decides how fast the next process starts (a 50 MB copy made the bare window's first
    // frame a quarter faster than a small one did).
    QProcess::execute(QStringLiteral("sync"), {});
    QThread::msleep(300);
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));

    QProcess process;
    process.setProcessEnvironment(env);
    const QString errors = scratch + QStringLiteral("/stderr.log");
    process.setStandardErrorFile(errors);
    const qint64 started = monotonicNs();
    process.start(program.path, {});
    if (!process.waitForStarted(10000)) {
        std::fprintf(stderr, "%s did not start\n", program.name);
        return std::nullopt;
    }
    const qint64 pid = process.processId();
    Reader reader{process};
    const auto fail = [&](const char *what) {
        std::fprintf(stderr, "%s: %s; %s\n%s\n", program.name, what,
                     qPrintable(childState(process)), qPrintable(tail(errors)));
        stop(process);
        return std::nullopt;
    };
    if (!reader.until(startLimitMs, [&] { return reader.firstFrameNs != 0; }))
        return fail("no frame was swapped");
    sample.firstFrameMs = double(reader.firstFrameNs - started) / 1e6;
    if (!reader.until(startLimitMs, [&] { return reader.startupFinished; }))
        return fail("the start-up routine did not end");
    if (program.settles) {
        if (!reader.until(startLimitMs, [&] { return reader.settledNs != 0; }))
            return fail("the window did not settle");
        sample.settledMs = double(reader.settledNs - started) / 1e6;
    } else {
        sample.settledMs = sample.firstFrameMs; // nothing to wait for but its first frame
    }
    sample.waitsMs = double(reader.waitsMs);
    sample.renderer = reader.renderer;

    // Settled: PSS moved less than 0.25 MiB over the last second (10 samples).
    std::vector<double> recent;
    const qint64 settleEnd = monotonicNs() + settleLimitMs * 1000000;
    std::optional<Memory> memory;
    for (;;) {
        reader.until(100, [] { return false; });
        if (process.state() != QProcess::Running)
            return fail("ended while settling");
        memory = memoryOf(pid);
        if (!memory)
            return fail("its memory cannot be read");
        recent.push_back(memory->pssMiB);
        if (recent.size() > 10)
            recent.erase(recent.begin());
        if ((recent.size() == 10 && *std::max_element(recent.begin(), recent.end()) -
                                            *std::min_element(recent.begin(), recent.end()) <
                                        0.25) ||
            monotonicNs() > settleEnd)
            break;
    }
    sample.pssMiB = memory->pssMiB;
    sample.rssMiB = memory->rssMiB;

    if (idle) {
        const qint64 frames = reader.frames;
        const double cpu = cpuSecondsOf(pid);
        reader.until(idleMs, [] { return false; });
        if (process.state() != QProcess::Running)
            return fail("ended while resting");
        sample.idleFrames = int(reader.frames - frames);
        sample.idleCpuSeconds = cpuSecondsOf(pid) - cpu;
    }
    if (idle && program.showsAdvert) {
        if (!setAdvertShown(backend, false))
            return fail("the advert could not be switched off");
        // The strip goes out with a short animation: rest starts once a second passed without
        // a frame (or after 10 s, when something keeps drawing: then that is measured).
        const qint64 quietEnd = monotonicNs() + qint64(10000) * 1000000;
        for (;;) {
            const qint64 before = reader.frames;
            reader.until(1000, [&] { return reader.frames != before; });
            if (reader.frames == before || monotonicNs() > quietEnd)
                break;
        }
        const qint64 frames = reader.frames;
        const double cpu = cpuSecondsOf(pid);
        reader.until(idleMs, [] { return false; });
        const bool running = process.state() == QProcess::Running;
        sample.idleFramesWithoutAdvert = int(reader.frames - frames);
        sample.idleCpuSecondsWithoutAdvert = cpuSecondsOf(pid) - cpu;
        // The next start finds the advert as the stand-in serves it.
        if (!setAdvertShown(backend, true))
            return fail("the advert could not be switched on again");
        if (!running)
            return fail("ended while resting");
    }
    stop(process);
    return sample;
}

struct Series {
    BenchFigures::Series firstFrameMs, settledMs, workMs, pssMiB, rssMiB, idleFramesPerSecond,
        idleCpuPerSecond, idleFramesPerSecondWithoutAdvert, idleCpuPerSecondWithoutAdvert;
    QByteArray renderer;

    void add(const Sample &s)
    {
        firstFrameMs.add(s.firstFrameMs, s.load);
        settledMs.add(s.settledMs, s.load);
        workMs.add(s.settledMs - s.waitsMs, s.load);
        pssMiB.add(s.pssMiB, s.load);
        rssMiB.add(s.rssMiB, s.load);
        if (s.idleFrames) {
            idleFramesPerSecond.add(*s.idleFrames * 1000.0 / idleMs, s.load);
            idleCpuPerSecond.add(s.idleCpuSeconds * 1000.0 / idleMs, s.load);
        }
        if (s.idleFramesWithoutAdvert) {
            idleFramesPerSecondWithoutAdvert.add(*s.idleFramesWithoutAdvert * 1000.0 / idleMs,
                                                 s.load);
            idleCpuPerSecondWithoutAdvert.add(s.idleCpuSecondsWithoutAdvert * 1000.0 / idleMs,
                                              s.load);
        }
        if (renderer.isEmpty())
            renderer = s.renderer;
        else if (renderer != s.renderer)
            renderer = "mixed";
    }
};

// --- The display and the backend ------------------------------------------------------------

struct Child {
    QProcess process;
    ~Child() { stop(process); }
};

// The inodes of the Unix sockets named after X display n (/tmp/.X11-unix/X<n>, as a file or
// in the abstract namespace, which a server in another mount namespace shares with this one).
QList<QByteArray> displaySockets(int n)
{
    QList<QByteArray> inodes;
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return inodes;
    const QByteArray name = "/tmp/.X11-unix/X" + QByteArray::number(n);
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 8 && (fields[7] == name || fields[7] == '@' + name))
            inodes.append(fields[6]);
    }
    return inodes;
}

// Whether anything holds display n: its lock file, its socket file or a listening socket.
bool displayTaken(int n)
{
    return QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
           QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
           !displaySockets(n).isEmpty();
}

// Whether display n is this Xvfb's alone: its lock file names it, and every socket of that
// display is one of its open files.
bool displayOwnedBy(int n, qint64 pid)
{
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(n));
    if (!lock.open(QIODevice::ReadOnly) || lock.readAll().trimmed().toLongLong() != pid)
        return false;
    const QList<QByteArray> sockets = displaySockets(n);
    if (sockets.isEmpty() || !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
        return false;
    QList<QByteArray> own;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        if (::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1) >
            0)
            own.append(QByteArray(target));
    }
    for (const QByteArray &inode : sockets)
        if (!own.contains("socket:[" + inode + ']'))
            return false;
    return true;
}

// Starts Xvfb on a display of its own, whatever other servers run or left behind (a server of
// another session may have lost its lock files, or live in another mount namespace and show
// only its abstract socket): a display that nothing holds is tried, Xvfb takes its lock file
// itself or ends, and the display counts once its lock and every socket of that number are
// this Xvfb's. Its name, or empty when none could be had in time.
QString startDisplay(Child &xvfb)
{
    const QString path = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (path.isEmpty())
        return {};
    constexpr qint64 readyLimitMs = 20000;
    // Away from the low numbers desktops and other sessions take first.
    const int first = 100 + int(QCoreApplication::applicationPid() % 400);
    for (int n = first; n < first + 200; ++n) {
        if (displayTaken(n))
            continue;
        xvfb.process.setProcessChannelMode(QProcess::MergedChannels);
        xvfb.process.start(path, {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"),
                                  QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!xvfb.process.waitForStarted(5000))
            return {};
        const qint64 end = monotonicNs() + readyLimitMs * 1000000;
        while (xvfb.process.state() == QProcess::Running && monotonicNs() < end &&
               !displayOwnedBy(n, xvfb.process.processId()))
            xvfb.process.waitForFinished(50);
        if (xvfb.process.state() == QProcess::Running &&
            displayOwnedBy(n, xvfb.process.processId()))
            return QStringLiteral(":%1").arg(n);
        std::fprintf(stderr, "bench_Startup: Xvfb on :%d did not become ready in %lld s: %s\n%s\n",
                     n, readyLimitMs / 1000, qPrintable(childState(xvfb.process)),
                     xvfb.process.readAll().right(1000).constData());
        stop(xvfb.process);
    }
    return {};
}

// Starts the stand-in backend on a free port; its port, or 0.
quint16 startStandin(Child &standin)
{
    standin.process.start(QStringLiteral(STANDIN_PROGRAM),
                          {QStringLiteral("--port"), QStringLiteral("0")});
    if (!standin.process.waitForStarted(5000))
        return 0;
    const QByteArray prefix = "stand-in listening on 127.0.0.1:";
    const qint64 end = monotonicNs() + qint64(10000) * 1000000;
    while (monotonicNs() < end && standin.process.state() == QProcess::Running) {
        if (!standin.process.canReadLine()) {
            standin.process.waitForReadyRead(100);
            continue;
        }
        const QByteArray line = standin.process.readLine().trimmed();
        if (line.startsWith(prefix))
            return quint16(line.mid(prefix.size()).toUInt());
    }
    return 0;
}

const char *verdict(double value, double aim)
{
    return value <= aim ? "within aim" : "OVER aim";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--fill") == 0)
        return fill(argc, argv, QByteArray(argv[2]).toInt());

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    QString measuredProgram = QStringLiteral(LANTERNFOX_PROGRAM);
    std::vector<int> storeSizes = {0, 1000, 10000};
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const bool hasValue = i + 1 < arguments.size();
        if (arguments[i] == QLatin1String("--program") && hasValue) {
            measuredProgram = arguments[++i];
        } else if (arguments[i] == QLatin1String("--chats") && hasValue) {
            storeSizes.clear();
            for (const QString &size : arguments[++i].split(QLatin1Char(',')))
                storeSizes.push_back(size.toInt());
        } else {
            std::fprintf(stderr, "usage: bench_Startup [--program PATH] [--chats N,N...]\n");
            return 2;
        }
    }
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;

    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::printf("bench_Startup: skipped, Xvfb is not installed "
                    "(scripts/install-deps.sh adds it)\n");
        return 0;
    }
    Child xvfb;
    const QString display = startDisplay(xvfb);
    if (display.isEmpty()) {
        std::fprintf(stderr, "bench_Startup: no display of its own could be started\n");
        return 1;
    }
    Child standin;
    const quint16 port = startStandin(standin);
    if (!port) {
        std::fprintf(stderr, "the stand-in backend did not start\n");
        return 1;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Xvfb has no GPU: OpenGL there is Mesa's rasteriser, as the variable says. Both programs
    // then choose their renderer with the program's code, and draw with the same one.
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    env.remove(QStringLiteral("QSG_RHI_BACKEND"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("LANTERNFOX_REPORT_FRAMES"), QStringLiteral("1"));
    const QString runtime = scratch.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QString http = QStringLiteral("http://127.0.0.1:%1").arg(port);
    env.insert(QStringLiteral("LANTERNFOX_CHAT_WS_URL"),
               QStringLiteral("ws://127.0.0.1:%1").arg(port));
    env.insert(QStringLiteral("LANTERNFOX_BACKEND_URL"), http);
    env.insert(QStringLiteral("LANTERNFOX_CONFIG_DB_URL"), http + QStringLiteral("/configdb"));
    env.insert(QStringLiteral("LANTERNFOX_ANALYTICS_URL"), http + QStringLiteral("/analytics"));
    env.insert(QStringLiteral("LANTERNFOX_STORE_URL"), http + QStringLiteral("/store"));
    env.insert(QStringLiteral("LANTERNFOX_UPDATE_FEED_URL"),
               http + QStringLiteral("/updates/appcast.xml"));
    env.insert(QStringLiteral("LANTERNFOX_VIDEO_HOST_URL"), http);

    const Program programs[programCount] = {
        {"bare window", QStringLiteral(BARE_WINDOW_PROGRAM), false, false},
        {"floor", QStringLiteral(FLOOR_PROGRAM), true, false},
        {"program", measuredProgram, true, true}};
    const QString preparingProgram = QStringLiteral(LANTERNFOX_PROGRAM);
    std::printf("bench_Startup: display %s (Xvfb), %d of %d cores usable, %d starts of each "
                "program per store, in turn; %s at the start\n",
                qPrintable(display), BenchFigures::usableCores(), BenchFigures::onlineCores(),
                runsPerProgram, BenchFigures::describe(BenchFigures::machineLoad()).c_str());
    if (measuredProgram != preparingProgram)
        std::printf("bench_Startup: measuring %s\n", qPrintable(measuredProgram));

    struct Summary {
        int chats;
        double firstFrameRatio, settledRatio, pssRatio, rssRatio, idleFrames, idleCpu,
            idleFramesWithoutAdvert, idleCpuWithoutAdvert;
        double floorFirstFrameRatio, floorSettledRatio, floorPssRatio, floorRssRatio;
        std::string load;
    };
    std::vector<Summary> summaries;
    for (const int chats : storeSizes) {
        // The store, filled by this program's other mode through the store's own code.
        const QString prepared = scratch.path() + QStringLiteral("/store-%1").arg(chats);
        QProcessEnvironment fillEnv = env;
        fillEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const char *folder : {"data", "config", "cache", "state"})
            QDir().mkpath(prepared + QLatin1Char('/') + QLatin1String(folder));
        fillEnv.insert(QStringLiteral("XDG_DATA_HOME"), prepared + QStringLiteral("/data"));
        fillEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), prepared + QStringLiteral("/config"));
        fillEnv.insert(QStringLiteral("XDG_CACHE_HOME"), prepared + QStringLiteral("/cache"));
        fillEnv.insert(QStringLiteral("XDG_STATE_HOME"), prepared + QStringLiteral("/state"));
        QProcess filler;
        filler.setProcessEnvironment(fillEnv);
        filler.setProcessChannelMode(QProcess::ForwardedChannels);
        filler.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--fill"), QString::number(chats)});
        if (!filler.waitForFinished(300000) || filler.exitCode() != 0) {
            std::fprintf(stderr, "filling %d chats failed\n", chats);
            return 1;
        }

        // One start ahead, as a returning user's store has had: its one-off work (the usage
        // figures read once from the stored chats) is done before the measured starts. The
        // program quits after it only once that import has ended.
        {
            QProcess warmUp;
            QProcessEnvironment warmEnv = fillEnv;
            warmEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            warmUp.setProcessEnvironment(warmEnv);
            warmUp.setStandardOutputFile(QProcess::nullDevice());
            warmUp.setStandardErrorFile(QProcess::nullDevice());
            warmUp.start(preparingProgram, {QStringLiteral("--quit-after-startup")});
            if (!warmUp.waitForFinished(int(startLimitMs)) || warmUp.exitCode() != 0) {
                std::fprintf(stderr, "the program's first start over %d chats failed: %s\n", chats,
                             qPrintable(childState(warmUp)));
                return 1;
            }
        }

        Series series[programCount];
        for (int run = 0; run < runsPerProgram; ++run) {
            // Each round starts one place further on: 0 1 2, 1 2 0, 2 0 1, ...
            for (int place = 0; place < programCount; ++place) {
                const int p = (run + place) % programCount;
                const auto sample =
                    startOnce(programs[p], env, prepared, scratch.path(), run < idleRuns, http);
                if (!sample)
                    return 1;
                series[p].add(*sample);
            }
        }
        const Series &bare = series[0];
        const Series &floor = series[1];
        const Series &app = series[2];
        const double bareFrame = bare.firstFrameMs.median();
        Summary s{chats,
                  app.firstFrameMs.median() / bareFrame,
                  app.workMs.median() / bareFrame,
                  app.pssMiB.median() / bare.pssMiB.median(),
                  app.rssMiB.median() / bare.rssMiB.median(),
                  app.idleFramesPerSecond.median(),
                  app.idleCpuPerSecond.median(),
                  app.idleFramesPerSecondWithoutAdvert.median(),
                  app.idleCpuPerSecondWithoutAdvert.median(),
                  app.firstFrameMs.median() / floor.firstFrameMs.median(),
                  app.workMs.median() / floor.workMs.median(),
                  app.pssMiB.median() / floor.pssMiB.median(),
                  app.rssMiB.median() / floor.rssMiB.median(),
                  BenchFigures::loadVerdict(app.firstFrameMs)};
        summaries.push_back(s);
        std::printf("%d stored chats (%d starts of each, in turn; renderer: program %s, floor %s, "
                    "bare window %s):\n",
                    chats, runsPerProgram, app.renderer.constData(), floor.renderer.constData(),
                    bare.renderer.constData());
        std::printf("  bare window, first frame: %s\n", bare.firstFrameMs.text("ms", 0).c_str());
        std::printf("  floor, first frame: %s\n", floor.firstFrameMs.text("ms", 0).c_str());
        std::printf("  floor, started (first frame, TLS and the query done): %s\n",
                    floor.workMs.text("ms", 0).c_str());
        std::printf("  program, splash's first frame: %s, ratio %.2fx to the floor's, %.2fx to "
                    "the bare window's\n",
                    app.firstFrameMs.text("ms", 0).c_str(), s.floorFirstFrameRatio,
                    s.firstFrameRatio);
        std::printf("  program, settled window: %s\n", app.settledMs.text("ms", 0).c_str());
        std::printf("  program, settled less its own waits: %s, ratio %.2fx to the floor's start, "
                    "%.2fx to the bare window's first frame\n",
                    app.workMs.text("ms", 0).c_str(), s.floorSettledRatio, s.settledRatio);
        std::printf("  settled memory PSS: program %s; floor %s; bare window %s; ratios %.2fx "
                    "to the floor, %.2fx to the bare window\n",
                    app.pssMiB.text("MiB").c_str(), floor.pssMiB.text("MiB").c_str(),
                    bare.pssMiB.text("MiB").c_str(), s.floorPssRatio, s.pssRatio);
        std::printf("  settled memory RSS: program %s; floor %s; bare window %s; ratios %.2fx "
                    "to the floor, %.2fx to the bare window\n",
                    app.rssMiB.text("MiB").c_str(), floor.rssMiB.text("MiB").c_str(),
                    bare.rssMiB.text("MiB").c_str(), s.floorRssRatio, s.rssRatio);
        std::printf("  idle, 3 s of rest after the start: program %.1f frames/s and %.3f "
                    "CPU-s/s with the advert switched off (%.1f frames/s and %.3f CPU-s/s with "
                    "its animated picture playing), floor %.1f frames/s and %.3f CPU-s/s, bare "
                    "window %.1f frames/s and %.3f CPU-s/s\n",
                    s.idleFramesWithoutAdvert, s.idleCpuWithoutAdvert, s.idleFrames, s.idleCpu,
                    floor.idleFramesPerSecond.median(), floor.idleCpuPerSecond.median(),
                    bare.idleFramesPerSecond.median(), bare.idleCpuPerSecond.median());
        if (app.renderer != bare.renderer || app.renderer != floor.renderer)
            std::printf("  NOT like with like: they drew with different renderers\n");
    }

    std::printf("Summary (medians; %d of %d cores usable, %s at the end):\n",
                BenchFigures::usableCores(), BenchFigures::onlineCores(),
                BenchFigures::describe(BenchFigures::machineLoad()).c_str());
    const auto ratio = [](const char *what, double value, double aim) {
        std::printf("      %-24s %.2fx (aim <= %.1fx) %s\n", what, value, aim, verdict(value, aim));
    };
    for (const Summary &s : summaries) {
        std::printf("  %5d chats (%s):\n", s.chats, s.load.c_str());
        std::printf("    program against the floor:\n");
        std::printf("      %-24s %.2fx (no aim: the floor's first frame already shows its "
                    "controls)\n",
                    "splash's first frame:", s.floorFirstFrameRatio);
        ratio("settled less own waits:", s.floorSettledRatio, floorAim);
        ratio("memory PSS:", s.floorPssRatio, floorAim);
        ratio("memory RSS:", s.floorRssRatio, floorAim);
        std::printf("    program against the bare window:\n");
        ratio("splash's first frame:", s.firstFrameRatio, firstFrameAim);
        ratio("settled less own waits:", s.settledRatio, settledAim);
        ratio("memory PSS:", s.pssRatio, memoryAim);
        ratio("memory RSS:", s.rssRatio, memoryAim);
        std::printf("    idle, advert switched off: %.1f frames/s, %.3f CPU-s/s (aim 0 frames) "
                    "%s\n",
                    s.idleFramesWithoutAdvert, s.idleCpuWithoutAdvert,
                    s.idleFramesWithoutAdvert == 0 ? "within aim" : "OVER aim");
        std::printf("    idle, advert's animated picture playing: %.1f frames/s, %.3f CPU-s/s "
                    "(its own frames)\n",
                    s.idleFrames, s.idleCpu);
    }
    return 0;
}
