/*
 * Builds a MainViewModel whose session loaders read an in-memory chat list, puts a RootViewModel
 * over it and publishes both as shared instances. The loaders capture the fixture's address and
 * read the list at each call; the fixture can be neither copied nor moved, so that address holds
 * for its life. Static helpers make chats with predictable ids and times, and empty the stored
 * settings.
 */
#pragma once

#include "app/LanternfoxApp.h"
#include "core/RecentChat.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "shell/RootViewModel.h"
#include "updates/AppUpdateManager.h"

#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <memory>

namespace TestSupport {

// The application state over a chat list held here, with the root view model over it; both
// are the shared instances (and so what QML sees) while the fixture lives. Settings written
// by an earlier fixture stay unless wipeSettings() is called first.
class AppStateFixture {
public:
    explicit AppStateFixture(QList<RecentChat> chats = {},
                             RemoteConfigurationService *configuration = nullptr,
                             const QString &runningVersion = QStringLiteral("1.0.0"))
        : m_chats(std::move(chats))
    {
        MainViewModel::Services services;
        services.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
        services.standardDomain = &UserDefaults::standard();
        services.languageHandler = &LanguageHandler::shared();
        services.loadAllSessions = [this] {
            QList<RecentChat> sorted = m_chats;
            // Sorts a copy, so m_chats keeps the order it was given. The sort is stable: chats
            // with the same createdAt stay in that order.
            std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
                return a.createdAt > b.createdAt;
            });
            return sorted;
        };
        services.loadSession = [this](const QUuid &id) -> std::optional<RecentChat> {
            for (const RecentChat &chat : m_chats) {
                if (chat.id == id)
                    return chat;
            }
            return std::nullopt;
        };
        services.configuration = configuration;
        services.notifications = &NotificationCenter::defaultCenter();
        services.runningVersion = runningVersion;
        main = std::make_unique<MainViewModel>(services);
        MainViewModel::setShared(main.get());
        // Takes the raw pointer to main, so main has to exist first.
        root = std::make_unique<RootViewModel>(main.get(), &NotificationCenter::defaultCenter());
        LanternfoxApp::linkUpdateDialog(*root, AppUpdateManager::shared());
        RootViewModel::setSharedForTesting(root.get());
    }

    ~AppStateFixture()
    {
        // The reverse of construction, since root was given a pointer to main. Both go here rather
        // than with the members: m_chats is declared last and so destroyed first, while the
        // loaders in main still refer to it.
        root.reset();
        main.reset();
        AppUpdateManager::resetForTesting();
    }

    // Forgets every stored setting, as on a first launch.
    static void wipeSettings()
    {
        for (UserDefaults *domain :
             {UserDefaults::settingsSuiteIfAvailable(), &UserDefaults::standard()}) {
            // The settings suite may be null; the standard domain is then still emptied.
            if (!domain)
                continue;
            for (const QString &key : domain->keys())
                domain->remove(key);
        }
        UserDefaults::resetForTesting();
    }

    static QUuid chatId(int n)
    {
        // Pads n with zeros to 12 decimal digits: chatId(7) ends in 000000000007. n must not be
        // negative, as a minus sign makes the text no valid UUID.
        return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
    }
    static QString chatIdText(int n) { return chatId(n).toString(QUuid::WithoutBraces).toUpper(); }
    // Chats 1...count, chat 1 the newest.
    static QList<RecentChat> chats(int count)
    {
        QList<RecentChat> list;
        for (int n = 1; n <= count; ++n) {
            RecentChat chat;
            chat.id = chatId(n);
            chat.title = QStringLiteral("Chat %1").arg(n);
            // One minute apart: chat 1 is at 1699999940, chat 2 at 1699999880, so this list is
            // already in the newest-first order.
            chat.createdAt = QDateTime::fromSecsSinceEpoch(1700000000 - n * 60);
            list.append(chat);
        }
        return list;
    }

    std::unique_ptr<MainViewModel> main;
    std::unique_ptr<RootViewModel> root;

private:
    QList<RecentChat> m_chats;
};

} // namespace TestSupport
