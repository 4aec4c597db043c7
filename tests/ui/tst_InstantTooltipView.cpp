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
    QQuickItem *bubble = nullptr;

    QString bubbleText() const
    {
        QQuickItem *text = bubble->findChild<QQuickItem *>(QStringLiteral("tooltipText"));
        return text ? text->property("text").toString() : QString();
    }
    QPointF bubbleCentre() const
    {
        return bubble->mapToScene(QPointF(bubble->width() / 2, bubble->height() / 2));
    }
    void moveTo(QPoint p) { QTest::mouseMove(host->window(), p); }
    void moveAway() { moveTo(QPoint(5, 5)); }
    QQuickItem *find(const char *name) const { return host->find(QString::fromLatin1(name)); }
    // The tooltips themselves are pointer handlers, not items.
    bool tipFlag(const char *tip, const char *flag) const
    {
        QObject *handler = host->find<QObject>(QString::fromLatin1(tip));
        return handler && handler->property(flag).toBool();
    }
    // Whether the tooltip's delay is running.
    bool tipWaiting(const char *tip) const
    {
        QObject *handler = host->find<QObject>(QString::fromLatin1(tip));
        QObject *modifier = handler ? handler->property("modifier").value<QObject *>() : nullptr;
        return modifier && modifier->property("waiting").toBool();
    }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        TooltipController::instance()->resetForTesting();
        QFile file(TestSupport::testSourceFile("ui/TooltipScene.qml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        host = std::make_unique<TestSupport::QmlTestHost>();
        QVERIFY2(host->loadText(QString::fromUtf8(file.readAll()), QSize(800, 600)),
                 qPrintable(host->lastError()));
        bubble = find("tooltipBubble");
        QVERIFY(bubble);
        moveAway();
    }
    void cleanup() { host.reset(); }

    void showsAfterItsDelayAndGoesOnLeave()
    {
        QElapsedTimer clock;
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

        host->hover(find("second"));
        QTRY_VERIFY(!tipFlag("firstTip", "showTooltip"));
        QTRY_COMPARE(bubbleText(),
                     QStringLiteral("Share this conversation with a long line of words"));
        QTRY_COMPARE(bubble->opacity(), 1.0);
        // Below the control, on one line at its full width.
        QTRY_VERIFY(qAbs(bubbleCentre().x() - 340) <= 1);
        QTRY_VERIFY(qAbs(bubbleCentre().y() - (230 + 19)) <= 1);
        QQuickItem *text = bubble->findChild<QQuickItem *>(QStringLiteral("tooltipText"));
        QCOMPARE(text->property("lineCount").toInt(), 1);
        QTRY_VERIFY(bubble->width() > 160);
    }

    void aNestedControlWinsOverItsContainer()
    {
        host->hover(find("childControl"));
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
        QTRY_COMPARE(bubble->opacity(), 1.0);
        QQuickItem *under = find("underBubble");
        host->click(under);
        QCOMPARE(under->property("clicks").toInt(), 1);
    }

    void aRemovedControlTakesTheBubbleAtOnce()
    {
        host->hover(find("first"));
        QTRY_COMPARE(bubble->opacity(), 1.0);
        delete find("first");
        QCOMPARE(bubble->opacity(), 0.0);
        QVERIFY(!bubble->isVisible());
    }
};

LANTERNFOX_TEST_MAIN(TestInstantTooltipView)
#include "tst_InstantTooltipView.moc"
