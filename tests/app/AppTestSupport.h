#pragma once

#include "platform/FileWriter.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "shell/LaunchAtLoginManager.h"
#include "shell/MainViewModel.h"

#include <QDir>
#include <QStandardPaths>
#include <memory>

namespace AppTestSupport {

// Forgets every stored setting, files included, so test functions start from a first launch.
inline void clearStoredSettings()
{
    UserDefaults::resetForTesting();
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .removeRecursively();
}

// A state object on the test's own settings files, with its own login item; no chat store,
// no remote configuration and no language handler.
class StateFixture {
public:
    StateFixture()
        : m_loginItem(std::make_unique<LaunchAtLoginManager>(std::make_shared<FileWriter>(),
                                                             QStringLiteral("/usr/bin/lanternfox")))
    {}

    std::unique_ptr<MainViewModel> make()
    {
        MainViewModel::Services services;
        services.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
        services.standardDomain = &UserDefaults::standard();
        services.launchAtLogin = m_loginItem.get();
        services.notifications = &NotificationCenter::defaultCenter();
        services.runningVersion = QStringLiteral("1.0.0");
        return std::make_unique<MainViewModel>(services);
    }

    // The next launch: the settings are read again from their files.
    std::unique_ptr<MainViewModel> relaunch(std::unique_ptr<MainViewModel> &previous)
    {
        previous.reset();
        UserDefaults::resetForTesting();
        return make();
    }

private:
    std::unique_ptr<LaunchAtLoginManager> m_loginItem;
};

} // namespace AppTestSupport
