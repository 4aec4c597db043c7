/*
 * Holds the project list, the open project's chats and the dialog state behind the project pages.
 * Setters go through assign, which stores a value and emits its signal; the constructor's
 * connections answer the list, search and order signals by recomputing the two filtered models.
 * Operations write to the store first and then call the load methods, which bring the lists in
 * memory back in step. Deleting a project together with its chats also clears those chats from the
 * main view model's marks and selection.
 */
#include "ProjectViewModel.h"

#include "core/SharedSlot.h"
#include "projectlist/ProjectChatListModel.h"
#include "projectlist/ProjectListModel.h"
#include "shell/MainStateSlot.h"
#include "shell/MainViewModel.h"
#include "shell/TitleMatch.h"
#include "store/CDChatSession.h"
#include "store/FetchRequest.h"
#include "store/PersistenceController.h"
#include "store/ProjectDataService.h"

#include <QCollator>
#include <QJSEngine>
#include <QLocale>
#include <QSet>
#include <QVariantMap>
#include <algorithm>

namespace {

QString projectIDText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

QVariantMap projectRow(const Project &project)
{
    return {{QStringLiteral("id"), projectIDText(project.id)},
            {QStringLiteral("name"), project.name},
            {QStringLiteral("chatCount"), project.chatCount}};
}

QVariantMap chatRow(const RecentChat &chat)
{
    return {
        {QStringLiteral("id"), chat.id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("title"), chat.title},
        {QStringLiteral("createdAt"), chat.createdAt},
        {QStringLiteral("projectID"), chat.projectID ? projectIDText(*chat.projectID) : QString()}};
}

// The chat list's title test, so accents and letter case match alike everywhere.
bool containsText(const QString &text, const QString &search)
{
    return TitleMatch::titleMatches(text, search);
}

// The ids of every stored chat of the project, archived ones included.
QList<QUuid> storedChatIDs(const QUuid &projectID)
{
    QList<QUuid> ids;
    const auto rows = PersistenceController::shared().viewContext().fetch<CDChatSession>(
        FetchRequest::projectIdEquals(projectID).deferringBinaryValues());
    // A failed fetch gives the same empty list as a project without chats, so confirmDeleteProject
    // then forgets nothing.
    if (rows) {
        for (const CDChatSession &row : *rows)
            ids.append(row.id());
    }
    return ids;
}

} // namespace

namespace {

using Slot = MainStateSlot<ProjectViewModel>;

} // namespace

ProjectViewModel &ProjectViewModel::shared()
{
    return sharedSlot<Slot>().get();
}

