/*
 * Checks the tooltip's course from hovering over a control, through the wait, to the one bubble
 * that a shared controller places and publishes. Each control has an InstantTooltipModifier that
 * tracks hovering and delay; the controller picks which shown modifier the bubble belongs to and
 * holds its text, look, placement and position. The tests drive setHovering directly and read both
 * sides, because a modifier can count as shown while the controller shows no bubble. Exact waits
 * run on a manual clock, the others on real time with QTRY. The controller is reset before each
 * test, and window geometry is checked with worked numbers.
 */
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "ui/InstantTooltipModifier.h"
#include "ui/TooltipController.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <memory>

namespace {

// Holds a real window together with helpers that fill it. The constructor only records whether the
// window was exposed, because a QVERIFY in there would leave the constructor and not the test;
// each test checks the flag itself.
struct Scene {
    Scene()
    {
        window.resize(600, 400);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }

    // Without a parent the item goes straight into the window's content item, so its geometry is
    // also its position in the window. The parent owns the item, so tests need not delete it.
    QQuickItem *addItem(QQuickItem *parent, QRectF geometry)
    {
        auto *item = new QQuickItem(parent ? parent : window.contentItem());
        item->setPosition(geometry.topLeft());
        item->setSize(geometry.size());
        return item;
    }
    // The anchor is passed as the modifier's parent as well, so the modifier is destroyed together
    // with its control. Delays are given in seconds.
    InstantTooltipModifier *
    addTooltip(QQuickItem *anchor, const QString &text, double delay,
               InstantTooltipPlacement::Value placement = InstantTooltipPlacement::Top)
    {
        auto *m = new InstantTooltipModifier(anchor);
        m->setAnchor(anchor);
        m->setText(text);
        m->setDelay(delay);
        m->setPlacement(placement);
        return m;
    }

    QQuickWindow window;
    bool exposed = false;
};

TooltipController *controller()
{
    return TooltipController::instance();
}

using namespace std::chrono_literals;

// The delays of the controls made while it lives wait on this clock.
struct PinnedClock {
    // Has to be declared before the controls are made. Declared ahead of the Scene it is also
    // destroyed after it, so no control is left waiting on a clock that has gone.
    PinnedClock() { controller()->setClock(&clock); }
    // The body of the destructor runs before the clock member is destroyed, so the controller lets
    // go of the pointer while it is still valid.
    ~PinnedClock() { controller()->setClock(nullptr); }
    ManualClock clock;
};

} // namespace

