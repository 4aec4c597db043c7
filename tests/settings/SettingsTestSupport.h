#pragma once

#include "AppStateFixture.h"
#include "NumberedChats.h"
#include "StoredChats.h"
#include "core/Language.h"
#include "platform/FileWriter.h"
#include "platform/UserDefaults.h"
#include "shell/LanguageHandler.h"
#include "shell/LaunchAtLoginManager.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"
#include "store/ProjectDataService.h"

#include <QDateTime>
#include <QDir>
#include <QUuid>
#include <memory>

// The application state over the real store in the test's temporary folders.
namespace SettingsTest {

using NumberedChats::idText;
using NumberedChats::uuid;

inline QDateTime at(qint64 secondsAfterBase)
{
    return QDateTime::fromSecsSinceEpoch(1715940000 + secondsAfterBase, Qt::UTC);
}

inline ChatMessage message(ChatMessage::MessageRole role, const QString &content,
                           bool streaming = false)
{
    return StoredChats::turn(role, content, streaming);
}

// Times the state object below read every chat with its conversation.
inline int &wholeStoreReads()
{
    static int reads = 0;
    return reads;
}

// A fresh store folder and settings, and a state object over them as the shared one.
// settingsWriter: what the settings domains opened from now on write through.
inline std::unique_ptr<MainViewModel> freshState(std::shared_ptr<FileWriter> settingsWriter = {})
{
    MainViewModel::setShared(nullptr);
    PersistenceController::resetSharedForTesting();
    QDir(PersistenceController::applicationSupportFolder()).removeRecursively();
    QDir().mkpath(PersistenceController::applicationSupportFolder());
    TestSupport::AppStateFixture::wipeSettings();
    if (settingsWriter)
        UserDefaults::setWriterForNewDomains(settingsWriter);
    LanguageHandler::shared().setLanguage(QStringLiteral("en"));

    MainViewModel::Services services;
    services.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
    services.standardDomain = &UserDefaults::standard();
    services.launchAtLogin = &LaunchAtLoginManager::shared();
    services.languageHandler = &LanguageHandler::shared();
    services.loadAllSessions = [] {
        ++wholeStoreReads();
        return ChatDataService::shared().loadAllSessions();
    };
    services.loadSession = [](const QUuid &id) {
        return ChatDataService::shared().loadSession(id);
    };
    auto state = std::make_unique<MainViewModel>(services);
    MainViewModel::setShared(state.get());
    return state;
}

inline void storeChat(int n, const QString &title, qint64 created,
                      const QList<ChatMessage> &messages = {},
                      const std::optional<QUuid> &project = std::nullopt)
{
    ChatDataService::shared().saveSession(uuid(n), title, messages, at(created), project);
}

} // namespace SettingsTest
