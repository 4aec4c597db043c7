/*
 * Runs the project page's header and row actions against the shared project model, the stores and
 * the main view model. Rename, move and delete of a chat take two steps: a request method copies
 * the chat into an optional member, which is the dialog's open state, and the confirm method acts
 * on that copy and clears it. Pin, archive and removal from the project act at once. The page's
 * lists are loaded snapshots, so a flow that writes to the store must reload them afterwards.
 */
#include "ProjectDetailController.h"

#include "chatactions/ChatActions.h"
#include "core/Publish.h"
#include "projectlist/ProjectViewModel.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"
#include "store/ProjectDataService.h"

#include <QVariantMap>

namespace {

// Turns a dialog's chat into a map for QML, or an invalid QVariant when there is none. The chat id
// is upper case while the project id keeps QUuid's lower case, so compare them as UUIDs, not as
// text.
QVariant chatRow(const std::optional<RecentChat> &chat)
{
    if (!chat)
        return {};
    return QVariantMap{
        {QStringLiteral("id"), chat->id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("title"), chat->title},
        {QStringLiteral("projectID"),
         chat->projectID ? chat->projectID->toString(QUuid::WithoutBraces) : QString()}};
}

} // namespace

ProjectDetailController::ProjectDetailController(QObject *parent) : QObject(parent) {}

void ProjectDetailController::setMainViewModel(MainViewModel *main)
{
    publish(m_main, main, this, &ProjectDetailController::mainViewModelChanged);
}

MainViewModel &ProjectDetailController::main() const
{
    // m_main is a QPointer, so a model destroyed elsewhere reads as null and the shared one takes
    // over.
    return m_main ? *m_main : MainViewModel::shared();
}

ProjectViewModel &ProjectDetailController::projects() const
{
    return ProjectViewModel::shared();
}

void ProjectDetailController::setShowProjectRenameDialog(bool show)
{
    publish(m_showProjectRenameDialog, show, this,
            &ProjectDetailController::showProjectRenameDialogChanged);
}

void ProjectDetailController::setProjectRenameText(const QString &text)
{
    publish(m_projectRenameText, text, this, &ProjectDetailController::projectRenameTextChanged);
}

void ProjectDetailController::setShowActionsPopover(bool show)
{
    publish(m_showActionsPopover, show, this, &ProjectDetailController::showActionsPopoverChanged);
}

void ProjectDetailController::setChatRenameText(const QString &text)
{
    publish(m_chatRenameText, text, this, &ProjectDetailController::chatRenameTextChanged);
}

void ProjectDetailController::setSelectedMoveProjectID(const std::optional<QUuid> &id)
{
    publish(m_selectedMoveProjectID, id, this,
            &ProjectDetailController::selectedMoveProjectIDChanged);
}

void ProjectDetailController::setChatForRename(const std::optional<RecentChat> &chat)
{
    // Emits on every call without comparing, as do the move and delete setters below.
    m_chatForRename = chat;
    emit chatForRenameChanged();
}

void ProjectDetailController::setChatForMove(const std::optional<RecentChat> &chat)
{
    m_chatForMove = chat;
    emit chatForMoveChanged();
}

void ProjectDetailController::setChatForDelete(const std::optional<RecentChat> &chat)
{
    m_chatForDelete = chat;
    emit chatForDeleteChanged();
}

std::optional<QUuid> ProjectDetailController::firstSelectableProjectID(const RecentChat &chat) const
{
    for (const Project &project : projects().projects()) {
        // A chat without a project compares as an empty optional, which equals no project's id.
        // With projects A and B listed, a chat in A gets B, and a chat in no project gets A.
        if (std::optional<QUuid>(project.id) != chat.projectID)
            return project.id;
    }
    return std::nullopt;
}

std::optional<RecentChat> ProjectDetailController::pageChat(const QString &chatID) const
{
    // Parsing first makes the lookup independent of letter case. The result is a copy, so a dialog
    // can keep it while the page's list is reloaded.
    const QUuid id(chatID);
    for (const RecentChat &chat : projects().projectChats()) {
        if (chat.id == id)
            return chat;
    }
    return std::nullopt;
}

void ProjectDetailController::goBack()
{
    projects().goBackToList();
}

void ProjectDetailController::requestProjectRename()
{
    const std::optional<Project> &project = projects().selectedProject();
    // The field is filled before the dialog is shown, so it opens with the current name.
    setProjectRenameText(project ? project->name : QString());
    setShowProjectRenameDialog(true);
    setShowActionsPopover(false);
}

void ProjectDetailController::requestProjectDelete()
{
    // Only names the target and raises the project model's delete dialog; nothing is deleted here.
    projects().setProjectToDelete(projects().selectedProject());
    projects().setShowDeleteDialog(true);
    setShowActionsPopover(false);
}

void ProjectDetailController::cancelProjectRename()
{
    setShowProjectRenameDialog(false);
}

