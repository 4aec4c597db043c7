#pragma once

#include "core/Clock.h"
#include "core/Project.h"
#include "core/RecentChat.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <functional>

class MainViewModel;

// The archived chats of the settings page: every stored chat whose id is in the state
// object's archived set, newest first, filtered by its stored title. Only the store's kept
// summaries are read, never a conversation: reload() takes them and the projects afresh, a chat
// archived later is read when it joins the set, and the archived set and the search are followed at
// once. Main thread only.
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
    // The chats shown, in their order.
    QList<RecentChat> rows() const;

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
    // title passes the shared title search (letter case ignored; an empty title never
    // matches a search).
    static QList<RecentChat> archivedChats(const QList<RecentChat> &all,
                                           const QSet<QUuid> &archived, const QString &search);
    // "Last message just now" below a minute (and for a future date), else whole minutes,
    // hours or days with "s" unless there is one; in the interface language.
    static QString relativeTimeString(const QDateTime &from, const QDateTime &now);

signals:
    void searchTextChanged();
    void countChanged();

private:
    struct Entry {
        qsizetype chat = 0; // its summary: in m_kept, then on in m_readSince
        bool archived = false;
        bool shown = false;
        bool hasKey = false; // the key is made when a search first needs it
        QString key;         // TitleMatch key of its title
    };

    // Which entries are rows, in order. While the rows change, the buffer holds a gap at the
    // row being worked on, so that a run removed or inserted moves nothing behind it: a
    // search over 10,000 chats changes thousands of runs in one pass.
    class Rows {
    public:
        qsizetype size() const { return m_buffer.size() - m_gapSize; }
        qsizetype at(qsizetype row) const
        {
            return m_buffer.at(row < m_gapAt ? row : row + m_gapSize);
        }
        void assign(QList<qsizetype> entries);
        // The walk: the gap starts at row 0 and moves on past each row kept or inserted.
        void openGap() { m_gapAt = m_gapSize = 0; }
        void keepNext();
        void dropNext(qsizetype count) { m_gapSize += count; }
        void insert(const QList<qsizetype> &entries);
        void closeGap();

    private:
        QList<qsizetype> m_buffer;
        qsizetype m_gapAt = 0, m_gapSize = 0;
    };

    // Reads the summaries of archived chats not read yet and takes the archive marks.
    void followArchive();
    // Shows the entries that are archived and match the search, by removals and insertions.
    void updateRows();
    void readMissingChats(const QSet<QUuid> &archived);
    void setEntries(QList<Entry> entries);
    QString projectName(const std::optional<QUuid> &id) const;
    const RecentChat &chatOf(const Entry &entry) const
    {
        return entry.chat < m_kept.size() ? m_kept.at(entry.chat)
                                          : m_readSince.at(entry.chat - m_kept.size());
    }

    MainViewModel &m_main;
    const Clock *m_clock = &Clock::system();
    QString m_searchText;
    // The summaries entries point into: the store's kept ones as the last reload found them
    // (shared, never changed here, so never copied), then those of chats archived since.
    QList<RecentChat> m_kept;
    QList<RecentChat> m_readSince;
    QList<Entry> m_entries; // chats read since the last reload that exist, newest first
    QSet<QUuid> m_read;     // ids asked of the store since the last reload
    QHash<QUuid, QString> m_projectNames;
    Rows m_rows;
};
