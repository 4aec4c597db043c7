#pragma once

#include "ChatMessage.h"
#include "WSContentItem.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One message of a request: {"role": ..., "content": <string or array>}. A present
// textContent (even "") is written as a string and wins over itemsContent; with neither,
// "content" is left out.
struct WSRequestMessage {
    QString role{};
    std::optional<QString> textContent{};
    std::optional<QList<WSContentItem>> itemsContent{};

    // A single user message whose content is the given text.
    static WSRequestMessage userText(const QString &text);
    // A chat turn as a request message: the typed text and the pasted texts joined by a blank
    // line; a turn with attachments becomes a "user" content array of its uploaded files
    // followed by the text, when there is any.
    static WSRequestMessage fromChatMessage(const ChatMessage &message);

    QJsonObject toJsonObject() const;
};
