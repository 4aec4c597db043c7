/*
 * Ties one chat session to the application around it. Signals from the main model, the project
 * model, the session and the dialogs come in here, and the screen answers by loading a chat into
 * the session, by updating the interaction lock and the local-dialog flag, or by passing an action
 * on to ChatActions. m_appeared gates most of this: selection changes, lock updates and dialog
 * updates have an effect only between appear() and disappear(). The session and the screen's
 * appearance may come in either order, since setViewModel() repeats appear() when the screen is
 * already shown.
 */
#include "ChatScreenController.h"

#include "chat/ChatViewModel.h"
#include "composer/SpeechRecognitionService.h"
#include "core/Graphemes.h"
#include "core/Publish.h"
#include "projectlist/ProjectViewModel.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"
#include "store/ProjectDataService.h"
#include "store/UnreadableChatArchive.h"

#include <QDir>

ChatScreenController::ChatScreenController(QObject *parent)
    : QObject(parent), m_main(&MainViewModel::shared()), m_actions(new ChatActions(this)),
      m_createProjectDialog(new CreateProjectDialogState(this))
{
    // The rename and delete setters update the local-dialog flag themselves. This dialog keeps its
    // own state object, so its signal has to feed the same flag.
    connect(m_createProjectDialog, &CreateProjectDialogState::shownChanged, this,
            &ChatScreenController::updateLocalDialogFlag);
    connect(m_actions, &ChatActions::exportAlertMessageChanged, this,
            &ChatScreenController::exportAlertMessageChanged);
    connect(m_actions, &ChatActions::shareNoticeChanged, this,
            &ChatScreenController::shareNoticeChanged);
    MainViewModel &mainModel = main();
    connect(&mainModel, &MainViewModel::selectedChatChanged, this,
            &ChatScreenController::handleSelectionChanged);
    // The trigger works apart from the selection. Asking for a new chat while none is selected
    // leaves the selected ID as it was, and handleSelectionChanged() would return early.
    connect(&mainModel, &MainViewModel::newChatTriggerChanged, this, [this] {
        if (m_appeared && m_viewModel)
            m_viewModel->startNewChat(selectedProjectID());
    });
    connect(&mainModel, &MainViewModel::pinnedChatIDsChanged, this,
            &ChatScreenController::isCurrentChatPinnedChanged);
    connect(&ProjectViewModel::shared(), &ProjectViewModel::showMoveChatDialogChanged, this,
            &ChatScreenController::handleMoveDialogChanged);
}

ChatScreenController::~ChatScreenController()
{
    // This has to run while the session's callbacks are still set: keepReplySoFar() may save the
    // partial reply, and onChatSaved is what puts that save into the recent chats.
    disappear();
    // The session may outlive this screen for a moment; it must not call into it.
    if (m_viewModel) {
        m_viewModel->onChatSaved = nullptr;
        m_viewModel->onAssistantResponseCompleted = nullptr;
        m_viewModel->onPromptEnhancementCompleted = nullptr;
    }
}

MainViewModel &ChatScreenController::main() const
{
    // The guarded pointer turns null when the model is destroyed; callers then get the shared
    // instance instead of a dangling reference.
    return m_main ? *m_main : MainViewModel::shared();
}

std::optional<QUuid> ChatScreenController::selectedProjectID() const
{
    const std::optional<Project> &project = ProjectViewModel::shared().selectedProject();
    return project ? std::optional<QUuid>(project->id) : std::nullopt;
}

void ChatScreenController::setViewModel(ChatViewModel *viewModel)
{
    // Setting the same session again must stop here, because appear() below would reload the
    // selected chat and reset the composer.
    if (viewModel == m_viewModel)
        return;
    if (m_viewModel)
        disconnect(m_viewModel, nullptr, this, nullptr);
    // The dialog was for the chat of the session that goes.
    m_createProjectDialog->close();
    m_viewModel = viewModel;
    if (viewModel) {
        connect(viewModel, &ChatViewModel::isStreamingChanged, this,
                &ChatScreenController::updateLock);
        connect(viewModel, &ChatViewModel::isEnhancingPromptChanged, this,
                &ChatScreenController::updateLock);
        connect(viewModel, &ChatViewModel::createProjectRequested, m_createProjectDialog,
                &CreateProjectDialogState::open);
        connect(viewModel, &ChatViewModel::currentChatIDChanged, this,
                &ChatScreenController::isCurrentChatPinnedChanged);
        // Only fills a gap. A service that was set before stays in use when the session changes,
        // for as long as that service exists.
        if (!m_speechService)
            setSpeechService(viewModel->speechService());
    }
    emit viewModelChanged();
    emit isCurrentChatPinnedChanged();
    // A session that arrives after the screen was shown still needs its callbacks and its chat.
    // One that arrives earlier gets them from the later appear().
    if (m_appeared)
        appear();
}

