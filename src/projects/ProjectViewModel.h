#pragma once

#include "core/Project.h"
#include "core/RecentChat.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The state of the projects screen. The one instance belongs to MainViewModel, which forwards
// its change signal as its own.
class ProjectViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The project view model belongs to MainViewModel.")
    // While true the root view shows the move-to-project dialog over the whole window.
    Q_PROPERTY(bool showMoveChatDialog READ showMoveChatDialog WRITE setShowMoveChatDialog NOTIFY
                   showMoveChatDialogChanged)
    // Each project as {id, name, chatCount}, in the order of the list.
    Q_PROPERTY(QVariantList projects READ projectRows NOTIFY projectsChanged)
    // The project whose page is open, "" when none.
    Q_PROPERTY(QString selectedProjectID READ selectedProjectIDText NOTIFY selectedProjectChanged)
    // The chat the move dialog moves: its id and its project's id, "" when none.
    Q_PROPERTY(QString chatToMoveID READ chatToMoveIDText NOTIFY chatToMoveChanged)
    Q_PROPERTY(QString chatToMoveProjectID READ chatToMoveProjectIDText NOTIFY chatToMoveChanged)
public:
    explicit ProjectViewModel(QObject *parent = nullptr);

    bool showMoveChatDialog() const { return m_showMoveChatDialog; }
    void setShowMoveChatDialog(bool show);

    const QList<Project> &projects() const { return m_projects; }
    void setProjects(const QList<Project> &projects);
    const std::optional<Project> &selectedProject() const { return m_selectedProject; }
    void setSelectedProject(const std::optional<Project> &project);
    const std::optional<RecentChat> &chatToMove() const { return m_chatToMove; }
    void setChatToMove(const std::optional<RecentChat> &chat);
    // The selected project's unarchived chats, newest first; empty when none is selected.
    const QList<RecentChat> &projectChats() const { return m_projectChats; }

    // Reads the selected project's chats from the store.
    Q_INVOKABLE void loadChatsForSelectedProject();
    // Reads the project list from the store.
    Q_INVOKABLE void loadProjects();
    // Stores the chat's new project, closes the move dialog and reloads the lists.
    void assignChat(const QUuid &chatID, const QUuid &projectID);
    Q_INVOKABLE void assignChat(const QString &chatID, const QString &projectID);
    // Closes the move dialog without moving anything.
    Q_INVOKABLE void dismissMoveChatDialog();

signals:
    // Sent on every assignment of a published value, changed or not.
    void changed();
    void showMoveChatDialogChanged();
    void projectsChanged();
    void selectedProjectChanged();
    void chatToMoveChanged();
    void projectChatsChanged();

private:
    QVariantList projectRows() const;
    QString selectedProjectIDText() const;
    QString chatToMoveIDText() const;
    QString chatToMoveProjectIDText() const;

    bool m_showMoveChatDialog = false;
    QList<Project> m_projects;
    std::optional<Project> m_selectedProject;
    std::optional<RecentChat> m_chatToMove;
    QList<RecentChat> m_projectChats;
};
