/*
 * Loads the full RootView, clicks the sidebar's app icon and then the command that appears, and
 * expects one user-initiated check to come out the other end. The view is handed no manager, so
 * the click reaches the test's AppUpdateManager through the shared instance, which has to be set
 * before the view is used. The outcome is read from the scripted updater's counter, the analytics
 * events and the end of the update log.
 */
#include "AppStateFixture.h"
#include "QmlTestHost.h"
#include "ScriptedUpdater.h"
#include "TestEnvironment.h"

#include "updates/AppUpdateManager.h"
#include "updates/UpdateLogger.h"

#include <QFile>

namespace {} // namespace

// "Check for Updates…" from the main window: the sidebar's app icon opens the command.
class TestCheckForUpdatesCommand : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void theSidebarIconMenuStartsAUserCheck()
    {
        TestSupport::ScriptedUpdater *updater = nullptr;
        QStringList events;
        AppUpdateManager::Services services;
        // Ownership goes to the caller of this factory; the test keeps only a raw pointer, which
        // stays null until the factory has run.
        services.makeUpdater = [&](UpdateUserDriver &) {
            auto made = std::make_unique<TestSupport::ScriptedUpdater>();
            updater = made.get();
            return made;
        };
        services.analytics = [&](const QString &e, const QVariantMap &) { events << e; };
        AppUpdateManager manager(std::move(services));
        AppUpdateManager::setSharedForTesting(&manager);
        // The log is a real file that can hold lines from earlier runs, so an old entry must not
        // satisfy the check at the end.
        QFile::remove(UpdateLogger::filePath());
        {
            // The inner scope destroys the view and its app state while the manager is still alive
            // and still set as the shared one.
            TestSupport::AppStateFixture state;
            state.main->preferences()->setHasAcknowledgedOnboarding(true);
            TestSupport::QmlTestHost host;
            QVERIFY2(
                host.loadText("import QtQuick\nimport Lanternfox\nRootView {}", QSize(1200, 720)),
                qPrintable(host.lastError()));
            host.click(TestSupport::findIn(host.root(), "sidebarAppIcon"));
            host.window()->grabWindow();
            // The search starts at the window's content item, not at the loaded root, so it also
            // covers items that sit outside the root's own subtree.
            QQuickItem *command =
                TestSupport::findIn(host.window()->contentItem(), "checkForUpdatesAction");
            QVERIFY(command);
            QTRY_VERIFY(command->isVisible());
            host.click(command);
            QVERIFY(updater);
            QCOMPARE(updater->userChecks, 1);
            QCOMPARE(events, QStringList{"Update Check Started"});
            QFile log(UpdateLogger::filePath());
            QVERIFY(log.open(QIODevice::ReadOnly));
            QVERIFY(log.readAll().endsWith("] checkForUpdates() (user-initiated)\n"));
        }
        AppUpdateManager::setSharedForTesting(nullptr);
    }
};

LANTERNFOX_TEST_MAIN(TestCheckForUpdatesCommand)
#include "tst_CheckForUpdatesCommand.moc"