void ProjectDetailController::confirmProjectRename()
{
    const QString name = m_projectRenameText.trimmed();
    if (name.isEmpty())
        return;
    // Taken as a copy, so the id stays usable through the reload and the new selection below.
    const std::optional<Project> selected = projects().selectedProject();
    if (!selected)
        return;
    ProjectDataService::shared().renameProject(selected->id, name);
    projects().loadProjects();
    // The selected project is stored apart from the list, so loadProjects alone would leave it
    // with the old name.
    projects().setSelectedProject(projects().project(selected->id));
    setShowProjectRenameDialog(false);
}

void ProjectDetailController::newChat()
{
    main().newChat();
}

void ProjectDetailController::openChat(const QString &chatID)
{
    const QUuid id(chatID);
    if (id.isNull())
        return;
    // Looks in the store rather than in the page's list; when nothing is found, the current screen
    // stays.
    if (const std::optional<RecentChat> stored = ChatDataService::shared().loadSession(id))
        main().openChat(*stored);
}

void ProjectDetailController::requestChatRename(const QString &chatID)
{
    const std::optional<RecentChat> chat = pageChat(chatID);
    if (!chat)
        return;
    setChatForRename(chat);
    setChatRenameText(chat->title);
}

void ProjectDetailController::togglePin(const QString &chatID)
{
    const QUuid id(chatID);
    if (id.isNull())
        return;
    main().chatLists()->togglePin(id);
    projects().loadChatsForSelectedProject();
}

void ProjectDetailController::archiveChat(const QString &chatID)
{
    const QUuid id(chatID);
    if (id.isNull())
        return;
    main().archiveChat(id);
    projects().loadChatsForSelectedProject();
}

void ProjectDetailController::requestChatMove(const QString &chatID)
{
    const std::optional<RecentChat> chat = pageChat(chatID);
    if (!chat)
        return;
    setChatForMove(chat);
    // Preselects a destination. When the chat's own project is the only one this is empty, and
    // confirmChatMove then does nothing until one is chosen.
    setSelectedMoveProjectID(firstSelectableProjectID(*chat));
}

void ProjectDetailController::removeChatFromProject(const QString &chatID)
{
    const QUuid id(chatID);
    if (id.isNull())
        return;
    ProjectDataService::shared().removeChatFromProject(id);
    // Three views change: the page's rows, the projects with their chat counts, and the recent
    // chats.
    projects().loadChatsForSelectedProject();
    projects().loadProjects();
    main().chatLists()->loadRecentChats();
}

void ProjectDetailController::requestChatDelete(const QString &chatID)
{
    if (const std::optional<RecentChat> chat = pageChat(chatID))
        setChatForDelete(chat);
}

void ProjectDetailController::cancelChatRename()
{
    setChatForRename(std::nullopt);
}

void ProjectDetailController::confirmChatRename()
{
    if (!m_chatForRename)
        return;
    // The id is read from m_chatForRename, so the member is cleared only after the rename.
    projects().renameChat(m_chatForRename->id, m_chatRenameText);
    main().chatLists()->loadRecentChats();
    setChatForRename(std::nullopt);
}

void ProjectDetailController::cancelChatMove()
{
    setChatForMove(std::nullopt);
    setSelectedMoveProjectID(std::nullopt);
}

void ProjectDetailController::confirmChatMove()
{
    // Without a chosen destination the chat stays set, which keeps the dialog open.
    if (!m_chatForMove || !m_selectedMoveProjectID)
        return;
    // assignChat already reloads the page's chats and the projects, which leaves only the recent
    // chats to refresh here.
    projects().assignChat(m_chatForMove->id, *m_selectedMoveProjectID);
    main().chatLists()->loadRecentChats();
    setChatForMove(std::nullopt);
    setSelectedMoveProjectID(std::nullopt);
}

void ProjectDetailController::cancelChatDelete()
{
    setChatForDelete(std::nullopt);
}

void ProjectDetailController::confirmChatDelete()
{
    if (!m_chatForDelete)
        return;
    // The same delete as everywhere else: the chat screen must not save the deleted chat back.
    // It reloads the project's chats, the projects and the recent chats.
    ChatActions().remove(m_chatForDelete->id);
    // Cleared last, because the delete above takes its id from this member.
    setChatForDelete(std::nullopt);
}

QVariant ProjectDetailController::chatForRenameRow() const
{
    return chatRow(m_chatForRename);
}

QVariant ProjectDetailController::chatForMoveRow() const
{
    return chatRow(m_chatForMove);
}

QVariant ProjectDetailController::chatForDeleteRow() const
{
    return chatRow(m_chatForDelete);
}

QString ProjectDetailController::selectedMoveProjectIDText() const
{
    return m_selectedMoveProjectID ? m_selectedMoveProjectID->toString(QUuid::WithoutBraces)
                                   : QString();
}

void ProjectDetailController::setSelectedMoveProjectIDText(const QString &id)
{
    const QUuid parsed(id);
    // Blank or malformed text parses to the null UUID and is stored as no choice, so
    // confirmChatMove never gets a null project id from here.
    setSelectedMoveProjectID(parsed.isNull() ? std::nullopt : std::optional<QUuid>(parsed));
}
