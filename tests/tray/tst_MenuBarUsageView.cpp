#include "AppStateFixture.h"
#include "ManualClock.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "TestEnvironment.h"

#include "app/LanternfoxApp.h"
#include "platform/UserDefaults.h"
#include "tray/MenuBarActions.h"
#include "ui/ColorResource.h"
#include "usagecount/DudavaUsageManager.h"

#include <QApplication>
#include <QWindow>

// The tray popover with the real usage manager and application state.
class TestMenuBarUsageView : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::AppStateFixture> m_app;
    std::unique_ptr<TestSupport::QmlTestHost> m_host;
    std::unique_ptr<QWindow> m_main;
    // Not rebuilt between tests. It lives as long as the test object, so the pointer handed to the
    // shared manager stays valid until cleanup() withdraws it.
    ManualClock m_clock;

    // A missing item gives a null string, which fails the comparison with any expected count
    // instead of crashing the test.
    QString text(const QString &name) const
    {
        QQuickItem *item = TestSupport::findIn(m_host->root(), name);
        return item ? item->property("text").toString() : QString();
    }
    void click(const QString &name) { m_host->click(TestSupport::findIn(m_host->root(), name)); }

private slots:
    void initTestCase()
    {
        // Seeded before the manager's first use: 12,345 queries an hour ago.
        QList<qint64> events(12345, QDateTime::currentMSecsSinceEpoch() - 3'600'000);
        UserDefaults::standard().setValue(DudavaUsageManager::queryEventsStoreKey,
                                          UsageStoredForm::encodeTimestamps(events));
        UserDefaults::standard().setValue(DudavaUsageManager::didBootstrapStoreKey, true);
        LanternfoxApp::shared().registerSchemeHandler();
    }

    void init()
    {
        TestSupport::failOnAnyWarning();
        m_app = std::make_unique<TestSupport::AppStateFixture>();
        m_host = std::make_unique<TestSupport::QmlTestHost>();
        // A failed load ends init() here, and Qt Test then skips the test function, so no test
        // clicks in a view that isn't there.
        QVERIFY2(
            m_host->loadModuleFile(QStringLiteral("tray/MenuBarUsageView.qml"), QSize(280, 400)),
            qPrintable(m_host->lastError()));
        // Created but left unshown, so each test decides whether the window is shown, minimised or
        // closed before it clicks.
        m_main = std::make_unique<QWindow>();
        m_main->setTitle(QStringLiteral("Lanternfox"));
        m_main->resize(400, 300);
    }

    void cleanup()
    {
        // Taken down in the reverse of init(): the view goes before the application state it was
        // loaded on.
        m_main.reset();
        m_host.reset();
        m_app.reset();
        DudavaUsageManager::shared().setClock(nullptr);
        // The handler set by quitAppQuits() captures a local variable by reference, so it must not
        // outlive that test.
        MenuBarActions::setQuitHandlerForTesting(nullptr);
    }

    void countsShowAsPlainDigitsAndRefresh()
    {
        QTRY_COMPARE(text(QStringLiteral("usageCount")), QStringLiteral("12345"));
        QCOMPARE(text(QStringLiteral("weeklyUsageCount")), QStringLiteral("12345"));
        ColorResource *palette = ColorResource::instance();
        // The palette is shared by the whole process, so the mode found here is put back after the
        // two screenshots.
        const AppearanceMode::Value mode = palette->appearanceMode();
        palette->setAppearanceMode(AppearanceMode::Light);
        TestSupport::saveScreenshot(m_host->window(), QStringLiteral("MenuBarUsageView-light"));
        palette->setAppearanceMode(AppearanceMode::Dark);
        TestSupport::saveScreenshot(m_host->window(), QStringLiteral("MenuBarUsageView-dark"));
        palette->setAppearanceMode(mode);

        // A day later the popover keeps its numbers until refreshed.
        const qint64 later = QDateTime::currentMSecsSinceEpoch() + 24 * 3'600'000LL;
        m_clock.setNowMSecs(later);
        DudavaUsageManager::shared().setClock(&m_clock);
        QCOMPARE(text(QStringLiteral("usageCount")), QStringLiteral("12345"));
        click(QStringLiteral("refreshUsageButton"));
        // The seeded events are now 25 hours old: past the reach of the first count, which drops
        // to 0, but still inside the weekly one.
        QTRY_COMPARE(text(QStringLiteral("usageCount")), QStringLiteral("0"));
        QCOMPARE(text(QStringLiteral("weeklyUsageCount")), QStringLiteral("12345"));
    }

    // A shown or minimised window comes forward as it was. A closed one only hid (the
    // program's close): it comes back on a new chat with the search closed and the settings on
    // their first page, the chat kept while the chat-interaction lock is on.
    void openAppKeepsOrStartsOver_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("locked");
        // Starting over and opening a new chat are separate columns because the lock splits them:
        // "closed, locked" resets search and settings but keeps the chat.
        QTest::addColumn<bool>("startsOver");
        QTest::addColumn<bool>("newChat");
        QTest::newRow("shown") << "shown" << false << false << false;
        QTest::newRow("minimised") << "minimised" << false << false << false;
        QTest::newRow("shown, locked") << "shown" << true << false << false;
        QTest::newRow("closed") << "closed" << false << true << true;
        QTest::newRow("closed, locked") << "closed" << true << true << false;
    }

    void openAppKeepsOrStartsOver()
    {
        QFETCH(QString, window);
        QFETCH(bool, locked);
        QFETCH(bool, startsOver);
        QFETCH(bool, newChat);
        if (window == "minimised") {
            m_main->showMinimized();
        } else {
            // A closed window is shown first, so that it goes through a real close and isn't
            // merely one that never appeared.
            m_main->show();
            if (window == "closed")
                m_main->close();
        }
        // A closed window doesn't count as the main window, though the object still exists, so
        // null is expected until the click brings it back.
        QCOMPARE(MenuBarActions::mainAppWindow(), window == "closed" ? nullptr : m_main.get());
        MainViewModel &state = *m_app->main;
        // Search, screen and settings page are all set to something other than the start-over
        // result, so that both a reset and a missing reset show up below.
        state.setShowSearchOverlay(true);
        state.setCurrentScreen(AppScreen::Chats);
        state.setSettingsSidebarOption(SettingsOptions::DataControl);
        state.setChatInteractionLocked(locked);
        // Read after the setup and just before the click, so a difference later can come from the
        // click alone.
        const QUuid trigger = state.newChatTrigger();
        click(QStringLiteral("openAppRow"));
        QVERIFY(m_main->isVisible()); // a closed one through "lanternfox://openApp", in-process
        QVERIFY(!m_main->windowStates().testFlag(Qt::WindowMinimized));
        QCOMPARE(MenuBarActions::mainAppWindow(), m_main.get());
        QCOMPARE(state.showSearchOverlay(), !startsOver);
        QCOMPARE(state.settingsSidebarOption(),
                 startsOver ? SettingsOptions::Personalization : SettingsOptions::DataControl);
        QCOMPARE(state.currentScreen(), newChat ? AppScreen::NewChat : AppScreen::Chats);
        QCOMPARE(state.newChatTrigger() != trigger, newChat);
    }

    // With the window closed too: the page is set before the window comes back.
    void usageHistoryOpensTheSettingsPage()
    {
        m_main->show();
        m_main->close();
        click(QStringLiteral("usageHistoryRow"));
        QCOMPARE(m_app->main->currentScreen(), AppScreen::Settings);
        QCOMPARE(m_app->main->settingsSidebarOption(), SettingsOptions::UsageHistory);
        QVERIFY(m_main->isVisible());
    }

    void quitAppQuits()
    {
        int quits = 0;
        // Counting the calls shows that one click asks to quit exactly once.
        MenuBarActions::setQuitHandlerForTesting([&] { ++quits; });
        click(QStringLiteral("quitAppRow"));
        QCOMPARE(quits, 1);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its generated moc code is included below, after
// the full class definition.
LANTERNFOX_TEST_MAIN(TestMenuBarUsageView)
#include "tst_MenuBarUsageView.moc"
