/*
 * Serves a subset of the tool catalogue to QML as a flat list. A new subset is merged in row by
 * row, each change inside the begin and end calls of the base class, so a view keeps the rows that
 * stay.
 */
#include "ArtifactToolListModel.h"

ArtifactToolListModel::ArtifactToolListModel(QObject *parent) : QAbstractListModel(parent) {}

int ArtifactToolListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tools.size());
}

QVariant ArtifactToolListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ArtifactTool &tool = m_tools.at(index.row());
    switch (role) {
    case ToolIdRole:
        return tool.id;
    case TitleRole:
    case Qt::DisplayRole:
        return tool.title;
    case SubtitleRole:
        return tool.subtitle;
    case CategoryRole:
        return ArtifactCategory::rawValue(tool.category);
    default:
        return {};
    }
}

QHash<int, QByteArray> ArtifactToolListModel::roleNames() const
{
    return {{ToolIdRole, "toolId"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {CategoryRole, "category"}};
}

void ArtifactToolListModel::setTools(const QList<ArtifactTool> &tools)
{
    const auto contains = [](const QList<ArtifactTool> &list, const QString &id) {
        return std::any_of(list.cbegin(), list.cend(),
                           [&id](const ArtifactTool &t) { return t.id == id; });
    };
    const int before = count();
    int row = 0;
    // row is the place of the current tool in m_tools. It moves past a tool that stays or comes
    // in, and stands still after a removal, as the next row has slid into that place. With A, B, C
    // shown and A, C, D wanted, B leaves row 1, C is found there and D enters at row 2.
    for (const ArtifactTool &tool : ArtifactTool::allTools()) {
        const bool had = contains(m_tools, tool.id);
        const bool has = contains(tools, tool.id);
        if (had && !has) {
            beginRemoveRows({}, row, row);
            m_tools.removeAt(row);
            endRemoveRows();
        } else if (!had && has) {
            beginInsertRows({}, row, row);
            m_tools.insert(row, tool);
            endInsertRows();
            ++row;
        } else if (had) {
            ++row;
        }
    }
    if (count() != before)
        emit countChanged();
}
