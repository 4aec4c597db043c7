#include "ChatStoreReader.h"

#include "CDChatSession.h"
#include "ChatDataService.h"
#include "PersistenceController.h"

std::unique_ptr<ChatStoreReader> ChatStoreReader::forSharedStore()
{
    PersistenceController &store = PersistenceController::shared();
    const QString location = store.container().storeLocation();
    if (location.isEmpty() || location == PersistentContainer::inMemoryLocation())
        return nullptr;
    // The reader sees the file only: what the main context holds must be in it first.
    if (!store.save())
        return nullptr;
    return std::make_unique<ChatStoreReader>(location);
}

ChatStoreReader::ChatStoreReader(QString location)
    : m_location(std::move(location)), m_model(PersistenceController::makeModel())
{}

bool ChatStoreReader::ensureOpen()
{
    if (m_context)
        return true;
    if (m_failed || !m_db.openReadOnly(m_location, nullptr)) {
        m_failed = true;
        return false;
    }
    m_context = std::make_unique<ObjectContext>(&m_db, &m_model);
    return true;
}

bool ChatStoreReader::holdSnapshot()
{
    // A read transaction: it ends (and lets the file's log be copied back) when the
    // connection closes.
    return ensureOpen() && m_db.exec(QStringLiteral("BEGIN"));
}

std::optional<QList<RecentChat>> ChatStoreReader::chatSummaries()
{
    if (!ensureOpen())
        return std::nullopt;
    return ChatDataService::readChatSummaries(*m_context);
}

std::optional<RecentChat> ChatStoreReader::chat(const QUuid &id)
{
    if (!ensureOpen())
        return std::nullopt;
    const auto rows = m_context->fetch<CDChatSession>(FetchRequest::idEquals(id));
    if (!rows || rows->isEmpty())
        return std::nullopt;
    RecentChat chat = ChatDataService::chatSummary(rows->first());
    // Unreadable bytes are kept aside by the main thread's reads; here they read empty.
    if (auto messages = ChatDataService::decodeMessages(rows->first().messagesJSON()))
        chat.messages = std::move(*messages);
    return chat;
}
