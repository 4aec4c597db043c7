/*
 * Drives the application object through links, window closing, an update check and start-up, with
 * lambdas in place of its outside actions. environment() builds those lambdas; the ones that stand
 * for an action append a string to m_calls, so a test can check what ran and in which order.
 * init() makes a new state and empties the list before each test or data row. The tables for raw
 * hosts and command lines call static functions and need no application object.
 */
#include "AppTestSupport.h"
#include "TestEnvironment.h"

#include "app/LanternfoxApp.h"
#include "app/LaunchOptions.h"
#include "tray/MenuBarActions.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWindow>

class TestLanternfoxApp : public QObject {
    Q_OBJECT

    AppTestSupport::StateFixture m_fixture;
    // The environment hands out a raw pointer to this, so the state has to outlive the app. The
    // apps are locals of the test functions and are gone before cleanup() resets it.
    std::unique_ptr<MainViewModel> m_state;
    QStringList m_calls;
    // Read by the lambda at the moment of the call, since it captures this and not a copy; a test
    // can set it before or after configure().
    bool m_trayShown = false;

    LanternfoxApp::Environment environment()
    {
        LanternfoxApp::Environment env;
        env.state = m_state.get();
        env.delays = StartupSequence::Delays::none();
        env.logUpdate = [this](const QString &line) { m_calls << "log:" + line; };
        env.logUpdateEvent = [this](const QString &event, const QVariantMap &properties) {
            m_calls << QStringLiteral("event:%1 %2").arg(event).arg(properties.size());
        };
        env.checkForUpdates = [this] { m_calls << "userCheck"; };
        env.reopenMainWindow = [this] { m_calls << "reopenMainWindow"; };
        env.keepsRunningWithoutWindow = [this] { return m_trayShown; };
        env.quit = [this] { m_calls << "quit"; };
        return env;
    }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        // Has to come before make(), so that the state starts from cleared settings; the launch
        // counter is later expected to be exactly 1.
        AppTestSupport::clearStoredSettings();
        m_state = m_fixture.make();
        m_calls.clear();
        m_trayShown = false;
    }

    void cleanup()
    {
        m_state.reset();
        UserDefaults::resetForTesting();
    }

    void rawHostKeepsTheLetterCase_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::newRow("usage history") << "lanternfox://usageHistory"
                                       << "usageHistory";
        QTest::newRow("with a path") << "lanternfox://usageHistory/x?y#z"
                                     << "usageHistory";
        QTest::newRow("with a query") << "lanternfox://usageHistory?from=tray"
                                      << "usageHistory";
        QTest::newRow("user and port") << "lanternfox://me@usageHistory:80"
                                       << "usageHistory";
        QTest::newRow("other case") << "lanternfox://usagehistory"
                                    << "usagehistory";
        QTest::newRow("open app") << "lanternfox://openApp"
                                  << "openApp";
        QTest::newRow("no authority") << "lanternfox:usageHistory"
                                      << "";
        QTest::newRow("empty host") << "lanternfox:///usageHistory"
                                    << "";
        QTest::newRow("no scheme") << "usageHistory"
                                   << "";
    }

    void rawHostKeepsTheLetterCase()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QCOMPARE(LanternfoxApp::rawHost(url), host);
    }

    // The match is case-sensitive: "USAGEHISTORY" leads to no page, though the main window still
    // comes back for it.
    void deepLinksFollowTheExactHost_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opensUsageHistory");
        QTest::newRow("usageHistory") << "lanternfox://usageHistory" << true;
        QTest::newRow("usageHistory with a path") << "lanternfox://usageHistory/" << true;
        QTest::newRow("other letter case") << "lanternfox://USAGEHISTORY" << false;
        QTest::newRow("openApp") << "lanternfox://openApp" << false;
        QTest::newRow("no host") << "lanternfox:" << false;
    }

    void deepLinksFollowTheExactHost()
    {
        QFETCH(QString, url);
        QFETCH(bool, opensUsageHistory);
        LanternfoxApp app(nullptr);
        app.configure(environment());
        QWindow window;
        // The window is not passed to the app, which has to find it; the title tells it from other
        // windows.
        window.setTitle(QStringLiteral("Main"));
        window.resize(300, 200);
        // Not yet shown and set to minimized, so the handler has both to show it and to clear the
        // flag.
        window.setWindowStates(Qt::WindowMinimized);

        app.handleDeepLink(url);
        // The main window comes back whatever the host.
        QVERIFY(window.isVisible());
        QVERIFY(!window.windowStates().testFlag(Qt::WindowMinimized));
        QVERIFY(!m_calls.contains("reopenMainWindow"));
        QCOMPARE(m_state->currentScreen() == AppScreen::Settings, opensUsageHistory);
        QCOMPARE(m_state->settingsSidebarOption() == SettingsOptions::UsageHistory,
                 opensUsageHistory);
    }

    void aLinkWithoutAMainWindowBuildsItAgain()
    {
        LanternfoxApp app(nullptr);
        app.configure(environment());
        QWindow untitled; // no title: not the main window
        app.handleDeepLink(QStringLiteral("lanternfox://usageHistory"));
        // The whole list is compared: one request to build the window, and no second one or any
        // other call.
        QCOMPARE(m_calls, QStringList{"reopenMainWindow"});
        // The page is set for when the window shows.
        QCOMPARE(m_state->currentScreen(), AppScreen::Settings);
        QCOMPARE(m_state->settingsSidebarOption(), SettingsOptions::UsageHistory);
    }

    void linksOpenedInsideTheProgramReachTheHandler()
    {
        LanternfoxApp app(nullptr);
        app.configure(environment());
        app.registerSchemeHandler();
        QWindow window;
        window.setTitle(QStringLiteral("Main"));
        window.resize(300, 200);
        // What the tray popover's "Open App" does.
        MenuBarActions::showMainWindow();
        QVERIFY(window.isVisible());
        // Bringing the window back this way leaves the new chat screen in place, unlike the
        // usageHistory link, which moves the state to Settings.
        QCOMPARE(m_state->currentScreen(), AppScreen::NewChat);
    }

    void checkForUpdatesLogsThenReportsThenChecks()
    {
        LanternfoxApp app(nullptr);
        app.configure(environment());
        app.checkForUpdates();
        // Comparing the whole list checks the order as well; the 0 is the size of the event's
        // property map.
        QCOMPARE(m_calls, (QStringList{"log:checkForUpdates() (user-initiated)",
                                       "event:Update Check Started 0", "userCheck"}));
    }

    void closingTheWindowQuitsUnlessTheTrayItemIsShown_data()
    {
        QTest::addColumn<bool>("trayShown");
        QTest::newRow("tray item shown") << true;
        QTest::newRow("no tray item") << false;
    }

    void closingTheWindowQuitsUnlessTheTrayItemIsShown()
    {
        QFETCH(bool, trayShown);
        m_trayShown = trayShown;
        LanternfoxApp app(nullptr);
        app.configure(environment());
        QWindow window;
        window.setTitle(QStringLiteral("Main"));
        window.resize(300, 200);
        window.show();
        app.watchMainWindow(&window);
        QSignalSpy toTray(&app, &LanternfoxApp::mainWindowClosedToTray);
        // The close is accepted in both cases; the tray item decides only what follows it.
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        // The outcomes exclude each other: with the tray item one signal and no call, without it
        // no signal and a single quit.
        QCOMPARE(toTray.count(), trayShown ? 1 : 0);
        QCOMPARE(m_calls, trayShown ? QStringList{} : QStringList{"quit"});
    }

    void theSplashStateComesFromTheRoutine()
    {
        LanternfoxApp app(nullptr);
        QVERIFY(app.isShowingSplash()); // before configuration: the splash only
        QCOMPARE(app.splashStatus(), QStringLiteral("Loading Firebase configuration..."));
        QSignalSpy splash(&app, &LanternfoxApp::isShowingSplashChanged);
        QSignalSpy finished(&app, &LanternfoxApp::startupFinished);
        app.configure(environment());
        QCOMPARE(app.splashFadeDuration(), 0);
        app.windowContentShown();
        // wait() needs a signal that comes while it runs, so the routine must end from the event
        // loop and not inside windowContentShown().
        QVERIFY(finished.wait(10000));
        QVERIFY(!app.isShowingSplash());
        QCOMPARE(splash.count(), 1);
        QCOMPARE(app.splashStatus(), QStringLiteral("Preparing usage stats..."));
        QVERIFY(m_calls.isEmpty()); // no steps were given
        // Counted up from the settings cleared in init(), so one start adds exactly one.
        QCOMPARE(m_state->preferences()->appLaunchCounter(), 1);
    }

    void launchOptionsReadTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("quitAfterStartup");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("plain start")
            << QStringList{"lanternfox"} << "" << false << QByteArray("reopen");
        QTest::newRow("link") << QStringList{"lanternfox", "lanternfox://usageHistory"}
                              << "lanternfox://usageHistory" << false
                              << QByteArray("lanternfox://usageHistory");
        QTest::newRow("link and flag")
            << QStringList{"lanternfox", "--quit-after-startup", "LANTERNFOX://openApp"}
            << "LANTERNFOX://openApp" << true << QByteArray("LANTERNFOX://openApp");
        QTest::newRow("other argument") << QStringList{"lanternfox", "https://example.org"} << ""
                                        << false << QByteArray("reopen");
        QTest::newRow("unsendable link") << QStringList{"lanternfox", "lanternfox://a b"}
                                         << "lanternfox://a b" << false << QByteArray("reopen");
    }

    void launchOptionsReadTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, url);
        QFETCH(bool, quitAfterStartup);
        QFETCH(QByteArray, message);
        const LaunchOptions options = LaunchOptions::parse(arguments);
        QCOMPARE(options.url, url);
        QCOMPARE(options.quitAfterStartup, quitAfterStartup);
        QCOMPARE(options.instanceMessage(), message);
    }
};

LANTERNFOX_TEST_MAIN(TestLanternfoxApp)
#include "tst_LanternfoxApp.moc"
