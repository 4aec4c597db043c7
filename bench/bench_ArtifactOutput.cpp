// Times the artifact output's text work and the output panel as an answer streams:
//  - highlighting a 10,000-line block (about 400 KB) whole, under each keyword set (what a
//    block costs when its language changes and it is coloured again from the top);
//  - rewriting a 100 KB unfenced answer streamed in 20-character chunks, after every chunk:
//    the whole text each time, and the rewriter that looks only at what the chunk added, with
//    the time per chunk over the first and the last tenth of the answer;
//  - the output panel in an offscreen window while the answer streams in, one chunk a
//    millisecond: the main thread's CPU time per drawn frame and its busy share, early and
//    late in the answer (work per chunk that grew with the answer shows as late > early).
// Times are the main thread's CPU time (wall times beside), so other work on the machine
// blurs them less; the machine's load is printed with them. Prints figures; never passes or
// fails on them. Build with CMAKE_BUILD_TYPE=Release for figures worth comparing.
//
//   bench_ArtifactOutput [answer-KB]   (default 100)

#include "BenchEnvironment.h"
#include "artifacts/ArtifactOutputFormatter.h"
#include "artifacts/ArtifactOutputRewriter.h"
#include "artifacts/ArtifactSyntaxHighlighter.h"
#include "markdown/MarkdownDocument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(LanternfoxPlugin)

namespace {

QString codeLine(int i)
{
    switch (i % 5) {
    case 0:
        return QStringLiteral("    let value%1 = compute(\"item %1\", 3.14) // note").arg(i);
    case 1:
        return QStringLiteral("    func handler%1(_ input: String) -> Int { return %1 }").arg(i);
    case 2:
        return QStringLiteral("    if counter > %1 && flag { print('done %1') }").arg(i);
    case 3:
        return QStringLiteral("    # comment line %1 with MyType and URLSession").arg(i);
    default:
        return QStringLiteral("    const result%1 = await fetchData(%1, null);").arg(i);
    }
}

QString answer(qsizetype bytes)
{
    QString text = QStringLiteral("Here is the requested code:\n\nimport Foundation\n\n");
    for (int i = 0; text.size() < bytes; ++i)
        text += codeLine(i) + QLatin1Char('\n');
    return text.left(bytes);
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

QString load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

struct Spread {
    double median = 0, p95 = 0, worst = 0, mean = 0;
    static Spread of(std::vector<double> v)
    {
        if (v.empty())
            return {};
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v)
            sum += x;
        return {v[v.size() / 2], v[size_t(double(v.size() - 1) * 0.95)], v.back(),
                sum / double(v.size())};
    }
};

void highlightBench()
{
    QStringList lines;
    for (int i = 0; i < 10'000; ++i)
        lines << codeLine(i);
    const QString block = lines.join(QLatin1Char('\n'));
    std::printf("Highlighting a whole block of %d lines, %lld KB (load %s):\n", int(lines.size()),
                static_cast<long long>(block.size() / 1024), qPrintable(load()));
    for (const char *tag : {"swift", "javascript", "python", "json", "text"}) {
        const qint64 cpu = threadCpuNs();
        const auto runs = ArtifactSyntaxHighlighter::highlight(block, QString::fromLatin1(tag));
        std::printf("  %-10s %8.1f ms  (%lld runs)\n", tag, ms(threadCpuNs() - cpu),
                    static_cast<long long>(runs.size()));
    }
}

// The rewrite after every chunk, first and last tenth of the answer apart.
template <typename Rewrite>
void rewriteFigures(const char *name, const QString &text, int chunk, Rewrite rewrite)
{
    std::vector<double> early, late;
    QString sent;
    const qsizetype tenth = text.size() / 10;
    qint64 total = 0;
    for (qsizetype at = 0; at < text.size(); at += chunk) {
        sent += QStringView(text).mid(at, chunk);
        const qint64 cpu = threadCpuNs();
        const QString shown = rewrite(sent);
        const qint64 took = threadCpuNs() - cpu;
        total += took;
        if (sent.size() <= tenth)
            early.push_back(ms(took) * 1000);
        else if (sent.size() > text.size() - tenth)
            late.push_back(ms(took) * 1000);
    }
    const Spread e = Spread::of(early), l = Spread::of(late);
    std::printf("  %-28s %7.1f ms in all; per chunk, first tenth: mean %.1f us, worst %.0f us; "
                "last tenth: mean %.1f us, worst %.0f us\n",
                name, ms(total), e.mean, e.worst, l.mean, l.worst);
}

void rewriteBench(const QString &text, int chunk)
{
    std::printf("Rewriting a %lld KB unfenced answer after each %d-character chunk (load %s):\n",
                static_cast<long long>(text.size() / 1024), chunk, qPrintable(load()));
    rewriteFigures("the whole text each time", text, chunk, [](const QString &sent) {
        return ArtifactOutputFormatter::markdownDisplayText(sent);
    });
    ArtifactOutputRewriter rewriter;
    rewriteFigures("only what the chunk added", text, chunk, [&](const QString &sent) {
        rewriter.setText(sent);
        return rewriter.displayText();
    });
}

// The output panel in a window while the answer streams in: its text grows a chunk at a time
// and the panel's feed hands the renderer what changed. `whole` instead gives the renderer the
// whole text's rewrite for every chunk, as the panel did before.
void panelBench(const QString &text, int chunk, bool whole)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Lanternfox\nArtifactOutputPanel {}\n",
                      QUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/bench.qml")));
    std::unique_ptr<QObject> created(component.create());
    auto *panel = qobject_cast<QQuickItem *>(created.get());
    if (!panel) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return;
    }
    QQuickWindow window;
    window.resize(900, 800);
    panel->setParentItem(window.contentItem());
    panel->setSize(QSizeF(900, 800));
    window.show();
    auto *markdown = panel->property("markdownView").value<QQuickItem *>();
    auto *document =
        markdown ? markdown->property("document").value<MarkdownDocument *>() : nullptr;
    if (!document) {
        std::fprintf(stderr, "no output document\n");
        return;
    }

