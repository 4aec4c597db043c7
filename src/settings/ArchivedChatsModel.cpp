#include "ArchivedChatsModel.h"

#include "shell/RelativeTime.h"

#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"
#include "store/ProjectDataService.h"

#include <algorithm>

namespace {

std::optional<QUuid> parseId(const QString &text)
{
    const QUuid id = QUuid::fromString(text);
    if (id.isNull())
        return std::nullopt;
    return id;
}

} // namespace

ArchivedChatsModel::ArchivedChatsModel(QObject *parent)
    : QAbstractListModel(parent), m_main(MainViewModel::shared())
{
    connect(&m_main, &MainViewModel::archivedChatIDsChanged, this, &ArchivedChatsModel::rebuild);
}

int ArchivedChatsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ArchivedChatsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RecentChat &chat = m_rows.at(index.row());
    switch (role) {
    case ChatIdRole:
        return chat.id.toString(QUuid::WithoutBraces).toUpper();
    case TitleRole:
    case Qt::DisplayRole:
        return chat.title;
    case RelativeTimeRole:
        return relativeTimeString(chat.createdAt, m_clock->now());
    case ProjectNameRole:
        return projectName(chat.projectID);
    default:
        return {};
    }
}

QHash<int, QByteArray> ArchivedChatsModel::roleNames() const
{
    return {{ChatIdRole, "chatId"},
            {TitleRole, "title"},
            {RelativeTimeRole, "relativeTime"},
            {ProjectNameRole, "projectName"}};
}

void ArchivedChatsModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    rebuild();
    emit searchTextChanged();
}

void ArchivedChatsModel::reload()
{
    m_allChats.clear();
    m_read.clear();
    m_allProjects = ProjectDataService::shared().loadAllProjects();
    rebuild();
}

void ArchivedChatsModel::readMissingChats(const QSet<QUuid> &archived)
{
    const QSet<QUuid> missing = archived - m_read;
    if (missing.isEmpty())
        return;
    const QList<RecentChat> read = ChatDataService::shared().loadChatSummaries(missing.values());
    m_read.unite(missing);
    if (m_allChats.isEmpty()) {
        m_allChats = read;
        return;
    }
    m_allChats.append(read);
    // Newest first, as the store gives them.
    std::stable_sort(
        m_allChats.begin(), m_allChats.end(),
        [](const RecentChat &a, const RecentChat &b) { return a.createdAt > b.createdAt; });
}

void ArchivedChatsModel::openChat(const QString &id)
{
    m_main.openChat(id);
}

void ArchivedChatsModel::unarchive(const QString &id)
{
    const auto uuid = parseId(id);
    if (!uuid)
        return;
    QSet<QUuid> archived = m_main.archivedChatIDs();
    archived.remove(*uuid);
    m_main.setArchivedChatIDs(archived);
    m_main.saveChatFlags();
    m_main.loadRecentChats();
}

void ArchivedChatsModel::deleteChat(const QString &id)
{
    const auto uuid = parseId(id);
    if (!uuid)
        return;
    m_main.removeChatFlags(*uuid);
    if (m_main.selectedChat() && m_main.selectedChat()->id == *uuid) {
        m_main.setSelectedChat(std::nullopt);
        m_main.setNewChatTrigger(QUuid::createUuid());
    }
    ChatDataService::shared().deleteSession(*uuid);
    m_allChats.removeIf([&](const RecentChat &chat) { return chat.id == *uuid; });
    rebuild();
}

void ArchivedChatsModel::setClock(const Clock *clock)
{
    m_clock = clock ? clock : &Clock::system();
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(count() - 1), {RelativeTimeRole});
}

QList<RecentChat> ArchivedChatsModel::archivedChats(const QList<RecentChat> &all,
                                                    const QSet<QUuid> &archived,
                                                    const QString &search)
{
    QList<RecentChat> chats;
    for (const RecentChat &chat : all) {
        if (archived.contains(chat.id))
            chats.append(chat);
    }
    std::stable_sort(chats.begin(), chats.end(), [](const RecentChat &a, const RecentChat &b) {
        return a.createdAt > b.createdAt;
    });
    if (!search.isEmpty()) {
        chats.removeIf([&](const RecentChat &chat) {
            return !chat.title.contains(search, Qt::CaseInsensitive);
        });
    }
    return chats;
}

QString ArchivedChatsModel::relativeTimeString(const QDateTime &from, const QDateTime &now)
{
    return RelativeTime::lastMessageText(from, now);
}

void ArchivedChatsModel::rebuild()
{
    const QSet<QUuid> archived = m_main.archivedChatIDs();
    readMissingChats(archived);
    const QList<RecentChat> rows = archivedChats(m_allChats, archived, m_searchText);
    const int before = count();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (count() != before)
        emit countChanged();
}

QString ArchivedChatsModel::projectName(const std::optional<QUuid> &id) const
{
    if (!id)
        return {};
    for (const Project &project : m_allProjects) {
        if (project.id == *id)
            return project.name;
    }
    return {};
}
