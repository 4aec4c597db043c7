#pragma once

#include "chats/ChatListRules.h"
#include "core/Clock.h"
#include "core/RecentChat.h"
#include "platform/ClockTimers.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <vector>

class MainViewModel;

// The listed chats under their section headings, as one flat list of heading rows and chat
// rows (a list view's own sections join only neighbouring rows, and a month section can take
// chats from far down the list). Rebuilt whole when the chats change; a new search text or,
// while marks are followed, a change of the pin and archive marks removes, inserts and moves
// only the rows it changes, so the rows a view keeps are not made again. Main thread only.
class ChatListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the chats screen and the search palette")
    // Text of the search field, exactly as typed.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // Chats that pass the search (headings not counted).
    Q_PROPERTY(int chatCount READ chatCount NOTIFY listChanged)
    // Chats before the search: visible chats of the store.
    Q_PROPERTY(int sourceCount READ sourceCount NOTIFY listChanged)
    // While true (the list is on screen) the shown ages move on each minute; false by default.
    Q_PROPERTY(bool agesLive READ agesLive WRITE setAgesLive NOTIFY agesLiveChanged)

public:
    enum Role {
        IsHeadingRole = Qt::UserRole + 1, // bool: a section heading rather than a chat
        TitleRole,          // heading text, or the chat's title ("Untitled Chat" when empty)
        ChatIdRole,         // chat id text; "" for a heading
        RelativeTimeRole,   // "Last message …" of the chat's creation time, as of the reading
        DateTextRole,       // creation day as "MMM d" in the system locale
        ProjectNameRole,    // name of the chat's project; "" when none or unknown
        ProjectIdRole,      // chat's project id text; "" when none
        IsPinnedRole,       // whether the chat is pinned
        IsFirstHeadingRole, // bool: the first heading of the list
    };

    // followMarks: the list re-sorts and hides chats as the pin and archive marks change (the
    // chats screen); otherwise the marks are applied once, when the chats are set (the palette).
    explicit ChatListModel(bool followMarks, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int chatCount() const { return int(m_filtered.size()); }
    int sourceCount() const;

    // Every stored chat (archived ones included), newest first; messages are not needed.
    void setChats(const QList<RecentChat> &chats);
    // Works these chats out as a list shows them now, without a view: the next list given
    // the same chats, marks, day and language takes it as it is.
    static void prepare(const QList<RecentChat> &chats);
    void setProjectNames(const QHash<QUuid, QString> &names);
    // The chats that pass the search, in list order.
    QList<RecentChat> filteredChats() const;
    // The listed chat with that id, if any.
    std::optional<RecentChat> chat(const QUuid &id) const;

    // The clock whose time, zone and locale (for month titles) the sections use, and whose
    // timer moves the ages on: the system's when none (it must outlive this).
    void setClock(ClockTimers *clock);
    bool agesLive() const { return m_agesLive; }
    void setAgesLive(bool live);
    // Reads the age of every row the view has shown again and reports only the rows whose
    // text changed (the list does it each minute by itself while agesLive).
    void refreshAges();

signals:
    void searchTextChanged();
    void listChanged();
    void agesLiveChanged();

private:
    struct Row {
        bool isHeading = false;
        bool isFirstHeading = false;
        QString title;
        qsizetype chat = -1; // index into m_filtered
    };

    static constexpr std::chrono::minutes ageRefreshInterval{1};

    // What a whole build of the unsearched list worked out, and from what. The chats screen
    // and the palette are made afresh at each opening over the same kept summaries, and
    // most openings find nothing changed since the last build.
    struct Build {
        QList<RecentChat> chats; // shares the list it was built from
        QSet<QUuid> pinned, archived;
        QTimeZone zone;
        QLocale monthLocale;
        ChatListRules::Calendar::Boundaries bounds;
        QStringList sectionNames; // "Today", "Yesterday", "This Week" as shown
        QList<qint64> instants;
        QList<qsizetype> visible;
        QList<qsizetype> filtered;
        QList<Row> rows;
    };
    static Build &lastBuild();
    static QStringList sectionNames();
    // Takes the last build when it was made from these chats, marks and calendar.
    bool reuseLastBuild(const QList<RecentChat> &chats);
    void keepAsLastBuild();

    void makeAgeTimer();
    // The search keys of every chat's title, taken on first need from those made ahead.
    void makeSearchKeys();
    // Works out the visible chats afresh from the marks.
    void applyMarks();
    // The marks changed: the visible chats follow, the rows move in place.
    void followMarks();
    // sameChats: the chats are those of the last build (only the search or the marks
    // changed), so the rows kept are moved rather than made again; refreshed: the chats
    // (by index into m_chats) whose pin mark changed; newSearch: the search changed.
    void rebuild(bool sameChats = false, const QList<qsizetype> &refreshed = {},
                 bool newSearch = false);
    // Moves m_rows to `rows` with removals, insertions and moves.
    void applyRowChanges(const QList<Row> &rows, QList<qsizetype> &filtered,
                         const QList<qsizetype> &refreshed);
    // Whether `rows` (over `filtered`) starts with another row than m_rows.
    bool firstRowChanges(const QList<Row> &rows, const QList<qsizetype> &filtered) const;
    // Replaces every row with `rows`: one removal, one insertion.
    void replaceRows(QList<Row> &rows, QList<qsizetype> &filtered);
    ChatListRules::Calendar calendar() const;
    MainViewModel &main() const;
    QDateTime now() const;
    const RecentChat &filteredChat(qsizetype chat) const { return m_chats.at(m_filtered.at(chat)); }
    // The shown age of the chat at that index of the filtered list.
    QString ageText(qsizetype chat, qint64 nowMSecs) const;

    bool m_followMarks;
    QPointer<MainViewModel> m_main;
    QList<RecentChat> m_chats;
    QList<QString> m_chatKeys;    // search keys of their titles, once a search needs them
    QLocale m_keyLocale;          // of the keys: the default locale when the chats were set
    QList<qint64> m_chatInstants; // their creation times (ChatListRules::instantOf)
    QSet<QUuid> m_pinned;         // the marks of the visible list
    QSet<QUuid> m_archived;
    QList<qsizetype> m_visible; // not archived, pinned first, newest first: into m_chats
    QString m_searchText;
    QHash<QUuid, QString> m_projectNames;
    QList<qsizetype> m_filtered; // the visible chats that pass the search: into m_chats
    QTimeZone m_zone;            // of the sections, as of the last build
    QLocale m_monthLocale;
    ChatListRules::Calendar::Boundaries m_bounds; // of the last build's sections
    QList<Row> m_rows;
    // Whether m_filtered is the search of m_filteredKey over the current visible chats, so a
    // longer search can look only through it.
    bool m_filteredIsCurrent = false;
    QString m_filteredKey; // "" and m_filteredAll when the search was empty
    bool m_filteredAll = true;
    // Working lists kept between rebuilds: a keystroke over thousands of chats would otherwise
    // allocate and free lists of that size each time.
    QList<qsizetype> m_spareFiltered;
    QList<qint64> m_spareInstants;
    QList<Row> m_spareRows;
    std::vector<qsizetype> m_rowOfChat; // by chat: its new row, -1 when none
    std::vector<qsizetype> m_target, m_before;
    std::vector<bool> m_stays, m_kept;
    // Age texts as last handed to the view, by chat: a minute that changes none of them
    // redraws nothing.
    mutable QHash<QUuid, QString> m_shownAges;
    bool m_agesLive = false;
    ClockTimers *m_clock = &ClockTimers::system();
    std::unique_ptr<ClockTimers::Timer> m_ageTimer; // moves the shown ages on while live
};
