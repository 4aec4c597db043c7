/*
 * Checks how AppDelegate finds, centres and shows top-level windows, with bare QWindow objects
 * standing for the program's own. Apart from centre(), no call is handed a window: the delegate
 * finds them by itself, so the windows alive in a test are its whole input. They are locals and go
 * away with their test, which keeps them out of the next one. Two tests run the activation timer
 * to its end and wait for activationFinished; the others call the reopen, lookup and centring
 * functions directly.
 */
#include "TestEnvironment.h"

#include "app/AppDelegate.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>

class TestAppDelegate : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void theTimerBringsTheFirstWindowForwardAndStops()
    {
        QWindow statusItem; // the tray's own window comes first but is skipped
        statusItem.setObjectName(QStringLiteral("menuBarStatusItemPopover"));
        QWindow tool;
        tool.setFlags(Qt::Tool);
        QWindow main;
        main.setTitle(QStringLiteral("Main"));
        main.resize(400, 300);
        // At the corner on purpose, so that the centring checks below need a real move on any
        // screen clearly larger than 400 by 300.
        main.setPosition(0, 0);

        AppDelegate delegate;
        delegate.setActivationInterval(std::chrono::milliseconds(5));
        QSignalSpy finished(&delegate, &AppDelegate::activationFinished);
        delegate.applicationDidFinishLaunching();
        QVERIFY(delegate.isActivationTimerRunning());
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toBool(), true);
        // One attempt is enough even though two windows that must be skipped were created before
        // the right one.
        QCOMPARE(delegate.activationAttempts(), 1);
        QVERIFY(!delegate.isActivationTimerRunning());
        QVERIFY(main.isVisible());
        QVERIFY(!statusItem.isVisible());
        QVERIFY(!tool.isVisible());
        // Centred on the screen.
        const QRect area = main.screen()->availableGeometry();
        // Retried because a platform may apply a move later. QRect::center() rounds to whole
        // pixels (a 400 pixel width from 0 has its centre at 199), hence the tolerance of one.
        QTRY_VERIFY(qAbs(main.frameGeometry().center().x() - area.center().x()) <= 1);
        QTRY_VERIFY(qAbs(main.frameGeometry().center().y() - area.center().y()) <= 1);
        // Its timer has stopped, so no further attempt can come.
        QVERIFY(!delegate.isActivationTimerRunning());
        QCOMPARE(delegate.activationAttempts(), 1);
    }

    void theTimerGivesUpAfterTwentyTicks()
    {
        QWindow popup; // cannot become key
        popup.setFlags(Qt::Popup);
        AppDelegate delegate;
        delegate.setActivationInterval(std::chrono::milliseconds(1));
        QSignalSpy finished(&delegate, &AppDelegate::activationFinished);
        delegate.applicationDidFinishLaunching();
        QVERIFY(finished.wait(5000));
        // The signal comes on failure too; its argument tells giving up from success.
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(delegate.activationAttempts(), AppDelegate::maxActivationAttempts);
        QVERIFY(!delegate.isActivationTimerRunning());
        QVERIFY(!popup.isVisible());
    }

    void aWindowLargerThanTheScreenKeepsItsCornerOnIt()
    {
        QWindow big;
        big.setTitle(QStringLiteral("Main"));
        const QRect area = big.screen()->availableGeometry();
        // Plain centring would put the left edge 200 pixels and the top 150 pixels outside the
        // area, so this passes only if the corner is held back.
        big.resize(area.width() + 400, area.height() + 300);
        AppDelegate::centre(&big);
        QVERIFY(big.frameGeometry().left() >= area.left());
        QVERIFY(big.frameGeometry().top() >= area.top());
    }

    void reopenWithoutVisibleWindowsShowsTitledAndMainWindows()
    {
        QWindow titled;
        titled.setTitle(QStringLiteral("Main"));
        QWindow named;
        named.setObjectName(QStringLiteral("mainWindow"));
        QWindow other; // neither title nor name
        AppDelegate delegate;
        QVERIFY(!AppDelegate::hasVisibleWindows());
        QVERIFY(delegate.applicationShouldHandleReopen(AppDelegate::hasVisibleWindows()));
        QVERIFY(titled.isVisible());
        QVERIFY(named.isVisible());
        QVERIFY(!other.isVisible());
    }

    void reopenWithAVisibleWindowShowsNothingElse()
    {
        QWindow shown;
        shown.setTitle(QStringLiteral("Main"));
        shown.resize(200, 100);
        shown.show();
        QWindow hidden;
        hidden.setTitle(QStringLiteral("Other"));
        AppDelegate delegate;
        QVERIFY(AppDelegate::hasVisibleWindows());
        // The hidden window has a title and would qualify for showing; only the flag passed here
        // keeps it hidden.
        QVERIFY(delegate.applicationShouldHandleReopen(true));
        QVERIFY(!hidden.isVisible());
    }

    void theDeepLinkWindowNeedsATitleAndTheFocus()
    {
        QWindow untitled;
        QWindow noFocus;
        noFocus.setTitle(QStringLiteral("Main"));
        noFocus.setFlag(Qt::WindowDoesNotAcceptFocus);
        QWindow popover;
        popover.setTitle(QStringLiteral("Usage"));
        popover.setObjectName(QStringLiteral("menuBarStatusItemPopover"));
        // Each of the three fails for one reason: no title, no focus, or the popover's object
        // name, as that one has a title and takes the focus.
        QCOMPARE(AppDelegate::findMainWindow(), nullptr);
        QWindow main;
        main.setTitle(QStringLiteral("Main"));
        QCOMPARE(AppDelegate::findMainWindow(), &main);
    }
};

LANTERNFOX_TEST_MAIN(TestAppDelegate)
#include "tst_AppDelegate.moc"