void ChatScreenController::setSpeechService(SpeechRecognitionService *service)
{
    if (service == m_speechService)
        return;
    if (m_speechService)
        disconnect(m_speechService, nullptr, this, nullptr);
    m_speechService = service;
    if (service) {
        connect(service, &SpeechRecognitionService::isRecordingChanged, this,
                &ChatScreenController::isDictatingChanged);
    }
    emit speechServiceChanged();
    // The new service may be in a different recording state from the old one, and no signal of its
    // own would report that.
    emit isDictatingChanged();
}

bool ChatScreenController::isDictating() const
{
    return m_speechService && m_speechService->isRecording();
}

void ChatScreenController::setShowRenameDialog(bool show)
{
    if (!publish(m_showRenameDialog, show, this, &ChatScreenController::showRenameDialogChanged))
        return;
    updateLocalDialogFlag();
}

void ChatScreenController::setShowDeleteConfirmation(bool show)
{
    if (!publish(m_showDeleteConfirmation, show, this,
                 &ChatScreenController::showDeleteConfirmationChanged))
        return;
    updateLocalDialogFlag();
}

void ChatScreenController::setShowActionsPopover(bool show)
{
    // Unlike the rename and delete dialogs, the popover does not count towards the local-dialog
    // flag, so nothing else is updated here.
    publish(m_showActionsPopover, show, this, &ChatScreenController::showActionsPopoverChanged);
}

void ChatScreenController::setRenameText(const QString &text)
{
    publish(m_renameText, text, this, &ChatScreenController::renameTextChanged);
}

void ChatScreenController::setShowNoInternetAlert(bool show)
{
    publish(m_showNoInternetAlert, show, this, &ChatScreenController::showNoInternetAlertChanged);
}

void ChatScreenController::setIsAtBottom(bool atBottom)
{
    publish(m_isAtBottom, atBottom, this, &ChatScreenController::isAtBottomChanged);
}

bool ChatScreenController::isCurrentChatPinned() const
{
    // A chat has no ID before its first send, and an incognito chat is not given one, so neither
    // can be pinned.
    if (!m_viewModel || !m_viewModel->activeChatID())
        return false;
    return main().chatLists()->pinnedChatIDs().contains(*m_viewModel->activeChatID());
}

// --- lifecycle -------------------------------------------------------------------------------

void ChatScreenController::appear()
{
    // Set even without a session, because setViewModel() looks at it to decide whether to finish
    // the work below.
    m_appeared = true;
    if (!m_viewModel)
        return;
    // The callbacks are plain functions stored in the session. Qt does not cut them when this
    // object dies, as it does with connections, so each one checks the guarded pointer first.
    QPointer<ChatScreenController> self(this);
    m_viewModel->onChatSaved = [self](const RecentChat &chat) {
        if (self)
            self->main().chatLists()->addRecentChat(chat);
    };
    // A finished reply and a finished prompt rewrite raise the same counter by one each.
    const auto count = [self] {
        if (self)
            self->countCompletedActivity();
    };
    m_viewModel->onAssistantResponseCompleted = count;
    m_viewModel->onPromptEnhancementCompleted = count;
    // Remembered before loading, so that a later selection signal with the same ID does not load
    // the chat a second time.
    m_lastSelectedChatID = main().selectedChatID();
    applySelectedChat();
}

void ChatScreenController::disappear()
{
    // The destructor calls this again after the view may already have done so; the second call
    // must not clear flags that another screen has set since.
    if (!m_appeared)
        return;
    m_appeared = false;
    // The session ends with the screen.
    if (m_viewModel)
        m_viewModel->keepReplySoFar();
    // Checks the guarded pointer and does not go through main(), which would reach for the shared
    // instance when the model is already gone.
    if (!m_main)
        return;
    m_main->setChatInteractionLocked(false);
    m_main->setLocalDialogPresented(false);
}

void ChatScreenController::applySelectedChat()
{
    if (!m_viewModel)
        return;
    if (const std::optional<RecentChat> &chat = main().selectedChat())
        loadChat(*chat);
    else
        m_viewModel->startNewChat(selectedProjectID());
}

void ChatScreenController::startNewChatInSelectedProject()
{
    if (m_viewModel)
        m_viewModel->startNewChat(selectedProjectID());
}