    QEventLoop loop;
    qsizetype sent = 0;
    QString streamed;
    std::vector<double> frameCpu, frameWall;
    std::vector<qsizetype> frameAt;
    bool streaming = false;
    qint64 lastCpu = threadCpuNs(), startCpu = 0;
    QElapsedTimer wall;
    wall.start();
    qint64 lastWall = 0, startWall = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        const qint64 cpu = threadCpuNs();
        const qint64 now = wall.nsecsElapsed();
        if (streaming) {
            frameCpu.push_back(ms(cpu - lastCpu));
            frameWall.push_back(ms(now - lastWall));
            frameAt.push_back(sent);
        }
        lastCpu = cpu;
        lastWall = now;
        if (streaming && sent == text.size() && !document->updatePending()) {
            streaming = false;
            loop.quit();
        }
    });
    if (whole)
        panel->setProperty("text", QStringLiteral("-")); // shows the renderer; fed below
    QTimer feeder;
    feeder.setInterval(1);
    feeder.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feeder, &QTimer::timeout, &loop, [&] {
        const qsizetype next = qMin(sent + chunk, text.size());
        streamed += QStringView(text).sliced(sent, next - sent);
        sent = next;
        if (whole)
            document->setText(ArtifactOutputFormatter::markdownDisplayText(streamed));
        else
            panel->setProperty("text", streamed);
        if (sent == text.size())
            feeder.stop();
    });
    QTimer::singleShot(300, &loop, [&] {
        streaming = true;
        lastCpu = startCpu = threadCpuNs();
        lastWall = startWall = wall.nsecsElapsed();
        feeder.start();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    const QString loadBefore = load();
    loop.exec();
    const double busy = ms(threadCpuNs() - startCpu);
    const double wallMs = ms(wall.nsecsElapsed() - startWall);

    std::vector<double> early, late;
    for (size_t i = 0; i < frameCpu.size(); ++i) {
        if (frameAt[i] <= text.size() / 10)
            early.push_back(frameCpu[i]);
        else if (frameAt[i] > text.size() - text.size() / 10)
            late.push_back(frameCpu[i]);
    }
    const Spread all = Spread::of(frameCpu), e = Spread::of(early), l = Spread::of(late);
    std::printf("The output panel, %lld KB in %d-character chunks one a millisecond, %s (load "
                "%s, then %s):\n",
                static_cast<long long>(text.size() / 1024), chunk,
                whole ? "rewriting the whole text for every chunk" : "fed what each chunk added",
                qPrintable(loadBefore), qPrintable(load()));
    std::printf("  frames %zu; main thread CPU per frame: median %.2f ms, 95th percentile %.2f "
                "ms, worst %.2f ms; %lld frames over 16 ms\n",
                frameCpu.size(), all.median, all.p95, all.worst,
                (long long)std::count_if(frameCpu.begin(), frameCpu.end(),
                                         [](double f) { return f > 16.0; }));
    std::printf("  first tenth: median %.2f ms, worst %.2f ms; last tenth: median %.2f ms, "
                "worst %.2f ms\n",
                e.median, e.worst, l.median, l.worst);
    std::printf("  main thread busy (CPU) %.0f ms in %.0f ms wall time (%.0f %%)\n", busy, wallMs,
                wallMs > 0 ? 100 * busy / wallMs : 0);
    std::printf("SUMMARY artifact output%s: worst frame %.1f ms CPU (aim <= 16 ms), busy %.0f "
                "%%, last tenth median %.2f ms vs first tenth %.2f ms; %d cores, load %s\n",
                whole ? " (whole rewrite)" : "", all.worst, wallMs > 0 ? 100 * busy / wallMs : 0,
                l.median, e.median, QThread::idealThreadCount(), qPrintable(load()));
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    environment.applicationCreated();
    const int kilobytes = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100;
    const QString text = answer(qsizetype(kilobytes) * 1024);
    constexpr int chunk = 20;

    highlightBench();
    rewriteBench(text, chunk);
    // The whole rewrite grows with the text; on two busy cores a whole answer took minutes, so
    // the old way streams a fifth of it, which already shows the growth.
    panelBench(text.left(text.size() / 5), chunk, true);
    panelBench(text, chunk, false);
    return 0;
}
