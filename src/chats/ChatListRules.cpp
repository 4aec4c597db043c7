#include "ChatListRules.h"

#include "composer/ComposerController.h"
#include "shell/LanguageHandler.h"

#include <QHash>
#include <algorithm>

namespace ChatListRules {

QString searchKey(const QString &text, const QLocale &locale)
{
    return locale.toLower(text.normalized(QString::NormalizationForm_C));
}

bool keyMatches(const QString &titleKey, const QString &searchKey, bool searchIsEmpty)
{
    if (searchIsEmpty)
        return true;
    return !titleKey.isEmpty() && titleKey.contains(searchKey);
}

bool titleMatches(const QString &title, const QString &searchText, const QLocale &locale)
{
    if (searchText.isEmpty())
        return true;
    return keyMatches(searchKey(title, locale), searchKey(searchText, locale), false);
}

void sortPinnedFirst(QList<RecentChat> &chats, const QSet<QUuid> &pinned)
{
    std::stable_sort(chats.begin(), chats.end(),
                     [&pinned](const RecentChat &a, const RecentChat &b) {
                         const bool aPinned = pinned.contains(a.id);
                         const bool bPinned = pinned.contains(b.id);
                         if (aPinned != bPinned)
                             return aPinned;
                         return a.createdAt > b.createdAt;
                     });
}

Calendar::Boundaries Calendar::boundaries() const
{
    const QDateTime local = now.toTimeZone(timeZone);
    const QDate today = local.date();
    return {today.addDays(1).startOfDay(timeZone), today.startOfDay(timeZone),
            today.addDays(-1).startOfDay(timeZone), local.addDays(-7)};
}

Section sectionOf(const QDateTime &createdAt, const Calendar::Boundaries &b)
{
    if (createdAt >= b.startOfToday && createdAt < b.startOfTomorrow)
        return Section::today;
    if (createdAt >= b.startOfYesterday && createdAt < b.startOfToday)
        return Section::yesterday;
    if (b.weekAgo.isValid() && createdAt > b.weekAgo)
        return Section::thisWeek;
    return Section::month;
}

QString monthTitle(const QDateTime &createdAt, const Calendar &calendar)
{
    return calendar.monthLocale.toString(createdAt.toTimeZone(calendar.timeZone).date(),
                                         QStringLiteral("MMMM yyyy"));
}

QList<ChatSection> groupedChats(const QList<RecentChat> &chats, const Calendar &calendar)
{
    const Calendar::Boundaries bounds = calendar.boundaries();
    const QString today = LanguageHandler::localized(QStringLiteral("Today"));
    const QString yesterday = LanguageHandler::localized(QStringLiteral("Yesterday"));
    const QString thisWeek = LanguageHandler::localized(QStringLiteral("This Week"));
    QList<ChatSection> sections;
    QHash<QString, qsizetype> indexByTitle;
    for (const RecentChat &chat : chats) {
        QString title;
        switch (sectionOf(chat.createdAt, bounds)) {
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
            title = monthTitle(chat.createdAt, calendar);
            break;
        }
        auto found = indexByTitle.constFind(title);
        if (found == indexByTitle.cend()) {
            found = indexByTitle.insert(title, sections.size());
            sections.append({title, {}});
        }
        sections[*found].chats.append(chat);
    }
    return sections;
}

QString relativeTimeString(const QDateTime &from, const QDateTime &now)
{
    const double seconds = double(from.msecsTo(now)) / 1000.0;
    if (seconds < 60)
        return LanguageHandler::localized(QStringLiteral("Last message just now"));
    QString format;
    qint64 n = 0;
    if (seconds < 3600) {
        n = qint64(seconds / 60);
        format = LanguageHandler::localized(QStringLiteral("Last message %d minute%@ ago"));
    } else if (seconds < 86400) {
        n = qint64(seconds / 3600);
        format = LanguageHandler::localized(QStringLiteral("Last message %d hour%@ ago"));
    } else {
        n = qint64(seconds / 86400);
        format = LanguageHandler::localized(QStringLiteral("Last message %d day%@ ago"));
    }
    return ComposerController::formatted(
        format, {QString::number(n), n == 1 ? QString() : QStringLiteral("s")});
}

} // namespace ChatListRules
