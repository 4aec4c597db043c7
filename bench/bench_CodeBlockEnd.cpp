// What it costs to reach the end of a long code block in the code tool's output panel, shown
// whole (a restored or cached result): 1 MB of code lines, scrolled down, and a 1 MB line,
// scrolled sideways. Each is reached two ways: a jump (the scroll bar clicked at its end) and a
// drag of the bar's thumb to the end over half a second, a step a frame. Printed per row: the
// main thread's CPU from the first move until the last character is shown, the longest frame
// then, the frames it took, and whether the block's size stayed what it said at the start.
//
//   bench_CodeBlockEnd [runs] [only]   (default 3 runs; `only`: the rows whose name holds it)
// Build with CMAKE_BUILD_TYPE=Release for figures worth comparing.

#include "BenchEnvironment.h"
#include "BenchFigures.h"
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

#include <algorithm>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(LanternfoxPlugin)

namespace {

QList<QQuickItem *> findAll(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (root->objectName() == name)
        found << root;
    for (QQuickItem *child : root->childItems())
        found << findAll(child, name);
    return found;
}

QString longLines(qsizetype length)
{
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += QStringLiteral("let value%1 = compute(%1, \"part\") // step %1\n").arg(i);
    text.truncate(length);
    return text.trimmed();
}

QString oneLine(qsizetype length)
{
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += QStringLiteral("{\"id\":%1,\"name\":\"Customer %1\",\"active\":true},").arg(i);
    text.truncate(length);
    return text;
}

struct Figures {
    double cpuMs = 0, worstFrameMs = 0;
    int frames = 0;
    bool reached = false;
    bool sizeKept = false;
};

struct Scene : QmlWindowScene {
    bool load()
    {
        return show("import QtQuick\nimport Lanternfox\nArtifactOutputPanel { text: \"-\" }\n");
    }
    void wait(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

// `sideways`: one long line scrolled across, else many lines scrolled down. `drag`: a step a
// frame over half a second, else one jump.
Figures run(bool sideways, bool drag)
{
    Scene scene;
    if (!scene.load())
        return {};
    const QString code = sideways ? oneLine(1'000'000) : longLines(1'000'000);
    auto *view = scene.root->property("markdownView").value<QQuickItem *>();
    auto *document = view->property("document").value<MarkdownDocument *>();
    document->setText(QStringLiteral("```json\n") + code + QStringLiteral("\n```"));
    QQuickItem *output = scene.root->property("scroller")
                             .value<QQuickItem *>()
                             ->property("contentItem")
                             .value<QQuickItem *>();
    QQuickItem *scroller = nullptr;
    scene.waitUntil([&] {
        const QList<QQuickItem *> found =
            findAll(scene.root.get(), QStringLiteral("codeBlockScroller"));
        scroller = found.isEmpty() ? nullptr : found.first();
        return !document->updatePending() && scroller &&
               !findAll(scroller, QStringLiteral("codeBlockText")).isEmpty();
    });
    if (!scroller)
        return {};
    scene.wait(500);
    QQuickItem *target = sideways ? scroller : output;
    const char *position = sideways ? "contentX" : "contentY";
    const auto end = [&] {
        return sideways ? scroller->property("maxContentX").toReal()
                        : output->property("contentHeight").toReal() - output->height();
    };
    const qreal toldEnd = end();
    const QString tail = code.right(16);
    const auto lastShown = [&] {
        for (QQuickItem *piece : findAll(scroller, QStringLiteral("codeBlockText"))) {
            if (piece->isVisible() && piece->property("text").toString().endsWith(tail))
                return true;
        }
        return false;
    };

    Figures out;
    MainThreadProbe probe;
    const int framesAtStart = scene.frames;
    probe.start();
    if (drag) {
        constexpr int steps = 30; // half a second of frames
        for (int step = 1; step <= steps; ++step) {
            target->setProperty(position, end() * step / steps);
            const int frame = scene.frames;
            scene.waitUntil([&] { return scene.frames > frame; });
        }
    } else {
        target->setProperty(position, end());
    }
    // A block whose size changed on the way leaves the end short: the bar is moved on to it.
    scene.waitUntil([&] {
        if (target->property(position).toReal() < end())
            target->setProperty(position, end());
        return lastShown();
    });
    probe.stop();
    out.cpuMs = probe.mainThreadCpuMs();
    out.worstFrameMs = probe.worstFrameMs();
    out.frames = scene.frames - framesAtStart;
    out.reached = lastShown();
    out.sizeKept = qAbs(end() - toldEnd) < 2;
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    environment.applicationCreated();
    const BenchEnvironment::Rows rows = BenchEnvironment::rowsAsked(argc, argv);
    const int runs = rows.runs;
    for (const bool sideways : {false, true}) {
        for (const bool drag : {false, true}) {
            const QString what =
                QStringLiteral("%1 to the end of %2")
                    .arg(drag ? QStringLiteral("a drag of the scroll bar")
                              : QStringLiteral("a jump"),
                         sideways ? QStringLiteral("a 1 MB one-line code block, sideways")
                                  : QStringLiteral("1 MB of code lines in one block, down"));
            if (!rows.wanted(what))
                continue;
            BenchFigures::Series cpu, worst, frames;
            int reached = 0, kept = 0;
            for (int i = 0; i < runs; ++i) {
                const Figures f = run(sideways, drag);
                cpu.add(f.cpuMs);
                worst.add(f.worstFrameMs);
                frames.add(f.frames);
                reached += f.reached;
                kept += f.sizeKept;
            }
            std::printf("%s\n  main thread CPU %s\n  longest frame %s\n  frames %s\n  last "
                        "character shown in %d of %d runs, size kept in %d\n",
                        qPrintable(what), cpu.text("ms").c_str(), worst.text("ms").c_str(),
                        frames.text("", 0).c_str(), reached, runs, kept);
            std::printf(
                "SUMMARY %s: %.0f ms main-thread CPU, longest frame %.1f ms, reached %d/%d; "
                "%d cores, %s\n",
                qPrintable(what), cpu.median(), worst.median(), reached, runs,
                BenchFigures::usableCores(),
                BenchFigures::describe(BenchFigures::machineLoad()).c_str());
        }
    }
    return 0;
}
