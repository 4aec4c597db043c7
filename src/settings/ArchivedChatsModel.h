#pragma once

#include "core/Clock.h"
#include "core/Project.h"
#include "core/RecentChat.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <functional>

class MainViewModel;

// The archived chats of the settings page: every stored chat whose id is in the state
// object's archived set, newest first, filtered by its stored title. Only the archived
// chats' summaries are read, never a conversation: reload() takes them and the projects
// afresh, a chat archived later is read when it joins the set, and the archived set and the
// search are followed at once. Main thread only.
class ArchivedChatsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // As typed: not trimmed; a search of spaces is a search.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ChatIdRole = Qt::UserRole + 1, // upper-case id text
        TitleRole,                     // the stored title, may be empty
        RelativeTimeRole,              // "Last message …" in the interface language
        ProjectNameRole,               // the project's name, empty without one
    };
    Q_ENUM(Role)

    explicit ArchivedChatsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int count() const { return int(m_rows.size()); }
    const QList<RecentChat> &rows() const { return m_rows; }

    // Reads the archived chats' summaries and the projects afresh.
    Q_INVOKABLE void reload();
    // Opens the chat in the chat screen; it stays archived.
    Q_INVOKABLE void openChat(const QString &id);
    // Takes the chat out of the archive, stores the marks and puts its summary back among the
    // recent chats (the recent chats are not read again).
    Q_INVOKABLE void unarchive(const QString &id);
    // Drops the chat's marks and deletes it from the store. When it is the open
    // chat, the chat screen is moved to a new chat first, so the chat is not saved back.
    Q_INVOKABLE void deleteChat(const QString &id);

    // The clock the ages read: the system's when none (it must outlive this).
    void setClock(const Clock *clock);

    // The archived chats of all, stably sorted newest first, then kept when their stored
    // title contains search case-insensitively (an empty title never matches a search).
    static QList<RecentChat> archivedChats(const QList<RecentChat> &all,
                                           const QSet<QUuid> &archived, const QString &search);
    // "Last message just now" below a minute (and for a future date), else whole minutes,
    // hours or days with "s" unless there is one; in the interface language.
    static QString relativeTimeString(const QDateTime &from, const QDateTime &now);

signals:
    void searchTextChanged();
    void countChanged();

private:
    void rebuild();
    // Makes the rows these, removing and inserting in place where it can.
    void applyRows(const QList<RecentChat> &rows);
    // Reads the summaries of archived chats not read yet.
    void readMissingChats(const QSet<QUuid> &archived);
    QString projectName(const std::optional<QUuid> &id) const;

    MainViewModel &m_main;
    const Clock *m_clock = &Clock::system();
    QString m_searchText;
    QList<RecentChat> m_allChats; // summaries of the chats in m_read that exist
    QSet<QUuid> m_read;           // ids asked of the store since the last reload
    QList<Project> m_allProjects;
    QList<RecentChat> m_rows;
};
