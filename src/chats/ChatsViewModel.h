#pragma once

#include "chatactions/ChatActions.h"
#include "chats/ChatListModel.h"
#include "core/Project.h"
#include "core/RecentChat.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class MainViewModel;

// The chats screen's state and operations: the loaded chats and projects, the search, the
// chat each dialog acts on and the export alert (through the shared chat actions). ChatsView
// makes one and calls appear() when shown. Chats are read without their conversations; a
// chat's messages are read only to open or export it. Main thread only.
class ChatsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ChatListModel *chats READ chats CONSTANT)
    Q_PROPERTY(ChatActions *actions READ actions CONSTANT)
    // "%d Chats" of the listed chats, in the interface language (no singular form).
    Q_PROPERTY(QString countText READ countText NOTIFY countTextChanged)
    // The loaded projects, newest first, each {id, name}.
    Q_PROPERTY(QVariantList projects READ projectsForQml NOTIFY projectsChanged)
    // The chat a dialog acts on, {id, title, projectId}; null while that dialog is closed.
    Q_PROPERTY(QVariant chatForRename READ chatForRenameValue NOTIFY chatForRenameChanged)
    Q_PROPERTY(QVariant chatForMove READ chatForMoveValue NOTIFY chatForMoveChanged)
    Q_PROPERTY(QVariant chatForDelete READ chatForDeleteValue NOTIFY chatForDeleteChanged)
    Q_PROPERTY(QString renameText READ renameText WRITE setRenameText NOTIFY renameTextChanged)
    // The move dialog's choice: a project id text, or null.
    Q_PROPERTY(QVariant selectedMoveProjectID READ selectedMoveProjectIDValue WRITE
                   setSelectedMoveProjectIDValue NOTIFY selectedMoveProjectIDChanged)

public:
    explicit ChatsViewModel(QObject *parent = nullptr);

    ChatListModel *chats() const { return m_chats; }
    ChatActions *actions() const { return m_actions; }
    QString countText() const;
    const QList<Project> &allProjects() const { return m_allProjects; }
    const std::optional<RecentChat> &chatForRename() const { return m_chatForRename; }
    const std::optional<RecentChat> &chatForMove() const { return m_chatForMove; }
    const std::optional<RecentChat> &chatForDelete() const { return m_chatForDelete; }
    QString renameText() const { return m_renameText; }
    void setRenameText(const QString &text);
    std::optional<QUuid> selectedMoveProjectID() const { return m_selectedMoveProjectID; }
    void setSelectedMoveProjectID(const std::optional<QUuid> &id);

    // The name of that loaded project; none for no id or an unknown one.
    std::optional<QString> projectName(const std::optional<QUuid> &id) const;
    // The first loaded project other than the chat's own; none when there is none.
    std::optional<QUuid> firstSelectableProjectID(const RecentChat &chat) const;
    // Sets the stored title as given and reloads; nothing when the chat is gone.
    void renameChatSession(const QUuid &id, const QString &title);

    // Chats, then projects, then the sidebar's recent chats.
    Q_INVOKABLE void reload() { reloadLists(true); }
    Q_INVOKABLE void appear() { reload(); }
    // Once every chat's summary has been read ahead, works out the list this screen shows, so
    // that its first opening takes it ready (a start calls it after the sidebar's read).
    static void prepareAhead();
    Q_INVOKABLE void newChat();
    // Opens the stored chat, conversation included; nothing while chat interaction is locked.
    Q_INVOKABLE void openChat(const QString &id);
    Q_INVOKABLE void togglePin(const QString &id);
    Q_INVOKABLE void archive(const QString &id);
    Q_INVOKABLE void exportChat(const QString &id, const QString &rawFormat);

    Q_INVOKABLE void requestRename(const QString &id);
    Q_INVOKABLE void confirmRename();
    Q_INVOKABLE void cancelRename();
    Q_INVOKABLE void requestMove(const QString &id);
    // Nothing while no project is chosen: the dialog stays open.
    Q_INVOKABLE void confirmMove();
    Q_INVOKABLE void cancelMove();
    Q_INVOKABLE void requestDelete(const QString &id);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();
    // projectName for QML: the name, or null.
    Q_INVOKABLE QVariant projectNameOf(const QString &projectId) const;

signals:
    void countTextChanged();
    void projectsChanged();
    void chatForRenameChanged();
    void chatForMoveChanged();
    void chatForDeleteChanged();
    void renameTextChanged();
    void selectedMoveProjectIDChanged();

private:
    MainViewModel &main() const;
    // After a shared chat action, which already refreshed the recent chats, they are not
    // read again.
    void reloadLists(bool withRecentChats);
    std::optional<RecentChat> loadedChat(const QString &id) const;
    void setChatForRename(const std::optional<RecentChat> &chat);
    void setChatForMove(const std::optional<RecentChat> &chat);
    void setChatForDelete(const std::optional<RecentChat> &chat);
    QVariantList projectsForQml() const;
    QVariant chatForRenameValue() const;
    QVariant chatForMoveValue() const;
    QVariant chatForDeleteValue() const;
    QVariant selectedMoveProjectIDValue() const;
    void setSelectedMoveProjectIDValue(const QVariant &value);

    QPointer<MainViewModel> m_main;
    ChatListModel *m_chats;
    ChatActions *m_actions;
    QList<RecentChat> m_allChats;
    QList<Project> m_allProjects;
    std::optional<RecentChat> m_chatForRename;
    QString m_renameText;
    std::optional<RecentChat> m_chatForMove;
    std::optional<QUuid> m_selectedMoveProjectID;
    std::optional<RecentChat> m_chatForDelete;
};
