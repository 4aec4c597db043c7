#pragma once

#include "core/ChatMessage.h"
#include "store/ChatDataService.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// Builds chats and puts them into the shared store, as the screens find them there.
namespace StoredChats {

inline ChatMessage turn(ChatMessage::MessageRole role, const QString &text, bool streaming = false)
{
    ChatMessage message;
    message.role = role;
    message.content = text;
    message.isStreaming = streaming;
    return message;
}

// A question and its answer.
inline QList<ChatMessage> exchange()
{
    return {turn(ChatMessage::MessageRole::user, QStringLiteral("What is a lantern?")),
            turn(ChatMessage::MessageRole::assistant,
                 QStringLiteral("A lamp with a protective case."))};
}

// Stores a chat under a new id and returns that id.
inline QUuid store(const QString &title, const QList<ChatMessage> &messages,
                   const QDateTime &createdAt, const std::optional<QUuid> &project = std::nullopt)
{
    const QUuid id = QUuid::createUuid();
    ChatDataService::shared().saveSession(id, title, messages, createdAt, project);
    return id;
}

} // namespace StoredChats
