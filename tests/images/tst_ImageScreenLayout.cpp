// The image screen's sizes that follow the window, as pure rules.
#include "TestEnvironment.h"
#include "images/ImageScreenLayout.h"

#include <QApplication>
#include <QTest>

// Checks the image screen's size rules as plain functions, without creating a window. Each test
// slot is paired with a _data slot that fills a table, and Qt Test runs the slot once for each
// row. The three width rules share one table, where the rule column picks the function to call.
class TestImageScreenLayout : public QObject {
    Q_OBJECT

private slots:
    void layoutRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("gallery 0") << "gallery" << 0.0 << 1.0;
        // Rows on both sides of a step pin its place: 437 still gives one column, 438 gives two.
        QTest::newRow("gallery 437") << "gallery" << 437.0 << 1.0;
        QTest::newRow("gallery 438") << "gallery" << 438.0 << 2.0;
        QTest::newRow("gallery 661") << "gallery" << 661.0 << 3.0;
        QTest::newRow("library 380") << "library" << 380.0 << 1.0;
        QTest::newRow("library 400") << "library" << 400.0 << 2.0;
        QTest::newRow("preview 600") << "preview" << 600.0 << 176.0;
        QTest::newRow("preview 1000") << "preview" << 1000.0 << 220.0;
        QTest::newRow("preview 1400") << "preview" << 1400.0 << 264.0;
    }
    void layoutRules()
    {
        QFETCH(QString, rule);
        QFETCH(qreal, width);
        QFETCH(qreal, expected);
        // Any rule text other than gallery or library lands in the preview branch.
        const qreal got = rule == "gallery"   ? ImageScreenLayout::galleryColumnCount(width)
                          : rule == "library" ? ImageScreenLayout::libraryColumnCount(width)
                                              : ImageScreenLayout::previewSide(width);
        QCOMPARE(got, expected);
    }

    void viewerPromptHeight_data()
    {
        QTest::addColumn<qreal>("room");
        QTest::addColumn<qreal>("text");
        QTest::addColumn<qreal>("expected");
        // The expected heights fit the smallest of text, 80 and room, with 0 as the floor: 120 in
        // a room of 67 gives 67.
        QTest::newRow("short text") << 200.0 << 18.0 << 18.0;
        QTest::newRow("long text: at most 80") << 200.0 << 120.0 << 80.0;
        QTest::newRow("little room: it yields") << 67.0 << 120.0 << 67.0;
        QTest::newRow("no room") << -13.0 << 120.0 << 0.0;
    }
    void viewerPromptHeight()
    {
        QFETCH(qreal, room);
        QFETCH(qreal, text);
        QFETCH(qreal, expected);
        QCOMPARE(ImageScreenLayout::viewerPromptHeight(room, text), expected);
    }
};

LANTERNFOX_TEST_MAIN(TestImageScreenLayout)
#include "tst_ImageScreenLayout.moc"
