#pragma once

#include "chat/ChatViewModel.h"
#include "chat/CreateProjectDialogState.h"
#include "chatactions/ChatActions.h"
#include "chatexport/ChatExportFormat.h"
#include "chatexport/ExportResult.h"
#include "composer/SpeechRecognitionService.h"
#include "core/InputLimits.h"
#include "core/RecentChat.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class MainViewModel;

// The chat screen's own state and actions around its session: which chat the session shows,
// the application flags the screen keeps (chat-interaction lock, local dialog), the title
// bar's actions and the screen's dialogs, the create-project dialog among them (the composer
// asks the session for it, and the session passes the request on). ChatView.qml makes one next to
// its ChatViewModel; appear() and disappear() follow the screen. Main thread only.
class ChatScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChatViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    // The session's dictation; whatever the session offers unless set.
    Q_PROPERTY(SpeechRecognitionService *speechService READ speechService WRITE setSpeechService
                   NOTIFY speechServiceChanged)
    Q_PROPERTY(bool isDictating READ isDictating NOTIFY isDictatingChanged)
    Q_PROPERTY(bool showRenameDialog READ showRenameDialog WRITE setShowRenameDialog NOTIFY
                   showRenameDialogChanged)
    Q_PROPERTY(bool showDeleteConfirmation READ showDeleteConfirmation WRITE
                   setShowDeleteConfirmation NOTIFY showDeleteConfirmationChanged)
    Q_PROPERTY(bool showActionsPopover READ showActionsPopover WRITE setShowActionsPopover NOTIFY
                   showActionsPopoverChanged)
    Q_PROPERTY(QString renameText READ renameText WRITE setRenameText NOTIFY renameTextChanged)
    Q_PROPERTY(CreateProjectDialogState *createProjectDialog READ createProjectDialog CONSTANT)
    // The export alert's text (already in the interface language), undefined while no alert.
    Q_PROPERTY(
        QVariant exportAlertMessage READ exportAlertMessageValue NOTIFY exportAlertMessageChanged)
    Q_PROPERTY(bool exportAlertIsSuccess READ exportAlertIsSuccess NOTIFY exportAlertMessageChanged)
    // The offline alert; the message list raises it before a regeneration.
    Q_PROPERTY(bool showNoInternetAlert READ showNoInternetAlert WRITE setShowNoInternetAlert NOTIFY
                   showNoInternetAlertChanged)
    // The end of the message list is on screen; the message list keeps it.
    Q_PROPERTY(bool isAtBottom READ isAtBottom WRITE setIsAtBottom NOTIFY isAtBottomChanged)
    Q_PROPERTY(bool isCurrentChatPinned READ isCurrentChatPinned NOTIFY isCurrentChatPinnedChanged)
    // A note after sharing, in the interface language; "" when none.
    Q_PROPERTY(QString shareNotice READ shareNotice WRITE setShareNotice NOTIFY shareNoticeChanged)
    // Says that the shown chat's stored messages could not be read and where their bytes were
    // kept, in the interface language; "" when none.
    Q_PROPERTY(QString unreadableNotice READ unreadableNotice WRITE setUnreadableNotice NOTIFY
                   unreadableNoticeChanged)

