#pragma once

#include "core/Project.h"
#include "core/RecentChat.h"
#include "projectlist/ProjectSortOrder.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class MainViewModel;
class QJSEngine;
class QQmlEngine;
class ProjectChatListModel;
class ProjectListModel;

// The project state of the whole window: the project list with its search and order, the
// project whose page is open with its chats, search and order, and the state of the delete
// and move dialogs. No store of its own: it reads and writes through the data services and
// watches nothing, so whoever changes projects or chats reloads what depends on them.
//
// One instance beside the application state (made and owned by the program at start-up),
// which it tells when the move dialog is up. Every assignment of a published value sends that
// value's signal, in the order the operations assign. Main thread only.
//
// For QML: projects are maps {id (lower-case UUID text), name, chatCount}; chats are maps
// {id (upper-case UUID text), title, createdAt, projectID (lower-case, "" without one)};
// an absent project or chat reads as null.
class ProjectViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList projects READ projectRows NOTIFY projectsChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(
        ProjectSortOrder::Value sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    Q_PROPERTY(QVariant selectedProject READ selectedProjectRow NOTIFY selectedProjectChanged)
    // The project whose page is open, "" when none.
    Q_PROPERTY(QString selectedProjectID READ selectedProjectIDText NOTIFY selectedProjectChanged)
    Q_PROPERTY(QVariantList projectChats READ projectChatRows NOTIFY projectChatsChanged)
    Q_PROPERTY(QString detailSearchText READ detailSearchText WRITE setDetailSearchText NOTIFY
                   detailSearchTextChanged)
    Q_PROPERTY(QString detailSortOrder READ detailSortOrder WRITE setDetailSortOrder NOTIFY
                   detailSortOrderChanged)
    Q_PROPERTY(bool showDeleteDialog READ showDeleteDialog WRITE setShowDeleteDialog NOTIFY
                   showDeleteDialogChanged)
    Q_PROPERTY(QVariant projectToDelete READ projectToDeleteRow NOTIFY projectToDeleteChanged)
    // While true the root view shows the move-to-project dialog over the whole window.
    Q_PROPERTY(bool showMoveChatDialog READ showMoveChatDialog WRITE setShowMoveChatDialog NOTIFY
                   showMoveChatDialogChanged)
    // The chat the move dialog moves: its id and its project's id, "" when none.
    Q_PROPERTY(QString chatToMoveID READ chatToMoveIDText NOTIFY chatToMoveChanged)
    Q_PROPERTY(QString chatToMoveProjectID READ chatToMoveProjectIDText NOTIFY chatToMoveChanged)
    Q_PROPERTY(QString newProjectName READ newProjectName WRITE setNewProjectName NOTIFY
                   newProjectNameChanged)
    // The derived lists, computed afresh whenever one of their inputs is assigned.
    Q_PROPERTY(ProjectListModel *filteredProjects READ filteredProjectsModel CONSTANT)
    Q_PROPERTY(ProjectChatListModel *filteredChats READ filteredChatsModel CONSTANT)

public:
    explicit ProjectViewModel(MainViewModel *main, QObject *parent = nullptr);

    // The program's instance, or one made beside the current application state.
    static ProjectViewModel &shared();
    static ProjectViewModel *create(QQmlEngine *, QJSEngine *);
    // The program's own instance, which it owns.
    static void setShared(ProjectViewModel *instance);
    MainViewModel *mainViewModel() const;

    const QList<Project> &projects() const { return m_projects; }
    void setProjects(const QList<Project> &projects);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    ProjectSortOrder::Value sortOrder() const { return m_sortOrder; }
    void setSortOrder(ProjectSortOrder::Value order);
    const std::optional<Project> &selectedProject() const { return m_selectedProject; }
    void setSelectedProject(const std::optional<Project> &project);
    // The selected project's unarchived chats as last loaded, without their conversations.
    const QList<RecentChat> &projectChats() const { return m_projectChats; }
    void setProjectChats(const QList<RecentChat> &chats);
    QString detailSearchText() const { return m_detailSearchText; }
    void setDetailSearchText(const QString &text);
    QString detailSortOrder() const { return m_detailSortOrder; }
    void setDetailSortOrder(const QString &order);
    bool showDeleteDialog() const { return m_showDeleteDialog; }
    void setShowDeleteDialog(bool show);
    const std::optional<Project> &projectToDelete() const { return m_projectToDelete; }
    void setProjectToDelete(const std::optional<Project> &project);
    bool showMoveChatDialog() const { return m_showMoveChatDialog; }
    void setShowMoveChatDialog(bool show);
    const std::optional<RecentChat> &chatToMove() const { return m_chatToMove; }
    void setChatToMove(const std::optional<RecentChat> &chat);
    QString newProjectName() const { return m_newProjectName; }
    void setNewProjectName(const QString &name);

    // The projects whose name contains searchText (all while it is empty), stably ordered by
    // sortOrder.
    QList<Project> filteredProjects() const;
    // The chats whose title contains detailSearchText (all while it is empty), newest first,
    // or oldest first when detailSortOrder is exactly "Oldest"; ties keep their order.
    QList<RecentChat> filteredChats() const;
    ProjectListModel *filteredProjectsModel() const { return m_filteredProjects; }
    ProjectChatListModel *filteredChatsModel() const { return m_filteredChats; }

    // Reads the selected project's chats from the store (none without a selection).
    Q_INVOKABLE void loadChatsForSelectedProject();
    // Reads the project list from the store.
    Q_INVOKABLE void loadProjects();
    // Stores a project named after newProjectName (trimmed, cut to 50 characters) and opens
    // its page; nothing for a blank name.
    Q_INVOKABLE void createProject();
    // Deletes projectToDelete with or without its chats and closes the delete dialog; the
    // deleted chats also leave the pinned and archived marks and, when one was open in the
    // chat screen, the selection.
    Q_INVOKABLE void confirmDeleteProject(bool deleteChats);
    // Stores the chat's new project, closes the move dialog and reloads the lists.
    void assignChat(const QUuid &chatID, const QUuid &projectID);
    Q_INVOKABLE void assignChat(const QString &chatID, const QString &projectID);
    // Sets the stored chat's title as given; nothing at all for an unknown chat.
    void renameChat(const QUuid &chatID, const QString &newTitle);
    Q_INVOKABLE void renameChat(const QString &chatID, const QString &newTitle);
    void selectProject(const Project &project);
    // Opens the page of the listed project with that id; nothing for an unknown id.
    Q_INVOKABLE void selectProject(const QString &projectID);
    Q_INVOKABLE void goBackToList();
    // Closes the dialogs without acting.
    Q_INVOKABLE void dismissMoveChatDialog();
    Q_INVOKABLE void dismissDeleteDialog();

    // The listed project with that id.
    std::optional<Project> project(const QUuid &id) const;

signals:
    void projectsChanged();
    void searchTextChanged();
    void sortOrderChanged();
    void selectedProjectChanged();
    void projectChatsChanged();
    void detailSearchTextChanged();
    void detailSortOrderChanged();
    void showDeleteDialogChanged();
    void projectToDeleteChanged();
    void showMoveChatDialogChanged();
    void chatToMoveChanged();
    void newProjectNameChanged();

private:
    using Signal = void (ProjectViewModel::*)();
    template <typename T> void assign(T &member, const T &value, Signal signal);

    void forgetDeletedChats(const QList<QUuid> &chatIDs);
    void refreshFilteredProjects();
    void refreshFilteredChats();

    QVariantList projectRows() const;
    QVariant selectedProjectRow() const;
    QString selectedProjectIDText() const;
    QVariantList projectChatRows() const;
    QVariant projectToDeleteRow() const;
    QString chatToMoveIDText() const;
    QString chatToMoveProjectIDText() const;

    QList<Project> m_projects;
    QString m_searchText;
    ProjectSortOrder::Value m_sortOrder = ProjectSortOrder::Activity;
    std::optional<Project> m_selectedProject;
    QList<RecentChat> m_projectChats;
    QString m_detailSearchText;
    QString m_detailSortOrder = QStringLiteral("Recent");
    bool m_showDeleteDialog = false;
    std::optional<Project> m_projectToDelete;
    bool m_showMoveChatDialog = false;
    std::optional<RecentChat> m_chatToMove;
    QString m_newProjectName;

    ProjectListModel *m_filteredProjects = nullptr;
    ProjectChatListModel *m_filteredChats = nullptr;
    QPointer<MainViewModel> m_main;
};
