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
    ManualClock m_clock;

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
        QVERIFY2(
            m_host->loadModuleFile(QStringLiteral("tray/MenuBarUsageView.qml"), QSize(280, 400)),
            qPrintable(m_host->lastError()));
        m_main = std::make_unique<QWindow>();
        m_main->setTitle(QStringLiteral("Lanternfox"));
        m_main->resize(400, 300);
    }

    void cleanup()
    {
        m_main.reset();
        m_host.reset();
        m_app.reset();
        DudavaUsageManager::shared().setClock(nullptr);
        MenuBarActions::setQuitHandlerForTesting(nullptr);
    }

    void countsShowAsPlainDigitsAndRefresh()
    {
        QTRY_COMPARE(text(QStringLiteral("usageCount")), QStringLiteral("12345"));
        QCOMPARE(text(QStringLiteral("weeklyUsageCount")), QStringLiteral("12345"));
        ColorResource *palette = ColorResource::instance();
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
        QTRY_COMPARE(text(QStringLiteral("usageCount")), QStringLiteral("0"));
        QCOMPARE(text(QStringLiteral("weeklyUsageCount")), QStringLiteral("12345"));
    }

    // The window comes forward as it was: shown, minimised, or closed to the tray, where it
    // only hid with the chat it showed (a reply, a draft, a message a full disk kept unsaved).
    void openAppKeepsTheStateOfTheWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("shown") << "shown";
        QTest::newRow("minimised") << "minimised";
        QTest::newRow("closed") << "closed";
    }

    void openAppKeepsTheStateOfTheWindow()
    {
        QFETCH(QString, window);
        if (window == "minimised") {
            m_main->showMinimized();
        } else {
            m_main->show();
            if (window == "closed")
                m_main->close();
        }
        MainViewModel &state = *m_app->main;
        state.setShowSearchOverlay(true);
        state.setCurrentScreen(AppScreen::Chats);
        state.setSettingsSidebarOption(SettingsOptions::DataControl);
        const QUuid trigger = state.newChatTrigger();
        QCOMPARE(MenuBarActions::mainAppWindow(), m_main.get());
        click(QStringLiteral("openAppRow"));
        QVERIFY(m_main->isVisible());
        QVERIFY(!m_main->windowStates().testFlag(Qt::WindowMinimized));
        QVERIFY(state.showSearchOverlay());
        QCOMPARE(state.currentScreen(), AppScreen::Chats);
        QCOMPARE(state.settingsSidebarOption(), SettingsOptions::DataControl);
        QCOMPARE(state.newChatTrigger(), trigger);
    }

    // Without a main window, a new one is to come up: on a new chat, the search closed and the
    // settings on their first page.
    void openAppWithoutAWindowStartsOver()
    {
        m_main.reset();
        QVERIFY(!MenuBarActions::mainAppWindow());
        MainViewModel &state = *m_app->main;
        state.setShowSearchOverlay(true);
        state.setCurrentScreen(AppScreen::Chats);
        state.setSettingsSidebarOption(SettingsOptions::DataControl);
        const QUuid trigger = state.newChatTrigger();
        click(QStringLiteral("openAppRow"));
        QVERIFY(!state.showSearchOverlay());
        QCOMPARE(state.settingsSidebarOption(), SettingsOptions::Personalization);
        QCOMPARE(state.currentScreen(), AppScreen::NewChat);
        QVERIFY(state.newChatTrigger() != trigger);
    }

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
        MenuBarActions::setQuitHandlerForTesting([&] { ++quits; });
        click(QStringLiteral("quitAppRow"));
        QCOMPARE(quits, 1);
    }
};

LANTERNFOX_TEST_MAIN(TestMenuBarUsageView)
#include "tst_MenuBarUsageView.moc"
