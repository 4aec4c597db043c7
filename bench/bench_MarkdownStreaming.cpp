// Streams a 100 KB Markdown reply in 20-byte chunks through MarkdownView in an offscreen
// window and prints the main thread's time per frame and its busy time; then renders the
// replies of a 1,000-message chat once and prints the time. Times are the main thread's CPU
// time, so that other work on the machine does not blur them; wall times are printed beside.
//
//   bench_MarkdownStreaming [chunk-interval-ms ...]   (default: 0 and 1; -1 skips streaming)
//   BENCH_MESSAGES=n   messages in the chat (default 1000)
//
// An interval of 0 delivers one chunk per event-loop pass without waiting, faster than any
// socket; 1 delivers one chunk per millisecond (20 KB/s). Build with CMAKE_BUILD_TYPE=Release
// for figures worth comparing.

#include "BenchEnvironment.h"
#include "markdown/MarkdownDocument.h"
#include "markdown/MarkdownParser.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(LanternfoxPlugin)

namespace {

QString section(int i)
{
    const QString n = QString::number(i);
    switch (i % 6) {
    case 0:
        return QStringLiteral(
                   "## Part %1\n\nThis paragraph explains step %1 with **bold words**, *emphasis*, "
                   "`inline code` and a [link](https://example.com/%1). It goes on for a "
                   "while so that it wraps over a few lines in the reply column, as real "
                   "answers do when they explain something at length.\n\n")
            .arg(n);
    case 1:
        return QStringLiteral(
                   "1. First point of %1, short\n2. Second point with `code`\n   - nested detail\n"
                   "   - another detail\n3. Third point that is a little longer than the "
                   "others\n\n")
            .arg(n);
    case 2:
        return QStringLiteral(
                   "```cpp\n// example %1\nint compute(int value)\n{\n    int total = 0;\n"
                   "    for (int i = 0; i < value; ++i)\n        total += i * %1;\n"
                   "    return total;\n}\n```\n\n")
            .arg(n);
    case 3:
        return QStringLiteral(
                   "| Name | Value | Note |\n|:-----|------:|:----:|\n| alpha | %1 | first |\n"
                   "| beta | %2 | second |\n| gamma | %3 | third |\n\n")
            .arg(i)
            .arg(i * 2)
            .arg(i * 3);
    case 4:
        return QStringLiteral(
                   "> A quoted remark number %1, with **emphasis**,\n> spread over two lines.\n\n")
            .arg(n);
    default:
        return QStringLiteral(
                   "- [x] done item %1\n- [ ] open item\n- plain item with ~~strike~~\n\n"
                   "Closing words for this part, with a www.example.org autolink.\n\n")
            .arg(n);
    }
}

QString reply(int bytes, int seed = 0)
{
    QString text;
    for (int i = seed; text.size() < bytes; ++i)
        text += section(i);
    return text.left(bytes);
}

// CPU time of the calling (main) thread: what the main thread spends, whatever else runs on
// the machine.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Host {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    Host() { engine.addImportPath(QStringLiteral("qrc:/qt/qml")); }
    ~Host() { root.reset(); }

    bool load(const QByteArray &qml, const QVariantMap &properties, QSize size)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/bench.qml")));
        QObject *created = component.createWithInitialProperties(properties);
        if (!created) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return false;
        }
        root.reset(qobject_cast<QQuickItem *>(created));
        window.resize(size);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(size));
        return true;
    }
};

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

