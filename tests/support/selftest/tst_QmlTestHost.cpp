// The view-test host acts on a settled scene, says so loudly when a point is off the window,
// holds asynchronous building when asked, and waits for pictures that have stopped moving.
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "TestEnvironment.h"

#include <QApplication>

namespace {

// A popup that makes its rows as it opens, so that it places itself only in its polish, hung
// on a button at the window's right edge; a row's click is counted.
const char *popupScene = R"(
import QtQuick
import QtQuick.Controls.Basic
Item {
    property int clicks: 0
    Rectangle {
        objectName: "anchor"
        x: parent.width - 30; y: 10; width: 20; height: 20
        Popup {
            id: popup
            objectName: "popup"
            x: parent.width - width
            y: parent.height + 4
            padding: 0
            contentItem: Loader {
                active: popup.visible
                // A column takes its size in its polish: the popup is sized and placed after.
                sourceComponent: Column {
                    Rectangle {
                        width: 240; height: 40
                        MouseArea {
                            objectName: "row"
                            anchors.fill: parent
                            onClicked: clicks++
                        }
                    }
                }
            }
        }
    }
    Rectangle {
        objectName: "beyondTheEdge"
        x: parent.width + 10; width: 20; height: 20
        MouseArea { anchors.fill: parent; onClicked: clicks++ }
    }
}
)";

// Forty rows, of which ten show: the rest are built ahead, in the window's spare time.
const char *listScene = R"(
import QtQuick
ListView {
    model: 40
    delegate: Rectangle {
        required property int index
        objectName: "row" + index
        width: 100; height: 20
    }
}
)";

} // namespace

