/*
 * Backs the chats screen: it loads chats and projects from the store, hands them to the list model
 * and keeps the state of the rename, move and delete dialogs. Each dialog follows one path: a
 * request finds the chat among those loaded and keeps a copy, which opens the dialog; confirming
 * acts on that copy through the chat actions, reloads where needed and clears it; cancelling only
 * clears it. Ids cross to QML as text and are parsed on the way back, and a text that is no id
 * makes an operation do nothing.
 */
#include "ChatsViewModel.h"

#include "core/Publish.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"
#include "store/ProjectDataService.h"

#include <QHash>
#include <QVariantMap>

namespace {

// Both malformed text and the all-zero id give none, since QUuid::fromString returns a null id for
// either. Surrounding spaces are ignored.
std::optional<QUuid> parseID(const QString &text)
{
    const QUuid id = QUuid::fromString(text.trimmed());
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// A null pointer value reaches QML as null, whereas an empty QVariant would arrive as undefined. A
// chat without a project has an empty projectId, which projectNameOf in turn answers with null.
QVariant chatValue(const std::optional<RecentChat> &chat)
{
    if (!chat)
        return QVariant::fromValue(nullptr);
    return QVariantMap{
        {QStringLiteral("id"), idText(chat->id)},
        {QStringLiteral("title"), chat->title},
        {QStringLiteral("projectId"), chat->projectID ? idText(*chat->projectID) : QString()}};
}

} // namespace

ChatsViewModel::ChatsViewModel(QObject *parent)
    : QObject(parent), m_main(&MainViewModel::shared()), m_chats(new ChatListModel(true, this)),
      m_actions(new ChatActions(this))
{
    // The count text depends on both the listed chats and the interface language, so a change of
    // either one has to announce it.
    connect(m_chats, &ChatListModel::listChanged, this, &ChatsViewModel::countTextChanged);
    connect(&LanguageHandler::shared(), &LanguageHandler::languageChanged, this,
            &ChatsViewModel::countTextChanged);
}

QString ChatsViewModel::countText() const
{
    return LanguageHandler::localized(QStringLiteral("%d Chats"))
        .replace(QStringLiteral("%d"), QString::number(m_chats->chatCount()));
}

MainViewModel &ChatsViewModel::main() const
{
    // The guarded pointer turns null once the main view model is destroyed; the shared one is then
    // asked for again instead of following a dangling pointer.
    return m_main ? *m_main : MainViewModel::shared();
}

void ChatsViewModel::setRenameText(const QString &text)
{
    publish(m_renameText, text, this, &ChatsViewModel::renameTextChanged);
}

void ChatsViewModel::setSelectedMoveProjectID(const std::optional<QUuid> &id)
{
    publish(m_selectedMoveProjectID, id, this, &ChatsViewModel::selectedMoveProjectIDChanged);
}

std::optional<QString> ChatsViewModel::projectName(const std::optional<QUuid> &id) const
{
    if (!id)
        return std::nullopt;
    for (const Project &project : m_allProjects) {
        if (project.id == *id)
            return project.name;
    }
    return std::nullopt;
}

// With projects A and B loaded, a chat in A gets B and a chat in no project gets A. If A is the
// only one, a chat in A gets none, and confirmMove then does nothing until a project is chosen.
std::optional<QUuid> ChatsViewModel::firstSelectableProjectID(const RecentChat &chat) const
{
    for (const Project &project : m_allProjects) {
        if (!chat.projectID || project.id != *chat.projectID)
            return project.id;
    }
    return std::nullopt;
}

void ChatsViewModel::prepareAhead()
{
    // The summaries are loaded inside the callback, so they are asked for only once the read ahead
    // has finished. The callback holds no view model, so none has to exist yet.
    ChatDataService::shared().summaries().whenReadAhead(
        PersistenceController::shared().viewContext(),
        [] { ChatListModel::prepare(ChatDataService::shared().loadChatSummaries()); });
}

void ChatsViewModel::reloadLists(bool withRecentChats)
{
    m_allChats = ChatDataService::shared().loadChatSummaries();
    m_allProjects = ProjectDataService::shared().loadAllProjects();
    QHash<QUuid, QString> names;
    for (const Project &project : std::as_const(m_allProjects)) {
        // Should two projects share an id, the first one's name is kept, the same one projectName
        // finds.
        if (!names.contains(project.id))
            names.insert(project.id, project.name);
    }
    m_chats->setProjectNames(names);
    m_chats->setChats(m_allChats);
    emit projectsChanged();
    if (withRecentChats)
        main().chatLists()->loadRecentChats();
}

void ChatsViewModel::newChat()
{
    main().newChat();
}

// Looks only in the chats of the last reload, so one stored since then is not found and its dialog
// does not open.
std::optional<RecentChat> ChatsViewModel::loadedChat(const QString &id) const
{
    const std::optional<QUuid> parsed = parseID(id);
    if (!parsed)
        return std::nullopt;
    for (const RecentChat &chat : m_allChats) {
        if (chat.id == *parsed)
            return chat;
    }
    return std::nullopt;
}

void ChatsViewModel::openChat(const QString &id)
{
    const std::optional<QUuid> parsed = parseID(id);
    if (!parsed || main().isChatInteractionLocked())
        return;
    // Read from the store by id rather than taken from m_allChats, whose summaries hold no
    // conversation. A chat deleted since the last reload gives none, and nothing opens.
    if (const std::optional<RecentChat> chat = ChatDataService::shared().loadSession(*parsed))
        main().openChat(*chat);
}

void ChatsViewModel::togglePin(const QString &id)
{
    // The list follows the marks by itself: the stored chats did not change.
    if (const std::optional<QUuid> parsed = parseID(id))
        m_actions->togglePin(*parsed);
}

void ChatsViewModel::archive(const QString &id)
{
    if (const std::optional<QUuid> parsed = parseID(id))
        m_actions->archive(*parsed);
}

void ChatsViewModel::exportChat(const QString &id, const QString &rawFormat)
{
    m_actions->exportStoredChat(id, rawFormat);
}

void ChatsViewModel::renameChatSession(const QUuid &id, const QString &title)
{
    // The lists are read again only when the action reports that it renamed the chat.
    if (m_actions->rename(id, title))
        reloadLists(false);
}

// --- dialogs ---------------------------------------------------------------------------------

void ChatsViewModel::setChatForRename(const std::optional<RecentChat> &chat)
{
    m_chatForRename = chat;
    emit chatForRenameChanged();
}

void ChatsViewModel::setChatForMove(const std::optional<RecentChat> &chat)
{
    m_chatForMove = chat;
    emit chatForMoveChanged();
}

void ChatsViewModel::setChatForDelete(const std::optional<RecentChat> &chat)
{
    m_chatForDelete = chat;
    emit chatForDeleteChanged();
}

void ChatsViewModel::requestRename(const QString &id)
{
    const std::optional<RecentChat> chat = loadedChat(id);
    if (!chat)
        return;
    // The text field starts from the current title on each request, so what was left from a
    // cancelled rename does not come back.
    setChatForRename(chat);
    setRenameText(chat->title);
}

void ChatsViewModel::confirmRename()
{
    if (!m_chatForRename)
        return;
    // The id is passed by reference out of m_chatForRename, so the chat may be cleared only after
    // the call. The dialog closes even when nothing was renamed.
    renameChatSession(m_chatForRename->id, m_renameText);
    setChatForRename(std::nullopt);
}

void ChatsViewModel::cancelRename()
{
    setChatForRename(std::nullopt);
}

void ChatsViewModel::requestMove(const QString &id)
{
    const std::optional<RecentChat> chat = loadedChat(id);
    if (!chat)
        return;
    setChatForMove(chat);
    // Preselects a project the chat is not already in, or clears the choice if there is none.
    setSelectedMoveProjectID(firstSelectableProjectID(*chat));
}

void ChatsViewModel::confirmMove()
{
    if (!m_chatForMove || !m_selectedMoveProjectID)
        return;
    m_actions->moveToProject(m_chatForMove->id, *m_selectedMoveProjectID);
    // Reloaded before the dialog's state is cleared, so the lists are already up to date when the
    // dialog closes.
    reloadLists(false);
    setChatForMove(std::nullopt);
    setSelectedMoveProjectID(std::nullopt);
}

void ChatsViewModel::cancelMove()
{
    // The choice is cleared along with the chat, so that it does not outlive the dialog it was
    // made in.
    setChatForMove(std::nullopt);
    setSelectedMoveProjectID(std::nullopt);
}

void ChatsViewModel::requestDelete(const QString &id)
{
    if (const std::optional<RecentChat> chat = loadedChat(id))
        setChatForDelete(chat);
}

void ChatsViewModel::confirmDelete()
{
    if (!m_chatForDelete)
        return;
    m_actions->remove(m_chatForDelete->id);
    reloadLists(false);
    setChatForDelete(std::nullopt);
}

void ChatsViewModel::cancelDelete()
{
    setChatForDelete(std::nullopt);
}

QVariant ChatsViewModel::projectNameOf(const QString &projectId) const
{
    const std::optional<QString> name = projectName(parseID(projectId));
    return name ? QVariant(*name) : QVariant::fromValue(nullptr);
}

// --- QML values ------------------------------------------------------------------------------

QVariantList ChatsViewModel::projectsForQml() const
{
    QVariantList list;
    for (const Project &project : m_allProjects) {
        list.append(QVariantMap{{QStringLiteral("id"), idText(project.id)},
                                {QStringLiteral("name"), project.name}});
    }
    return list;
}

QVariant ChatsViewModel::chatForRenameValue() const
{
    return chatValue(m_chatForRename);
}

QVariant ChatsViewModel::chatForMoveValue() const
{
    return chatValue(m_chatForMove);
}

QVariant ChatsViewModel::chatForDeleteValue() const
{
    return chatValue(m_chatForDelete);
}

QVariant ChatsViewModel::selectedMoveProjectIDValue() const
{
    return m_selectedMoveProjectID ? QVariant(idText(*m_selectedMoveProjectID))
                                   : QVariant::fromValue(nullptr);
}

void ChatsViewModel::setSelectedMoveProjectIDValue(const QVariant &value)
{
    // Null and undefined from QML both clear the choice, as does text that is not an id.
    const bool none = !value.isValid() || value.isNull();
    setSelectedMoveProjectID(none ? std::nullopt : parseID(value.toString()));
}