void streamBench(int intervalMs)
{
    const QString text = reply(100 * 1024);
    constexpr int chunkSize = 20;
    Host host;
    const QByteArray qml =
        "import QtQuick\nimport Lanternfox\n"
        "Flickable {\n"
        "    id: flick\n"
        "    property alias text: view.text\n"
        "    property alias document: view.document\n"
        "    contentWidth: width\n"
        "    contentHeight: view.height + 40\n"
        "    onContentHeightChanged: contentY = Math.max(0, contentHeight - height)\n"
        "    MarkdownView { id: view; x: 20; y: 20; width: flick.width - 40 }\n"
        "}\n";
    if (!host.load(qml, {}, QSize(800, 900)))
        return;
    host.window.show();
    auto *document = host.root->property("document").value<MarkdownDocument *>();

    QEventLoop loop;
    qsizetype sent = 0;
    std::vector<double> frameMs;
    qint64 lastBusy = threadCpuNs();
    bool streaming = false;
    QObject::connect(&host.window, &QQuickWindow::frameSwapped, &loop, [&] {
        const qint64 busy = threadCpuNs();
        if (streaming)
            frameMs.push_back(ms(busy - lastBusy));
        lastBusy = busy;
        // Done with the frame that shows the whole reply.
        if (streaming && sent == text.size() && !document->updatePending()) {
            streaming = false;
            loop.quit();
        }
    });

    QTimer feeder;
    feeder.setInterval(intervalMs);
    feeder.setTimerType(Qt::PreciseTimer);
    QElapsedTimer wall;
    const int parsesBefore = document->parseCount();
    qint64 busyBefore = 0;
    QObject::connect(&feeder, &QTimer::timeout, &loop, [&] {
        sent = qMin(sent + chunkSize, text.size());
        host.root->setProperty("text", text.left(sent));
        if (sent == text.size())
            feeder.stop();
    });
    QTimer::singleShot(200, &loop, [&] {
        streaming = true;
        lastBusy = busyBefore = threadCpuNs();
        wall.start();
        feeder.start();
    });
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    loop.exec();
    const double wallMs = wall.nsecsElapsed() / 1e6;
    const double busyMs = ms(threadCpuNs() - busyBefore);

    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    const double p95 = sorted.empty() ? 0 : sorted[size_t(double(sorted.size() - 1) * 0.95)];
    const double worst = sorted.empty() ? 0 : sorted.back();
    const auto over =
        std::count_if(sorted.begin(), sorted.end(), [](double f) { return f > 16.7; });
    std::printf("Streaming %lld bytes in %d-byte chunks, one chunk every %d ms%s:\n",
                (long long)text.size(), chunkSize, intervalMs,
                intervalMs == 0 ? " (no waiting)" : "");
    std::printf("  chunks %lld, frames %zu, parses %d, blocks %d\n",
                (long long)((text.size() + chunkSize - 1) / chunkSize), frameMs.size(),
                document->parseCount() - parsesBefore, document->blocks()->count());
    std::printf(
        "  main thread CPU time per frame: median %.2f ms, 95th percentile %.2f ms, worst %.2f ms, "
        "%lld frames over 16.7 ms\n",
        median, p95, worst, (long long)over);
    std::printf("  main thread busy (CPU) %.0f ms in %.0f ms wall time\n", busyMs, wallMs);
}

void parseBench()
{
    const QString text = reply(100 * 1024);
    QElapsedTimer t;
    t.start();
    constexpr int runs = 20;
    for (int i = 0; i < runs; ++i)
        MarkdownParser::parseAll(text);
    std::printf("Full parse of the 100 KB reply: %.2f ms\n", t.nsecsElapsed() / 1e6 / runs);

    MarkdownParser parser;
    qint64 worst = 0;
    t.start();
    int parses = 0;
    for (qsizetype n = 20; n < text.size(); n += 20 * 16, ++parses) { // 16 chunks a frame
        QElapsedTimer one;
        one.start();
        parser.parse(text.left(n));
        worst = qMax(worst, one.nsecsElapsed());
    }
    std::printf("Growing parse, 320 bytes per step: %.3f ms on average, worst %.3f ms (%d steps)\n",
                t.nsecsElapsed() / 1e6 / parses, worst / 1e6, parses);
}

void chatBench(int messages)
{
    QStringList replies;
    for (int i = 0; i < messages; ++i)
        replies << reply(600 + (i * 37) % 2400, i);
    qint64 bytes = 0;
    for (const QString &r : replies)
        bytes += r.size();
    Host host;
    const QByteArray qml = "import QtQuick\nimport Lanternfox\n"
                           "Flickable {\n"
                           "    id: flick\n"
                           "    property var replies: []\n"
                           "    contentWidth: width\n"
                           "    contentHeight: column.height\n"
                           "    Column {\n"
                           "        id: column\n"
                           "        x: 20\n"
                           "        width: flick.width - 40\n"
                           "        spacing: 16\n"
                           "        Repeater {\n"
                           "            model: flick.replies\n"
                           "            delegate: MarkdownView {\n"
                           "                required property string modelData\n"
                           "                width: column.width\n"
                           "                text: modelData\n"
                           "            }\n"
                           "        }\n"
                           "    }\n"
                           "}\n";
    if (!host.load(qml, {}, QSize(800, 900)))
        return;
    host.window.show();
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();

    QEventLoop loop;
    QElapsedTimer t;
    QObject::connect(&host.window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    t.start();
    const qint64 cpu = threadCpuNs();
    host.root->setProperty("replies", replies);
    const double createdMs = ms(threadCpuNs() - cpu);
    host.window.update();
    loop.exec();
    const double frameMs = ms(threadCpuNs() - cpu);
    std::printf(
        "A %d-message chat's replies (%lld KB) rendered once: main thread CPU %.0f ms to build "
        "the views, %.0f ms to the first frame (%.2f ms a reply); %.0f ms wall time\n",
        messages, (long long)(bytes / 1024), createdMs, frameMs, frameMs / replies.size(),
        t.nsecsElapsed() / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    BenchEnvironment::applicationCreated();

    QList<int> intervals;
    for (int i = 1; i < argc; ++i)
        intervals << QString::fromLocal8Bit(argv[i]).toInt();
    if (intervals.isEmpty())
        intervals = {0, 1};
    const int messages = qEnvironmentVariableIntValue("BENCH_MESSAGES") > 0
                             ? qEnvironmentVariableIntValue("BENCH_MESSAGES")
                             : 1000;

    parseBench();
    for (int interval : intervals) {
        if (interval >= 0)
            streamBench(interval);
    }
    chatBench(messages);
    return 0;
}
