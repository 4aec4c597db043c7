/*
 * Drives the tooltip bubble of a QML scene with pointer moves, clicks and key presses, then reads
 * back its text, opacity, scale and position. Before a test, init resets the shared tooltip
 * controller, loads a fresh scene and looks up the bubble; cleanup destroys that scene. The tests
 * hover a control and wait with the QTRY macros for whatever hangs on timers or animation, while
 * plain checks mark states that must hold at that very moment. The mouse and keyboard press tests
 * end in one shared helper that tries moving, leaving and entering again.
 */
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "ui/TooltipController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

// The tooltip as views use it: real pointer moves over a loaded scene.
class TestInstantTooltipView : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::QmlTestHost> host;
    // Belongs to the scene inside host, so it dangles once cleanup has run and is valid again only
    // after init has looked it up.
    QQuickItem *bubble = nullptr;

    // A missing text item reads as an empty string, so a comparison fails with a message instead
    // of crashing.
    QString bubbleText() const
    {
        QQuickItem *text = bubble->findChild<QQuickItem *>(QStringLiteral("tooltipText"));
        return text ? text->property("text").toString() : QString();
    }
    // In scene coordinates, so it compares directly with the places of the controls in the window.
    QPointF bubbleCentre() const
    {
        return bubble->mapToScene(QPointF(bubble->width() / 2, bubble->height() / 2));
    }
    void moveTo(QPoint p) { host->moveTo(p); }
    void moveAway() { moveTo(QPoint(5, 5)); }
    QQuickItem *find(const char *name) const { return host->find(QString::fromLatin1(name)); }
    // The tooltips themselves are pointer handlers, not items.
    bool tipFlag(const char *tip, const char *flag) const
    {
        // A handler that isn't found reads as false. A negated check therefore proves something
        // only where the same name has also been seen to be true.
        QObject *handler = host->find<QObject>(QString::fromLatin1(tip));
        return handler && handler->property(flag).toBool();
    }
    // Whether the tooltip's delay is running.
    bool tipWaiting(const char *tip) const
    {
        // The delay is held by the object in the handler's "modifier" property, not by the handler
        // itself; a missing link in that chain reads as not waiting.
        QObject *handler = host->find<QObject>(QString::fromLatin1(tip));
        QObject *modifier = handler ? handler->property("modifier").value<QObject *>() : nullptr;
        return modifier && modifier->property("waiting").toBool();
    }

    // After a press on a control under the still pointer: moving within the control keeps the
    // bubble; leaving hides it, and entering again shows it.
    void afterThePress(QQuickItem *control, const QByteArray &tipName)
    {
        // Ten pixels off centre makes this a real move that still ends within the control.
        QVERIFY(host->moveTo(control, control->boundingRect().center() + QPointF(10, 2)));
        QVERIFY(tipFlag(tipName, "hovered"));
        // Lets a hide set off by the move take effect first; the checks after it don't wait, so a
        // bubble that went and came back would not be excused.
        TestSupport::processPendingEvents();
        QVERIFY(tipFlag(tipName, "showTooltip"));
        QCOMPARE(bubble->opacity(), 1.0);

        moveAway();
        QTRY_VERIFY(!tipFlag(tipName, "hovered"));
        QTRY_VERIFY(!bubble->isVisible());
        host->hover(control);
        QTRY_COMPARE(bubble->opacity(), 1.0);
        QVERIFY(tipFlag(tipName, "showTooltip"));
    }

