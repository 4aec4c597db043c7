#pragma once

#include "core/RecentChat.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class MainViewModel;
class ProjectViewModel;

// The project page's own state (its header popover and its four dialogs) and the flows of
// its header and chat rows. Every flow ends with the reloads that keep the page, the grid's
// counts and the sidebar in step with the store. Made by the page's view, so its state
// starts afresh with each page; main thread only.
class ProjectDetailController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application state to work on; none means the shared one.
    Q_PROPERTY(MainViewModel *mainViewModel READ mainViewModelOrNull WRITE setMainViewModel NOTIFY
                   mainViewModelChanged)
    Q_PROPERTY(int topTitleRowHeight READ topTitleRowHeight CONSTANT)
    Q_PROPERTY(bool showProjectRenameDialog READ showProjectRenameDialog WRITE
                   setShowProjectRenameDialog NOTIFY showProjectRenameDialogChanged)
    Q_PROPERTY(QString projectRenameText READ projectRenameText WRITE setProjectRenameText NOTIFY
                   projectRenameTextChanged)
    Q_PROPERTY(bool showActionsPopover READ showActionsPopover WRITE setShowActionsPopover NOTIFY
                   showActionsPopoverChanged)
    // The chats the dialogs act on, as maps {id, title, projectID}; null while closed.
    Q_PROPERTY(QVariant chatForRename READ chatForRenameRow NOTIFY chatForRenameChanged)
    Q_PROPERTY(QString chatRenameText READ chatRenameText WRITE setChatRenameText NOTIFY
                   chatRenameTextChanged)
    Q_PROPERTY(QVariant chatForMove READ chatForMoveRow NOTIFY chatForMoveChanged)
    // The project chosen in the move dialog, "" while none.
    Q_PROPERTY(QString selectedMoveProjectID READ selectedMoveProjectIDText WRITE
                   setSelectedMoveProjectIDText NOTIFY selectedMoveProjectIDChanged)
    Q_PROPERTY(QVariant chatForDelete READ chatForDeleteRow NOTIFY chatForDeleteChanged)

public:
    explicit ProjectDetailController(QObject *parent = nullptr);

    MainViewModel *mainViewModelOrNull() const { return m_main; }
    void setMainViewModel(MainViewModel *main);
    int topTitleRowHeight() const { return 52; }

    bool showProjectRenameDialog() const { return m_showProjectRenameDialog; }
    void setShowProjectRenameDialog(bool show);
    QString projectRenameText() const { return m_projectRenameText; }
    void setProjectRenameText(const QString &text);
    bool showActionsPopover() const { return m_showActionsPopover; }
    void setShowActionsPopover(bool show);
    const std::optional<RecentChat> &chatForRename() const { return m_chatForRename; }
    QString chatRenameText() const { return m_chatRenameText; }
    void setChatRenameText(const QString &text);
    const std::optional<RecentChat> &chatForMove() const { return m_chatForMove; }
    std::optional<QUuid> selectedMoveProjectID() const { return m_selectedMoveProjectID; }
    void setSelectedMoveProjectID(const std::optional<QUuid> &id);
    const std::optional<RecentChat> &chatForDelete() const { return m_chatForDelete; }

    // The first listed project that is not the chat's own (newest first), or none.
    std::optional<QUuid> firstSelectableProjectID(const RecentChat &chat) const;

    // Header.
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void requestProjectRename();
    Q_INVOKABLE void requestProjectDelete();
    Q_INVOKABLE void cancelProjectRename();
    // Renames the open project with the trimmed text; blank text or no project keeps the
    // dialog open.
    Q_INVOKABLE void confirmProjectRename();
    // "New Chat": a new chat in the chat screen, which puts it into this project.
    Q_INVOKABLE void newChat();

    // Row actions, by chat id (a chat not on the page does nothing).
    Q_INVOKABLE void openChat(const QString &chatID);
    Q_INVOKABLE void requestChatRename(const QString &chatID);
    Q_INVOKABLE void togglePin(const QString &chatID);
    Q_INVOKABLE void archiveChat(const QString &chatID);
    Q_INVOKABLE void requestChatMove(const QString &chatID);
    Q_INVOKABLE void removeChatFromProject(const QString &chatID);
    Q_INVOKABLE void requestChatDelete(const QString &chatID);

    // Dialogs.
    Q_INVOKABLE void cancelChatRename();
    // Stores the title exactly as typed.
    Q_INVOKABLE void confirmChatRename();
    Q_INVOKABLE void cancelChatMove();
    Q_INVOKABLE void confirmChatMove();
    Q_INVOKABLE void cancelChatDelete();
    // Deletes the chat, drops its marks and, when it is open in the chat screen, the
    // selection.
    Q_INVOKABLE void confirmChatDelete();

signals:
    void mainViewModelChanged();
    void showProjectRenameDialogChanged();
    void projectRenameTextChanged();
    void showActionsPopoverChanged();
    void chatForRenameChanged();
    void chatRenameTextChanged();
    void chatForMoveChanged();
    void selectedMoveProjectIDChanged();
    void chatForDeleteChanged();

private:
    MainViewModel &main() const;
    ProjectViewModel &projects() const;
    std::optional<RecentChat> pageChat(const QString &chatID) const;
    void setChatForRename(const std::optional<RecentChat> &chat);
    void setChatForMove(const std::optional<RecentChat> &chat);
    void setChatForDelete(const std::optional<RecentChat> &chat);
    QVariant chatForRenameRow() const;
    QVariant chatForMoveRow() const;
    QVariant chatForDeleteRow() const;
    QString selectedMoveProjectIDText() const;
    void setSelectedMoveProjectIDText(const QString &id);

    QPointer<MainViewModel> m_main;
    bool m_showProjectRenameDialog = false;
    QString m_projectRenameText;
    bool m_showActionsPopover = false;
    std::optional<RecentChat> m_chatForRename;
    QString m_chatRenameText;
    std::optional<RecentChat> m_chatForMove;
    std::optional<QUuid> m_selectedMoveProjectID;
    std::optional<RecentChat> m_chatForDelete;
};