void ChatScreenController::handleSelectionChanged()
{
    const QString id = main().selectedChatID();
    // The signal can come without a different chat being selected. Loading again would abandon a
    // reply in flight and empty the composer.
    if (id == m_lastSelectedChatID)
        return;
    m_lastSelectedChatID = id;
    if (m_appeared)
        applySelectedChat();
}

void ChatScreenController::handleMoveDialogChanged()
{
    // The signal comes on opening and on closing, and only closing matters. The stored chat is
    // then read again, since a move may have changed its project, and it is loaded as a reload so
    // that the draft survives.
    if (!m_appeared || !m_viewModel || ProjectViewModel::shared().showMoveChatDialog())
        return;
    const std::optional<QUuid> id = m_viewModel->activeChatID();
    if (!id)
        return;
    if (const std::optional<RecentChat> stored = ChatDataService::shared().loadSession(*id))
        loadChat(*stored, true);
}

void ChatScreenController::loadChat(const RecentChat &chat, bool reload)
{
    if (reload)
        m_viewModel->reloadChat(chat);
    else
        m_viewModel->loadChat(chat);
    // The archive is asked only when the chat came back with no messages. In the other case the
    // list stays empty, which also clears the notice of the chat shown before.
    const QStringList kept =
        chat.messages.isEmpty() ? UnreadableChatArchive::keptFiles(chat.id) : QStringList();
    setUnreadableNotice(
        kept.isEmpty()
            ? QString()
            : LanguageHandler::localized(
                  QStringLiteral(
                      "The messages of this chat could not be read. They were kept unchanged in %1."))
                  .arg(QDir::toNativeSeparators(kept.last())));
}

void ChatScreenController::setUnreadableNotice(const QString &notice)
{
    publish(m_unreadableNotice, notice, this, &ChatScreenController::unreadableNoticeChanged);
}

void ChatScreenController::updateLock()
{
    // Off screen the lock is left alone; otherwise a session that is still working could set it
    // again after disappear() cleared it.
    if (!m_viewModel || !m_appeared)
        return;
    main().setChatInteractionLocked(m_viewModel->isStreaming() || m_viewModel->isEnhancingPrompt());
}

void ChatScreenController::updateLocalDialogFlag()
{
    if (!m_appeared)
        return;
    // Worked out from all three dialogs each time, so closing one does not clear the flag while
    // another is still open.
    main().setLocalDialogPresented(m_showRenameDialog || m_showDeleteConfirmation ||
                                   m_createProjectDialog->isShown());
}

void ChatScreenController::countCompletedActivity()
{
    main().preferences()->setSearchQueriesCount(main().preferences()->searchQueriesCount() + 1);
}

// --- title bar actions -----------------------------------------------------------------------

void ChatScreenController::openRenameDialog()
{
    // Filled in before the dialog is shown, so that it opens with the current title.
    setRenameText(m_viewModel ? m_viewModel->chatTitle() : QString());
    setShowRenameDialog(true);
    setShowActionsPopover(false);
}

void ChatScreenController::confirmRename()
{
    // The open session keeps the title it shows; the shared action refreshes the lists.
    std::optional<QUuid> id;
    if (m_viewModel) {
        // The session trims the text and ignores a blank one. The title is therefore read back
        // from it below: "  Trip " is stored as "Trip", and blank input passes on the title the
        // chat already had.
        m_viewModel->renameCurrentChat(m_renameText);
        id = m_viewModel->activeChatID();
    }
    // With no stored chat, or when the shared action reports failure, the lists are reloaded here
    // instead.
    if (!id || !m_actions->rename(*id, m_viewModel->chatTitle())) {
        main().chatLists()->loadRecentChats();
        ProjectViewModel::shared().loadChatsForSelectedProject();
    }
    setShowRenameDialog(false);
}

void ChatScreenController::openDeleteConfirmation()
{
    setShowDeleteConfirmation(true);
    setShowActionsPopover(false);
}

void ChatScreenController::confirmDelete()
{
    // The ID is taken first because startNewChat() clears it. A chat without an ID has nothing to
    // remove, so it only gets the list reload and the fresh chat.
    const std::optional<QUuid> deleted = m_viewModel ? m_viewModel->activeChatID() : std::nullopt;
    if (deleted && !m_actions->remove(*deleted)) {
        // The store still holds the chat: it stays open, and the shared action's alert says why.
        setShowDeleteConfirmation(false);
        return;
    }
    if (!deleted)
        main().chatLists()->loadRecentChats();
    // Comes after the removal has succeeded. Starting a new chat abandons a running reply without
    // saving it, so this step does not write the deleted chat back.
    if (m_viewModel)
        m_viewModel->startNewChat(std::nullopt);
    main().newChat();
    setShowDeleteConfirmation(false);
}

