/*
 * Joins a chat's JSON array from one piece per turn, taking over the pieces of turns that did not
 * change. encode() looks each turn up in the list kept from the last call, encodes the rest, and
 * then replaces the kept state. The kept messages and pieces must stay parallel, since an index
 * found in one is used in the other.
 */
#include "ChatArchiveEncoder.h"

#include "StorableMessage.h"

#include <QJsonDocument>

namespace {

// Compares addresses, not contents, which is quick for long texts. Equal data in two buffers
// counts as changed and costs only one more encoding.
template <class T> bool sameData(const T &a, const T &b)
{
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
}

// Whatever the stored turn is made of, shared with the turn encoded before.
bool unchanged(const ChatMessage &now, const ChatMessage &before)
{
    return now.id == before.id && now.role == before.role && now.isCutOff == before.isCutOff &&
           now.isTooLong == before.isTooLong && sameData(now.content, before.content) &&
           sameData(now.attachments, before.attachments) &&
           sameData(now.pastedTexts, before.pastedTexts) &&
           sameData(now.citations, before.citations);
}

} // namespace

QByteArray ChatArchiveEncoder::encodeTurn(const ChatMessage &message)
{
    return QJsonDocument(StorableMessage::from(message).toJsonObject())
        .toJson(QJsonDocument::Compact);
}

void ChatArchiveEncoder::clear()
{
    m_chat = QUuid();
    m_messages.clear();
    m_turns.clear();
    m_reused = 0;
}

QByteArray ChatArchiveEncoder::encode(const QUuid &chatID, const QList<ChatMessage> &messages)
{
    if (chatID != m_chat)
        clear();
    // Turns usually keep their place; one that moved is found by its id.
    QHash<QUuid, qsizetype> before;
    const auto find = [&](const ChatMessage &message, qsizetype row) -> qsizetype {
        if (row < m_messages.size() && m_messages.at(row).id == message.id)
            return row;
        // The index is built at the first turn not found in its place, so a chat that only grew at
        // its end builds it once, for the new turn.
        if (before.isEmpty()) {
            before.reserve(m_messages.size());
            for (qsizetype i = 0; i < m_messages.size(); ++i)
                before.insert(m_messages.at(i).id, i);
        }
        return before.value(message.id, -1);
    };

    QList<QByteArray> turns;
    turns.reserve(messages.size());
    // Two bytes for the brackets, then one per turn for its comma.
    qsizetype size = 2;
    m_reused = 0;
    for (qsizetype row = 0; row < messages.size(); ++row) {
        const ChatMessage &message = messages.at(row);
        const qsizetype old = find(message, row);
        if (old >= 0 && unchanged(message, m_messages.at(old))) {
            turns.append(m_turns.at(old));
            ++m_reused;
        } else {
            turns.append(encodeTurn(message));
        }
        size += turns.last().size() + 1;
    }

    QByteArray json;
    json.reserve(size);
    json.append('[');
    for (qsizetype i = 0; i < turns.size(); ++i) {
        if (i > 0)
            json.append(',');
        json.append(turns.at(i));
    }
    json.append(']');
    m_chat = chatID;
    // Holding these copies keeps their buffers shared, so a later edit elsewhere detaches and
    // shows up as a new address.
    m_messages = messages;
    m_turns = std::move(turns);
    return json;
}
