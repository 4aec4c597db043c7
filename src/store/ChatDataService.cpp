/*
 * Moves chats between the store's rows and memory, and keeps the in-memory summaries in step with
 * the writes. A save stages the row's fields in the shared view context and then writes at once or
 * after the frame. A delete first writes what is pending, then removes rows, and updates the
 * summaries and the bytes kept aside only once the deletion is written. Full reads decode the
 * conversation, while list reads defer the binary values and can be answered from the summaries.
 */
#include "ChatDataService.h"

#include "CDChatSession.h"
#include "PersistenceController.h"
#include "StorableMessage.h"
#include "UnreadableChatArchive.h"
#include "core/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

// Made at the first call and then shared, so all callers use the same encoder and the same
// summaries.
ChatDataService &ChatDataService::shared()
{
    static ChatDataService instance;
    return instance;
}

std::optional<QByteArray> ChatDataService::encodeMessages(const QList<ChatMessage> &messages)
{
    QJsonArray array;
    for (const ChatMessage &message : messages)
        array.append(StorableMessage::from(message).toJsonObject());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<ChatMessage>>
ChatDataService::decodeMessages(const std::optional<QByteArray> &data)
{
    if (!data)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    QList<StorableMessage> stored;
    stored.reserve(array.size());
    // One bad element refuses the whole conversation. A shortened list would look complete, and
    // recentChat() would then not keep the original bytes aside.
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            return std::nullopt;
        auto message = StorableMessage::fromJsonObject(value.toObject());
        if (!message)
            return std::nullopt;
        stored.append(std::move(*message));
    }
    // Cards read back are created now; most chats have none, so ask the clock only for them.
    const bool hasCards = std::any_of(stored.cbegin(), stored.cend(), [](const StorableMessage &m) {
        return !m.pastedTexts.isEmpty();
    });
    // All cards of one conversation get the same time; without cards an invalid date is passed
    // along.
    const QDateTime now = hasCards ? Clock::system().now() : QDateTime();
    QList<ChatMessage> messages;
    messages.reserve(stored.size());
    for (const StorableMessage &message : std::as_const(stored))
        messages.append(message.toChatMessage(now));
    return messages;
}

RecentChat ChatDataService::chatSummary(const CDChatSession &row)
{
    // Every member given: a default id would be made (from the system's random source) only
    // to be replaced, once per listed chat.
    return RecentChat{row.id(), row.title(), {}, row.createdAt(), row.projectID()};
}

// nullopt means the fetch failed, while an empty list means that there are no chats.
std::optional<QList<RecentChat>> ChatDataService::readChatSummaries(ObjectContext &context)
{
    const auto rows =
        context.fetch<CDChatSession>(FetchRequest::all().newestFirst().deferringBinaryValues());
    if (!rows)
        return std::nullopt;
    QList<RecentChat> chats;
    chats.reserve(rows->size());
    for (const CDChatSession &row : *rows)
        chats.append(chatSummary(row));
    return chats;
}

// Three outcomes: a readable conversation is moved into the chat, missing or zero-length data
// leaves it empty, and unreadable data also leaves it empty but is kept aside under the chat's id.
RecentChat ChatDataService::recentChat(const CDChatSession &row)
{
    RecentChat chat = chatSummary(row);
    const std::optional<QByteArray> data = row.messagesJSON();
    auto messages = decodeMessages(data);
    if (messages)
        chat.messages = std::move(*messages);
    else if (data && !data->isEmpty())
        UnreadableChatArchive::keep(chat.id, *data); // before any save can replace them
    return chat;
}

std::optional<RecentChat> ChatDataService::loadSession(const QUuid &id) const
{
    const auto rows = PersistenceController::shared().viewContext().fetch<CDChatSession>(
        FetchRequest::idEquals(id));
    if (!rows || rows->isEmpty())
        return std::nullopt;
    return recentChat(rows->first());
}

bool ChatDataService::saveSession(const QUuid &id, const QString &title,
                                  const QList<ChatMessage> &messages, const QDateTime &createdAt,
                                  const std::optional<QUuid> &projectID)
{
    // A chat that cannot be staged ends here, without a save of whatever else is pending.
    return stageSession(id, title, messages, createdAt, projectID) &&
           PersistenceController::shared().save();
}

