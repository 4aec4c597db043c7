#pragma once

#include "core/RecentChat.h"
#include "shell/RecentChatsModel.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class UserDefaults;

// The chat lists of the application state: the pinned and archived marks (kept in the
// settings suite) and the recent chats, which leave out archived chats and list pinned ones
// first, newer before older by creation time, at most recentChatsLimit. Recent chats carry
// no messages: a chat's conversation is read when it is opened.
// Main thread only.
//
// Change signals: every published value has its own NOTIFY signal, sent when the value
// changed.
class ChatLists : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application state makes it.")

    Q_PROPERTY(RecentChatsModel *recentChats READ recentChatsModel CONSTANT)
    Q_PROPERTY(QStringList pinnedChatIDs READ pinnedChatIDsForQml WRITE setPinnedChatIDsFromQml
                   NOTIFY pinnedChatIDsChanged)
    Q_PROPERTY(QStringList archivedChatIDs READ archivedChatIDsForQml WRITE
                   setArchivedChatIDsFromQml NOTIFY archivedChatIDsChanged)

public:
    struct Services {
        // Where the marks are kept; none: they last for the run only.
        UserDefaults *settingsSuite = nullptr;
        // Every stored chat, newest first (empty on failure).
        std::function<QList<RecentChat>()> loadAllSessions;
        // The recent chats as the store lists them, given the marks and the limit; none:
        // they are picked from loadAllSessions.
        std::function<QList<RecentChat>(const QSet<QUuid> &pinned, const QSet<QUuid> &archived,
                                        int limit)>
            loadRecentChats;
        // Which of these chats the store holds; none when it cannot tell. Without it, marks
        // are kept as read.
        std::function<std::optional<QSet<QUuid>>(const QSet<QUuid> &ids)> storedChatIDs;
    };

    static inline const QString pinnedChatIDsKey = QStringLiteral("pinnedChatIDs");
    static inline const QString archivedChatIDsKey = QStringLiteral("archivedChatIDs");
    static constexpr int recentChatsLimit = 20;

    // Reads the marks from the settings suite; the recent chats load with loadRecentChats().
    explicit ChatLists(Services services, QObject *parent = nullptr);

    // Canonical UUID text only (36 characters, 8-4-4-4-12 hexadecimal groups, either case).
    static std::optional<QUuid> parseId(const QString &text);
    static QString idText(const QUuid &id);
    // The stored form of a set of ids: sorted, so a file does not change with hash order.
    static QStringList idTexts(const QSet<QUuid> &ids);

    const QList<RecentChat> &recentChats() const { return m_recent->chats(); }
    RecentChatsModel *recentChatsModel() const { return m_recent; }
    const QSet<QUuid> &pinnedChatIDs() const { return m_pinned; }
    void setPinnedChatIDs(const QSet<QUuid> &ids);
    const QSet<QUuid> &archivedChatIDs() const { return m_archived; }
    void setArchivedChatIDs(const QSet<QUuid> &ids);
    Q_INVOKABLE bool isPinned(const QString &id) const;
    Q_INVOKABLE bool isArchived(const QString &id) const;

    // Drops archived chats, then orders pinned before unpinned and newer before older by
    // creation time; ties keep their input order.
    QList<RecentChat> visibleChats(const QList<RecentChat> &chats) const;
    Q_INVOKABLE void loadRecentChats();
    // Puts the chat in the list (replacing its entry) unless it is archived.
    void addRecentChat(const RecentChat &chat);
    // The chats leave the list by id (archived or deleted); no store read unless the list was
    // full, when the summaries of the newest chats fill it again.
    void removeRecentChats(const QSet<QUuid> &ids);
    // A chat shown again (unarchived) takes its place among the listed ones from its summary,
    // without reading the store.
    void restoreRecentChat(const RecentChat &summary);

    // Each stores the marks; pin and unpin also reload the list. Pinning an archived chat
    // brings it back; archiving unpins.
    void togglePin(const QUuid &id);
    Q_INVOKABLE void togglePin(const QString &id);
    void markArchived(const QUuid &id);
    // Forgets both marks of the chat and stores them; the list is left to the caller.
    void removeChatFlags(const QUuid &id);
    Q_INVOKABLE void removeChatFlags(const QString &id);
    Q_INVOKABLE void saveChatFlags();

    QStringList pinnedChatIDsForQml() const;
    void setPinnedChatIDsFromQml(const QStringList &ids);
    QStringList archivedChatIDsForQml() const;
    void setArchivedChatIDsFromQml(const QStringList &ids);

signals:
    void recentChatsChanged();
    void pinnedChatIDsChanged();
    void archivedChatIDsChanged();

private:
    // Once, at the first read of the store: the marks of chats it no longer holds (a delete
    // whose marks never reached the file) are dropped and the marks written again.
    void dropMarksOfChatsGone();

    void loadChatFlags();
    void setRecent(const QList<RecentChat> &chats);

    Services m_services;
    RecentChatsModel *m_recent;
    QSet<QUuid> m_pinned;
    QSet<QUuid> m_archived;
    bool m_marksChecked = false; // the marks of chats gone from the store were dropped
};
