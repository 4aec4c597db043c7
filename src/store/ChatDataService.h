#pragma once

#include "ChatArchiveEncoder.h"
#include "ChatSummaries.h"
#include "core/ChatMessage.h"
#include "core/RecentChat.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

class CDChatSession;

// Loads, saves and deletes stored chats: one CDChatSession row per chat, its conversation
// as a JSON array in messagesJSON. Keeps the last saved conversation's encoding, so that the
// next save of that chat encodes only its changed turns. Main thread only; reports no errors.
class ChatDataService {
public:
    static ChatDataService &shared();

    // The chat with that id (first matching row), or nullopt.
    std::optional<RecentChat> loadSession(const QUuid &id) const;
    // Inserts the chat or replaces every field of the stored one, then saves. No project
    // takes the chat out of its project. A chat without an id or a valid creation time is
    // not stored: its row could never be saved.
    // False when the save failed (the chat stays pending and goes out with the next save).
    bool saveSession(const QUuid &id, const QString &title, const QList<ChatMessage> &messages,
                     const QDateTime &createdAt, const std::optional<QUuid> &projectID);
    // The same change, written once the frame being drawn is on screen
    // (PersistenceController::saveAfterFrame); reads see it at once. False when the chat
    // cannot be stored.
    bool saveSessionAfterFrame(const QUuid &id, const QString &title,
                               const QList<ChatMessage> &messages, const QDateTime &createdAt,
                               const std::optional<QUuid> &projectID);
    // Deletes the first row with that id and saves; nothing when there is none. The kept-aside
    // bytes of an unreadable chat go only once the deletion is written. False when it is not:
    // then the chat stays stored and nothing of the delete stays pending.
    bool deleteSession(const QUuid &id);
    // Every chat, newest createdAt first, each with its decoded conversation.
    QList<RecentChat> loadAllSessions() const;
    // The same chats without their conversations (empty messages), which stay unread. Kept
    // in memory: read from the store only after a change of chat rows made elsewhere.
    QList<RecentChat> loadChatSummaries() const;
    // The chats with these ids, without their conversations, newest createdAt first; ids
    // without a chat are skipped. Empty when the chats cannot be read.
    QList<RecentChat> loadChatSummaries(const QList<QUuid> &ids) const;
    // The recent chats list without conversations: archived chats left out, pinned ones
    // first, each group newest createdAt first (equal times in store order), at most limit
    // chats. The same chats, in the same order, as loadAllSessions() sorted so and cut;
    // empty when the chats cannot be read. While the summaries are not in memory, the few
    // rows are read from the store and the summaries are read ahead on a worker.
    QList<RecentChat> loadRecentChats(const QSet<QUuid> &pinned, const QSet<QUuid> &archived,
                                      int limit) const;
    // Which of these chats the store holds, read by id without their conversations; none
    // when the chats cannot be read.
    std::optional<QSet<QUuid>> storedChatIDs(const QSet<QUuid> &ids) const;
    // Deletes every chat and saves; projects stay. False when the chats could not be read or
    // the deletion could not be written (saveError says why): then nothing is deleted, and
    // nothing of it stays pending.
    bool deleteAllSessions(QString *saveError = nullptr);

    // The stored JSON of a conversation (compact; nullopt only if it cannot be encoded).
    static std::optional<QByteArray> encodeMessages(const QList<ChatMessage> &messages);
    // nullopt for no data or unreadable JSON; otherwise the turns in stored order, with new
    // identifiers.
    static std::optional<QList<ChatMessage>> decodeMessages(const std::optional<QByteArray> &data);

    // A row as a chat: an unreadable conversation loads empty, its bytes kept aside first.
    static RecentChat recentChat(const CDChatSession &row);
    // A row as a list entry: everything but the conversation, which is not read.
    static RecentChat chatSummary(const CDChatSession &row);
    // Every chat as a list entry, newest first; none when the rows cannot be read.
    static std::optional<QList<RecentChat>> readChatSummaries(ObjectContext &context);

    // The summaries kept in memory, for every writer of chat rows to tell its changes.
    ChatSummaries &summaries() { return m_summaries; }

private:
    // loadRecentChats from the store's rows.
    static QList<RecentChat> queryRecentChats(const QSet<QUuid> &pinned,
                                              const QSet<QUuid> &archived, int limit);
    // Makes the row's change pending; false when the chat cannot be stored.
    bool stageSession(const QUuid &id, const QString &title, const QList<ChatMessage> &messages,
                      const QDateTime &createdAt, const std::optional<QUuid> &projectID);

    ChatArchiveEncoder m_encoder;
    mutable ChatSummaries m_summaries;
};