class TestQmlTestHost : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // The popup is visible before it has placed itself; the click waits for its place.
    void aClickLandsWhereThePopupPlacedItself()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root = host.loadText(popupScene, QSize(300, 200));
        QVERIFY2(root, qPrintable(host.lastError()));
        QObject *popup = root->findChild<QObject *>("popup");
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(TestSupport::findIn(host.window()->contentItem(), "row"));
        QVERIFY(host.click(TestSupport::findIn(host.window()->contentItem(), "row")));
        QCOMPARE(root->property("clicks").toInt(), 1);
    }

    // A point off the window fails the test, naming the item, and sends nothing (Qt would
    // warn about it, and any warning fails).
    void aPointOffTheWindowFailsNamingTheItem()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root = host.loadText(popupScene, QSize(300, 200));
        QVERIFY2(root, qPrintable(host.lastError()));
        QEXPECT_FAIL("", "the item lies beyond the window's right edge", Continue);
        const bool clicked = host.click(host.find("beyondTheEdge"));
        // Had the click not failed, the expected failure would be left for this check, which
        // then fails as an unexpected pass.
        QVERIFY(!clicked);
        QEXPECT_FAIL("", "the point lies above the window", Continue);
        const bool pressed = host.clickAt(QPoint(10, -5));
        QVERIFY(!pressed);
        QCOMPARE(root->property("clicks").toInt(), 0);
    }

    // Held, the rows a list builds ahead wait half built until the test builds them; let go,
    // the window builds them in its spare time again.
    void heldIncubationWaitsForTheTest()
    {
        TestSupport::QmlTestHost host(TestSupport::QmlTestHost::Incubation::Held);
        QQuickItem *list = host.loadText(listScene, QSize(100, 200));
        QVERIFY2(list, qPrintable(host.lastError()));
        const auto built = [list] {
            return list->property("contentItem").value<QQuickItem *>()->childItems().size();
        };
        QVERIFY(host.waitForSettledScene());
        host.scrollUntilRowsAhead(list);
        QCOMPARE(host.incubatingCount(), 1);
        const qsizetype inSight = built();
        QVERIFY(host.waitForSettledScene());
        QCOMPARE(built(), inSight);
        host.incubateAll();
        QCOMPARE(host.incubatingCount(), 0);
        QVERIFY(built() > inSight);
        QVERIFY(TestSupport::findIn(list, "row20"));

        host.releaseIncubation();
        QVERIFY(!host.isHoldingIncubation());
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 20),
                                  Q_ARG(int, 0)); // ListView.Beginning
        QTRY_VERIFY(TestSupport::findIn(list, "row39"));
    }

    // A picture stands still once a fade has run its course; one that never stops is
    // reported, not taken, unless what turns is left out.
    void aStillPictureWaitsForTheFade()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root =
            host.loadText("import QtQuick\n"
                          "Rectangle {\n"
                          "  color: 'white'\n"
                          "  Behavior on color { ColorAnimation { duration: 300 } }\n"
                          "  Rectangle { id: spinner; objectName: 'spinner';"
                          " width: 20; height: 20; visible: false\n"
                          "    RotationAnimation on rotation { from: 0; to: 360;"
                          " duration: 500; loops: Animation.Infinite;"
                          " running: spinner.visible } }\n"
                          "}\n",
                          QSize(100, 100));
        QVERIFY2(root, qPrintable(host.lastError()));
        root->setProperty("color", QColor(Qt::black));
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        QCOMPARE(host.window()->grabWindow().pixel(50, 50), qRgb(0, 0, 0));
        host.find("spinner")->setVisible(true);
        QVERIFY(!TestSupport::waitForStillPicture(host.window(), 500));
        // Round the spinner, the rest stands still.
        QVERIFY(TestSupport::waitForStillPicture(host.window(), {host.find("spinner")}));
    }

    // A point given in an item's coordinates is read where the item lies once the scene has
    // settled: a column places its rows in its polish, so a point mapped before would land on
    // the row above.
    void aPointInAnItemIsReadAfterTheSceneSettles()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root =
            host.loadText("import QtQuick\n"
                          "Column {\n"
                          "  property int upper: 0\n"
                          "  property int lower: 0\n"
                          "  Rectangle { objectName: 'upper'; width: 200; height: 40\n"
                          "    MouseArea { anchors.fill: parent; onClicked: upper++ } }\n"
                          "  Rectangle { objectName: 'lower'; width: 200; height: 40\n"
                          "    MouseArea { anchors.fill: parent; onClicked: lower++ } }\n"
                          "}\n",
                          QSize(300, 300));
        QVERIFY2(root, qPrintable(host.lastError()));
        QVERIFY(host.waitForSettledScene());
        host.find("upper")->setHeight(120);
        QVERIFY(host.clickAt(host.find("lower"), QPointF(10, 10)));
        QCOMPARE(root->property("lower").toInt(), 1);
        QCOMPARE(root->property("upper").toInt(), 0);
        QVERIFY(host.moveTo(host.find("upper"), QPointF(5, 5)));
        QVERIFY(host.press(host.find("upper"), QPointF(5, 5)));
        QVERIFY(host.release(host.find("upper"), QPointF(5, 5)));
        QCOMPARE(root->property("upper").toInt(), 1);
    }

    // A settled scene has built what loads asynchronously: the host waits for it before it
    // acts, unless the test holds the building itself.
    void aSettledSceneHasNothingLeftToBuild()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root = host.loadText("import QtQuick\n"
                                         "Item {\n"
                                         "  property bool go: false\n"
                                         "  Loader {\n"
                                         "    objectName: 'loader'\n"
                                         "    asynchronous: true\n"
                                         "    active: parent.go\n"
                                         "    sourceComponent: Column {\n"
                                         "      Repeater { model: 200; Rectangle { width: 2; "
                                         "height: 2; Text { text: index } } }\n"
                                         "    }\n"
                                         "  }\n"
                                         "}\n",
                                         QSize(300, 300));
        QVERIFY2(root, qPrintable(host.lastError()));
        root->setProperty("go", true);
        QVERIFY(host.waitForSettledScene());
        QCOMPARE(host.find("loader")->property("status").toInt(), 1); // Loader.Ready
        QCOMPARE(host.incubatingCount(), 0);
    }

    // A change that starts after a delay (a tooltip's, a pause before a fade) is waited for:
    // the picture taken is the one after it, not the one before it started.
    void aStillPictureWaitsForADelayedChange_data()
    {
        QTest::addColumn<QString>("delay");
        QTest::newRow("timer") << "Timer { interval: 300; running: true; "
                                  "onTriggered: parent.color = 'black' }";
        QTest::newRow("pause in an animation")
            << "SequentialAnimation on color { PauseAnimation { duration: 300 } "
               "ColorAnimation { to: 'black'; duration: 100 } }";
    }

    void aStillPictureWaitsForADelayedChange()
    {
        QFETCH(QString, delay);
        TestSupport::QmlTestHost host;
        QQuickItem *root = host.loadText(
            "import QtQuick\nRectangle {\n  color: 'white'\n  " + delay + "\n}\n", QSize(100, 100));
        QVERIFY2(root, qPrintable(host.lastError()));
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        QCOMPARE(host.window()->grabWindow().pixel(50, 50), qRgb(0, 0, 0));
    }
};

LANTERNFOX_TEST_MAIN(TestQmlTestHost)
#include "tst_QmlTestHost.moc"
