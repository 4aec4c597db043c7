#pragma once

#include "core/ChatMessage.h"
#include "platform/UserDefaults.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/CDChatSession.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

// What the program's state object is given: the real settings, language and store.
inline MainViewModel::Services benchServices()
{
    MainViewModel::Services services;
    services.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
    services.standardDomain = &UserDefaults::standard();
    services.languageHandler = &LanguageHandler::shared();
    services.loadAllSessions = [] { return ChatDataService::shared().loadChatSummaries(); };
    services.loadSession = [](const QUuid &id) {
        return ChatDataService::shared().loadSession(id);
    };
    return services;
}

// A chat of `turns` messages, questions and answers of a few sentences.
inline QList<ChatMessage> plainConversation(int turns)
{
    QList<ChatMessage> messages;
    messages.reserve(turns);
    for (int k = 0; k < turns; ++k) {
        ChatMessage m;
        m.role = k % 2 ? ChatMessage::MessageRole::assistant : ChatMessage::MessageRole::user;
        m.content = k % 2
                        ? QStringLiteral("An answer of a few sentences, with detail. ").repeated(8)
                        : QStringLiteral("A question asked plainly?");
        messages.append(m);
    }
    return messages;
}

// Fills the shared store through the program's own code, in one save: `count` chats holding
// the same conversation, newest first, 50 minutes apart, every 97th pinned and every 13th
// archived (marks kept by `main`). The ids newest first; empty when the store could not save.
inline QList<QUuid> fillBenchStore(MainViewModel &main, int count, const QList<ChatMessage> &turns)
{
    const QByteArray encoded = *ChatDataService::encodeMessages(turns);
    ObjectContext &context = PersistenceController::shared().viewContext();
    QSet<QUuid> pinned;
    QSet<QUuid> archived;
    QList<QUuid> ids;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        CDChatSession row = context.insert<CDChatSession>();
        const QUuid id = QUuid::createUuid();
        row.setId(id);
        row.setTitle(QStringLiteral("Chat %1 about lanterns").arg(i));
        row.setCreatedAt(now.addSecs(-qint64(i) * 3000));
        row.setMessagesJSON(encoded);
        ids.append(id);
        if (i % 97 == 5)
            pinned.insert(id);
        if (i % 13 == 7)
            archived.insert(id);
    }
    if (!PersistenceController::shared().save())
        return {};
    main.chatLists()->setPinnedChatIDs(pinned);
    main.chatLists()->setArchivedChatIDs(archived);
    main.chatLists()->saveChatFlags();
    return ids;
}
