// Where a popover stands beside its anchor: the asked-for side while it has room, the other
// side when it has not, and inside the window sideways with its arrow on the anchor's centre.
#include "QmlTestHost.h"
#include "TestEnvironment.h"
#include "ui/PopoverPlacement.h"

#include <QtTest>

// Checks the placement twice: first the arithmetic alone, on a bare PopoverPlacement with no
// window, then the popover control in a loaded scene, where the drawn card and arrow are measured.
class TestPopoverPlacement : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each data row as well as before each test function.
    void init() { TestSupport::failOnAnyWarning(); }

    void placesBesideTheAnchor_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<int>("preferred");
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<int>("edge");
        QTest::addColumn<QPointF>("topLeft"); // in window coordinates
        QTest::addColumn<qreal>("arrowX");
        // A 200 by 300 popover; the arrow is 9 high and 8 stay free at the window's edges, so a
        // side needs 317.
        const QSizeF window(800, 600);
        // Held as plain ints to match the int columns; the test casts the value back to the enum.
        const int top = PopoverPlacement::Top;
        const int bottom = PopoverPlacement::Bottom;
        // The anchor's centre is at 400, so the left is 400 - 100 = 300 and the arrow 100 along.
        // The top is 400 - 9 - 300 = 91.
        QTest::newRow("above, room enough")
            << window << top << QRectF(384, 400, 32, 32) << top << QPointF(300, 91) << qreal(100);
        // 317 - 9 - 300 = 8, just the free margin, so the limit itself still counts as room.
        QTest::newRow("above, exactly enough")
            << window << top << QRectF(384, 317, 32, 32) << top << QPointF(300, 8) << qreal(100);
        // The top would be 7 here. Below, it starts at 316 + 32 + 9 = 357 and ends at 657, within
        // 692. The window is 700 high because at 600 only 252 would remain below, and neither side
        // would have room.
        QTest::newRow("above, one short: turned below")
            << QSizeF(800, 700) << top << QRectF(384, 316, 32, 32) << bottom << QPointF(300, 357)
            << qreal(100);
        QTest::newRow("near the top: below")
            << window << top << QRectF(384, 20, 32, 32) << bottom << QPointF(300, 61) << qreal(100);
        QTest::newRow("below, room enough") << window << bottom << QRectF(384, 100, 32, 32)
                                            << bottom << QPointF(300, 141) << qreal(100);
        // Only 600 - 592 = 8 remain below the anchor, while above it the top comes to 560 - 9 -
        // 300 = 251.
        QTest::newRow("near the bottom: above") << window << bottom << QRectF(384, 560, 32, 32)
                                                << top << QPointF(300, 251) << qreal(100);
        // Room on neither side: the asked-for side, unless the other has more.
        const QSizeF low(800, 250);
        // 150 above against 250 - 182 = 68 below. The top of -159 shows that a popover too tall
        // for the window is not pushed back inside vertically, unlike sideways.
        QTest::newRow("no room, more above: stays above")
            << low << top << QRectF(384, 150, 32, 32) << top << QPointF(300, -159) << qreal(100);
        QTest::newRow("no room, more above: turned above")
            << low << bottom << QRectF(384, 150, 32, 32) << top << QPointF(300, -159) << qreal(100);
        // Sideways: kept 8 inside the window; the arrow still points at the anchor's centre
        // but clears the rounded corner (10 + 9).
        QTest::newRow("at the right edge")
            << window << top << QRectF(760, 400, 32, 32) << top << QPointF(592, 91) << qreal(181);
        // The centre at 26 would put the left at -74, so it is held at 8. The arrow would be at 26
        // - 8 = 18 and is raised to 19. The right edge mirrors this: 776 - 592 = 184 is lowered to
        // 200 - 19 = 181.
        QTest::newRow("at the left edge")
            << window << top << QRectF(10, 400, 32, 32) << top << QPointF(8, 91) << qreal(19);
        // The left is held at 8 again, but the arrow at 46 - 8 = 38 clears the corner and needs no
        // correction.
        QTest::newRow("close to the left edge")
            << window << top << QRectF(30, 400, 32, 32) << top << QPointF(8, 91) << qreal(38);
    }

    void placesBesideTheAnchor()
    {
        QFETCH(QSizeF, window);
        QFETCH(int, preferred);
        QFETCH(QRectF, anchor);
        QFETCH(int, edge);
        QFETCH(QPointF, topLeft);
        QFETCH(qreal, arrowX);
        PopoverPlacement placement;
        // Connected before the setters run, so a signal sent from within them is counted. How many
        // arrive is left open.
        QSignalSpy placed(&placement, &PopoverPlacement::placed);
        placement.setBounds(window);
        placement.setContentSize(QSizeF(200, 300));
        placement.setPreferredEdge(PopoverPlacement::Edge(preferred));
        placement.setAnchorRect(anchor);
        QVERIFY(placed.count() > 0);
        QCOMPARE(int(placement.edge()), edge);
        // The placement gives its position relative to the anchor's top left corner. In the first
        // row that is (-84, -309), which added to (384, 400) gives (300, 91).
        QCOMPARE(QPointF(placement.x(), placement.y()) + anchor.topLeft(), topLeft);
        QCOMPARE(placement.arrowX(), arrowX);
    }

    // The popovers of the screens stand on the side their anchor asks for and turn near the
    // window's edge, their arrows drawn on the side facing the anchor.
    void thePopoverControlTurnsNearTheWindowsTop()
    {
        // Both popovers ask for the top and have the same content, so only the anchor's height
        // decides: 30 points above the high one can't hold content 120 high, 400 above the low one
        // can.
        TestSupport::QmlTestHost host;
        QVERIFY2(host.loadText(QString::fromUtf8(R"(
import QtQuick
import QtQuick.Controls.Basic
import Lanternfox
Item {
    property alias high: highPopover
    property alias low: lowPopover
    Rectangle {
        objectName: "highAnchor"
        x: 300; y: 30; width: 32; height: 32
        AppPopover {
            id: highPopover
            arrowEdge: PopoverPlacement.Top
            contentItem: Item { implicitWidth: 180; implicitHeight: 120 }
        }
    }
    Rectangle {
        objectName: "lowAnchor"
        x: 300; y: 400; width: 32; height: 32
        AppPopover {
            id: lowPopover
            arrowEdge: PopoverPlacement.Top
            contentItem: Item { implicitWidth: 180; implicitHeight: 120 }
        }
    }
})"),
                               QSize(800, 600)),
                 qPrintable(host.lastError()));
        struct Case {
            const char *popover;
            const char *anchor;
            bool above;
        };
        for (const Case &c : {Case{"low", "lowAnchor", true}, Case{"high", "highAnchor", false}}) {
            // A popup is not an item in the visual tree, so it is reached through the root's alias
            // properties rather than by a search for its name.
            auto *popover = host.root()->property(c.popover).value<QObject *>();
            QVERIFY(popover);
            QMetaObject::invokeMethod(popover, "open");
            auto *content = popover->property("contentItem").value<QQuickItem *>();
            // Geometry means nothing until the popup has been shown and its content laid out.
            QTRY_VERIFY(content->isVisible() && content->width() > 0);
            QQuickItem *anchor = TestSupport::findIn(host.root(), c.anchor);
            auto *background = popover->property("background").value<QQuickItem *>();
            QQuickItem *arrow = TestSupport::findIn(background, "popoverArrow");
            QVERIFY(arrow);
            // The card, arrow and anchor have different parents; scene coordinates make them
            // comparable.
            const QRectF card = background->mapRectToScene(background->boundingRect());
            const QRectF tip = arrow->mapRectToScene(arrow->boundingRect());
            const QRectF at = anchor->mapRectToScene(anchor->boundingRect());
            QCOMPARE(popover->property("shownEdge").toInt(),
                     int(c.above ? PopoverPlacement::Top : PopoverPlacement::Bottom));
            if (c.above) {
                // The card must leave a gap to the anchor. The arrow bridges it: it starts inside
                // the card's lower edge and may overrun the anchor's top by half a point at most.
                QVERIFY(card.bottom() < at.top());
                QVERIFY(tip.top() < card.bottom() && tip.bottom() <= at.top() + 0.5);
            } else {
                QVERIFY(card.top() > at.bottom());
                QVERIFY(tip.bottom() > card.top() && tip.top() >= at.bottom() - 0.5);
            }
            QVERIFY(card.top() >= 0);
            QCOMPARE(tip.center().x(), at.center().x());
            QMetaObject::invokeMethod(popover, "close");
            // Closing may take a while to finish; waiting keeps this popover from still being up
            // when the next case opens its own.
            QTRY_VERIFY(!popover->property("visible").toBool());
        }
    }
};

// Creates the application object that the QML scene needs before running the tests.
QTEST_MAIN(TestPopoverPlacement)
#include "tst_PopoverPlacement.moc"
