// What a flood costs the main thread while it comes and once it is cut, in the chat's reply and
// in the code tool's output panel, for each shape a flood may take: one endless line, lines of
// 1 KiB ("x" x 1023 and a line feed, no blank line between them, so one paragraph), prose
// paragraphs, and blocks that grow line by line: quoted lines, bulleted and numbered list items,
// quotes and lists nested, list items in a quote, table rows, the lines of an unclosed code fence,
// headings and link reference definitions; past the views' depth, lines quoted 50 deep and list
// items indented 50 levels; table rows of 4 KiB; shapes that change every few lines (a paragraph
// line, list items, a quoted line, a table, a heading, over and over); one paragraph of strong,
// emphasis, code spans and links that go over line ends. Each flood arrives as fast as it comes (16
// KiB every millisecond, as a local network gives it) in events of 1 KiB or of 60 bytes, up to the
// length the screen keeps (the chat's 512 Ki characters, the code tool's 1,000,000), then stops:
// the cut. The rows "as fast as taken" offer the changing shapes as fast as the program takes them:
// 64 KiB at every turn of its loop. Printed per row, one table line of two spans: from the flood's
// first byte to the cut, and from the cut until the view has shown everything and one more second
// has passed with nothing to do (what the 20 s after the cut cost, since nothing follows). For each
// span: the main thread's CPU, the wall time, the frames drawn, the longest stretch without a turn
// of the loop and how many stretches were over 50 ms (each a few frames dropped).
//
// Then a 1 MB one-line result given to the panel whole (a restored or cached output), as text
// and as one code block (minified code): the same figures from the text given on until it
// shows. The code tool's rows feed the panel's document with the text as it is (how the panel
// shows an answer that no line of makes code).
//
// The events go straight to the view's document, as the code tool's output feed hands them on;
// what the chat's reply does with each event before that is not counted here.
//
//   bench_Floods [runs] [only]   (default 3 runs; `only`: the rows whose name holds it)
// Build with CMAKE_BUILD_TYPE=Release for figures worth comparing.

#include "BenchEnvironment.h"
#include "MainThreadProbe.h"
#include "QmlWindowScene.h"
#include "markdown/MarkdownDocument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(LanternfoxPlugin)

