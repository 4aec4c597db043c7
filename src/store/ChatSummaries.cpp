/*
 * Keeps the chat list in memory and hands it out while the context's serial and its change count
 * for chat rows match the two numbers stored beside the list; otherwise read() goes to the store.
 * A worker with its own connection can fill the list ahead, and its result is taken over only if
 * no counted change came in between. Writers wrap their row changes in a Change, which edits the
 * list in place and then moves the stored count forward, or drops the list when a row's place
 * cannot be told.
 */
#include "ChatSummaries.h"

#include "CDChatSession.h"
#include "ChatDataService.h"
#include "ChatStoreReader.h"
#include "ObjectContext.h"
#include "PersistenceController.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <utility>

namespace {

bool sameTime(const QDateTime &a, const QDateTime &b)
{
    // Two missing times count as the same, a missing and a present one as different.
    if (a.isValid() != b.isValid())
        return false;
    return !a.isValid() || a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch();
}

} // namespace

bool ChatSummaries::isCurrent(const ObjectContext &context) const
{
    // Context serials start at 1, so the 0 that drop() stores matches no context.
    return m_serial == context.serial() &&
           m_changeCount == context.changeCount(StoreEntity::ChatSession);
}

std::optional<QList<RecentChat>> ChatSummaries::read(ObjectContext &context)
{
    // A fetch that would fail fails here too.
    if (!context.canFetch(StoreEntity::ChatSession))
        return std::nullopt;
    if (isCurrent(context))
        return m_chats;
    std::optional<QList<RecentChat>> chats = ChatDataService::readChatSummaries(context);
    if (!chats)
        return std::nullopt;
    m_chats = std::move(*chats);
    m_serial = context.serial();
    m_changeCount = context.changeCount(StoreEntity::ChatSession);
    return m_chats;
}

void ChatSummaries::readAhead(ObjectContext &context, const QString &storeFile)
{
    // The reader sees the file only: nothing may be pending or on its way there.
    if (m_readingAhead || isCurrent(context) || storeFile.isEmpty() ||
        storeFile == PersistentContainer::inMemoryLocation() || context.hasChanges() ||
        context.isSavingInBackground() || !context.canFetch(StoreEntity::ChatSession))
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    m_readingAhead = true;
    // Both numbers are taken before the worker starts: a change made while it reads raises the
    // count, and adopt() then turns the list down.
    const quint64 serial = context.serial();
    const quint64 changeCount = context.changeCount(StoreEntity::ChatSession);
    QThreadPool::globalInstance()->start([this, storeFile, serial, changeCount, app] {
        ChatStoreReader reader(storeFile);
        std::optional<QList<RecentChat>> chats = reader.chatSummaries();
        // Called from a pool thread with an object of another thread, the function is queued to
        // that thread's event loop, so the members are not touched from the pool.
        QMetaObject::invokeMethod(app, [this, serial, changeCount, chats = std::move(chats)] {
            m_readingAhead = false;
            // Emptied before anything runs, so a callback may ask for another read ahead; after a
            // failed or late read the waiting callbacks are let go without being run.
            const QList<std::function<void()>> waiting = std::exchange(m_whenReadAhead, {});
            if (!chats)
                return;
            ObjectContext &view = PersistenceController::shared().viewContext();
            adopt(view, serial, changeCount, *chats);
            if (isCurrent(view)) {
                for (const std::function<void()> &then : waiting)
                    then();
            }
        });
    });
}

void ChatSummaries::whenReadAhead(const ObjectContext &context, std::function<void()> then)
{
    if (m_readingAhead)
        m_whenReadAhead.append(std::move(then));
    else if (isCurrent(context))
        then();
}

void ChatSummaries::adopt(const ObjectContext &context, quint64 serial, quint64 changeCount,
                          QList<RecentChat> chats)
{
    if (context.serial() != serial ||
        context.changeCount(StoreEntity::ChatSession) != changeCount || isCurrent(context))
        return;
    m_chats = std::move(chats);
    m_serial = serial;
    m_changeCount = changeCount;
}

ChatSummaries::Change::Change(ChatSummaries &summaries, const ObjectContext &context)
    : m_summaries(summaries), m_context(context), m_current(summaries.isCurrent(context))
{}

ChatSummaries::Change::~Change()
{
    // The count rose with the rows changed during this object's life; storing the new count says
    // that the list has followed them.
    if (m_current)
        m_summaries.m_changeCount = m_context.changeCount(StoreEntity::ChatSession);
}

void ChatSummaries::Change::put(const CDChatSession &row)
{
    if (!m_current)
        return;
    QList<RecentChat> &chats = m_summaries.m_chats;
    const RecentChat summary = ChatDataService::chatSummary(row);
    qsizetype found = -1;
    for (qsizetype i = 0; i < chats.size(); ++i) {
        if (chats.at(i).id != summary.id)
            continue;
        if (found >= 0) { // rows sharing an id: which one changed is not known here
            m_summaries.drop();
            m_current = false;
            return;
        }
        found = i;
    }
    // Same time means same place, so the summary is replaced where it stands.
    if (found >= 0 && sameTime(chats.at(found).createdAt, summary.createdAt)) {
        chats[found] = summary;
        return;
    }
    if (found >= 0 || !row.isInserted()) {
        // A row that moved among equal times goes by its place in the store, not known here.
        m_summaries.drop();
        m_current = false;
        return;
    }
    // A new row comes last in store order: after every chat of its time or a later one.
    const auto at = std::find_if(chats.cbegin(), chats.cend(), [&](const RecentChat &chat) {
        // Stops at the first chat that must follow the new one. With times 30, 20, 10 and a new 20
        // it stops at 10, giving 30, 20, 20, 10; a new chat without a time goes to the end.
        if (!chat.createdAt.isValid())
            return summary.createdAt.isValid();
        return summary.createdAt.isValid() &&
               chat.createdAt.toMSecsSinceEpoch() < summary.createdAt.toMSecsSinceEpoch();
    });
    chats.insert(at - chats.cbegin(), summary);
}

void ChatSummaries::Change::remove(const QUuid &id)
{
    if (!m_current)
        return;
    QList<RecentChat> &chats = m_summaries.m_chats;
    if (std::count_if(chats.cbegin(), chats.cend(),
                      [&](const RecentChat &chat) { return chat.id == id; }) > 1) {
        m_summaries.drop(); // which of the rows sharing the id went is not known here
        m_current = false;
        return;
    }
    chats.removeIf([&](const RecentChat &chat) { return chat.id == id; });
}

void ChatSummaries::Change::removeAll()
{
    if (m_current)
        m_summaries.m_chats.clear();
}
