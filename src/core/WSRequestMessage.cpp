/*
 * Converts chat turns into request messages and those into JSON. fromChatMessage() first merges
 * typed and pasted text, then chooses between plain string content and an array of items.
 * toJsonObject() writes whichever form was set.
 */
#include "WSRequestMessage.h"

#include <QJsonArray>
#include <QStringList>

WSRequestMessage WSRequestMessage::userText(const QString &text)
{
    return WSRequestMessage{.role = QStringLiteral("user"), .textContent = text};
}

WSRequestMessage WSRequestMessage::fromChatMessage(const ChatMessage &message)
{
    QString text = message.content;
    // Typed "Hi" with pastes "a" and "b" becomes "Hi\n\na\n\nb". Empty typed text is not added, so
    // the result does not start with a blank line.
    if (!message.pastedTexts.isEmpty()) {
        QStringList parts;
        if (!message.content.isEmpty())
            parts.append(message.content);
        for (const PastedTextAttachment &pasted : message.pastedTexts)
            parts.append(pasted.content);
        text = parts.join(QStringLiteral("\n\n"));
    }

    if (!message.attachments.isEmpty()) {
        QList<WSContentItem> items;
        for (const ChatAttachment &attachment : message.attachments) {
            // An attachment without a public address has nothing the request could refer to, so it
            // is left out.
            if (!attachment.publicURL.isEmpty())
                items.append(WSContentItem::forMedia(attachment.publicURL));
        }
        if (!text.isEmpty())
            items.append(WSContentItem::forText(text));
        // This form has the role "user" whatever the turn's own role is.
        return WSRequestMessage{.role = QStringLiteral("user"), .itemsContent = items};
    }
    return WSRequestMessage{.role = ChatMessage::roleName(message.role), .textContent = text};
}

QJsonObject WSRequestMessage::toJsonObject() const
{
    QJsonObject object{{QStringLiteral("role"), role}};
    if (textContent) {
        object.insert(QStringLiteral("content"), *textContent);
    } else if (itemsContent) {
        QJsonArray items;
        for (const WSContentItem &item : *itemsContent)
            items.append(item.toJsonObject());
        object.insert(QStringLiteral("content"), items);
    }
    return object;
}
