/*
 * Chooses one of four fixed patterns by where d, M and y first appear in the locale's short
 * format, and lets the locale write the month name.
 */
#include "AbbreviatedDate.h"

QString abbreviatedDate(const QDate &date, const QLocale &locale)
{
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype d = shortFormat.indexOf(QLatin1Char('d'));
    const qsizetype m = shortFormat.indexOf(QLatin1Char('M'));
    const qsizetype y = shortFormat.indexOf(QLatin1Char('y'));
    QString pattern;
    // "M/d/yy" has M at 0 and d at 2, giving "MMM d, yyyy"; "dd.MM.yy" fails both order tests and
    // its dot selects "d. MMM yyyy".
    if (y >= 0 && y < m && y < d)
        pattern = QStringLiteral("yyyy MMM d");
    else if (m >= 0 && m < d)
        pattern = QStringLiteral("MMM d, yyyy");
    else if (shortFormat.contains(QLatin1Char('.')))
        pattern = QStringLiteral("d. MMM yyyy");
    else
        pattern = QStringLiteral("d MMM yyyy");
    return locale.toString(date, pattern);
}
