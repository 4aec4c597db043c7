/*
 * Holds the project list, the selected project, that project's chats and the chat waiting to be
 * moved, and refills them from ProjectDataService. The members are separate copies, so a store
 * change shows only after the matching load method runs. Setters and loads emit the general
 * changed signal first and the specific one after it, once the new value is in place.
 */
#include "ProjectViewModel.h"

#include "store/ProjectDataService.h"

#include <QVariantMap>

namespace {

QString idText(const std::optional<QUuid> &id)
{
    return id ? id->toString(QUuid::WithoutBraces) : QString();
}

} // namespace

ProjectViewModel::ProjectViewModel(QObject *parent) : QObject(parent) {}

void ProjectViewModel::setShowMoveChatDialog(bool show)
{
    // Compared before the overwrite: changed goes out on every call, the dialog's own signal only
    // on a real switch.
    const bool differs = show != m_showMoveChatDialog;
    m_showMoveChatDialog = show;
    emit changed();
    if (differs)
        emit showMoveChatDialogChanged();
}

void ProjectViewModel::setProjects(const QList<Project> &projects)
{
    m_projects = projects;
    emit changed();
    emit projectsChanged();
}

void ProjectViewModel::setSelectedProject(const std::optional<Project> &project)
{
    // Replaces the selection only; m_projectChats keeps its rows until loadChatsForSelectedProject
    // runs.
    m_selectedProject = project;
    emit changed();
    emit selectedProjectChanged();
}

void ProjectViewModel::setChatToMove(const std::optional<RecentChat> &chat)
{
    m_chatToMove = chat;
    emit changed();
    emit chatToMoveChanged();
}

void ProjectViewModel::loadChatsForSelectedProject()
{
    // With no project selected the list is emptied, so no rows of an earlier project remain.
    m_projectChats = m_selectedProject
                         ? ProjectDataService::shared().loadChats(m_selectedProject->id)
                         : QList<RecentChat>();
    emit changed();
    emit projectChatsChanged();
}

void ProjectViewModel::loadProjects()
{
    setProjects(ProjectDataService::shared().loadAllProjects());
}

void ProjectViewModel::assignChat(const QUuid &chatID, const QUuid &projectID)
{
    // The store is written first, because both reloads below read from it: one for the selected
    // project's chats, one for the project list.
    ProjectDataService::shared().assignChat(chatID, projectID);
    setShowMoveChatDialog(false);
    setChatToMove(std::nullopt);
    loadChatsForSelectedProject();
    loadProjects();
}

void ProjectViewModel::assignChat(const QString &chatID, const QString &projectID)
{
    const QUuid chat(chatID);
    const QUuid project(projectID);
    // Malformed or empty ids parse to null and end the call before the dialog is closed or the
    // store touched.
    if (chat.isNull() || project.isNull())
        return;
    assignChat(chat, project);
}

void ProjectViewModel::dismissMoveChatDialog()
{
    setShowMoveChatDialog(false);
    setChatToMove(std::nullopt);
}

QVariantList ProjectViewModel::projectRows() const
{
    QVariantList rows;
    for (const Project &project : m_projects) {
        rows.append(QVariantMap{{QStringLiteral("id"), project.id.toString(QUuid::WithoutBraces)},
                                {QStringLiteral("name"), project.name},
                                {QStringLiteral("chatCount"), project.chatCount}});
    }
    return rows;
}

QString ProjectViewModel::selectedProjectIDText() const
{
    // The id is wrapped in an optional so that no selection becomes an empty text.
    return idText(m_selectedProject ? std::optional<QUuid>(m_selectedProject->id) : std::nullopt);
}

QString ProjectViewModel::chatToMoveIDText() const
{
    return idText(m_chatToMove ? std::optional<QUuid>(m_chatToMove->id) : std::nullopt);
}

QString ProjectViewModel::chatToMoveProjectIDText() const
{
    // Empty in two cases: no chat is waiting to be moved, or the waiting chat has no project.
    return idText(m_chatToMove ? m_chatToMove->projectID : std::nullopt);
}
