#pragma once

#include "core/RecentChat.h"
#include "shell/TitleMatch.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUuid>

// The rules that turn stored chats into what the chats screen and the search palette list:
// the title search, the pinned-first order and the dated sections. Pure functions; the clock,
// the locales and the time zone are parameters so that tests can fix them.
namespace ChatListRules {

// The title search is the one every list shares.
using TitleMatch::keyMatches;
using TitleMatch::searchKey;
using TitleMatch::titleMatches;

// Stable sort: pinned before unpinned, then the later creation time first.
void sortPinnedFirst(QList<RecentChat> &chats, const QSet<QUuid> &pinned);

// When and where sections are worked out, as the caller's clock gives them.
struct Calendar {
    QDateTime now;
    QTimeZone timeZone;
    // Month titles follow the system's locale, not the interface language.
    QLocale monthLocale;

    // The instants that separate the sections, taken once per run.
    struct Boundaries {
        QDateTime startOfTomorrow;
        QDateTime startOfToday;
        QDateTime startOfYesterday;
        QDateTime weekAgo; // now minus seven calendar days, at the same wall-clock time
    };
    Boundaries boundaries() const;
};

enum class Section {
    today,
    yesterday,
    thisWeek,
    month
};
Section sectionOf(const QDateTime &createdAt, const Calendar::Boundaries &boundaries);
// "MMMM yyyy" of the day createdAt falls on in the calendar's time zone.
QString monthTitle(const QDateTime &createdAt, const Calendar &calendar);

struct ChatSection {
    QString title;
    QList<RecentChat> chats;
};
// The chats (already in list order) under "Today", "Yesterday", "This Week" (in the
// interface language) or their month and year; sections follow the first appearance of
// their title, so a pinned chat of an earlier month opens that month's section at the top.
QList<ChatSection> groupedChats(const QList<RecentChat> &chats, const Calendar &calendar);
// A creation time as milliseconds since the epoch; the least value (before every section
// boundary and month) for an invalid time.
qint64 instantOf(const QDateTime &createdAt);
// The same grouping with each chat's instantOf given, one per chat: a local time costs a
// system call to convert, so a list that is grouped again at each keystroke keeps them.
QList<ChatSection> groupedChats(const QList<RecentChat> &chats, const QList<qint64> &instants,
                                const Calendar &calendar);
// The same sections by position in the list: only the instants are needed.
struct PositionSection {
    QString title;
    QList<qsizetype> positions;
};
QList<PositionSection> groupedPositions(const QList<qint64> &instants, const Calendar &calendar);
// The same against boundaries already taken from the calendar.
QList<PositionSection> groupedPositions(const QList<qint64> &instants, const Calendar &calendar,
                                        const Calendar::Boundaries &boundaries);

// "Last message just now", else whole minutes, hours or days since from (in the interface
// language); a time in the future reads "just now".
QString relativeTimeString(const QDateTime &from, const QDateTime &now);

} // namespace ChatListRules
