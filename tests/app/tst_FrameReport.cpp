/*
 * Draws a small QML scene in a real window and reads back the lines that FrameReport writes to a
 * temporary stream. The scene has a splash to hide and a loader to activate, and the test does the
 * two in either order. After the first step a further frame must leave the window unsettled; after
 * the second, settled must come once and stay at one through later frames. The lines are then
 * checked for their content, their order and their time stamps.
 */
#include "TestEnvironment.h"

#include "app/FrameReport.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <cstdio>
#include <memory>

// The lines a measuring process reads: the settled window is reported once, at the first frame
// after the splash is hidden and the root view is built, with the start-up's waits before it.
class TestFrameReport : public QObject {
    Q_OBJECT

    static QStringList linesOf(std::FILE *stream)
    {
        // The report still holds this stream while the test reads it. The flush brings out what is
        // buffered, and the seek at the end puts the position back, so that later lines are added
        // after the old ones instead of over them.
        std::fflush(stream);
        std::rewind(stream);
        QByteArray text;
        char buffer[256];
        // A line longer than the buffer comes in several pieces, which joining them here makes
        // whole again before the split.
        while (std::fgets(buffer, sizeof buffer, stream))
            text += buffer;
        std::fseek(stream, 0, SEEK_END);
        return QString::fromLatin1(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Compares the whole first word: "frame 120" is found for "frame", while "frames 120" would
    // not be.
    static QStringList named(const QStringList &lines, const QString &what)
    {
        QStringList out;
        for (const QString &line : lines) {
            if (line.section(QLatin1Char(' '), 0, 0) == what)
                out.append(line);
        }
        return out;
    }

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void settledOnceBothHaveHappened_data()
    {
        QTest::addColumn<bool>("splashGoesFirst");
        QTest::newRow("splash hidden, then the root view built") << true;
        QTest::newRow("root view built, then the splash hidden") << false;
    }

    void settledOnceBothHaveHappened()
    {
        QFETCH(bool, splashGoesFirst);
        // Declared before the report, so it is closed only after the report is gone; closing also
        // deletes the temporary file.
        std::unique_ptr<std::FILE, int (*)(std::FILE *)> stream(std::tmpfile(), &std::fclose);
        QVERIFY(stream);

        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "Item {\n"
                          "  width: 200; height: 100\n"
                          "  Rectangle { objectName: \"splash\"; anchors.fill: parent }\n"
                          "  Loader { objectName: \"loader\"; active: false;\n"
                          "           sourceComponent: Rectangle { width: 10; height: 10 } }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/test/Scene.qml")));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(200, 100);
        // This sets the visual parent only; the unique_ptr keeps owning the item.
        root->setParentItem(window.contentItem());
        auto *splash = root->findChild<QQuickItem *>(QStringLiteral("splash"));
        auto *loader = root->findChild<QObject *>(QStringLiteral("loader"));
        QVERIFY(splash && loader);

        FrameReport report(stream.get());
        // Watched before the window is shown, so that the first frame is among those reported.
        report.watch(&window);
        // Three different values, so that a mix-up of their order would show in the "waits 240 260
        // 200" line.
        StartupSequence::Waits waits;
        waits.configuration = std::chrono::milliseconds(240);
        waits.pause = std::chrono::milliseconds(260);
        waits.fade = std::chrono::milliseconds(200);
        int waitsRead = 0;
        // Counts its calls to prove that the waits are read when the window settles, not when the
        // watch is set up: the count is 0 after the first step and 1 at the end.
        report.watchSettled(splash, loader, [&] {
            ++waitsRead;
            return waits;
        });
        QSignalSpy settled(&report, &FrameReport::settled);
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.show();
        QVERIFY(swapped.wait());

        // One of the two alone is not the settled window.
        if (splashGoesFirst)
            splash->setVisible(false);
        else
            loader->setProperty("active", true);
        swapped.clear();
        // Asks for a frame after the first step; without one, the absence of a settled line would
        // prove nothing.
        window.update();
        QVERIFY(swapped.wait());
        QCOMPARE(settled.count(), 0);
        QVERIFY(named(linesOf(stream.get()), QStringLiteral("settled")).isEmpty());
        QCOMPARE(waitsRead, 0);

        if (splashGoesFirst)
            loader->setProperty("active", true);
        else
            splash->setVisible(false);
        // The signal may have come already while the property was set. wait() looks only for a new
        // emission and would then time out, so the count is asked first.
        QVERIFY(settled.count() == 1 || settled.wait());

        // Later frames report nothing more.
        swapped.clear();
        window.update();
        QVERIFY(swapped.wait());
        QCOMPARE(settled.count(), 1);
        QVERIFY(report.hasSettled());

        const QStringList lines = linesOf(stream.get());
        // The whole list is compared, so the renderer must be named exactly once, however many
        // frames were drawn.
        QCOMPARE(named(lines, QStringLiteral("renderer")),
                 QStringList{QStringLiteral("renderer software")});
        QCOMPARE(named(lines, QStringLiteral("waits")),
                 QStringList{QStringLiteral("waits 240 260 200")});
        QCOMPARE(waitsRead, 1);
        const QStringList settledLines = named(lines, QStringLiteral("settled"));
        QCOMPARE(settledLines.size(), 1);
        // The waits come first; the settled frame is stamped like the frame lines, after the
        // first frame.
        QVERIFY(lines.indexOf(named(lines, QStringLiteral("waits")).first()) <
                lines.indexOf(settledLines.first()));
        // The text after the first space is the stamp: "settled 5000" gives 5000.
        const qint64 settledNs = settledLines.first().section(QLatin1Char(' '), 1).toLongLong();
        const qint64 firstFrameNs =
            named(lines, QStringLiteral("frame")).first().section(QLatin1Char(' '), 1).toLongLong();
        // Strictly later, because at least the first frame and the one after the first step were
        // drawn before the window could settle.
        QVERIFY(settledNs > firstFrameNs);
    }
};

QTEST_MAIN(TestFrameReport)
#include "tst_FrameReport.moc"
