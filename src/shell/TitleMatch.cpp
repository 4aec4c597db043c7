/*
 * Compares texts by keys made under one locale: titleMatches() makes both keys itself, while
 * keyMatches() takes them ready-made.
 */
#include "TitleMatch.h"

namespace TitleMatch {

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
    // Answers before any key is made, so the call below can pass false.
    if (searchText.isEmpty())
        return true;
    return keyMatches(searchKey(title, locale), searchKey(searchText, locale), false);
}

} // namespace TitleMatch
