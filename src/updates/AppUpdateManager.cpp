#include "AppUpdateManager.h"

#include <QCoreApplication>
#include <QJSEngine>

AppUpdateManager &AppUpdateManager::shared()
{
    static AppUpdateManager *instance = [] {
        auto *manager = new AppUpdateManager;
        if (auto *app = QCoreApplication::instance())
            manager->moveToThread(app->thread());
        return manager;
    }();
    return *instance;
}

AppUpdateManager *AppUpdateManager::create(QQmlEngine *, QJSEngine *)
{
    AppUpdateManager *manager = &shared();
    QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    return manager;
}

void AppUpdateManager::setState(const UpdateUIState &state)
{
    m_state = state;
    emit stateChanged();
}

void AppUpdateManager::checkForUpdatesInBackground()
{
    // No update feed is wired up yet, so a check finds nothing and the dialog stays down.
}

void AppUpdateManager::checkForUpdates() {}

void AppUpdateManager::resetForTesting()
{
    shared().setState(UpdateUIState{});
}