namespace {

enum class Shape {
    OneLine,
    KibLines,
    Prose,
    Quotes,
    Bullets,
    Numbered,
    NestedQuotes,
    QuotedItems,
    NestedLists,
    TableRows,
    OpenFence,
    Headings,
    Definitions,
    DeepQuotes,
    DeepLists,
    LongRows,
    ChangingShapes,
    InlineMarkup
};

constexpr Shape allShapes[] = {Shape::OneLine,      Shape::KibLines,       Shape::Prose,
                               Shape::Quotes,       Shape::Bullets,        Shape::Numbered,
                               Shape::NestedQuotes, Shape::QuotedItems,    Shape::NestedLists,
                               Shape::TableRows,    Shape::OpenFence,      Shape::Headings,
                               Shape::Definitions,  Shape::DeepQuotes,     Shape::DeepLists,
                               Shape::LongRows,     Shape::ChangingShapes, Shape::InlineMarkup};

const char *shapeName(Shape shape)
{
    switch (shape) {
    case Shape::OneLine:
        return "one long line";
    case Shape::KibLines:
        return "1 KiB lines";
    case Shape::Prose:
        return "prose paragraphs";
    case Shape::Quotes:
        return "quoted lines";
    case Shape::Bullets:
        return "bulleted items";
    case Shape::Numbered:
        return "numbered items";
    case Shape::NestedQuotes:
        return "nested quotes";
    case Shape::QuotedItems:
        return "list items in a quote";
    case Shape::NestedLists:
        return "nested lists";
    case Shape::TableRows:
        return "table rows";
    case Shape::OpenFence:
        return "unclosed code fence lines";
    case Shape::Headings:
        return "headings";
    case Shape::Definitions:
        return "link reference definitions";
    case Shape::DeepQuotes:
        return "quoted 50 deep";
    case Shape::DeepLists:
        return "items indented 50 levels";
    case Shape::LongRows:
        return "4 KiB table rows";
    case Shape::ChangingShapes:
        return "changing shapes";
    case Shape::InlineMarkup:
        return "inline markup over lines";
    }
    return "";
}

QString flood(Shape shape, qsizetype length)
{
    QString text;
    text.reserve(length + 2048);
    switch (shape) {
    case Shape::OneLine:
        for (int i = 0; text.size() < length; ++i)
            text += QStringLiteral("AbCdEfGh%1+/").arg(i);
        break;
    case Shape::KibLines:
        while (text.size() < length)
            text += QString(1023, QLatin1Char('x')) + QLatin1Char('\n');
        break;
    case Shape::Prose:
        for (int i = 0; text.size() < length; ++i) {
            for (int s = 0; s <= i % 4; ++s)
                text += QStringLiteral("Sentence %1 of this part says something with **bold** "
                                       "words and `code`, then goes on a little. ")
                            .arg(s);
            text += QStringLiteral("\n\n");
        }
        break;
    default: {
        // A line of 60 characters after its marks, as a model gives it.
        const QString words = QStringLiteral("a quoted line of a flood that goes on and on and on");
        if (shape == Shape::TableRows || shape == Shape::LongRows)
            text += QStringLiteral("| Name | Value |\n|---|---|\n");
        if (shape == Shape::DeepLists) {
            for (int level = 0; level < 49; ++level)
                text += QStringLiteral("  ").repeated(level) + QStringLiteral("- ") + words +
                        QLatin1Char('\n');
        }
        if (shape == Shape::OpenFence)
            text += QStringLiteral("```\n");
        for (int i = 0; text.size() < length; ++i) {
            const QString line = QStringLiteral("%1 %2").arg(words).arg(i, 8, 10, QLatin1Char('0'));
            switch (shape) {
            case Shape::Quotes:
                text += QStringLiteral("> ") + line + QLatin1Char('\n');
                break;
            case Shape::Bullets:
                text += QStringLiteral("- ") + line + QLatin1Char('\n');
                break;
            case Shape::Numbered:
                text += QStringLiteral("1. ") + line + QLatin1Char('\n');
                break;
            case Shape::NestedQuotes:
                text += QStringLiteral("> > ") + line + QLatin1Char('\n');
                break;
            case Shape::QuotedItems:
                text += QStringLiteral("> - ") + line + QLatin1Char('\n');
                break;
            case Shape::NestedLists:
                text += QStringLiteral("- ") + line + QStringLiteral("\n  - ") + line +
                        QLatin1Char('\n');
                break;
            case Shape::TableRows:
                text += QStringLiteral("| ") + line + QStringLiteral(" | ") + QString::number(i) +
                        QStringLiteral(" |\n");
                break;
            case Shape::OpenFence:
                text += line + QLatin1Char('\n');
                break;
            case Shape::Headings:
                text += QStringLiteral("## ") + line + QLatin1Char('\n');
                break;
            case Shape::Definitions:
                text += QStringLiteral("[%1]: https://example.com/%1\n").arg(i);
                break;
            case Shape::DeepQuotes:
                text += QStringLiteral("> ").repeated(50) + line + QLatin1Char('\n');
                break;
            case Shape::DeepLists:
                text += QStringLiteral("  ").repeated(49) + QStringLiteral("- ") + line +
                        QLatin1Char('\n');
                break;
            case Shape::LongRows:
                text += QStringLiteral("| ") + (line + QLatin1Char(' ')).repeated(68) +
                        QStringLiteral("| ") + QString::number(i) + QStringLiteral(" |\n");
                break;
            case Shape::ChangingShapes:
                text += QStringLiteral("A paragraph line, ") + line + QStringLiteral("\n\n- ") +
                        line + QStringLiteral("\n- ") + line + QStringLiteral("\n\n> ") + line +
                        QStringLiteral("\n\n| Shape | Line |\n|---|---|\n| table | ") + line +
                        QStringLiteral(" |\n\n## ") + line + QStringLiteral("\n\n");
                break;
            case Shape::InlineMarkup:
                text += QStringLiteral("Some **strong words\nover a line end** and *emphasis\nover "
                                       "a line end* and `code\nspans` and [a link\nover lines]"
                                       "(https://example.com/%1) go on,\n")
                            .arg(i);
                break;
            default:
                break;
            }
        }
        break;
    }
    }
    text.truncate(length);
    return text;
}

struct Scene : QmlWindowScene {
    MarkdownDocument *document = nullptr;

    // `panel`: the code tool's output panel; else a reply column that follows its end.
    bool load(bool panel)
    {
        const QByteArray qml =
            panel ? "import QtQuick\nimport Lanternfox\nArtifactOutputPanel { text: \"-\" }\n"
                  : "import QtQuick\nimport Lanternfox\n"
                    "Flickable {\n"
                    "    id: flick\n"
                    "    property alias markdownView: view\n"
                    "    contentWidth: width\n"
                    "    contentHeight: view.height + 40\n"
                    "    onContentHeightChanged: contentY = Math.max(0, contentHeight - height)\n"
                    "    MarkdownView { id: view; x: 20; y: 20; width: flick.width - 40 }\n"
                    "}\n";
        if (!show(qml))
            return false;
        auto *view = root->property("markdownView").value<QQuickItem *>();
        document = view ? view->property("document").value<MarkdownDocument *>() : nullptr;
        if (document)
            document->setText(QString());
        return document != nullptr;
    }

