/*
 * Checks how the tray manager turns preferences and usage figures into a tray item, its title and
 * its popover. Most tests swap the desktop tray for a fake backend that writes what happens to it
 * into one shared record, and they read that record back or call the callbacks stored there to
 * imitate a click or a menu choice. A test builds a manager, connects it with setupWithUsage,
 * changes the state and then settles, because the manager refreshes through queued events. Two
 * tests use the real backend, one for its behaviour without a desktop and one for its icon and
 * tooltip.
 */
#include "MenuBarTestSupport.h"
#include "TestEnvironment.h"

#include "Screenshot.h"
#include "artifacts/ArtifactsViewModel.h"
#include "platform/SystemTrayStatusItemBackend.h"
#include "platform/UserDefaults.h"
#include "projectlist/ProjectViewModel.h"
#include "shell/MainViewModel.h"
#include "tray/MenuBarManager.h"
#include "ui/ImageResource.h"
#include "usagecount/DudavaUsageManager.h"

#include <QApplication>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {

// A tray that records what the manager does with it.
struct FakeTray {
    bool available = true;
    bool mayAppear = true;
    int created = 0;
    QStringList events;
    // Holds the callbacks of the item created last, so after a second creation a test clicks the
    // new item.
    StatusItemBackend::Callbacks callbacks;
    // Runs inside the item's destructor, before "removed" is logged, so a test can look at the
    // manager at the very moment of removal.
    std::function<void()> onRemove;
};

// Logs to the record it refers to, from its destructor too, so the FakeTray must outlive every
// item. The title starts empty, and a "title:" entry appears only when setTitle is called.
class FakeItem : public StatusItem {
public:
    explicit FakeItem(FakeTray &tray) : m_tray(tray) {}
    ~FakeItem() override
    {
        if (m_tray.onRemove)
            m_tray.onRemove();
        m_tray.events << "removed";
    }
    void setTitle(const QString &title) override
    {
        m_title = title;
        m_tray.events << "title:" + title;
    }
    QString title() const override { return m_title; }
    QRect geometry() const override { return {}; }

private:
    FakeTray &m_tray;
    QString m_title;
};

class FakeBackend : public StatusItemBackend {
public:
    explicit FakeBackend(FakeTray &tray) : m_tray(tray) {}
    bool isAvailable() const override { return m_tray.available; }
    bool mayBecomeAvailable() const override { return m_tray.mayAppear; }
    std::unique_ptr<StatusItem> createItem(Callbacks callbacks) override
    {
        // Yields no item while the tray is unavailable, and leaves both the count and the log
        // untouched.
        if (!m_tray.available)
            return nullptr;
        ++m_tray.created;
        m_tray.callbacks = std::move(callbacks);
        m_tray.events << "created";
        return std::make_unique<FakeItem>(m_tray);
    }

private:
    FakeTray &m_tray;
};

} // namespace

class TestMenuBarManager : public QObject {
    Q_OBJECT

    FakeTray m_tray;
    // Managers get raw pointers to the state and the engine. They are locals of the test
    // functions, so they are gone before cleanup resets these two.
    std::unique_ptr<MainViewModel> m_state;
    std::unique_ptr<QQmlEngine> m_engine;

    // Returns a manager that isn't set up yet, so a test can still give it an update action or a
    // retry interval before setupWithUsage.
    std::unique_ptr<MenuBarManager> makeManager()
    {
        auto manager = std::make_unique<MenuBarManager>(std::make_unique<FakeBackend>(m_tray));
        manager->setPopoverEngine(m_engine.get());
        return manager;
    }

