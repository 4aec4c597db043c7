/*
 * Orders chats with the pinned ones first and splits an ordered list into dated sections. The
 * grouping overloads all lead to the last groupedPositions, which works on millisecond instants
 * alone; groupedChats then turns the positions it returns back into chats. Each instant is tested
 * against the day and week boundaries, and one that fits none of them goes under its month's
 * title. Nothing is kept between calls, and grouping does not sort, so the list must already be in
 * its final order.
 */
#include "ChatListRules.h"

#include "shell/LanguageHandler.h"
#include "shell/RelativeTime.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <optional>

namespace ChatListRules {

void sortPinnedFirst(QList<RecentChat> &chats, const QSet<QUuid> &pinned)
{
    std::stable_sort(chats.begin(), chats.end(),
                     [&pinned](const RecentChat &a, const RecentChat &b) {
                         const bool aPinned = pinned.contains(a.id);
                         const bool bPinned = pinned.contains(b.id);
                         if (aPinned != bPinned)
                             return aPinned;
                         // Strictly later, not later or equal: equal times must compare as
                         // equivalent, or the ordering std::stable_sort relies on breaks.
                         return a.createdAt > b.createdAt;
                     });
}

Calendar::Boundaries Calendar::boundaries() const
{
    const QDateTime local = now.toTimeZone(timeZone);
    const QDate today = local.date();
    // Calendar days are stepped rather than 24 hours subtracted, since a day with a clock change
    // is shorter or longer; startOfDay also copes with a zone that skips midnight. At 15:00 on the
    // 10th this gives the starts of the 11th, 10th and 9th, and 15:00 on the 3rd.
    return {today.addDays(1).startOfDay(timeZone), today.startOfDay(timeZone),
            today.addDays(-1).startOfDay(timeZone), local.addDays(-7)};
}

namespace {

// The boundaries as instants: a local time is converted (a system call) at each comparison,
// so a long list converts each chat's time once and compares numbers.
struct Instants {
    qint64 tomorrow;
    qint64 today;
    qint64 yesterday;
    std::optional<qint64> weekAgo;

