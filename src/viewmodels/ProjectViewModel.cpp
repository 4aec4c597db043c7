#include "ProjectViewModel.h"

#include "persistence/ProjectDataService.h"

ProjectViewModel::ProjectViewModel(QObject *parent) : QObject(parent) {}

void ProjectViewModel::setShowMoveChatDialog(bool show)
{
    const bool differs = show != m_showMoveChatDialog;
    m_showMoveChatDialog = show;
    emit changed();
    if (differs)
        emit showMoveChatDialogChanged();
}

void ProjectViewModel::setProjects(const QList<Project> &projects)
{
    m_projects = projects;
    emit projectsChanged();
    emit changed();
}

void ProjectViewModel::reloadProjects()
{
    setProjects(ProjectDataService::shared().loadAllProjects());
}

void ProjectViewModel::setSelectedProject(const std::optional<Project> &project)
{
    m_selectedProject = project;
    emit selectedProjectChanged();
    emit changed();
}

void ProjectViewModel::loadChatsForSelectedProject()
{
    m_projectChats = m_selectedProject
                         ? ProjectDataService::shared().loadChats(m_selectedProject->id)
                         : QList<RecentChat>{};
    emit projectChatsChanged();
    emit changed();
}

QVariantMap ProjectViewModel::projectMap(const Project &project)
{
    return {{QStringLiteral("id"), project.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("name"), project.name},
            {QStringLiteral("createdAt"), project.createdAt},
            {QStringLiteral("chatCount"), project.chatCount}};
}

QVariantList ProjectViewModel::projectList() const
{
    QVariantList list;
    for (const Project &project : m_projects)
        list.append(projectMap(project));
    return list;
}

QString ProjectViewModel::selectedProjectIDText() const
{
    return m_selectedProject ? m_selectedProject->id.toString(QUuid::WithoutBraces) : QString();
}