ProjectViewModel *ProjectViewModel::create(QQmlEngine *, QJSEngine *)
{
    ProjectViewModel *instance = &shared();
    // Keeps the QML engine from deleting an object that C++ code also reaches through shared().
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void ProjectViewModel::setShared(ProjectViewModel *instance)
{
    sharedSlot<Slot>().set(instance);
}

MainViewModel *ProjectViewModel::mainViewModel() const
{
    return m_main;
}

// Both list models are children of this object and live as long as it does. main may be null; the
// project state then works without telling anyone about the move dialog.
ProjectViewModel::ProjectViewModel(MainViewModel *main, QObject *parent)
    : QObject(parent), m_filteredProjects(new ProjectListModel(this)),
      m_filteredChats(new ProjectChatListModel(this)), m_main(main)
{
    if (main) {
        // With main as the context object the connection ends when main is destroyed, so the
        // lambda doesn't run on a cleared m_main.
        connect(this, &ProjectViewModel::showMoveChatDialogChanged, main,
                [this] { m_main->setMoveChatDialogPresented(showMoveChatDialog()); });
    }
    // These connections are made before outside code can connect, and slots run in connection
    // order. A later listener to projectsChanged, for example, already finds the filtered model up
    // to date.
    connect(this, &ProjectViewModel::projectsChanged, this,
            &ProjectViewModel::refreshFilteredProjects);
    connect(this, &ProjectViewModel::searchTextChanged, this,
            &ProjectViewModel::refreshFilteredProjects);
    connect(this, &ProjectViewModel::sortOrderChanged, this,
            &ProjectViewModel::refreshFilteredProjects);
    connect(this, &ProjectViewModel::projectChatsChanged, this,
            &ProjectViewModel::refreshFilteredChats);
    connect(this, &ProjectViewModel::detailSearchTextChanged, this,
            &ProjectViewModel::refreshFilteredChats);
    connect(this, &ProjectViewModel::detailSortOrderChanged, this,
            &ProjectViewModel::refreshFilteredChats);
}

// Stores before emitting, so slots read the new value. There is no equality test: assigning an
// equal value still emits and recomputes the derived lists, and a slot that always assigns the
// same property again would recurse without end.
template <typename T> void ProjectViewModel::assign(T &member, const T &value, Signal signal)
{
    member = value;
    emit(this->*signal)();
}

void ProjectViewModel::setProjects(const QList<Project> &projects)
{
    assign(m_projects, projects, &ProjectViewModel::projectsChanged);
}

void ProjectViewModel::setSearchText(const QString &text)
{
    assign(m_searchText, text, &ProjectViewModel::searchTextChanged);
}

void ProjectViewModel::setSortOrder(ProjectSortOrder::Value order)
{
    assign(m_sortOrder, order, &ProjectViewModel::sortOrderChanged);
}

void ProjectViewModel::setSelectedProject(const std::optional<Project> &project)
{
    assign(m_selectedProject, project, &ProjectViewModel::selectedProjectChanged);
}

void ProjectViewModel::setProjectChats(const QList<RecentChat> &chats)
{
    assign(m_projectChats, chats, &ProjectViewModel::projectChatsChanged);
}

void ProjectViewModel::setDetailSearchText(const QString &text)
{
    assign(m_detailSearchText, text, &ProjectViewModel::detailSearchTextChanged);
}

void ProjectViewModel::setDetailSortOrder(const QString &order)
{
    assign(m_detailSortOrder, order, &ProjectViewModel::detailSortOrderChanged);
}

void ProjectViewModel::setShowDeleteDialog(bool show)
{
    assign(m_showDeleteDialog, show, &ProjectViewModel::showDeleteDialogChanged);
}

void ProjectViewModel::setProjectToDelete(const std::optional<Project> &project)
{
    assign(m_projectToDelete, project, &ProjectViewModel::projectToDeleteChanged);
}

void ProjectViewModel::setShowMoveChatDialog(bool show)
{
    assign(m_showMoveChatDialog, show, &ProjectViewModel::showMoveChatDialogChanged);
}

void ProjectViewModel::setChatToMove(const std::optional<RecentChat> &chat)
{
    assign(m_chatToMove, chat, &ProjectViewModel::chatToMoveChanged);
}

void ProjectViewModel::setNewProjectName(const QString &name)
{
    assign(m_newProjectName, name, &ProjectViewModel::newProjectNameChanged);
}

QList<Project> ProjectViewModel::filteredProjects() const
{
    QList<Project> list;
    for (const Project &project : m_projects) {
        if (m_searchText.isEmpty() || containsText(project.name, m_searchText))
            list.append(project);
    }
    // Names are compared by the locale's rules without regard to case, and the stable sort keeps
    // equal names in list order: "beta", "Alpha", "alpha" becomes "Alpha", "alpha", "beta".
    if (m_sortOrder == ProjectSortOrder::Name) {
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(list.begin(), list.end(), [&](const Project &a, const Project &b) {
            return collator.compare(a.name, b.name) < 0;
        });
    } else {
        std::stable_sort(list.begin(), list.end(), [](const Project &a, const Project &b) {
            return a.createdAt > b.createdAt;
        });
    }
    return list;
}

QList<RecentChat> ProjectViewModel::filteredChats() const
{
    QList<RecentChat> list;
    for (const RecentChat &chat : m_projectChats) {
        if (m_detailSearchText.isEmpty() || containsText(chat.title, m_detailSearchText))
            list.append(chat);
    }
    // Both directions use a strict comparison, so chats with equal dates stay in loaded order
    // either way; reversing a sorted list would flip them. Chats from 9:00, 11:00 and 10:00 come
    // out as 11:00, 10:00, 9:00, or as 9:00, 10:00, 11:00 for "Oldest".
    const bool oldestFirst = m_detailSortOrder == QLatin1String("Oldest");
    std::stable_sort(list.begin(), list.end(), [&](const RecentChat &a, const RecentChat &b) {
        return oldestFirst ? a.createdAt < b.createdAt : a.createdAt > b.createdAt;
    });
    return list;
}

void ProjectViewModel::refreshFilteredProjects()
{
    m_filteredProjects->setProjects(filteredProjects());
}

void ProjectViewModel::refreshFilteredChats()
{
    m_filteredChats->setChats(filteredChats());
}

// Without a selection this assigns an empty list, which clears the previous project's chats.
// Either way projectChatsChanged is sent and the filtered chats are rebuilt.
void ProjectViewModel::loadChatsForSelectedProject()
{
    setProjectChats(m_selectedProject
                        ? ProjectDataService::shared().loadChats(m_selectedProject->id)
                        : QList<RecentChat>());
}

void ProjectViewModel::loadProjects()
{
    setProjects(ProjectDataService::shared().loadAllProjects());
}

void ProjectViewModel::createProject()
{
    // The cleaned name is tested before anything changes, so a blank entry leaves the typed text
    // and the selection as they were.
    const QString name = ProjectDataService::cleanedName(m_newProjectName);
    if (name.isEmpty())
        return;
    const QUuid id = ProjectDataService::shared().createProject(name);
    setNewProjectName(QString());
    // The list must be reloaded before the lookup, because project() searches only m_projects. If
    // the new project isn't found there, the selection becomes empty and so does the chat list.
    loadProjects();
    setSelectedProject(project(id));
    loadChatsForSelectedProject();
}

void ProjectViewModel::confirmDeleteProject(bool deleteChats)
{
    if (!m_projectToDelete)
        return;
    // Copied out because projectToDelete is cleared below while the id is still needed.
    const QUuid id = m_projectToDelete->id;
    // Collected before the delete, so that only chats the store really lost are forgotten.
    const QList<QUuid> chatIDs = deleteChats ? storedChatIDs(id) : QList<QUuid>();
    ProjectDataService::shared().deleteProject(id, deleteChats);
    setShowDeleteDialog(false);
    setProjectToDelete(std::nullopt);
    if (m_selectedProject && m_selectedProject->id == id)
        setSelectedProject(std::nullopt);
    loadProjects();

    QList<QUuid> gone;
    // Asks the store which of the collected chats survived and keeps the rest as gone. With chats
    // A, B and C collected and B still stored, gone is A and C. When the chats were to be kept,
    // chatIDs is empty and the query is skipped.
    if (!chatIDs.isEmpty()) {
        QSet<QUuid> kept;
        const auto rows = PersistenceController::shared().viewContext().fetch<CDChatSession>(
            FetchRequest::idIn(chatIDs).deferringBinaryValues());
        if (!rows)
            return; // unknown outcome: keep the marks
        for (const CDChatSession &row : *rows)
            kept.insert(row.id());
        for (const QUuid &chatID : chatIDs) {
            if (!kept.contains(chatID))
                gone.append(chatID);
        }
    }
    forgetDeletedChats(gone);
}

void ProjectViewModel::forgetDeletedChats(const QList<QUuid> &chatIDs)
{
    // m_main is a guarded pointer, so this is null once the main view model has been destroyed, as
    // well as when none was given.
    MainViewModel *main = mainViewModel();
    if (!main || chatIDs.isEmpty())
        return;
    // Edited as local sets and compared with the current ones afterwards, so the flags are set and
    // saved only if a deleted chat was pinned or archived.
    QSet<QUuid> pinned = main->chatLists()->pinnedChatIDs();
    QSet<QUuid> archived = main->chatLists()->archivedChatIDs();
    for (const QUuid &id : chatIDs) {
        pinned.remove(id);
        archived.remove(id);
    }
    if (pinned != main->chatLists()->pinnedChatIDs() ||
        archived != main->chatLists()->archivedChatIDs()) {
        main->chatLists()->setPinnedChatIDs(pinned);
        main->chatLists()->setArchivedChatIDs(archived);
        main->chatLists()->saveChatFlags();
    }
    // Without this the chat screen would keep a selected chat that is no longer stored. The fresh
    // UUID gives the trigger a new value each time.
    if (main->selectedChat() && chatIDs.contains(main->selectedChat()->id)) {
        main->setSelectedChat(std::nullopt);
        main->setNewChatTrigger(QUuid::createUuid());
    }
}

void ProjectViewModel::assignChat(const QUuid &chatID, const QUuid &projectID)
{
    ProjectDataService::shared().assignChat(chatID, projectID);
    // Closing the dialog also reaches the main view model through the constructor's connection.
    // The flag falls before the chat is cleared, so listeners to chatToMoveChanged already see the
    // dialog closed.
    setShowMoveChatDialog(false);
    setChatToMove(std::nullopt);
    loadChatsForSelectedProject();
    loadProjects();
}

void ProjectViewModel::assignChat(const QString &chatID, const QString &projectID)
{
    // Text that isn't a UUID parses to the null UUID. If either id is null, nothing is stored and
    // the dialog stays open.
    const QUuid chat(chatID);
    const QUuid project(projectID);
    if (chat.isNull() || project.isNull())
        return;
    assignChat(chat, project);
}

void ProjectViewModel::renameChat(const QUuid &chatID, const QString &newTitle)
{
    PersistenceController &store = PersistenceController::shared();
    const auto rows = store.viewContext().fetch<CDChatSession>(
        FetchRequest::idEquals(chatID).deferringBinaryValues());
    // A failed fetch and an unknown id both end here, before anything is saved or reloaded.
    if (!rows || rows->isEmpty())
        return;
    CDChatSession row = rows->first();
    row.setTitle(newTitle);
    store.save();
    // Only the open project's chats are read again, since project rows carry no chat titles.
    loadChatsForSelectedProject();
}

void ProjectViewModel::renameChat(const QString &chatID, const QString &newTitle)
{
    const QUuid chat(chatID);
    if (!chat.isNull())
        renameChat(chat, newTitle);
}

void ProjectViewModel::selectProject(const Project &project)
{
    // The selection comes first because the load reads it. The search is cleared before the load,
    // so text typed on another project's page doesn't filter this one's chats.
    setSelectedProject(project);
    setDetailSearchText(QString());
    loadChatsForSelectedProject();
}

void ProjectViewModel::selectProject(const QString &projectID)
{
    // The lookup returns a copy, so the reference passed on stays valid even if the project list
    // is replaced meanwhile.
    if (const std::optional<Project> found = project(QUuid(projectID)))
        selectProject(*found);
}

// Closes the page and empties its chats and search, then rereads the projects so that changed
// names and counts show. The list's own search text and both sort orders are left alone and carry
// over to the next page.
void ProjectViewModel::goBackToList()
{
    setSelectedProject(std::nullopt);
    setProjectChats({});
    setDetailSearchText(QString());
    loadProjects();
}

void ProjectViewModel::dismissMoveChatDialog()
{
    setShowMoveChatDialog(false);
    setChatToMove(std::nullopt);
}

void ProjectViewModel::dismissDeleteDialog()
{
    setShowDeleteDialog(false);
    setProjectToDelete(std::nullopt);
}

// Searches the list as last loaded, not the store: a project added since the last loadProjects
// isn't found. The result is a copy, so changing it doesn't alter the list.
std::optional<Project> ProjectViewModel::project(const QUuid &id) const
{
    for (const Project &candidate : m_projects) {
        if (candidate.id == id)
            return candidate;
    }
    return std::nullopt;
}

// Builds new maps on each read, in loaded order and without the search or sort applied.
QVariantList ProjectViewModel::projectRows() const
{
    QVariantList rows;
    for (const Project &project : m_projects)
        rows.append(projectRow(project));
    return rows;
}

QVariant ProjectViewModel::selectedProjectRow() const
{
    return m_selectedProject ? QVariant(projectRow(*m_selectedProject)) : QVariant();
}

QString ProjectViewModel::selectedProjectIDText() const
{
    return m_selectedProject ? projectIDText(m_selectedProject->id) : QString();
}

QVariantList ProjectViewModel::projectChatRows() const
{
    QVariantList rows;
    for (const RecentChat &chat : m_projectChats)
        rows.append(chatRow(chat));
    return rows;
}

QVariant ProjectViewModel::projectToDeleteRow() const
{
    return m_projectToDelete ? QVariant(projectRow(*m_projectToDelete)) : QVariant();
}

QString ProjectViewModel::chatToMoveIDText() const
{
    return m_chatToMove ? projectIDText(m_chatToMove->id) : QString();
}

// Empty both when no chat is waiting and when the waiting chat has no project; chatToMoveIDText
// tells the two apart.
QString ProjectViewModel::chatToMoveProjectIDText() const
{
    return m_chatToMove && m_chatToMove->projectID ? projectIDText(*m_chatToMove->projectID)
                                                   : QString();
}
