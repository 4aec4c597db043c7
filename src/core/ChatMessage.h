#pragma once

#include "ChatAttachment.h"
#include "PastedTextAttachment.h"
#include "WSCitation.h"

#include <QList>
#include <QString>
#include <QUuid>

// One turn of a chat. Identified by id; no equality of its own.
struct ChatMessage {
    enum class MessageRole {
        user,
        assistant
    };

    QUuid id = QUuid::createUuid();
    MessageRole role = MessageRole::user;
    // User turn: the typed text without the pasted texts. Assistant turn: the answer so far,
    // then the final text or an error text.
    QString content{};
    QList<ChatAttachment> attachments{};
    QList<PastedTextAttachment> pastedTexts{};
    bool isStreaming = false; // only for the reply still arriving
    // A reply whose connection dropped after some text had arrived: what came is kept, and
    // the view says it was cut off. Not part of the text, so never sent back as context.
    bool isCutOff = false;
    // Cut off because it passed the length a reply may have, not by a drop.
    bool isTooLong = false;
    QList<WSCitation> citations{};

    // How a role is written on the wire and in the store: "user" or "assistant".
    static QString roleName(MessageRole role);
};