void ChatScreenController::togglePinCurrentChat()
{
    if (m_viewModel && m_viewModel->activeChatID())
        m_actions->togglePin(*m_viewModel->activeChatID());
    setShowActionsPopover(false);
}

void ChatScreenController::archiveCurrentChat()
{
    // Without an ID there is nothing to archive, but the screen still moves on to a new chat.
    if (m_viewModel && m_viewModel->activeChatID())
        m_actions->archive(*m_viewModel->activeChatID());
    main().newChat();
    setShowActionsPopover(false);
}

void ChatScreenController::openMoveChatDialogForCurrentChat()
{
    if (!m_viewModel || !m_viewModel->activeChatID()) {
        setShowActionsPopover(false);
        return;
    }
    const QUuid id = *m_viewModel->activeChatID();
    ProjectViewModel *projects = &ProjectViewModel::shared();
    // Read from the store again, so that the dialog offers the projects as they are now.
    projects->setProjects(ProjectDataService::shared().loadAllProjects());
    std::optional<RecentChat> chat = ChatDataService::shared().loadSession(id);
    if (!chat) {
        // The store may have no copy of the open chat. The dialog then gets one made from the
        // session's ID, title and project, with an empty message list and the current time.
        chat = RecentChat{id,
                          m_viewModel->chatTitle(),
                          {},
                          m_viewModel->clock().now(),
                          m_viewModel->activeProjectID()};
    }
    // The chat has to be in place before the flag goes up, since showing the dialog is what lets
    // the user act on it.
    projects->setChatToMove(chat);
    projects->setShowMoveChatDialog(true);
    setShowActionsPopover(false);
}

void ChatScreenController::reloadProjectLists()
{
    ProjectViewModel *projects = &ProjectViewModel::shared();
    projects->setProjects(ProjectDataService::shared().loadAllProjects());
    projects->loadChatsForSelectedProject();
}

void ChatScreenController::removeCurrentChatFromProject()
{
    const std::optional<QUuid> id = m_viewModel ? m_viewModel->activeChatID() : std::nullopt;
    if (m_viewModel)
        m_viewModel->removeCurrentChatFromProject();
    // The session has already dropped the project and saved itself. For a chat with an ID the
    // shared action does the rest; without one only the lists need reading again.
    if (id) {
        m_actions->removeFromProject(*id);
    } else {
        reloadProjectLists();
        main().chatLists()->loadRecentChats();
    }
    setShowActionsPopover(false);
}

void ChatScreenController::exportCurrentChat(const QString &rawFormat)
{
    // An unknown format name does nothing, and the popover stays open.
    if (const std::optional<ChatExportFormat> format = chatExportFormatFromRawValue(rawFormat))
        exportCurrentChat(*format);
}

void ChatScreenController::exportCurrentChat(ChatExportFormat format)
{
    setShowActionsPopover(false);
    if (!m_viewModel)
        return;
    // Exports what the session holds now, not the stored copy, so an incognito chat can be
    // exported too. Such a chat gets a fresh ID for the export alone; the session does not take it
    // over.
    const RecentChat chat{m_viewModel->activeChatID().value_or(QUuid::createUuid()),
                          m_viewModel->chatTitle(), m_viewModel->messages(),
                          m_viewModel->clock().now(), std::nullopt};
    m_actions->exportChat(chat, format);
}

// --- create-project dialog -------------------------------------------------------------------

void ChatScreenController::cancelCreateProject()
{
    m_createProjectDialog->close();
}

void ChatScreenController::createProjectFromDialog()
{
    if (!m_viewModel)
        return;
    // Trimmed before it is cut, so leading spaces do not use up the limit. Graphemes::left()
    // counts whole characters as a reader sees them, so an emoji at the limit is not split.
    const QString name =
        Graphemes::left(m_createProjectDialog->name().trimmed(), InputLimits::nameCharacters);
    if (name.isEmpty())
        return;
    // The project must exist first because the session needs its ID. Assigning also saves the
    // chat, and the lists are reloaded after that to show it in its new place.
    m_viewModel->assignCurrentChat(ProjectDataService::shared().createProject(name));
    m_createProjectDialog->close();
    reloadProjectLists();
    main().chatLists()->loadRecentChats();
}

// --- share -----------------------------------------------------------------------------------

QString ChatScreenController::shareText() const
{
    return m_viewModel ? ChatActions::shareText(m_viewModel->messages()) : QString();
}