    void wait(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

// A view still busy this long after the cut is stopped there (the figure then reads "at least").
constexpr qint64 capMs = 60000;

// A stretch without a turn of the loop longer than this drops a few frames.
constexpr double longFrameMs = 50;

// What the main thread did over one span of time: its CPU, the wall time, the frames drawn, the
// longest stretch without a turn of the loop and how many stretches were over longFrameMs.
struct Span {
    double cpuMs = 0, wallMs = 0, longestFrameMs = 0;
    int frames = 0, longFrames = 0;
    bool measured = false;
};

struct Run {
    Span before, after; // from the flood's first byte to the cut; from the cut on
};

Span spanOf(const MainThreadProbe &probe, int frames)
{
    return {probe.mainThreadCpuMs(), probe.wallMs(),
            probe.worstFrameMs(),    frames,
            probe.longStretches(),   true};
}

// Waits until the document has shown everything, then one more quiet second; the main
// thread's CPU since `cpuAtStart` and the frames over that time.
Span drain(Scene &scene, double cpuAtStart, int framesAtStart)
{
    MainThreadProbe probe;
    probe.countStretchesOver(longFrameMs);
    probe.start();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!scene.document->updatePending() || wall.elapsed() > capMs)
            loop.quit();
    });
    poll.start();
    loop.exec();
    scene.wait(1000);
    probe.stop();
    Span out = spanOf(probe, scene.frames - framesAtStart);
    out.cpuMs = MainThreadProbe::threadCpuMs() - cpuAtStart;
    return out;
}

// `event`: the characters of each event the flood comes in. `paced`: 16 KiB every millisecond,
// else 64 KiB at every turn of the loop.
Run floodRun(Shape shape, bool panel, qsizetype event, bool paced = true)
{
    Scene scene;
    if (!scene.load(panel))
        return {};
    scene.wait(300);
    const QString text = flood(shape, panel ? 1'000'000 : 512 * 1024);
    const qsizetype chunk = paced ? 16 * 1024 : 64 * 1024;
    qsizetype sent = 0;
    Run out;
    {
        MainThreadProbe probe;
        probe.countStretchesOver(longFrameMs);
        const int frames = scene.frames;
        QEventLoop loop;
        QTimer feeder;
        feeder.setInterval(paced ? 1 : 0);
        feeder.setTimerType(Qt::PreciseTimer);
        QObject::connect(&feeder, &QTimer::timeout, &loop, [&] {
            if (sent == 0)
                probe.start(); // the first byte
            const qsizetype end = qMin(sent + chunk, text.size());
            while (sent < end) {
                const qsizetype next = qMin(sent + event, end);
                scene.document->appendText(QStringView(text).sliced(sent, next - sent));
                sent = next;
            }
            if (sent == text.size())
                loop.quit();
        });
        feeder.start();
        loop.exec();
        probe.stop();
        out.before = spanOf(probe, scene.frames - frames);
    }
    out.after = drain(scene, MainThreadProbe::threadCpuMs(), scene.frames);
    return out;
}

// `fenced`: the line as one code block (minified code), else as text. No flood comes before:
// the figures are those from the text given on.
Run wholeRun(bool fenced)
{
    Scene scene;
    if (!scene.load(true))
        return {};
    scene.wait(300);
    const QString line = flood(Shape::OneLine, 1'000'000);
    const QString text =
        fenced ? QStringLiteral("```json\n") + line + QStringLiteral("\n```") : line;
    const double start = MainThreadProbe::threadCpuMs();
    const int frames = scene.frames;
    scene.document->setText(text);
    Run out;
    out.after = drain(scene, start, frames);
    return out;
}

// The figures of one span over the runs: medians in the table, the worst in the summary.
struct SpanSeries {
    BenchFigures::Series cpu, wall, longest, frames, longFrames;
    bool measured = false;

    void add(const Span &span)
    {
        measured = measured || span.measured;
        cpu.add(span.cpuMs);
        wall.add(span.wallMs);
        longest.add(span.longestFrameMs);
        frames.add(span.frames);
        longFrames.add(span.longFrames);
    }

    std::string cells() const
    {
        if (!measured)
            return "       -        -      -        -     - ";
        char out[96];
        std::snprintf(out, sizeof out, "%8.1f %8.0f %6.0f %8.1f %5.0f ", cpu.median(),
                      wall.median(), frames.median(), longest.median(), longFrames.median());
        return out;
    }
};

