#pragma once

#include "ObjectContext.h"
#include "SqliteDatabase.h"
#include "StoreModel.h"
#include "core/RecentChat.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

// A read-only connection of its own to the store's file, for work that reads many chats off
// the main thread (exports, imports): it sees what the file holds, not the main context's
// pending changes, and never changes the file. Made on any thread, then used by one thread
// at a time.
class ChatStoreReader {
public:
    // A reader of the shared store's file, once its pending changes are written (main
    // thread). None for a store kept in memory, or when the changes cannot be written.
    static std::unique_ptr<ChatStoreReader> forSharedStore();

    // Opens lazily, on the thread that reads first.
    explicit ChatStoreReader(QString location);
    ChatStoreReader(const ChatStoreReader &) = delete;
    ChatStoreReader &operator=(const ChatStoreReader &) = delete;

    // Reads from now on see the file as it is at the next read, whatever is written
    // meanwhile, until the reader is destroyed. False when the file cannot be opened.
    bool holdSnapshot();

    // The store file it reads, for further readers of the same file.
    const QString &location() const { return m_location; }

    // Every chat without its conversation, newest createdAt first (as
    // ChatDataService::loadChatSummaries); none when the chats cannot be read.
    std::optional<QList<RecentChat>> chatSummaries();
    // The chat with that id and its decoded conversation (an unreadable one reads empty);
    // none when there is no such chat or it cannot be read.
    std::optional<RecentChat> chat(const QUuid &id);

private:
    bool ensureOpen();

    QString m_location;
    StoreModel m_model;
    SqliteDatabase m_db;
    std::unique_ptr<ObjectContext> m_context;
    bool m_failed = false;
};
