/*
 * Serves projects to a view, one row per project, with each field under its own role. setProjects
 * swaps the whole list inside a model reset.
 */
#include "ProjectListModel.h"

ProjectListModel::ProjectListModel(QObject *parent) : QAbstractListModel(parent) {}

int ProjectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_projects.size());
}

QVariant ProjectListModel::data(const QModelIndex &index, int role) const
{
    // Keeps invalid, out-of-range and child indexes away from at(), which requires a row within
    // the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Project &project = m_projects.at(index.row());
    switch (role) {
    case IdRole:
        return project.id.toString(QUuid::WithoutBraces);
    case NameRole:
    case Qt::DisplayRole:
        return project.name;
    case ChatCountRole:
        return project.chatCount;
    case CreatedAtRole:
        return project.createdAt;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProjectListModel::roleNames() const
{
    return {{IdRole, "projectID"},
            {NameRole, "name"},
            {ChatCountRole, "chatCount"},
            {CreatedAtRole, "createdAt"}};
}

void ProjectListModel::setProjects(const QList<Project> &projects)
{
    // The old size decides whether countChanged follows the reset: going from 2 projects to 3
    // sends it, a mere reordering doesn't.
    const int before = count();
    beginResetModel();
    m_projects = projects;
    endResetModel();
    if (count() != before)
        emit countChanged();
}