void printHeader(int runs)
{
    std::printf("Medians of %d run%s. longest, >%.0fms: the longest stretch without a turn of the "
                "loop, the stretches over %.0f ms.\n",
                runs, runs == 1 ? "" : "s", longFrameMs, longFrameMs);
    std::printf("%-5s %-26s %6s | %-39s| %-39s|\n", "", "", "", "from the first byte to the cut",
                "from the cut until shown + 1 s");
    std::printf("%-5s %-26s %6s |%8s %8s %6s %8s %5s |%8s %8s %6s %8s %5s | %s\n", "view", "flood",
                "events", "CPU ms", "wall ms", "frames", "longest", ">50ms", "CPU ms", "wall ms",
                "frames", "longest", ">50ms", "runs");
}

std::string report(const char *view, const char *flood, const char *events,
                   const std::vector<Run> &runs)
{
    SpanSeries before, after;
    for (const Run &r : runs) {
        before.add(r.before);
        after.add(r.after);
    }
    std::printf("%-5s %-26s %6s |%s|%s| %zu, %d busy, load %.2f\n", view, flood, events,
                before.cells().c_str(), after.cells().c_str(), after.cpu.runs(),
                after.cpu.busyRuns(), after.cpu.meanLoad());
    char summary[320];
    if (before.measured)
        std::snprintf(
            summary, sizeof summary,
            "SUMMARY %s, %s, %s: before the cut longest frame %.1f ms, %.0f stretches "
            "over %.0f ms (worst runs); after the cut %.0f ms main-thread CPU (aim <= 1000), "
            "longest frame %.1f ms",
            view, flood, events, before.longest.max(), before.longFrames.max(), longFrameMs,
            after.cpu.median(), after.longest.median());
    else
        std::snprintf(summary, sizeof summary,
                      "SUMMARY %s, %s: %.0f ms main-thread CPU until shown + 1 s, longest frame "
                      "%.1f ms",
                      view, flood, after.cpu.median(), after.longest.median());
    return summary;
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    environment.applicationCreated();
    const BenchEnvironment::Rows rows = BenchEnvironment::rowsAsked(argc, argv);
    const int runs = rows.runs;

    // A table line as each row ends, the summaries after the table.
    printHeader(runs);
    std::vector<std::string> summaries;
    for (bool panel : {false, true}) {
        const char *view = panel ? "panel" : "chat";
        for (Shape shape : allShapes) {
            for (qsizetype event : {1024, 60}) {
                const QString what = QStringLiteral("flood of %1 in %2-byte events in the %3")
                                         .arg(QLatin1String(shapeName(shape)))
                                         .arg(event)
                                         .arg(panel ? QStringLiteral("code tool's output panel")
                                                    : QStringLiteral("chat's reply"));
                if (!rows.wanted(what))
                    continue;
                std::vector<Run> results;
                for (int i = 0; i < runs; ++i)
                    results.push_back(floodRun(shape, panel, event));
                summaries.push_back(
                    report(view, shapeName(shape), event == 1024 ? "1 KiB" : "60 B", results));
            }
        }
    }
    for (bool panel : {false, true}) {
        const QString what = QStringLiteral("flood of changing shapes as fast as taken in the %1")
                                 .arg(panel ? QStringLiteral("code tool's output panel")
                                            : QStringLiteral("chat's reply"));
        if (!rows.wanted(what))
            continue;
        std::vector<Run> results;
        for (int i = 0; i < runs; ++i)
            results.push_back(floodRun(Shape::ChangingShapes, panel, 1024, false));
        summaries.push_back(
            report(panel ? "panel" : "chat", "shapes as fast as taken", "1 KiB", results));
    }
    for (bool fenced : {false, true}) {
        const char *what =
            fenced ? "a 1 MB one-line result in a code block given whole to the output panel"
                   : "a 1 MB one-line result given whole to the output panel";
        if (!rows.wanted(QString::fromLatin1(what)))
            continue;
        std::vector<Run> whole;
        for (int i = 0; i < runs; ++i)
            whole.push_back(wholeRun(fenced));
        summaries.push_back(report("panel", fenced ? "1 MB line whole, fenced" : "1 MB line whole",
                                   "whole", whole));
    }
    for (const std::string &summary : summaries)
        std::printf("%s\n", summary.c_str());
    std::printf("%d cores, %s\n", BenchFigures::usableCores(),
                BenchFigures::describe(BenchFigures::machineLoad()).c_str());
    return 0;
}
