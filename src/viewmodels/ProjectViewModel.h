#pragma once

#include "models/Project.h"
#include "models/RecentChat.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The state of the projects screen. The one instance belongs to MainViewModel, which forwards
// its change signal as its own.
class ProjectViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The project view model belongs to MainViewModel.")
    // While true the root view shows the move-to-project dialog over the whole window.
    Q_PROPERTY(bool showMoveChatDialog READ showMoveChatDialog WRITE setShowMoveChatDialog NOTIFY
                   showMoveChatDialogChanged)
    // Maps {id, name, createdAt, chatCount}; whoever changes project membership sets it again.
    Q_PROPERTY(QVariantList projects READ projectList NOTIFY projectsChanged)
    // The open project's id, "" when the grid is shown.
    Q_PROPERTY(QString selectedProjectID READ selectedProjectIDText NOTIFY selectedProjectChanged)
public:
    explicit ProjectViewModel(QObject *parent = nullptr);

    bool showMoveChatDialog() const { return m_showMoveChatDialog; }
    void setShowMoveChatDialog(bool show);

    const QList<Project> &projects() const { return m_projects; }
    void setProjects(const QList<Project> &projects);
    // Re-reads every project from the store.
    Q_INVOKABLE void reloadProjects();

    std::optional<Project> selectedProject() const { return m_selectedProject; }
    void setSelectedProject(const std::optional<Project> &project);
    const QList<RecentChat> &projectChats() const { return m_projectChats; }
    // The open project's chats from the store; none while no project is open.
    Q_INVOKABLE void loadChatsForSelectedProject();

    static QVariantMap projectMap(const Project &project);

signals:
    // Sent on every assignment of a published value, changed or not.
    void changed();
    void showMoveChatDialogChanged();
    void projectsChanged();
    void selectedProjectChanged();
    void projectChatsChanged();

private:
    QVariantList projectList() const;
    QString selectedProjectIDText() const;

    bool m_showMoveChatDialog = false;
    QList<Project> m_projects;
    std::optional<Project> m_selectedProject;
    QList<RecentChat> m_projectChats;
};
