#pragma once

#include "StorableAttachment.h"
#include "StorableCitation.h"
#include "StorablePastedText.h"
#include "core/ChatMessage.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One turn as a stored chat keeps it, in the JSON array of CDChatSession.messagesJSON.
// The streaming flag, the identifiers of attachments and cards and the card counts are not
// kept.
struct StorableMessage {
    QString id{};   // upper-case UUID text of the turn when written
    QString role{}; // "user" or "assistant"
    QString content{};
    QList<StorableAttachment> attachments{};
    QList<StorableCitation> citations{};
    QList<StorablePastedText> pastedTexts{};
    bool isCutOff = false;  // "isCutOff", written only when true; older stores lack it
    bool isTooLong = false; // "isTooLong", likewise

    static StorableMessage from(const ChatMessage &message);
    // A new identifier; role user only for exactly "user"; not streaming; cards created at
    // readTime.
    ChatMessage toChatMessage(const QDateTime &readTime) const;

    // Always all six keys, the lists included when empty.
    QJsonObject toJsonObject() const;
    // "id", "role", "content" and "attachments" are required; "citations" and "pastedTexts"
    // may be missing or null (empty lists). Any value of the wrong kind gives nullopt.
    static std::optional<StorableMessage> fromJsonObject(const QJsonObject &object);
};
