// What a flood costs the main thread once it is cut, in the chat's reply and in the code tool's
// output panel, for each shape a flood may take: one endless line, lines of 1 KiB ("x" x 1023
// and a line feed, no blank line between them, so one paragraph), prose paragraphs, and blocks
// that grow line by line: quoted lines, bulleted and numbered list items, quotes and lists
// nested, table rows, the lines of an unclosed code fence, headings and link reference
// definitions. Each flood arrives as fast as it comes (16 KiB every millisecond, as a local
// network gives it) in events of 1 KiB or of 60 bytes, up to the length the screen keeps (the
// chat's 512 Ki characters, the code tool's 1,000,000), then stops: the cut. Printed per row: the
// main thread's CPU from the cut until the view has shown everything and one more second has passed
// with nothing to do (what the 20 s after the cut cost, since nothing follows), the frames in that
// time and the longest of them.
//
// Then a 1 MB one-line result given to the panel whole (a restored or cached output), as text
// and as one code block (minified code): the longest frame and the CPU until it shows. The code
// tool's rows feed the panel's document with the text as it is (how the panel shows an answer that
// no line of makes code).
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
    NestedLists,
    TableRows,
    OpenFence,
    Headings,
    Definitions
};

constexpr Shape allShapes[] = {Shape::OneLine,      Shape::KibLines,    Shape::Prose,
                               Shape::Quotes,       Shape::Bullets,     Shape::Numbered,
                               Shape::NestedQuotes, Shape::NestedLists, Shape::TableRows,
                               Shape::OpenFence,    Shape::Headings,    Shape::Definitions};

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
        if (shape == Shape::TableRows)
            text += QStringLiteral("| Name | Value |\n|---|---|\n");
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

struct AfterCut {
    double cpuMs = 0, wallMs = 0, worstFrameMs = 0, floodCpuMs = 0;
    int frames = 0;
};

// Waits until the document has shown everything, then one more quiet second; the main
// thread's CPU over that time, the frames and the longest stretch without a turn of the loop.
AfterCut drain(Scene &scene, double cpuAtStart, int framesAtStart)
{
    AfterCut out;
    MainThreadProbe probe;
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
    out.cpuMs = MainThreadProbe::threadCpuMs() - cpuAtStart;
    out.wallMs = probe.wallMs();
    out.worstFrameMs = probe.worstFrameMs();
    out.frames = scene.frames - framesAtStart;
    return out;
}

// `event`: the characters of each event the flood comes in.
AfterCut floodRun(Shape shape, bool panel, qsizetype event)
{
    Scene scene;
    if (!scene.load(panel))
        return {};
    scene.wait(300);
    const QString text = flood(shape, panel ? 1'000'000 : 512 * 1024);
    constexpr qsizetype chunk = 16 * 1024;
    qsizetype sent = 0;
    const double floodStart = MainThreadProbe::threadCpuMs();
    {
        QEventLoop loop;
        QTimer feeder;
        feeder.setInterval(1);
        feeder.setTimerType(Qt::PreciseTimer);
        QObject::connect(&feeder, &QTimer::timeout, &loop, [&] {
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
    }
    const double cut = MainThreadProbe::threadCpuMs();
    AfterCut out = drain(scene, cut, scene.frames);
    out.floodCpuMs = cut - floodStart;
    return out;
}

// `fenced`: the line as one code block (minified code), else as text.
AfterCut wholeRun(bool fenced)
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
    return drain(scene, start, frames);
}

void report(const char *what, const std::vector<AfterCut> &runs)
{
    BenchFigures::Series cpu, wall, worst, frames, flooding;
    for (const AfterCut &r : runs) {
        cpu.add(r.cpuMs);
        wall.add(r.wallMs);
        worst.add(r.worstFrameMs);
        frames.add(r.frames);
        flooding.add(r.floodCpuMs);
    }
    std::printf("%s\n  after the cut: main thread CPU %s\n  wall to shown + 1 s %s\n  longest "
                "frame %s\n  frames %s\n  CPU while the flood came %s\n",
                what, cpu.text("ms").c_str(), wall.text("ms", 0).c_str(), worst.text("ms").c_str(),
                frames.text("", 0).c_str(), flooding.text("ms").c_str());
    std::printf("SUMMARY %s: %.0f ms main-thread CPU after the cut (aim <= 1000), longest frame "
                "%.1f ms; %d cores, %s\n",
                what, cpu.median(), worst.median(), BenchFigures::usableCores(),
                BenchFigures::describe(BenchFigures::machineLoad()).c_str());
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    BenchEnvironment::applicationCreated();
    const BenchEnvironment::Rows rows = BenchEnvironment::rowsAsked(argc, argv);
    const int runs = rows.runs;

    for (bool panel : {false, true}) {
        for (Shape shape : allShapes) {
            for (qsizetype event : {1024, 60}) {
                const QString what = QStringLiteral("flood of %1 in %2-byte events in the %3")
                                         .arg(QLatin1String(shapeName(shape)))
                                         .arg(event)
                                         .arg(panel ? QStringLiteral("code tool's output panel")
                                                    : QStringLiteral("chat's reply"));
                if (!rows.wanted(what))
                    continue;
                std::vector<AfterCut> results;
                for (int i = 0; i < runs; ++i)
                    results.push_back(floodRun(shape, panel, event));
                report(qPrintable(what), results);
            }
        }
    }
    for (bool fenced : {false, true}) {
        const char *what =
            fenced ? "a 1 MB one-line result in a code block given whole to the output panel"
                   : "a 1 MB one-line result given whole to the output panel";
        if (!rows.wanted(QString::fromLatin1(what)))
            continue;
        std::vector<AfterCut> whole;
        for (int i = 0; i < runs; ++i)
            whole.push_back(wholeRun(fenced));
        report(what, whole);
    }
    return 0;
}
