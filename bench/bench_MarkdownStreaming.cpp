// Streams a 100 KB Markdown reply in 20-byte chunks through MarkdownView in an offscreen
// window and prints the main thread's time per frame and its busy time, early and late in the
// reply (then once more for a reply that is one long code block); then renders the
// replies of a 1,000-message chat once and prints the time. Times are the main thread's CPU
// time, so that other work on the machine does not blur them; wall times are printed beside.
//
//   bench_MarkdownStreaming [chunk-interval-ms ...]   (default: 0 and 1; -1 skips streaming)
//   BENCH_MESSAGES=n   messages in the chat (default 1000)
//   BENCH_FEED=text   each chunk sets the whole text so far instead of adding to it
//
// Chunks are added to the document as the chat adds a streamed reply's; with BENCH_FEED=text
// the bench copies the text so far for each chunk (up to 200 KB), and that copy counts
// against the main thread too. Streaming starts once the window has drawn its first frame.
//
// An interval of 0 is a reply as fast as it comes: 16 chunks (320 bytes) arrive between every
// two frames, each frame following the last as soon as the window draws it, so every frame
// gets new text and none starts on a backlog appended before it. Where the view falls behind
// all the same (it adds a bounded number of rows a frame), the frames it takes after the last
// chunk are printed apart. 1 delivers one chunk per millisecond (20 KB/s), whatever the
// frames do. The busy time is split into the frames' polish (parsing, making rows), their
// sync, their drawing (the software renderer draws on the main thread) and what runs between
// frames; frames that parsed nothing are counted. Build with CMAKE_BUILD_TYPE=Release for
// figures worth comparing.

#include "BenchEnvironment.h"
#include "markdown/MarkdownDocument.h"
#include "markdown/MarkdownParser.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <time.h>

#include <algorithm>
#include <array>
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

// One long code block, as a reply that is mostly code arrives.
QString codeReply(int bytes)
{
    QString text = QStringLiteral("Here is the whole file:\n\n```cpp\n");
    for (int i = 0; text.size() < bytes; ++i)
        text += QStringLiteral("    int value%1 = compute(%1, \"item %1\"); // step %1\n").arg(i);
    return text.left(bytes);
}

QString load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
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

// Where the main thread's time goes while a window streams: in the frames' polish (where the
// text is parsed and rows are made), their scene sync and their drawing (the software renderer
// draws on this thread), and between frames (chunks, timers, deferred deletes).
class FramePhases : public QObject {
public:
    explicit FramePhases(QQuickWindow &window) : m_window(window)
    {
        window.installEventFilter(this);
        const auto mark = [this](Phase next) { return [this, next] { switchTo(next); }; };
        connect(&window, &QQuickWindow::afterAnimating, this, mark(Between), Qt::DirectConnection);
        connect(&window, &QQuickWindow::beforeSynchronizing, this, mark(Sync),
                Qt::DirectConnection);
        connect(&window, &QQuickWindow::afterSynchronizing, this, mark(Between),
                Qt::DirectConnection);
        connect(&window, &QQuickWindow::beforeRendering, this, mark(Render), Qt::DirectConnection);
        connect(&window, &QQuickWindow::afterRendering, this, mark(Between), Qt::DirectConnection);
    }
    void start()
    {
        m_ns = {};
        m_phase = Between;
        m_since = threadCpuNs();
        m_running = true;
    }
    void stop()
    {
        switchTo(Between);
        m_running = false;
    }
    double polishMs() const { return double(m_ns[Polish]) / 1e6; }
    double syncMs() const { return double(m_ns[Sync]) / 1e6; }
    double renderMs() const { return double(m_ns[Render]) / 1e6; }
    double betweenMs() const { return double(m_ns[Between]) / 1e6; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A frame starts with its update request: polish comes first in it.
        if (watched == &m_window && event->type() == QEvent::UpdateRequest)
            switchTo(Polish);
        return false;
    }

private:
    enum Phase {
        Between,
        Polish,
        Sync,
        Render
    };
    void switchTo(Phase next)
    {
        if (!m_running)
            return;
        const qint64 now = threadCpuNs();
        m_ns[m_phase] += now - m_since;
        m_since = now;
        m_phase = next;
    }