    // Lets the queued refreshes run.
    static void settle() { TestSupport::processPendingEvents(); }

private slots:
    // Stored settings and usage figures are emptied before the view model is built on them, so
    // each test starts from the defaults and not from what the one before it left.
    void init()
    {
        TestSupport::failOnAnyWarning();
        UserDefaults::resetForTesting();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .removeRecursively();
        DudavaUsageManager::resetForTesting();
        m_tray = FakeTray{};
        MainViewModel::Services services;
        services.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
        services.standardDomain = &UserDefaults::standard();
        m_state = std::make_unique<MainViewModel>(services);
        m_engine = std::make_unique<QQmlEngine>();
        // Lets the engine find the popover's QML modules among the compiled-in resources.
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    void cleanup()
    {
        m_state.reset();
        m_engine.reset();
        UserDefaults::resetForTesting();
        DudavaUsageManager::resetForTesting();
    }

    void withTheItemOffNothingIsShown()
    {
        m_state->preferences()->setShowMenuBar(false);
        auto manager = makeManager();
        setupWithUsage(*manager, m_state.get());
        settle();
        QCOMPARE(m_tray.created, 0);
        QVERIFY(!manager->statusItem());
        // Without an item, a toggle must not create a popover either.
        manager->togglePopover();
        QVERIFY(!manager->popover());
    }

    void theTitleIsTheDayCountWhileAskedFor()
    {
        QVERIFY(m_state->preferences()->showMenuBar()); // on by default
        QVERIFY(!m_state->preferences()->showPercentageInMenuBar());
        auto manager = makeManager();
        setupWithUsage(*manager, m_state.get());
        // No settle is needed here: the item is created within setup itself. Later changes are
        // queued.
        QCOMPARE(m_tray.created, 1);
        QCOMPARE(manager->statusItem()->title(), QString());

        m_state->preferences()->setShowPercentageInMenuBar(true);
        settle();
        QCOMPARE(manager->statusItem()->title(), QStringLiteral("0"));

        for (int i = 0; i < 1234; ++i)
            DudavaUsageManager::shared().recordQuery(QDateTime::currentDateTime());
        settle();
        // The count is written plainly, without a thousands separator.
        QCOMPARE(manager->statusItem()->title(), QStringLiteral("1234"));
        // An old query does not count.
        DudavaUsageManager::shared().recordQuery(QDateTime::currentDateTime().addDays(-2));
        settle();
        QCOMPARE(manager->statusItem()->title(), QStringLiteral("1234"));

        m_state->preferences()->setShowPercentageInMenuBar(false);
        settle();
        QCOMPARE(manager->statusItem()->title(), QString());
        QCOMPARE(m_tray.created, 1); // the same item all along
    }

    // The item follows only what it shows: code-tools keystrokes, a project search and other
    // assignments of the application state and preferences leave it alone.
    void unrelatedChangesLeaveTheItemAlone()
    {
        m_state->preferences()->setShowPercentageInMenuBar(true);
        auto manager = makeManager();
        setupWithUsage(*manager, m_state.get());
        settle();
        QCOMPARE(manager->statusItem()->title(), QStringLiteral("0"));
        ArtifactsViewModel artifacts(m_state.get());
        ProjectViewModel projects(m_state.get());
        // Cleared after the two view models are built, so that neither the creation of the item,
        // its first title "0" nor anything their construction causes is counted below.
        m_tray.events.clear();

        artifacts.setInputText(QStringLiteral("s"));
        artifacts.setInputText(QStringLiteral("se"));
        projects.setSearchText(QStringLiteral("p"));
        m_state->setShowAppLoader(false); // assigned, not changed
        m_state->setCurrentScreen(AppScreen::Chats);
        m_state->preferences()->setAppLaunchCounter(7);
        settle();
        QCOMPARE(m_tray.events, QStringList());

        // What it shows still reaches it.
        DudavaUsageManager::shared().recordQuery(QDateTime::currentDateTime());
        settle();
        // The whole log is compared: one query gives exactly one title update, from 0 to 1, and
        // the item isn't created again.
        QCOMPARE(m_tray.events, QStringList{QStringLiteral("title:1")});
    }

    void theItemFollowsThePreferenceAndKeepsItsPopover()
    {
        auto manager = makeManager();
        setupWithUsage(*manager, m_state.get());
        manager->togglePopover();
        QQuickWindow *popover = manager->popover();
        QVERIFY(popover);
        QVERIFY(manager->isPopoverShown());
        QCOMPARE(popover->size(), QSize(280, 400));
        QCOMPARE(popover->objectName(), MenuBarManager::popoverObjectName);
        // Finding this item shows that the QML content was loaded, not just an empty window of the
        // right size.
        QVERIFY(popover->findChild<QQuickItem *>(QStringLiteral("usageCount")));
        TestSupport::saveScreenshot(popover, QStringLiteral("MenuBarPopover"));

        // Switched off: the popover closes before the item goes.
        bool popoverShownAtRemoval = true;
        // Called from the destructor of FakeItem, this samples the popover just before the item is
        // gone.
        m_tray.onRemove = [&] { popoverShownAtRemoval = manager->isPopoverShown(); };
        m_state->preferences()->setShowMenuBar(false);
        settle();
        QVERIFY(!manager->statusItem());
        QVERIFY(!popoverShownAtRemoval);
        // The hook refers to locals of this function. Left in place, it would run again when the
        // manager destroys the second item at the end, after popoverShownAtRemoval has gone out of
        // scope.
        m_tray.onRemove = nullptr;

        // Switched on again: a new item, the same popover.
        m_state->preferences()->setShowMenuBar(true);
        settle();
        QCOMPARE(m_tray.created, 2);
        m_tray.callbacks.activated(); // the click
        // The same pointer as before: the popover outlives the item, and the click reaches it
        // through the new item's callbacks.
        QCOMPARE(manager->popover(), popover);
        QVERIFY(manager->isPopoverShown());
        m_tray.callbacks.activated();
        QVERIFY(!manager->isPopoverShown());
    }

    void theMenuChecksForUpdates()
    {
        auto manager = makeManager();
        int checks = 0;
        // Set before setup, which creates the item and hands the menu to the backend.
        manager->setCheckForUpdatesAction([&] { ++checks; });
        setupWithUsage(*manager, m_state.get());
        QCOMPARE(m_tray.callbacks.menu.size(), 1);
        QCOMPARE(m_tray.callbacks.menu.first().title(), QStringLiteral("Check for Updates…"));
        m_tray.callbacks.menu.first().action();
        QCOMPARE(checks, 1);
    }

    void aTrayThatAppearsLaterIsFound()
    {
        m_tray.available = false;
        auto manager = makeManager();
        // A short interval keeps the test quick, since the manager finds the tray by asking again.
        manager->setTrayRetryInterval(std::chrono::milliseconds(5));
        setupWithUsage(*manager, m_state.get());
        QVERIFY(!manager->statusItem());
        QVERIFY(manager->isWaitingForTray());
        m_tray.available = true;
        QTRY_VERIFY(manager->statusItem());
        QVERIFY(!manager->isWaitingForTray());
        // The retries made while the tray was missing left no items behind.
        QCOMPARE(m_tray.created, 1);
    }

    void withoutAnyTrayNothingIsAttempted()
    {
        m_tray.available = false;
        // With no tray now and none to be expected, the manager must not even start to wait.
        m_tray.mayAppear = false;
        auto manager = makeManager();
        setupWithUsage(*manager, m_state.get());
        QVERIFY(!manager->statusItem());
        QVERIFY(!manager->isWaitingForTray());
        // Switching the item off while waiting stops the wait as well.
        m_tray.mayAppear = true;
        // The preference is already on by default, so its value doesn't change. Assigning it and
        // settling is enough for the manager to ask the backend again, which now says a tray may
        // appear.
        m_state->preferences()->setShowMenuBar(true);
        settle();
        QVERIFY(manager->isWaitingForTray());
        m_state->preferences()->setShowMenuBar(false);
        settle();
        QVERIFY(!manager->isWaitingForTray());
    }

    void theDesktopTrayIsNeverTriedHeadless()
    {
        // The process's real backend, on the offscreen platform: no item, no wait, no warning.
        MenuBarManager manager(std::make_unique<SystemTrayStatusItemBackend>());
        QVERIFY(!manager.backend().isAvailable());
        QVERIFY(!manager.backend().mayBecomeAvailable());
        setupWithUsage(manager, m_state.get());
        settle();
        QVERIFY(!manager.statusItem());
        QVERIFY(!manager.isWaitingForTray());
    }

    void theTrayIconCarriesTheCount()
    {
        // An empty title gives the icon without a number, the base that the counted one is
        // compared with.
        const QImage plain = SystemTrayStatusItemBackend::iconImage(appIcon(), QString());
        const QImage counted =
            SystemTrayStatusItemBackend::iconImage(appIcon(), QStringLiteral("1234"));
        QCOMPARE(plain.size(), QSize(64, 64));
        QVERIFY(!plain.isNull());
        QVERIFY(counted != plain);
        QCOMPARE(SystemTrayStatusItemBackend::toolTip(QString()), QStringLiteral("Mirelo"));
        // A title that isn't empty goes on a second line under the name.
        QCOMPARE(SystemTrayStatusItemBackend::toolTip(QStringLiteral("12")),
                 QStringLiteral("Mirelo\n12"));
        // The pictures are for looking at and are written only when the variable names a folder.
        // At 128 pixels they are twice the icon's size, with four digits and one digit to compare.
        const QString dir = qEnvironmentVariable("LANTERNFOX_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            counted.scaled(128, 128).save(dir + QStringLiteral("/TrayIcon-1234.png"));
            SystemTrayStatusItemBackend::iconImage(appIcon(), QStringLiteral("7"))
                .scaled(128, 128)
                .save(dir + QStringLiteral("/TrayIcon-7.png"));
        }
    }
};

LANTERNFOX_TEST_MAIN(TestMenuBarManager)
#include "tst_MenuBarManager.moc"