private slots:
    void init()
    {
        // Set before the scene loads, so that warnings from loading it fail the test too.
        TestSupport::failOnAnyWarning();
        // The controller is one instance for the whole process and would otherwise carry state
        // from the test before.
        TooltipController::instance()->resetForTesting();
        QFile file(TestSupport::testSourceFile("ui/TooltipScene.qml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        host = std::make_unique<TestSupport::QmlTestHost>();
        QVERIFY2(host->loadText(QString::fromUtf8(file.readAll()), QSize(800, 600)),
                 qPrintable(host->lastError()));
        bubble = find("tooltipBubble");
        QVERIFY(bubble);
        // Starts with the pointer in the window's corner, so that the first hover of a test is an
        // entry into the control.
        moveAway();
    }
    void cleanup() { host.reset(); }

    void showsAfterItsDelayAndGoesOnLeave()
    {
        QElapsedTimer clock;
        // Started before the hover, so the time measured covers the whole delay and the lower
        // bound below holds however slow the machine is.
        clock.start();
        host->hover(find("first"));
        QTRY_VERIFY(tipFlag("firstTip", "hovered"));
        QVERIFY(!bubble->isVisible());
        QTRY_COMPARE(bubble->opacity(), 1.0);
        // Not before its delay (coarse timers may fire 5% early).
        QVERIFY(clock.elapsed() >= 140);
        QCOMPARE(bubbleText(), QStringLiteral("Copy"));
        // Centre 19 points above the control's top edge, over its middle.
        QTRY_VERIFY(qAbs(bubbleCentre().x() - 140) <= 1);
        // The control's top edge is at 200, and 200 - 19 = 181. The position is polled, within one
        // pixel, as it may still be settling.
        QTRY_VERIFY(qAbs(bubbleCentre().y() - 181) <= 1);
        QCOMPARE(bubble->scale(), 1.0);
        TestSupport::saveScreenshot(host->window(), QStringLiteral("tooltip_shown"));

        moveAway();
        QTRY_VERIFY(!tipFlag("firstTip", "showTooltip"));
        QVERIFY(bubble->opacity() > 0); // fades rather than vanishing
        QTRY_VERIFY(!bubble->isVisible());
    }

    void leavingBeforeTheDelayShowsNothing()
    {
        host->hover(find("first"));
        // Waits until the delay has begun; leaving sooner would not exercise the cancelling of a
        // running delay.
        QTRY_VERIFY(tipWaiting("firstTip"));
        moveAway();
        // Nothing is left waiting, so nothing can show later.
        QTRY_VERIFY(!tipFlag("firstTip", "hovered"));
        QVERIFY(!tipWaiting("firstTip"));
        QVERIFY(!tipFlag("firstTip", "showTooltip"));
        QVERIFY(!bubble->isVisible());
    }

    void lastHoveredControlWins()
    {
        host->hover(find("first"));
        QTRY_COMPARE(bubble->opacity(), 1.0);
        QCOMPARE(bubbleText(), QStringLiteral("Copy"));

        // Goes straight from one control to the other while the bubble is up, without a stop on
        // empty ground.
        host->hover(find("second"));
        QTRY_VERIFY(!tipFlag("firstTip", "showTooltip"));
        QTRY_COMPARE(bubbleText(),
                     QStringLiteral("Share this conversation with a long line of words"));
        QTRY_COMPARE(bubble->opacity(), 1.0);
        // Below the control, on one line at its full width.
        QTRY_VERIFY(qAbs(bubbleCentre().x() - 340) <= 1);
        // The control's bottom edge is at 230, so the centre belongs at 249, the same 19 points
        // away as for a bubble above.
        QTRY_VERIFY(qAbs(bubbleCentre().y() - (230 + 19)) <= 1);
        QQuickItem *text = bubble->findChild<QQuickItem *>(QStringLiteral("tooltipText"));
        QCOMPARE(text->property("lineCount").toInt(), 1);
        QTRY_VERIFY(bubble->width() > 160);
    }

    void aNestedControlWinsOverItsContainer()
    {
        host->hover(find("childControl"));
        // Both tooltips count as shown at once, since the pointer is inside both controls; the
        // bubble's text tells which one won.
        QTRY_VERIFY(tipFlag("parentTip", "showTooltip"));
        QTRY_VERIFY(tipFlag("childTip", "showTooltip"));
        QTRY_COMPARE(bubbleText(), QStringLiteral("Inner"));

        // Onto the container only: its own text shows.
        moveTo(QPoint(650, 380));
        QTRY_COMPARE(bubbleText(), QStringLiteral("Panel"));
        QTRY_COMPARE(bubble->opacity(), 1.0);
    }

    void clicksPassThroughTheBubble()
    {
        host->hover(find("first"));
        // The bubble has to be fully up before the click, or nothing would lie over the item and
        // the click would prove nothing.
        QTRY_COMPARE(bubble->opacity(), 1.0);
        QQuickItem *under = find("underBubble");
        host->click(under);
        QCOMPARE(under->property("clicks").toInt(), 1);
    }

    // A press keeps either bubble up, and the control still has its click.
    void aPressKeepsTheBubble_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("tip");
        QTest::newRow("button") << "button"
                                << "buttonTip";
        QTest::newRow("mouse area") << "areaControl"
                                    << "areaTip";
        QTest::newRow("floating button") << "floatingButton"
                                         << "floatingButtonTip";
        QTest::newRow("floating mouse area") << "floatingArea"
                                             << "floatingAreaTip";
    }
    void aPressKeepsTheBubble()
    {
        QFETCH(QString, control);
        QFETCH(QString, tip);
        // Kept in a local because tipFlag takes a plain character pointer, which the byte array
        // must outlive.
        const QByteArray tipName = tip.toLatin1();
        QQuickItem *item = host->find(control);
        QVERIFY(item);
        host->hover(item);
        QTRY_COMPARE(bubble->opacity(), 1.0);

        const QPointF centre = item->boundingRect().center();
        QVERIFY(host->press(item, centre));
        // Checked between press and release, without waiting, so a bubble hidden by the press
        // alone is caught.
        QVERIFY(tipFlag(tipName, "showTooltip"));
        QVERIFY(host->release(item, centre));
        // Exactly one click: the tooltip's handler neither swallowed the press nor caused a second
        // one.
        QCOMPARE(item->property("clicks").toInt(), 1);
        QVERIFY(tipFlag(tipName, "showTooltip"));

        afterThePress(item, tipName);
    }

    // Space and Return on the focused control: the same.
    void aKeyPressOnTheFocusedControlKeepsTheBubble_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("tip");
        QTest::newRow("dark") << "button"
                              << "buttonTip";
        QTest::newRow("floating") << "floatingButton"
                                  << "floatingButtonTip";
    }
    void aKeyPressOnTheFocusedControlKeepsTheBubble()
    {
        QFETCH(QString, control);
        QFETCH(QString, tip);
        const QByteArray tipName = tip.toLatin1();
        QQuickItem *button = host->find(control);
        QVERIFY(button);
        host->window()->requestActivate();
        // An item has active focus only in an active window, so the focus check and the key
        // presses depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(host->window()));
        button->forceActiveFocus();
        QVERIFY(button->hasActiveFocus());
        host->hover(button);
        QTRY_COMPARE(bubble->opacity(), 1.0);

        QTest::keyClick(host->window(), Qt::Key_Space);
        // Space must reach the button as one click. After Return only the bubble is checked, not
        // the count.
        QCOMPARE(button->property("clicks").toInt(), 1);
        QVERIFY(tipFlag(tipName, "showTooltip"));
        QTest::keyClick(host->window(), Qt::Key_Return);
        QVERIFY(tipFlag(tipName, "showTooltip"));
        QCOMPARE(bubble->opacity(), 1.0);

        afterThePress(button, tipName);
    }

    void aBubbleAtTheWindowsCornerStaysInside()
    {
        host->hover(find("cornerControl"));
        QTRY_COMPARE(bubble->opacity(), 1.0);
        QCOMPARE(bubbleText(), QStringLiteral("More actions for this chat"));
        // Mapping to the scene includes the scale, so a rectangle taken during the growing
        // animation would come out too small.
        QTRY_COMPARE(bubble->scale(), 1.0);
        const QRectF drawn = bubble->mapRectToScene(bubble->boundingRect());
        // Six points are kept free on each side: in the 800 by 600 window this runs from 6 to 794
        // across and from 6 to 594 down.
        const QRectF inside = QRectF(QPointF(0, 0), host->window()->size()).adjusted(6, 6, -6, -6);
        // No room above: it turns below the control, and it is shifted in from the right.
        QVERIFY2(inside.contains(drawn), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                        .arg(drawn.x())
                                                        .arg(drawn.y())
                                                        .arg(drawn.width())
                                                        .arg(drawn.height())));
        QVERIFY(drawn.top() > 28);
        // 800 - 6 = 794: the bubble is pushed in just as far as needed and ends at the margin.
        QVERIFY(qAbs(drawn.right() - 794) <= 1);
        TestSupport::saveScreenshot(host->window(), QStringLiteral("tooltip_corner"));
    }

    void aRemovedControlTakesTheBubbleAtOnce()
    {
        host->hover(find("first"));
        QTRY_COMPARE(bubble->opacity(), 1.0);
        // Deleted directly rather than with deleteLater, so the control is gone when the next line
        // runs. The checks don't wait, which rules out a fade.
        delete find("first");
        QCOMPARE(bubble->opacity(), 0.0);
        QVERIFY(!bubble->isVisible());
    }
};

LANTERNFOX_TEST_MAIN(TestInstantTooltipView)
#include "tst_InstantTooltipView.moc"