    QQuickWindow &m_window;
    std::array<qint64, 4> m_ns{};
    Phase m_phase = Between;
    qint64 m_since = 0;
    bool m_running = false;
};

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

void streamBench(int intervalMs, bool code = false)
{
    const QString text = code ? codeReply(100 * 1024) : reply(100 * 1024);
    constexpr int chunkSize = 20;
    constexpr int chunksPerFrame = 16; // as fast as it comes (an interval of 0)
    const bool paced = intervalMs == 0;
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
    std::vector<qsizetype> frameAt;
    qint64 lastBusy = threadCpuNs();
    bool streaming = false;
    bool done = false;
    const bool wholeText = qEnvironmentVariable("BENCH_FEED") == QLatin1String("text");
    const auto feedChunk = [&] {
        const qsizetype next = qMin(sent + chunkSize, text.size());
        if (wholeText)
            host.root->setProperty("text", text.left(next));
        else
            document->appendText(QStringView(text).sliced(sent, next - sent));
        sent = next;
    };
    const auto feedBurst = [&] {
        for (int i = 0; i < chunksPerFrame && sent < text.size(); ++i)
            feedChunk();
    };
    QTimer feeder;
    feeder.setInterval(intervalMs);
    feeder.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feeder, &QTimer::timeout, &loop, [&] {
        feedChunk();
        if (sent == text.size())
            feeder.stop();
    });
    QElapsedTimer wall;
    FramePhases phases(host.window);
    const int parsesBefore = document->parseCount();
    // Frames in which no new text was parsed: drawn for something else.
    int parsesAtFrame = parsesBefore;
    int framesWithoutParse = 0;
    qint64 busyBefore = 0;
    const auto start = [&] {
        streaming = true;
        phases.start();
        lastBusy = busyBefore = threadCpuNs();
        wall.start();
        if (paced)
            feedBurst();
        else
            feeder.start();
    };
    // Queued: the next chunks come once the frame is out, between it and the next one.
    QObject::connect(
        &host.window, &QQuickWindow::frameSwapped, &loop,
        [&] {
            if (done)
                return;
            if (!streaming) {
                start(); // on the window's first frame
                return;
            }
            const qint64 busy = threadCpuNs();
            frameMs.push_back(ms(busy - lastBusy));
            frameAt.push_back(sent);
            lastBusy = busy;
            if (document->parseCount() == parsesAtFrame)
                ++framesWithoutParse;
            parsesAtFrame = document->parseCount();
            // Done with the frame that shows the whole reply.
            if (sent == text.size() && !document->updatePending()) {
                done = true;
                loop.quit();
            } else if (paced) {
                feedBurst();
            }
        },
        Qt::QueuedConnection);
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    const QString loadBefore = load();
    loop.exec();
    const double wallMs = wall.nsecsElapsed() / 1e6;
    phases.stop();
    // Work per chunk that grew with the reply shows as late frames costing more than early.
    std::vector<double> early, late;
    for (size_t i = 0; i < frameMs.size(); ++i) {
        if (frameAt[i] <= text.size() / 10)
            early.push_back(frameMs[i]);
        else if (frameAt[i] > text.size() - text.size() / 10)
            late.push_back(frameMs[i]);
    }
    std::sort(early.begin(), early.end());
    std::sort(late.begin(), late.end());
    const double busyMs = ms(threadCpuNs() - busyBefore);

    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    const double p95 = sorted.empty() ? 0 : sorted[size_t(double(sorted.size() - 1) * 0.95)];
    const double worst = sorted.empty() ? 0 : sorted.back();
    const auto over =
        std::count_if(sorted.begin(), sorted.end(), [](double f) { return f > 16.7; });
    const QString pace =
        paced ? QStringLiteral("%1 chunks between every two frames (as fast as it comes)")
                    .arg(chunksPerFrame)
              : QStringLiteral("one chunk every %1 ms").arg(intervalMs);
    std::printf("Streaming %lld bytes of %s in %d-byte chunks, %s, %s (load %s, then %s):\n",
                (long long)text.size(), code ? "one code block" : "mixed Markdown", chunkSize,
                qPrintable(pace),
                wholeText ? "the whole text set each chunk" : "each chunk appended",
                qPrintable(loadBefore), qPrintable(load()));
    std::printf("  chunks %lld, frames %zu (%d of them parsed nothing), parses %d, blocks %d\n",
                (long long)((text.size() + chunkSize - 1) / chunkSize), frameMs.size(),
                framesWithoutParse, document->parseCount() - parsesBefore,
                document->blocks()->count());
    std::printf(
        "  main thread CPU time per frame: median %.2f ms, 95th percentile %.2f ms, worst %.2f ms, "
        "%lld frames over 16.7 ms\n",
        median, p95, worst, (long long)over);
    std::printf("  first tenth of the reply: median %.2f ms, worst %.2f ms a frame; last tenth: "
                "median %.2f ms, worst %.2f ms\n",
                early.empty() ? 0 : early[early.size() / 2], early.empty() ? 0 : early.back(),
                late.empty() ? 0 : late[late.size() / 2], late.empty() ? 0 : late.back());
    // Half the frames may only redraw while the other half also parse and make rows, so a
    // median frame moves with their mix; the time spent per tenth of the reply does not.
    std::vector<double> tenths(10, 0.0);
    for (size_t i = 0; i < frameMs.size(); ++i) {
        const qsizetype at = qMax<qsizetype>(0, frameAt[i] - 1);
        tenths[size_t(qMin<qsizetype>(9, at * 10 / text.size()))] += frameMs[i];
    }
    std::printf("  main thread CPU time per tenth of the reply (ms):");
    for (double t : tenths)
        std::printf(" %.0f", t);
    std::printf("\n");
    // What the view still had to do once the whole reply had arrived.
    int tailFrames = 0;
    double tailMs = 0;
    for (size_t i = 0; i < frameMs.size(); ++i) {
        if (i > 0 && frameAt[i - 1] == text.size()) {
            ++tailFrames;
            tailMs += frameMs[i];
        }
    }
    std::printf("  after the frame that followed the last chunk: %d frames more, %.0f ms CPU, to "
                "show the whole reply\n",
                tailFrames, tailMs);
    std::printf("  main thread busy (CPU) %.0f ms in %.0f ms wall time: frames' polish %.0f ms, "
                "sync %.0f ms, drawing %.0f ms; between frames %.0f ms\n",
                busyMs, wallMs, phases.polishMs(), phases.syncMs(), phases.renderMs(),
                phases.betweenMs());
    std::printf("SUMMARY markdown streaming%s, %s: worst frame %.1f ms CPU (aim <= 16 ms), busy "
                "%.0f %%; %d frames; %d cores, load %s\n",
                code ? " (code block)" : "",
                paced ? "as fast as it comes"
                      : qPrintable(QStringLiteral("%1 ms a chunk").arg(intervalMs)),
                worst, wallMs > 0 ? 100 * busyMs / wallMs : 0, int(frameMs.size()),
                QThread::idealThreadCount(), qPrintable(load()));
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

    // A reply that is one long code block, closed by a fence after the text so far (as the
    // artifact output shows it): the block's new lines only, against parsing it whole.
    const QString code = codeReply(100 * 1024);
    MarkdownParser growing;
    double grownLast = 0, wholeLast = 0, grownFirst = 0;
    int last = 0, firstSteps = 0;
    for (qsizetype n = 320; n < code.size(); n += 320) {
        const QString shown = code.left(n) + QStringLiteral("\n```");
        qint64 cpu = threadCpuNs();
        growing.parse(shown);
        const double grown = ms(threadCpuNs() - cpu);
        if (n <= code.size() / 10) {
            grownFirst += grown;
            ++firstSteps;
        } else if (n > code.size() - code.size() / 10) {
            cpu = threadCpuNs();
            MarkdownParser::parseAll(shown);
            wholeLast += ms(threadCpuNs() - cpu);
            grownLast += grown;
            ++last;
        }
    }
    std::printf("A 100 KB code block growing 320 bytes a step (CPU, load %s): %.3f ms a step in "
                "its first tenth, %.3f ms in its last; parsed whole in its last tenth %.3f ms\n",
                qPrintable(load()), grownFirst / qMax(1, firstSteps), grownLast / qMax(1, last),
                wholeLast / qMax(1, last));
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
    environment.applicationCreated();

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
    if (!intervals.contains(-1))
        streamBench(intervals.constLast(), true);
    chatBench(messages);
    return 0;
}
