/*
 * Serves chats to a view, one row per chat, with each field under its own role. setChats swaps the
 * whole list inside a model reset.
 */
#include "ProjectChatListModel.h"

ProjectChatListModel::ProjectChatListModel(QObject *parent) : QAbstractListModel(parent) {}

int ProjectChatListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_chats.size());
}

QVariant ProjectChatListModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid, out-of-range and child indexes, so at() below stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RecentChat &chat = m_chats.at(index.row());
    switch (role) {
    case IdRole:
        return chat.id.toString(QUuid::WithoutBraces).toUpper();
    case TitleRole:
    case Qt::DisplayRole:
        return chat.title;
    case CreatedAtRole:
        return chat.createdAt;
    case ProjectIdRole:
        return chat.projectID ? chat.projectID->toString(QUuid::WithoutBraces) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> ProjectChatListModel::roleNames() const
{
    return {{IdRole, "chatID"},
            {TitleRole, "title"},
            {CreatedAtRole, "createdAt"},
            {ProjectIdRole, "projectID"}};
}

void ProjectChatListModel::setChats(const QList<RecentChat> &chats)
{
    // Taken before the swap, so countChanged is sent only when the number differs: replacing 3
    // chats with 3 others resets the rows but leaves count alone.
    const int before = count();
    beginResetModel();
    m_chats = chats;
    endResetModel();
    if (count() != before)
        emit countChanged();
}