public:
    // The create-project dialog's name keeps at most this many characters, whatever set it.
    static constexpr int projectNameLimit = InputLimits::nameCharacters;
    // A mail link longer than this (in encoded bytes) is not handed to the mail program; the
    // text is copied instead. Desktop handlers get the link as one command-line argument.
    static constexpr qsizetype mailLinkLimit = ChatActions::mailLinkLimit;

    explicit ChatScreenController(QObject *parent = nullptr);
    // Leaving the screen clears the flags it keeps.
    ~ChatScreenController() override;

    ChatViewModel *viewModel() const { return m_viewModel; }
    void setViewModel(ChatViewModel *viewModel);
    SpeechRecognitionService *speechService() const { return m_speechService; }
    void setSpeechService(SpeechRecognitionService *service);
    bool isDictating() const;

    bool showRenameDialog() const { return m_showRenameDialog; }
    void setShowRenameDialog(bool show);
    bool showDeleteConfirmation() const { return m_showDeleteConfirmation; }
    void setShowDeleteConfirmation(bool show);
    bool showActionsPopover() const { return m_showActionsPopover; }
    void setShowActionsPopover(bool show);
    QString renameText() const { return m_renameText; }
    void setRenameText(const QString &text);
    CreateProjectDialogState *createProjectDialog() const { return m_createProjectDialog; }
    std::optional<QString> exportAlertMessage() const { return m_actions->exportAlertMessage(); }
    bool exportAlertIsSuccess() const { return m_actions->exportAlertIsSuccess(); }
    bool showNoInternetAlert() const { return m_showNoInternetAlert; }
    void setShowNoInternetAlert(bool show);
    bool isAtBottom() const { return m_isAtBottom; }
    void setIsAtBottom(bool atBottom);
    bool isCurrentChatPinned() const;
    QString shareNotice() const { return m_actions->shareNotice(); }
    void setShareNotice(const QString &notice) { m_actions->setShareNotice(notice); }
    QString unreadableNotice() const { return m_unreadableNotice; }
    void setUnreadableNotice(const QString &notice);
    // The stored-chat actions this screen shares with the chat lists.
    ChatActions *actions() const { return m_actions; }

    // The screen is shown: the session reports its saves and completions to the application
    // state, and shows the selected chat (or a new one).
    Q_INVOKABLE void appear();
    // The screen goes: the lock and the local-dialog flag are cleared.
    Q_INVOKABLE void disappear();
    // The selected chat, else a new chat in the project open on the projects screen.
    Q_INVOKABLE void applySelectedChat();
    // A new chat in the project open on the projects screen; also ends incognito mode.
    Q_INVOKABLE void startNewChatInSelectedProject();

    // Title bar and its actions popover.
    Q_INVOKABLE void openRenameDialog();
    Q_INVOKABLE void confirmRename();
    Q_INVOKABLE void openDeleteConfirmation();
    // Deletes the open chat and starts an empty one; a delete the store could not save keeps
    // the chat open and raises "Couldn't Delete Chat".
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void togglePinCurrentChat();
    Q_INVOKABLE void archiveCurrentChat();
    Q_INVOKABLE void openMoveChatDialogForCurrentChat();
    Q_INVOKABLE void removeCurrentChatFromProject();
    // Exports on the event loop's next turn, through the shared save dialog; rawFormat is
    // "Markdown", "PDF" or "Plain Text".
    Q_INVOKABLE void exportCurrentChat(const QString &rawFormat);
    void exportCurrentChat(ChatExportFormat format);
    void handleExportResult(const ExportResult &result) { m_actions->handleExportResult(result); }
    Q_INVOKABLE void dismissExportAlert() { m_actions->dismissExportAlert(); }

    // Create-project dialog: the trimmed name (within the limit) becomes a project holding
    // the open chat; a blank name does nothing.
    Q_INVOKABLE void cancelCreateProject();
    Q_INVOKABLE void createProjectFromDialog();

    // Share: the chat as text ("You: …" and "Brindle: …" turns, a blank line between), and our
    // two ways to pass it on.
    Q_INVOKABLE QString shareText() const;
    Q_INVOKABLE bool copySharedText() { return copyText(shareText()); }
    Q_INVOKABLE bool mailSharedText() { return mailText(shareText(), true); }
    // The share menu's two ways for any text: the whole chat's or one reply's.
    Q_INVOKABLE bool copyText(const QString &text) { return m_actions->copyText(text); }
    // Opens a mail message with the text; a text too long for a mail link is copied instead
    // and shareNotice says so (naming the chat or the reply). False when nothing was handed on.
    Q_INVOKABLE bool mailText(const QString &text, bool wholeChat)
    {
        return m_actions->mailText(text, wholeChat);
    }

signals:
    void viewModelChanged();
    void speechServiceChanged();
    void isDictatingChanged();
    void showRenameDialogChanged();
    void showDeleteConfirmationChanged();
    void showActionsPopoverChanged();
    void renameTextChanged();
    void exportAlertMessageChanged();
    void showNoInternetAlertChanged();
    void isAtBottomChanged();
    void isCurrentChatPinnedChanged();
    void shareNoticeChanged();
    void unreadableNoticeChanged();

private:
    MainViewModel &main() const;
    std::optional<QUuid> selectedProjectID() const;
    void updateLock();
    // Loads a stored chat into the session and says so when its messages were unreadable.
    // A reload of the open chat keeps what its composer holds.
    void loadChat(const RecentChat &chat, bool reload = false);
    void updateLocalDialogFlag();
    void countCompletedActivity();
    void handleSelectionChanged();
    void handleMoveDialogChanged();
    void reloadProjectLists();

    QPointer<ChatViewModel> m_viewModel;
    QPointer<SpeechRecognitionService> m_speechService;
    QPointer<MainViewModel> m_main;
    ChatActions *m_actions = nullptr;
    CreateProjectDialogState *m_createProjectDialog = nullptr;
    bool m_appeared = false;
    QString m_lastSelectedChatID;
    bool m_showRenameDialog = false;
    bool m_showDeleteConfirmation = false;
    bool m_showActionsPopover = false;
    QString m_renameText;
    bool m_showNoInternetAlert = false;
    bool m_isAtBottom = true;
    QString m_unreadableNotice;

    QVariant exportAlertMessageValue() const
    {
        const std::optional<QString> message = m_actions->exportAlertMessage();
        return message ? QVariant(*message) : QVariant();
    }
};
