#pragma once

#include "core/RecentChat.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class CDChatSession;
class ObjectContext;

// Every stored chat without its conversation, newest createdAt first (equal times in store
// order, chats without a time last), kept in memory: the lists of 10,000 chats open without
// reading the store. Each writer of chat rows tells it what it changed; a change it was not
// told of (the context counts them) makes the next read take the rows from the store again.
// Main thread only.
class ChatSummaries {
public:
    // The summaries as a newest-first fetch of every chat gives them now, pending changes
    // included; none when the chats cannot be read.
    std::optional<QList<RecentChat>> read(ObjectContext &context);
    // Whether read() would answer without the store.
    bool isCurrent(const ObjectContext &context) const;
    // Reads the summaries on a worker, through a connection of its own, when the context's
    // chats are all in the store's file: read() then answers without the store once they
    // are in, unless the chats changed meanwhile. Nothing for a store kept in memory, or
    // while a read ahead is under way.
    void readAhead(ObjectContext &context, const QString &storeFile);
    // Runs `then` once the read ahead under way has brought the summaries in; at once when
    // they are current already; never when neither (nothing is read ahead, or the read fails
    // or comes too late).
    void whenReadAhead(const ObjectContext &context, std::function<void()> then);

    // One change of chat rows, begun before the rows change and told each of them; when it
    // ends, the list is current again if it was when the change began.
    class Change {
    public:
        Change(ChatSummaries &summaries, const ObjectContext &context);
        ~Change();
        Change(const Change &) = delete;
        Change &operator=(const Change &) = delete;

        // The row as it now is (inserted, or changed without a new id).
        void put(const CDChatSession &row);
        // The row with that id is gone.
        void remove(const QUuid &id);
        // Every row is gone.
        void removeAll();

    private:
        ChatSummaries &m_summaries;
        const ObjectContext &m_context;
        bool m_current;
    };

private:
    void drop() { m_serial = 0; }
    // Takes summaries read from the file as those of the context that had that serial and
    // change count, unless its chats changed since.
    void adopt(const ObjectContext &context, quint64 serial, quint64 changeCount,
               QList<RecentChat> chats);

    QList<RecentChat> m_chats;
    quint64 m_serial = 0; // of the context the list is current for; 0: none
    quint64 m_changeCount = 0;
    bool m_readingAhead = false;
    QList<std::function<void()>> m_whenReadAhead;
};
