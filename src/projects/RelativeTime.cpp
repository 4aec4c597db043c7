/*
 * Turns the age of a chat into a translated line by picking the largest whole unit that fits.
 */
#include "RelativeTime.h"

#include "shell/LanguageHandler.h"

namespace RelativeTime {

namespace {

QString filled(const char *format, qint64 n)
{
    // The lookup comes before the filling, because the key is the text with its placeholders.
    return LanguageHandler::localized(QString::fromLatin1(format))
        .replace(QLatin1String("%d"), QString::number(n))
        .replace(QLatin1String("%@"), n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QString lastMessageText(const QDateTime &createdAt, const QDateTime &now)
{
    // Division rounds down: 7199 seconds give 1 hour, and %@ becomes empty.
    const qint64 seconds = createdAt.secsTo(now);
    if (seconds < 60)
        return LanguageHandler::localized(QStringLiteral("Last message just now"));
    if (seconds < 3600)
        return filled("Last message %d minute%@ ago", seconds / 60);
    if (seconds < 86400)
        return filled("Last message %d hour%@ ago", seconds / 3600);
    return filled("Last message %d day%@ ago", seconds / 86400);
}

} // namespace RelativeTime
