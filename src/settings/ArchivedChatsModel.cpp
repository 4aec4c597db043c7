#include "ArchivedChatsModel.h"

#include "chatactions/ChatActions.h"
#include "shell/ChatLists.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "shell/RelativeTime.h"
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
    // Its summary, read when it was listed, puts it back among the recent chats.
    const auto listed = std::find_if(m_allChats.cbegin(), m_allChats.cend(),
                                     [&](const RecentChat &chat) { return chat.id == *uuid; });
    const std::optional<RecentChat> summary =
        listed != m_allChats.cend() ? std::optional(*listed) : std::nullopt;
    QSet<QUuid> archived = m_main.archivedChatIDs();
    archived.remove(*uuid);
    m_main.setArchivedChatIDs(archived);
    m_main.saveChatFlags();
    if (summary)
        m_main.chatLists()->restoreRecentChat(*summary);
    else
        m_main.loadRecentChats(); // not read here: the store's summaries tell
}

void ArchivedChatsModel::deleteChat(const QString &id)
{
    const auto uuid = parseId(id);
    if (!uuid)
        return;
    // The same delete as everywhere else: marks dropped, and the open chat left only when the
    // store really lost it; a failed save keeps the row.
    if (!ChatActions().remove(*uuid))
        return;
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
    const int before = count();
    applyRows(archivedChats(m_allChats, archived, m_searchText));
    if (count() != before)
        emit countChanged();
}

// Both lists keep the order of the chats read, so rows leave and join in runs: a chat
// unarchived among 10,000 moves one row, not the whole list (the view keeps its place).
void ArchivedChatsModel::applyRows(const QList<RecentChat> &rows)
{
    QSet<QUuid> oldIds, newIds;
    oldIds.reserve(m_rows.size());
    newIds.reserve(rows.size());
    for (const RecentChat &chat : std::as_const(m_rows))
        oldIds.insert(chat.id);
    for (const RecentChat &chat : rows)
        newIds.insert(chat.id);
    // Rows kept must meet in the same order; anything else is one reset.
    {
        qsizetype j = 0;
        for (const RecentChat &chat : std::as_const(m_rows)) {
            if (!newIds.contains(chat.id))
                continue;
            while (j < rows.size() && !oldIds.contains(rows.at(j).id))
                ++j;
            if (j == rows.size() || rows.at(j).id != chat.id) {
                beginResetModel();
                m_rows = rows;
                endResetModel();
                return;
            }
            ++j;
        }
    }
    int row = 0;
    qsizetype next = 0;
    while (row < m_rows.size() || next < rows.size()) {
        if (row < m_rows.size() && !newIds.contains(m_rows.at(row).id)) {
            int end = row;
            while (end < m_rows.size() && !newIds.contains(m_rows.at(end).id))
                ++end;
            beginRemoveRows({}, row, end - 1);
            m_rows.remove(row, end - row);
            endRemoveRows();
            continue;
        }
        if (next < rows.size() && !oldIds.contains(rows.at(next).id)) {
            qsizetype end = next;
            while (end < rows.size() && !oldIds.contains(rows.at(end).id))
                ++end;
            beginInsertRows({}, row, row + int(end - next) - 1);
            m_rows = m_rows.mid(0, row) + rows.mid(next, end - next) + m_rows.mid(row);
            endInsertRows();
            row += int(end - next);
            next = end;
            continue;
        }
        // The same chat on both sides; what it shows may have been read afresh.
        const RecentChat &fresh = rows.at(next);
        RecentChat &shown = m_rows[row];
        if (shown.title != fresh.title || shown.createdAt != fresh.createdAt ||
            shown.projectID != fresh.projectID) {
            shown = fresh;
            emit dataChanged(index(row), index(row));
        }
        ++row;
        ++next;
    }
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
