// What a finished 256 KiB paragraph (a pasted article, a Base64 text) costs to select as one.
// Shown as the view shows it, in pieces, each its own text item: the frame that shows it, and
// the select-all key and the copy key across all its pieces. And, for comparison, the same
// paragraph handed to one text item: the frame that shows it whole, and a frame scrolled
// through it. Printed per row: the main thread's CPU and its longest stretch (the frame a window
// would have dropped), the median of the runs.
//
//   bench_LongParagraph [runs] [only]   (default 3 runs; `only`: the rows whose name holds it)
// Build with CMAKE_BUILD_TYPE=Release for figures worth comparing.

#include "BenchEnvironment.h"
#include "BenchFigures.h"
#include "MainThreadProbe.h"
#include "QmlWindowScene.h"
#include "markdown/MarkdownDocument.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>

Q_IMPORT_QML_PLUGIN(LanternfoxPlugin)

namespace {

constexpr qsizetype paragraphBytes = 256 * 1024;

QString paragraph()
{
    const QStringList some{"a", "reply", "of", "Markdown", "text", "that", "goes", "on"};
    QString text;
    for (int i = 0; text.size() < paragraphBytes; ++i)
        text += some.at(i % some.size()) + QLatin1Char(' ');
    return text.trimmed();
}

QList<QQuickItem *> findAll(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (root->objectName() == name)
        found << root;
    for (QQuickItem *child : root->childItems())
        found << findAll(child, name);
    return found;
}

struct Scene : QmlWindowScene {
    void nextFrame()
    {
        const int frame = frames;
        window.update();
        waitUntil([&] { return frames > frame; });
    }
    void settle()
    {
        QEventLoop loop;
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

struct Figures {
    double cpuMs = 0, worstMs = 0;
};

Figures measure(Scene &scene, const std::function<void()> &action,
                const std::function<bool()> &done)
{
    MainThreadProbe probe;
    probe.start();
    action();
    scene.waitUntil(done);
    scene.nextFrame();
    probe.stop();
    return {probe.mainThreadCpuMs(), probe.worstFrameMs()};
}

// The paragraph in the view, in a scrolling view as the chat shows it: its first frame, then
// the select-all and copy keys in its first piece.
QList<Figures> inPieces(const QString &text)
{
    Scene scene;
    if (!scene.show("import QtQuick\nimport Lanternfox\nFlickable {\n id: flick\n"
                    " contentHeight: view.height\n MarkdownView { id: view; objectName: 'view';"
                    " width: flick.width }\n}\n"))
        return {};
    scene.settle();
    auto *view = scene.root->findChild<QQuickItem *>(QStringLiteral("view"));
    auto *document = view->property("document").value<MarkdownDocument *>();
    const auto pieces = [&] {
        return findAll(scene.root.get(), QStringLiteral("markdownParagraph"));
    };
    QList<Figures> out;
    out << measure(
        scene, [&] { document->setText(text); },
        [&] { return !document->updatePending() && !pieces().isEmpty(); });
    scene.settle();
    QQuickItem *first = pieces().first();
    QTest::mouseClick(&scene.window, Qt::LeftButton, {},
                      first->mapToScene(QPointF(20, 8)).toPoint());
    scene.settle();
    out << measure(
        scene, [&] { QTest::keyClick(&scene.window, Qt::Key_A, Qt::ControlModifier); },
        [&] { return first->property("selectedText").toString().size() > 1000; });
    QGuiApplication::clipboard()->clear();
    out << measure(
        scene, [&] { QTest::keyClick(&scene.window, Qt::Key_C, Qt::ControlModifier); },
        [&] { return QGuiApplication::clipboard()->text().size() >= paragraphBytes - 8; });
    return out;
}

// The same paragraph given to one text item: the frame that shows it, and one scrolled into it.
QList<Figures> whole(const QString &text)
{
    Scene scene;
    if (!scene.show("import QtQuick\nimport Lanternfox\nFlickable {\n id: flick\n"
                    " contentHeight: one.height\n MarkdownParagraph { id: one; objectName: 'one';"
                    " width: flick.width; theme: MarkdownThemes.defaultTheme }\n}\n"))
        return {};
    scene.settle();
    auto *one = scene.root->findChild<QQuickItem *>(QStringLiteral("one"));
    const QString markup = text.toHtmlEscaped();
    QList<Figures> out;
    out << measure(
        scene, [&] { one->setProperty("markup", markup); },
        [&] { return one->property("length").toInt() > 0; });
    scene.settle();
    out << measure(
        scene, [&] { scene.root->setProperty("contentY", one->height() / 2); },
        [] { return true; });
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    environment.applicationCreated();
    const BenchEnvironment::Rows rows = BenchEnvironment::rowsAsked(argc, argv);
    const QString text = paragraph();
    struct Row {
        const char *name;
        bool pieces;
        int index;
    };
    const Row table[] = {
        {"256 KiB paragraph in pieces: the frame that shows it", true, 0},
        {"256 KiB paragraph in pieces: select-all key across them", true, 1},
        {"256 KiB paragraph in pieces: copy key across them", true, 2},
        {"256 KiB paragraph as one text item: the frame that shows it", false, 0},
        {"256 KiB paragraph as one text item: a frame scrolled into it", false, 1},
    };
    for (const Row &row : table) {
        if (!rows.wanted(QString::fromLatin1(row.name)))
            continue;
        BenchFigures::Series cpu, worst;
        for (int i = 0; i < rows.runs; ++i) {
            const QList<Figures> figures = row.pieces ? inPieces(text) : whole(text);
            if (figures.size() <= row.index)
                return 1;
            cpu.add(figures.at(row.index).cpuMs);
            worst.add(figures.at(row.index).worstMs);
        }
        std::printf("%s\n  main thread CPU %s\n  longest stretch %s\n", row.name,
                    cpu.text("ms").c_str(), worst.text("ms").c_str());
        std::printf("SUMMARY %s: %.1f ms main-thread CPU, longest stretch %.1f ms; %d cores, %s\n",
                    row.name, cpu.median(), worst.median(), BenchFigures::usableCores(),
                    BenchFigures::describe(BenchFigures::machineLoad()).c_str());
    }
    return 0;
}