class TestInstantTooltip : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        // The controller is shared by the whole process, so a bubble or a setting left by one test
        // would otherwise show up in the next.
        controller()->resetForTesting();
    }

    void staysLongEnoughThenShowsOnce()
    {
        PinnedClock pinned;
        Scene scene;
        QVERIFY(scene.exposed);
        QQuickItem *button = scene.addItem(nullptr, {100, 200, 40, 20});
        auto *tip = scene.addTooltip(button, QStringLiteral("Copy"), 0.15);
        QSignalSpy shows(tip, &InstantTooltipModifier::showTooltipChanged);

        tip->setHovering(true);
        QVERIFY(tip->isWaiting());
        QVERIFY(!tip->showTooltip());
        QVERIFY(!controller()->isVisible());
        // Stepping 149 ms and then 1 ms pins the delay of 0.15 s to the millisecond without any
        // real waiting.
        pinned.clock.advance(149ms);
        QVERIFY(!tip->showTooltip()); // not before its delay
        pinned.clock.advance(1ms);
        QVERIFY(tip->showTooltip());
        QCOMPARE(shows.count(), 1);
        QVERIFY(controller()->isVisible());
        QVERIFY(controller()->isAnimated());
        QCOMPARE(controller()->text(), QStringLiteral("Copy"));
        QCOMPARE(controller()->currentId(), tip->id());
        QCOMPARE(controller()->anchorWindow(), &scene.window);
        // The rectangle is in window coordinates. It equals the item's own geometry here because
        // the item sits directly in the content item.
        QCOMPARE(controller()->anchorRect(), QRectF(100, 200, 40, 20));

        // Shown, it waits for nothing more: no second show can come.
        QVERIFY(!tip->isWaiting());
        QCOMPARE(shows.count(), 1);

        tip->setHovering(false);
        // Leaving takes effect on a later turn of the event loop, hence the QTRY. The controller
        // has to be hidden by the time the modifier is, and the animated flag says that this
        // bubble fades.
        QTRY_VERIFY(!tip->showTooltip());
        QVERIFY(!controller()->isVisible());
        QVERIFY(controller()->isAnimated());
        // The bubble keeps its text while it fades out.
        QCOMPARE(controller()->text(), QStringLiteral("Copy"));
    }

    void leavingDuringTheWaitShowsNothing()
    {
        PinnedClock pinned;
        Scene scene;
        QVERIFY(scene.exposed);
        QQuickItem *button = scene.addItem(nullptr, {10, 10, 40, 20});
        auto *tip = scene.addTooltip(button, QStringLiteral("Send"), 0.5);
        QSignalSpy shows(tip, &InstantTooltipModifier::showTooltipChanged);
        // Watches the controller as well as the modifier: a wait that is broken off must not cause
        // even a brief change in the shared bubble.
        QSignalSpy layer(controller(), &TooltipController::changed);

        tip->setHovering(true);
        pinned.clock.advance(400ms); // part of the way through the wait
        tip->setHovering(false);
        // Nothing is left waiting, so nothing shows later.
        QVERIFY(!tip->isWaiting());
        // Lets the deferred part of the leave run first. Advancing a full second then goes well
        // past the original delay of 0.5 s, so a timer that was still armed would fire.
        TestSupport::processPendingEvents();
        pinned.clock.advance(1s);
        QVERIFY(!tip->showTooltip());
        QCOMPARE(shows.count(), 0);
        QCOMPARE(layer.count(), 0);

        // Re-entering starts the wait from the beginning: the bubble comes a whole delay
        // after it, not what was left of the first one.
        tip->setHovering(true);
        pinned.clock.advance(499ms);
        QVERIFY(!tip->showTooltip());
        pinned.clock.advance(1ms);
        QVERIFY(tip->showTooltip());
    }

    void leavingAndComingBackHidesAndWaitsAgain()
    {
        Scene scene;
        QVERIFY(scene.exposed);
        auto *tip = scene.addTooltip(scene.addItem(nullptr, {10, 10, 40, 20}), "Again", 0.05);
        tip->setHovering(true);
        QTRY_VERIFY(tip->showTooltip());
        tip->setHovering(false);
        tip->setHovering(true); // within the same turn
        // Coming back before the leave was processed must not cancel it. The bubble is hidden at
        // once and a new wait begins, so the second show takes a whole delay again.
        QVERIFY(!tip->showTooltip());
        QVERIFY(!controller()->isVisible());
        QVERIFY(tip->isWaiting());
        QTRY_VERIFY(tip->showTooltip());
    }

    void zeroDelayShowsOnTheNextTurn()
    {
        Scene scene;
        QVERIFY(scene.exposed);
        auto *tip = scene.addTooltip(scene.addItem(nullptr, {10, 10, 40, 20}), "Now", 0.0);
        tip->setHovering(true);
        // Even a delay of zero goes through the event loop, so callers can count on setHovering
        // never showing the bubble before it returns.
        QVERIFY(!tip->showTooltip()); // the wait runs, however short
        QTRY_VERIFY(tip->showTooltip());
        QVERIFY(controller()->isAnimated());

        tip->setDelay(-3);
        // A negative delay and an infinite one both read back as 0, so a bad value cannot produce
        // a wait that never ends.
        QCOMPARE(tip->delay(), 0.0);
        tip->setDelay(qInf());
        QCOMPARE(tip->delay(), 0.0);
    }

    void movingToAnotherControlHandsTheBubbleOver()
    {
        Scene scene;
        QVERIFY(scene.exposed);
        auto *first = scene.addTooltip(scene.addItem(nullptr, {10, 10, 40, 20}), "First", 0.02);
        // The second delay is the longer one, which leaves a gap between the first bubble going
        // and the next one coming. The QTRY below has to catch the controller hidden within that
        // gap.
        auto *second = scene.addTooltip(scene.addItem(nullptr, {100, 10, 40, 20}), "Second", 0.05,
                                        InstantTooltipPlacement::Bottom);
        first->setHovering(true);
        QTRY_VERIFY(first->showTooltip());

        first->setHovering(false);
        second->setHovering(true);
        QTRY_VERIFY(!controller()->isVisible());
        QVERIFY(controller()->isAnimated());
        QTRY_VERIFY(second->showTooltip());
        // Text and placement must both come from the second control: a placement still at Top
        // would mean that only part of the state was handed over.
        QCOMPARE(controller()->text(), QStringLiteral("Second"));
        QCOMPARE(controller()->placement(), InstantTooltipPlacement::Bottom);
        QVERIFY(!first->showTooltip());
    }

    void aControlThatGoesTakesItsBubbleWithoutFading()
    {
        Scene scene;
        QVERIFY(scene.exposed);
        QQuickItem *button = scene.addItem(nullptr, {10, 10, 40, 20});
        auto *tip = scene.addTooltip(button, "Gone", 0.0);
        tip->setHovering(true);
        QTRY_VERIFY(controller()->isVisible());

        button->setVisible(false);
        // Checked without QTRY: hiding the control takes the bubble away within the call, and with
        // no fade, since nothing is left for it to point at.
        QVERIFY(!controller()->isVisible());
        QVERIFY(!controller()->isAnimated());
        QVERIFY(!tip->showTooltip());
        QVERIFY(tip->isHovering()); // hovering is left as it was

        button->setVisible(true);
        // Hovering was still true after the control was hidden, so showing the control again is no
        // new entry. The test goes through a leave to start a fresh wait.
        tip->setHovering(false);
        tip->setHovering(true);
        QTRY_VERIFY(controller()->isVisible());
        delete button; // takes its modifier with it
        // Again checked straight after the call: the controller must not keep a bubble whose
        // modifier and anchor have just been destroyed.
        QVERIFY(!controller()->isVisible());
        QVERIFY(!controller()->isAnimated());
    }

    void aControlThatGoesWhileWaitingNeverShows()
    {
        Scene scene;
        QVERIFY(scene.exposed);
        QQuickItem *button = scene.addItem(nullptr, {10, 10, 40, 20});
        auto *tip = scene.addTooltip(button, "Later", 0.05);
        // Set up before hovering starts, so the spy would catch a bubble that came and went
        // between the checks.
        QSignalSpy layer(controller(), &TooltipController::changed);
        tip->setHovering(true);
        button->setParentItem(nullptr); // out of the window
        // Nothing is left waiting, so nothing can show later.
        QVERIFY(!tip->isWaiting());
        TestSupport::processPendingEvents(); // the leave that follows one turn later
        QVERIFY(!tip->showTooltip());
        QCOMPARE(layer.count(), 0);
        // Removing the visual parent does not change the QObject parent, so the content item still
        // owns the button. Deleting it here is allowed and takes it off its owner's list.
        delete button;
    }

    void textChangesReachAShownBubble()
    {
        Scene scene;
        QVERIFY(scene.exposed);
        auto *tip = scene.addTooltip(scene.addItem(nullptr, {10, 10, 40, 20}), "Copy", 0.0);
        tip->setHovering(true);
        QTRY_VERIFY(controller()->isVisible());
        // The shown bubble takes the new text and, below, the new placement directly, with no new
        // wait and no leave in between.
        tip->setText(QStringLiteral("Copied"));
        QCOMPARE(controller()->text(), QStringLiteral("Copied"));
        tip->setPlacement(InstantTooltipPlacement::Bottom);
        QCOMPARE(controller()->placement(), InstantTooltipPlacement::Bottom);
    }

    void laterInTreeOrderWins()
    {
        Scene scene;
        QVERIFY(scene.exposed);
        // The panel contains both buttons, so in tree order it comes before A, and A before B.
        // Nested controls like these can be hovered at the same time.
        QQuickItem *panel = scene.addItem(nullptr, {0, 0, 300, 100});
        QQuickItem *a = scene.addItem(panel, {10, 10, 40, 20});
        QQuickItem *b = scene.addItem(panel, {60, 10, 40, 20});
        auto *panelTip = scene.addTooltip(panel, "Panel", 0.0);
        auto *aTip = scene.addTooltip(a, "A", 0.0);
        auto *bTip = scene.addTooltip(b, "B", 0.0);

        // B shows first, then A and the panel: B still wins, being last in the tree.
        bTip->setHovering(true);
        QTRY_VERIFY(bTip->showTooltip());
        aTip->setHovering(true);
        panelTip->setHovering(true);
        QTRY_VERIFY(aTip->showTooltip() && panelTip->showTooltip());
        QCOMPARE(controller()->text(), QStringLiteral("B"));

        bTip->setHovering(false);
        // When the winner leaves, the bubble passes to the latest remaining control in the tree.
        // It stays visible, because the others are still shown.
        QTRY_COMPARE(controller()->text(), QStringLiteral("A"));
        QVERIFY(controller()->isVisible());
        aTip->setHovering(false);
        QTRY_COMPARE(controller()->text(), QStringLiteral("Panel"));
    }

    void treeOrder()
    {
        // The order needs no window, just parents and children. The items are a root with children
        // a and b, a1 inside a, and one item outside the tree.
        QQuickItem root;
        auto *a = new QQuickItem(&root);
        auto *b = new QQuickItem(&root);
        auto *a1 = new QQuickItem(a);
        QQuickItem other;
        QVERIFY(TooltipController::precedes(&root, a));
        QVERIFY(TooltipController::precedes(a, b));
        QVERIFY(TooltipController::precedes(a1, b));
        // A parent precedes its own child, and the whole subtree of a precedes its later sibling
        // b, so a1 comes before b although it lies deeper.
        QVERIFY(TooltipController::precedes(a, a1));
        QVERIFY(!TooltipController::precedes(b, a1));
        QVERIFY(!TooltipController::precedes(a1, a));
        // The order is strict, so an item does not precede itself. Items of separate trees are
        // unrelated, and the answer is false in both directions.
        QVERIFY(!TooltipController::precedes(a, a));
        QVERIFY(!TooltipController::precedes(a, &other));
        QVERIFY(!TooltipController::precedes(&other, a));
    }

    void bubbleStandsOffTheControlsEdge()
    {
        Scene scene;
        QVERIFY(scene.exposed);
        QQuickItem *box = scene.addItem(nullptr, {50, 30, 200, 100});
        QQuickItem *button = scene.addItem(box, {50, 170, 40, 20}); // window: 100,200
        auto *tip = scene.addTooltip(button, "Copy", 0.0);
        tip->setHovering(true);
        QTRY_VERIFY(controller()->isVisible());
        // The centre is 100 + 40 / 2 = 120 across and 19 above the control's top, 200 - 19 = 181.
        // Below, it is measured from the bottom edge: 220 + 19 = 239.
        QCOMPARE(controller()->bubbleCenter(19), QPointF(120, 181));
        tip->setPlacement(InstantTooltipPlacement::Bottom);
        QCOMPARE(controller()->bubbleCenter(19), QPointF(120, 239));

        // The bubble follows the control when its container moves.
        box->setY(40);
        // Only the container moved, not the control itself, so the rectangle has to be worked out
        // from the whole chain of parents: 40 + 170 = 210.
        QCOMPARE(controller()->anchorRect(), QRectF(100, 210, 40, 20));
        // Near the top edge the asked centre lies outside the window; the drawn bubble turns
        // below the control.
        box->setY(-170);
        tip->setPlacement(InstantTooltipPlacement::Top);
        // With the box at -170 the control's top is at 0, and the asked centre stays at -19
        // uncorrected. Only bubbleRect turns it: the bubble's top is 20 + 19 - 12 = 27 and its
        // left 120 - 30 = 90.
        QCOMPARE(controller()->bubbleCenter(19), QPointF(120, -19));
        QCOMPARE(controller()->bubbleRect({60, 24}, {600, 400}, 19), QRectF(90, 27, 60, 24));
    }

    void bubbleStaysInsideTheWindow_data()
    {
        QTest::addColumn<QSizeF>("bubble");
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<int>("placement");
        QTest::addColumn<QRectF>("expected");
        const int top = InstantTooltipPlacement::Top;
        const int bottom = InstantTooltipPlacement::Bottom;
        const QSizeF b(100, 24);
        const QSizeF w(800, 600);
        // Centre 19 off the edge: 19 + 12 above the control's top, 19 - 12 below its bottom.
        QTest::newRow("room above")
            << b << QRectF(100, 200, 40, 20) << w << top << QRectF(70, 169, 100, 24);
        QTest::newRow("room below")
            << b << QRectF(100, 200, 40, 20) << w << bottom << QRectF(70, 227, 100, 24);
        // Centred on 784 the bubble would reach from 734 to 834. Its right edge may go to 800 - 6
        // = 794 at most, which puts the left at 694.
        QTest::newRow("right edge, shifted left")
            << b << QRectF(770, 100, 28, 28) << w << top << QRectF(694, 69, 100, 24);
        QTest::newRow("left edge, shifted right")
            << b << QRectF(0, 100, 20, 20) << w << top << QRectF(6, 69, 100, 24);
        // Above, the top would be 0 - 31 = -31, so the bubble turns below to 28 + 19 - 12 = 35.
        // The sideways shift is applied independently and again ends at 694.
        QTest::newRow("top right corner, turned below and shifted")
            << b << QRectF(772, 0, 28, 28) << w << top << QRectF(694, 35, 100, 24);
        // Below, the top would be 600 + 7 = 607, outside the window. Turned above it is 580 - 31 =
        // 549.
        QTest::newRow("bottom edge, turned above")
            << b << QRectF(300, 580, 40, 20) << w << bottom << QRectF(270, 549, 100, 24);
        // 37 - 31 = 6 is exactly the margin, and that still counts as room above.
        QTest::newRow("just fits above")
            << b << QRectF(300, 37, 40, 20) << w << top << QRectF(270, 6, 100, 24);
        // Cannot fit: the left and the bottom margin win.
        QTest::newRow("wider than the window")
            << QSizeF(900, 24) << QRectF(100, 200, 40, 20) << w << top << QRectF(6, 169, 900, 24);
        // Neither side has room in a window 20 high. Holding the bottom margin gives 20 - 6 - 24 =
        // -10, so the top of the bubble is cut off.
        QTest::newRow("window too low for either side")
            << b << QRectF(100, 0, 40, 20) << QSizeF(800, 20) << top << QRectF(70, -10, 100, 24);
    }
    void bubbleStaysInsideTheWindow()
    {
        QFETCH(QSizeF, bubble);
        QFETCH(QRectF, anchor);
        QFETCH(QSizeF, window);
        QFETCH(int, placement);
        QFETCH(QRectF, expected);
        const QRectF placed = TooltipController::placeBubble(
            bubble, anchor, window, InstantTooltipPlacement::Value(placement), 19);
        QCOMPARE(placed, expected);
        const QRectF inside = QRectF(QPointF(0, 0), window).adjusted(6, 6, -6, -6);
        // Only bubbles that can fit at all must lie within the margin of 6. The two rows that
        // cannot fit are judged by their exact rectangle alone.
        if (bubble.width() <= inside.width() && bubble.height() <= inside.height())
            QVERIFY(inside.contains(placed));
    }

    // The floating card stands 6 off its control: above it, or below when the window's top
    // leaves no room; then kept 6 inside the window (the left and the bottom margin win).
    void aFloatingCardStandsAGapOffItsControl_data()
    {
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("expected");
        // Window 400x300 throughout.
        QTest::newRow("above") << QRectF(100, 100, 40, 20) << QSizeF(60, 20) << QPointF(90, 74);
        // Above, the top would be 10 - 6 - 20 = -16. Turned below it is 30 + 6 = 36.
        QTest::newRow("turned below")
            << QRectF(100, 10, 40, 20) << QSizeF(60, 20) << QPointF(90, 36);
        QTest::newRow("kept off the left")
            << QRectF(0, 100, 10, 20) << QSizeF(60, 20) << QPointF(6, 74);
        // Centred on 395 the card would start at 365, but 400 - 6 - 60 = 334 is the furthest right
        // that keeps the margin.
        QTest::newRow("kept off the right")
            << QRectF(390, 100, 10, 20) << QSizeF(60, 20) << QPointF(334, 74);
        QTest::newRow("too wide: left wins")
            << QRectF(100, 100, 40, 20) << QSizeF(500, 20) << QPointF(6, 74);
        // Holding the bottom margin gives 300 - 6 - 400 = -106, so a card that is too tall loses
        // its top and not its end.
        QTest::newRow("too tall: bottom wins")
            << QRectF(100, 10, 40, 20) << QSizeF(60, 400) << QPointF(90, -106);
        // Short of its margin below too, it still turns rather than covering the control.
        QTest::newRow("cut above, cramped below")
            << QRectF(100, 10, 40, 20) << QSizeF(60, 262) << QPointF(90, 32);
        // Above, the card starts at 30 - 6 - 24 = 0. That is still within the window, so it does
        // not turn; the margin then moves it down to 6.
        QTest::newRow("just fits above")
            << QRectF(100, 30, 40, 20) << QSizeF(60, 24) << QPointF(90, 6);
        // One less and the start above is -1, outside the window, so the card turns below: 29 + 20
        // + 6 = 55.
        QTest::newRow("one point short above")
            << QRectF(100, 29, 40, 20) << QSizeF(60, 24) << QPointF(90, 55);
    }
    void aFloatingCardStandsAGapOffItsControl()
    {
        QFETCH(QRectF, anchor);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, expected);
        // A card is placed by its centre, so the gap of 6 has to be turned into a distance that
        // depends on the height. For the first row's height of 20, the expected top of 74 puts the
        // centre 16 off the control: 6 plus half the height.
        const qreal offset =
            TooltipController::centreOffset(InstantTooltipLook::Floating, size.height(), 19);
        QCOMPARE(TooltipController::placeBubble(size, anchor, QSizeF(400, 300),
                                                InstantTooltipPlacement::Top, offset,
                                                InstantTooltipLook::Floating)
                     .topLeft(),
                 expected);
    }

    void theShownControlsLookIsPublished()
    {
        Scene scene;
        QVERIFY(scene.exposed);
        QQuickItem *button = scene.addItem(nullptr, {100, 200, 40, 20});
        auto *tip = scene.addTooltip(button, "Copy", 0.0);
        tip->setLook(InstantTooltipLook::Floating);
        tip->setHovering(true);
        QTRY_VERIFY(controller()->isVisible());
        QCOMPARE(controller()->look(), InstantTooltipLook::Floating);
        // The same control and bubble size land differently in the two looks. Floating keeps a gap
        // of 6, so the top is 200 - 6 - 20 = 174; dark puts the centre 19 off, so it is 200 - 19 -
        // 10 = 171.
        QCOMPARE(controller()->bubbleRect({60, 20}, {600, 400}, 19), QRectF(90, 174, 60, 20));
        tip->setLook(InstantTooltipLook::Dark);
        QCOMPARE(controller()->look(), InstantTooltipLook::Dark);
        QCOMPARE(controller()->bubbleRect({60, 20}, {600, 400}, 19), QRectF(90, 171, 60, 20));
    }

    // No text, no tooltip: an empty text hides a shown bubble, and a text given while the
    // pointer stays shows it at once.
    void anEmptyTextShowsNothing()
    {
        Scene scene;
        QVERIFY(scene.exposed);
        QQuickItem *button = scene.addItem(nullptr, {100, 200, 40, 20});
        auto *tip = scene.addTooltip(button, "", 0.0);
        tip->setHovering(true);
        // The modifier finishes its wait and counts as shown even without a text. The controller
        // is what holds the bubble back, so the text set next can appear without a second wait.
        QTRY_VERIFY(tip->showTooltip());
        QVERIFY(!controller()->isVisible());
        tip->setText("Copy");
        QVERIFY(controller()->isVisible());
        QCOMPARE(controller()->text(), QStringLiteral("Copy"));
        tip->setText("");
        QVERIFY(!controller()->isVisible());
    }

    // An empty text on a floating card's control takes the card down whichever control put it
    // up; the dark bubble answers only to its own control's text.
    void anEmptyTextTakesDownTheFloatingCard_data()
    {
        QTest::addColumn<int>("shownLook");
        QTest::addColumn<int>("emptiedLook");
        QTest::addColumn<bool>("hides");
        const int dark = InstantTooltipLook::Dark;
        const int floating = InstantTooltipLook::Floating;
        // Both looks must be floating for the card to go. In the two mixed rows the bubble stays,
        // since emptying the text of a control that does not own it has no effect there.
        QTest::newRow("floating card, another floating control") << floating << floating << true;
        QTest::newRow("floating card, a dark control") << floating << dark << false;
        QTest::newRow("dark bubble, a floating control") << dark << floating << false;
    }
    void anEmptyTextTakesDownTheFloatingCard()
    {
        QFETCH(int, shownLook);
        QFETCH(int, emptiedLook);
        QFETCH(bool, hides);
        Scene scene;
        QVERIFY(scene.exposed);
        auto *shown = scene.addTooltip(scene.addItem(nullptr, {100, 200, 40, 20}), "Wood", 0.0);
        shown->setLook(InstantTooltipLook::Value(shownLook));
        auto *other = scene.addTooltip(scene.addItem(nullptr, {300, 200, 40, 20}), "Clay", 0.0);
        other->setLook(InstantTooltipLook::Value(emptiedLook));
        shown->setHovering(true);
        QTRY_VERIFY(controller()->isVisible());

        other->setText("");
        QCOMPARE(controller()->isVisible(), !hides);
        // Taking the card down also ends the shown state of its own modifier, although that
        // control's text, look and hovering were not touched. The controller's id is empty
        // afterwards.
        QCOMPARE(shown->showTooltip(), !hides);
        QCOMPARE(controller()->currentId(), hides ? QString() : shown->id());
        if (hides)
            QVERIFY(!controller()->isAnimated());

        // A new text under the still pointer puts the card up again at once.
        shown->setText("Stone");
        // In the row that hid the card, the pointer never left, so this new text alone has to
        // bring the card back without a wait. In the other rows it just replaces the text.
        QVERIFY(controller()->isVisible());
        QCOMPARE(controller()->text(), QStringLiteral("Stone"));
    }

    // A press on the control, with the pointer or with a key that presses it while it has the
    // focus, changes neither the bubble nor its wait, in either look.
    void aPressChangesNeitherTheBubbleNorItsWait_data()
    {
        QTest::addColumn<int>("look");
        QTest::addColumn<int>("key"); // 0: the pointer's press on the control
        const int dark = InstantTooltipLook::Dark;
        const int floating = InstantTooltipLook::Floating;
        QTest::newRow("dark, pointer") << dark << 0;
        QTest::newRow("dark, space") << dark << int(Qt::Key_Space);
        QTest::newRow("dark, return") << dark << int(Qt::Key_Return);
        QTest::newRow("dark, keypad enter") << dark << int(Qt::Key_Enter);
        QTest::newRow("floating, pointer") << floating << 0;
        QTest::newRow("floating, space") << floating << int(Qt::Key_Space);
    }
    void aPressChangesNeitherTheBubbleNorItsWait()
    {
        QFETCH(int, look);
        QFETCH(int, key);
        PinnedClock pinned;
        Scene scene;
        QVERIFY(scene.exposed);
        // Key events reach an item only through the focus of an active window. The test therefore
        // waits for activation and confirms the focus item, or a key press might never arrive at
        // the control.
        scene.window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&scene.window));
        QQuickItem *control = scene.addItem(nullptr, {100, 200, 40, 20});
        control->forceActiveFocus();
        QCOMPARE(scene.window.activeFocusItem(), control);
        auto *tip = scene.addTooltip(control, QStringLiteral("Add"), 0.1);
        tip->setLook(InstantTooltipLook::Value(look));
        // Sends the event straight to the window, so it has been handled when the call returns.
        // The pointer position 110, 205 lies inside the control, which covers 100 to 140 by 200 to
        // 220. No release follows, as only the press is of interest.
        const auto press = [&scene, key] {
            if (key != 0) {
                QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
                QCoreApplication::sendEvent(&scene.window, &event);
                return;
            }
            const QPointF at(110, 205);
            QMouseEvent event(QEvent::MouseButtonPress, at, at, scene.window.mapToGlobal(at),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&scene.window, &event);
        };

        // While waiting: the wait goes on and ends in the bubble.
        tip->setHovering(true);
        // The press falls halfway through the delay of 100 ms. The steps 50 + 49 + 1 then show
        // that it neither restarted nor shortened the wait.
        pinned.clock.advance(50ms);
        press();
        QVERIFY(tip->isWaiting());
        pinned.clock.advance(49ms);
        QVERIFY(!tip->showTooltip());
        pinned.clock.advance(1ms);
        QVERIFY(tip->showTooltip());
        QVERIFY(controller()->isVisible());

        // While shown: it stays, for as long as the pointer does.
        press();
        // A hide caused by the press could be deferred to a later turn, as leaving is, so pending
        // events are run before the bubble is checked.
        TestSupport::processPendingEvents();
        QVERIFY(tip->showTooltip());
        QVERIFY(controller()->isVisible());
        QCOMPARE(controller()->currentId(), tip->id());

        // Leaving is what takes it.
        tip->setHovering(false);
        QTRY_VERIFY(!tip->showTooltip());
    }
};

LANTERNFOX_TEST_MAIN(TestInstantTooltip)
#include "tst_InstantTooltip.moc"