bool ChatDataService::saveSessionAfterFrame(const QUuid &id, const QString &title,
                                            const QList<ChatMessage> &messages,
                                            const QDateTime &createdAt,
                                            const std::optional<QUuid> &projectID)
{
    return stageSession(id, title, messages, createdAt, projectID) &&
           PersistenceController::shared().saveAfterFrame();
}

// Shared by both ways of saving. It only changes the row in the context and reports it to the
// summaries; writing is up to the caller.
bool ChatDataService::stageSession(const QUuid &id, const QString &title,
                                   const QList<ChatMessage> &messages, const QDateTime &createdAt,
                                   const std::optional<QUuid> &projectID)
{
    // Checked before the context is touched, so a refused chat leaves no half-filled row pending.
    if (id.isNull() || !createdAt.isValid())
        return false;
    ObjectContext &context = PersistenceController::shared().viewContext();
    ChatSummaries::Change change(m_summaries, context);
    // The stored conversation is replaced whole, so it is never read back.
    const auto rows =
        context.fetch<CDChatSession>(FetchRequest::idEquals(id).deferringBinaryValues());
    CDChatSession row = rows && !rows->isEmpty() ? rows->first() : context.insert<CDChatSession>();
    row.setId(id);
    row.setTitle(title);
    row.setCreatedAt(createdAt);
    // The encoder remembers a single chat, so saving another one in between makes the next
    // encoding of this one a full one.
    row.setMessagesJSON(m_encoder.encode(id, messages));
    row.setProjectID(projectID);
    change.put(row);
    return true;
}

bool ChatDataService::deleteSession(const QUuid &id)
{
    PersistenceController &store = PersistenceController::shared();
    ObjectContext &context = store.viewContext();
    // Changes pending from before go out first: a failed delete then drops only itself, and
    // the chat stays where it was instead of going at some later save unasked.
    if (!store.save())
        return false;
    const auto rows =
        context.fetch<CDChatSession>(FetchRequest::idEquals(id).deferringBinaryValues());
    if (!rows || rows->isEmpty())
        return true;
    // Nothing else is pending: a delete dropped leaves the rows as they were.
    ChatSummaries::Change change(m_summaries, context);
    context.remove(rows->first());
    // The error text is not wanted here, only whether the deletion was written.
    if (!store.saveOrDiscard(nullptr))
        return false; // the kept bytes stay with the chat
    // Reached only after the write, so a failed delete leaves the chat in the summaries as well as
    // in the store.
    change.remove(id);
    UnreadableChatArchive::discard(id);
    return true;
}

QList<RecentChat> ChatDataService::loadAllSessions() const
{
    const auto rows = PersistenceController::shared().viewContext().fetch<CDChatSession>(
        FetchRequest::all().newestFirst());
    QList<RecentChat> chats;
    if (!rows)
        return chats;
    chats.reserve(rows->size());
    for (const CDChatSession &row : *rows)
        chats.append(recentChat(row));
    return chats;
}

// A failed read comes out as an empty list, so callers cannot tell it from a store without chats.
QList<RecentChat> ChatDataService::loadChatSummaries() const
{
    return m_summaries.read(PersistenceController::shared().viewContext())
        .value_or(QList<RecentChat>());
}

// The kept summaries answer as the store's queries would: the same rows, in the same order.
QList<RecentChat> ChatDataService::loadChatSummaries(const QList<QUuid> &ids) const
{
    if (ids.isEmpty())
        return {};
    // The set serves only for lookup. The order comes from the summaries and not from ids, and an
    // id given twice yields one chat.
    const QSet<QUuid> wanted(ids.cbegin(), ids.cend());
    QList<RecentChat> chats;
    for (const RecentChat &chat : loadChatSummaries()) {
        if (!chat.id.isNull() && wanted.contains(chat.id))
            chats.append(chat);
    }
    return chats;
}

