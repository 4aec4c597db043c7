#pragma once

#include "core/ChatMessage.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QUuid>

// The stored JSON of one chat's conversation, byte for byte what
// ChatDataService::encodeMessages writes, made again only for the turns that changed since
// the last encoding of the same chat: a reply that ends in a long chat re-encodes that reply,
// not the whole chat. A turn counts as unchanged while it shares its text and lists with the
// turn last encoded (kept here, so none of them can change in place). Main thread only.
class ChatArchiveEncoder {
public:
    QByteArray encode(const QUuid &chatID, const QList<ChatMessage> &messages);
    // Turns of the last encode() taken over from the one before.
    qsizetype reusedCount() const { return m_reused; }
    void clear();

    // One turn as it stands in the stored array.
    static QByteArray encodeTurn(const ChatMessage &message);

private:
    QUuid m_chat;
    QList<ChatMessage> m_messages; // as last encoded
    QList<QByteArray> m_turns;     // their encodings
    qsizetype m_reused = 0;
};