    explicit Instants(const Calendar::Boundaries &b)
        : tomorrow(b.startOfTomorrow.toMSecsSinceEpoch()),
          today(b.startOfToday.toMSecsSinceEpoch()),
          yesterday(b.startOfYesterday.toMSecsSinceEpoch())
    {
        // Left empty for an invalid time, so that sectionAt skips the week test instead of
        // comparing with a meaningless number.
        if (b.weekAgo.isValid())
            weekAgo = b.weekAgo.toMSecsSinceEpoch();
    }
};

Section sectionAt(qint64 at, const Instants &b)
{
    // Ranges include their start and exclude their end. With now at 15:00 on the 10th, 00:00 on
    // the 10th is today and 23:59 on the 9th is yesterday.
    if (at >= b.today && at < b.tomorrow)
        return Section::today;
    if (at >= b.yesterday && at < b.today)
        return Section::yesterday;
    // The week's edge itself is excluded: with that same now, 15:01 on the 3rd is still this week,
    // but 15:00 exactly goes to its month. There is no upper bound, so a time from tomorrow on
    // also lands here.
    if (b.weekAgo && at > *b.weekAgo)
        return Section::thisWeek;
    return Section::month;
}

} // namespace

Section sectionOf(const QDateTime &createdAt, const Calendar::Boundaries &b)
{
    return sectionAt(instantOf(createdAt), Instants(b));
}

QString monthTitle(const QDateTime &createdAt, const Calendar &calendar)
{
    return calendar.monthLocale.toString(createdAt.toTimeZone(calendar.timeZone).date(),
                                         QStringLiteral("MMMM yyyy"));
}

qint64 instantOf(const QDateTime &createdAt)
{
    return createdAt.isValid() ? createdAt.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

QList<ChatSection> groupedChats(const QList<RecentChat> &chats, const Calendar &calendar)
{
    QList<qint64> instants;
    instants.reserve(chats.size());
    for (const RecentChat &chat : chats)
        instants.append(instantOf(chat.createdAt));
    return groupedChats(chats, instants, calendar);
}

QList<ChatSection> groupedChats(const QList<RecentChat> &chats, const QList<qint64> &instants,
                                const Calendar &calendar)
{
    // Positions found from the instants index into chats below, so both lists must run in
    // parallel.
    Q_ASSERT(instants.size() == chats.size());
    QList<ChatSection> sections;
    for (const PositionSection &section : groupedPositions(instants, calendar)) {
        ChatSection chatSection{section.title, {}};
        chatSection.chats.reserve(section.positions.size());
        for (const qsizetype position : section.positions)
            chatSection.chats.append(chats.at(position));
        sections.append(std::move(chatSection));
    }
    return sections;
}

QList<PositionSection> groupedPositions(const QList<qint64> &instants, const Calendar &calendar)
{
    return groupedPositions(instants, calendar, calendar.boundaries());
}

QList<PositionSection> groupedPositions(const QList<qint64> &instants, const Calendar &calendar,
                                        const Calendar::Boundaries &boundaries)
{
    const Instants bounds(boundaries);
    const QString today = LanguageHandler::localized(QStringLiteral("Today"));
    const QString yesterday = LanguageHandler::localized(QStringLiteral("Yesterday"));
    const QString thisWeek = LanguageHandler::localized(QStringLiteral("This Week"));
    const qint64 invalid = instantOf(QDateTime());
    QList<PositionSection> sections;
    QHash<QString, qsizetype> indexByTitle;
    // Lists run newest first, so consecutive chats mostly share a month: keep the last
    // month's bounds and compare instants rather than format every date.
    std::optional<std::pair<qint64, qint64>> month;
    QString monthText;
    qsizetype lastSection = -1;
    for (qsizetype i = 0; i < instants.size(); ++i) {
        const qint64 at = instants.at(i);
        QString title;
        switch (sectionAt(at, bounds)) {
        case Section::today:
            title = today;
            break;
        case Section::yesterday:
            title = yesterday;
            break;
        case Section::thisWeek:
            title = thisWeek;
            break;
        case Section::month:
            // After a chat of 20 March the kept range runs from 1 March up to 1 April, so one of 5
            // March reuses monthText and one of 28 February works out a new month.
            if (!(month && at >= month->first && at < month->second)) {
                // The least value stands for an invalid time and is turned back into one here,
                // rather than read as a real date in the distant past.
                const QDateTime created =
                    at == invalid ? QDateTime() : QDateTime::fromMSecsSinceEpoch(at, Qt::UTC);
                const QDate day = created.toTimeZone(calendar.timeZone).date();
                const QDate first(day.year(), day.month(), 1);
                const QDateTime start = first.startOfDay(calendar.timeZone);
                const QDateTime end = first.addMonths(1).startOfDay(calendar.timeZone);
                // Cleared first, so a month without valid bounds leaves no older range paired with
                // the new monthText; the next month chat is then worked out afresh.
                month.reset();
                if (start.isValid() && end.isValid())
                    month.emplace(start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch());
                monthText = monthTitle(created, calendar);
            }
            title = monthText;
            break;
        }
        // The hash is consulted only when the title differs from the previous chat's. A pinned
        // March chat, one of today and another of March give March with positions 0 and 2, then
        // Today with 1.
        if (lastSection < 0 || sections.at(lastSection).title != title) {
            auto found = indexByTitle.constFind(title);
            if (found == indexByTitle.cend()) {
                // The size before the append is the index the new section gets.
                found = indexByTitle.insert(title, sections.size());
                sections.append({title, {}});
            }
            lastSection = *found;
        }
        sections[lastSection].positions.append(i);
    }
    return sections;
}

QString relativeTimeString(const QDateTime &from, const QDateTime &now)
{
    return RelativeTime::lastMessageText(from, now);
}

} // namespace ChatListRules
