/*
 * Holds the chats and their pinned flags in two parallel lists and shows them to QML through named
 * roles. A refresh enters through setChats, which overwrites the rows both lists share and then
 * grows or trims the tail, so views get precise change signals instead of a reset. Reads go
 * through data, and get builds a whole row from the same roles. Both lists must have the same
 * length and order, since one row number indexes both.
 */
#include "RecentChatsModel.h"

namespace {

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Compares the pinned flags too, so pinning a chat without changing it still counts as a changed
// row.
bool sameRow(const RecentChat &a, bool aPinned, const RecentChat &b, bool bPinned)
{
    return a.id == b.id && a.title == b.title && a.createdAt == b.createdAt &&
           a.projectID == b.projectID && aPinned == bPinned;
}

} // namespace

RecentChatsModel::RecentChatsModel(QObject *parent) : QAbstractListModel(parent) {}

int RecentChatsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_chats.size());
}

QVariant RecentChatsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RecentChat &chat = m_chats.at(index.row());
    switch (role) {
    case IdRole:
        return idText(chat.id);
    case Qt::DisplayRole:
    case TitleRole:
        return chat.title;
    case CreatedAtRole:
        return chat.createdAt;
    case ProjectIdRole:
        return chat.projectID ? idText(*chat.projectID) : QString();
    case IsPinnedRole:
        return m_pinned.at(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> RecentChatsModel::roleNames() const
{
    return {{IdRole, "id"},
            {TitleRole, "title"},
            {CreatedAtRole, "createdAt"},
            {ProjectIdRole, "projectID"},
            {IsPinnedRole, "isPinned"}};
}

QVariantMap RecentChatsModel::get(int row) const
{
    if (row < 0 || row >= m_chats.size())
        return {};
    QVariantMap map;
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        map.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return map;
}

void RecentChatsModel::setChats(const QList<RecentChat> &chats, const QSet<QUuid> &pinned)
{
    QList<bool> flags;
    flags.reserve(chats.size());
    for (const RecentChat &chat : chats)
        flags.append(pinned.contains(chat.id));

    const int kept = int(std::min(m_chats.size(), chats.size()));
    // Rows present before and after: overwritten, each changed run announced once.
    int runStart = -1;
    // Runs one step past the last shared row so that a run reaching the end is still announced.
    // With three shared rows and rows 1 and 2 changed, row 3 counts as unchanged and sends
    // dataChanged for 1 to 2. The row < kept test comes first and keeps at() in range.
    for (int row = 0; row <= kept; ++row) {
        const bool changed =
            row < kept && !sameRow(m_chats.at(row), m_pinned.at(row), chats.at(row), flags.at(row));
        if (changed) {
            m_chats[row] = chats.at(row);
            m_pinned[row] = flags.at(row);
            if (runStart < 0)
                runStart = row;
        } else if (runStart >= 0) {
            emit dataChanged(index(runStart), index(row - 1));
            runStart = -1;
        }
    }
    if (chats.size() > kept) {
        // The range is inclusive: going from three chats to five announces rows 3 to 4.
        beginInsertRows({}, kept, int(chats.size()) - 1);
        m_chats.append(chats.mid(kept));
        m_pinned.append(flags.mid(kept));
        endInsertRows();
        emit countChanged();
    } else if (m_chats.size() > kept) {
        beginRemoveRows({}, kept, int(m_chats.size()) - 1);
        m_chats.resize(kept);
        m_pinned.resize(kept);
        endRemoveRows();
        emit countChanged();
    }
}