QList<RecentChat> ChatDataService::loadRecentChats(const QSet<QUuid> &pinned,
                                                   const QSet<QUuid> &archived, int limit) const
{
    PersistenceController &store = PersistenceController::shared();
    ObjectContext &context = store.viewContext();
    // Two paths to one result: a small query while the summaries are out of date, a walk through
    // memory otherwise. A change to the filter, order or limit of one has to be made in the other.
    if (!m_summaries.isCurrent(context)) {
        // A few rows from the store, and every chat's summary read ahead for the lists.
        const QList<RecentChat> chats = queryRecentChats(pinned, archived, limit);
        // Started after the query, whose rows already answer this call; the summaries serve later
        // ones.
        m_summaries.readAhead(context, store.container().storeLocation());
        return chats;
    }
    const auto all = m_summaries.read(context);
    if (!all || limit <= 0)
        return {};
    // As the store's queries below would give them.
    QList<RecentChat> chats;
    // Archived wins over pinned: with A and B pinned and B archived, A comes first and B is left
    // out.
    const QSet<QUuid> shownPinned = pinned - archived;
    if (!shownPinned.isEmpty()) {
        for (const RecentChat &chat : *all) {
            // Tested before each append, so pinned chats alone can fill the list and the others
            // are then not looked at.
            if (chats.size() >= limit)
                return chats;
            if (!chat.id.isNull() && shownPinned.contains(chat.id))
                chats.append(chat);
        }
    }
    for (const RecentChat &chat : *all) {
        if (chats.size() >= limit)
            break;
        // A chat with a null id counts as neither pinned nor archived, so it is listed among the
        // others.
        if (chat.id.isNull() || (!pinned.contains(chat.id) && !archived.contains(chat.id)))
            chats.append(chat);
    }
    return chats;
}

QList<RecentChat> ChatDataService::queryRecentChats(const QSet<QUuid> &pinned,
                                                    const QSet<QUuid> &archived, int limit)
{
    ObjectContext &context = PersistenceController::shared().viewContext();
    QList<RecentChat> chats;
    // Appends one query's rows to the list. False means the fetch failed, and the callers below
    // then return an empty list instead of half of one.
    const auto take = [&](const FetchRequest &request) {
        const auto rows = context.fetch<CDChatSession>(request);
        if (!rows)
            return false;
        for (const CDChatSession &row : *rows)
            chats.append(chatSummary(row));
        return true;
    };
    // Pinned chats first, then the others; each query ordered and cut by the store.
    const QSet<QUuid> shownPinned = pinned - archived;
    // With nothing pinned to show or no room, the store is not asked.
    if (!shownPinned.isEmpty() && limit > 0 &&
        !take(FetchRequest::idIn(shownPinned.values())
                  .newestFirst()
                  .deferringBinaryValues()
                  .limitedTo(limit)))
        return {};
    // The second query gets only the room that is left: a limit of 10 with 3 pinned chats found
    // leaves 7. Zero or less skips it.
    const int left = limit - int(chats.size());
    // Pinned ids are excluded along with the archived ones, because the first query has already
    // taken the pinned chats and they would appear twice.
    if (left > 0 && !take(FetchRequest::idNotIn((pinned | archived).values())
                              .newestFirst()
                              .deferringBinaryValues()
                              .limitedTo(left)))
        return {};
    return chats;
}

std::optional<QSet<QUuid>> ChatDataService::storedChatIDs(const QSet<QUuid> &ids) const
{
    QSet<QUuid> stored;
    // Asking about no chats is answered with an empty set without a query; nullopt is kept for a
    // failed read.
    if (ids.isEmpty())
        return stored;
    // Only ids are needed, so the conversations stay unread.
    const auto rows = PersistenceController::shared().viewContext().fetch<CDChatSession>(
        FetchRequest::idIn(ids.values()).deferringBinaryValues());
    if (!rows)
        return std::nullopt;
    for (const CDChatSession &row : *rows)
        stored.insert(row.id());
    return stored;
}

bool ChatDataService::deleteAllSessions(QString *saveError)
{
    PersistenceController &store = PersistenceController::shared();
    ObjectContext &context = store.viewContext();
    // Changes pending from before go out first: a failed deletion drops only itself.
    if (!store.save()) {
        // save() returns only success or failure, so the text is taken from the context, and only
        // for a caller that asked for it.
        if (saveError)
            *saveError = context.lastSaveError();
        return false;
    }
    const auto rows = context.fetch<CDChatSession>(FetchRequest::all().deferringBinaryValues());
    if (!rows)
        return false;
    // Opened after the earlier changes are written and the rows are read, so it covers this
    // deletion alone.
    ChatSummaries::Change change(m_summaries, context);
    for (const CDChatSession &row : *rows)
        context.remove(row);
    // All removals go out in one save. If it fails they are dropped together, and the summaries
    // and the bytes kept aside stay untouched.
    if (!store.saveOrDiscard(saveError))
        return false;
    change.removeAll();
    UnreadableChatArchive::discardAll();
    return true;
}
