#pragma once

#include <QLocale>
#include <QString>

// The title test every list search uses (chats, the search palette, projects and their chats):
// a title passes when it contains the search text, letter case ignored by the locale's rules
// and canonically equivalent forms matched alike. Accents and other marks stay significant.
namespace TitleMatch {

// A text prepared for the test: canonically composed, then lower-cased by the locale's rules.
QString searchKey(const QString &text, const QLocale &locale = QLocale());
// Whether title contains searchText under locale; an empty search text lets every title
// through, an empty title never passes a non-empty one. Neither is trimmed.
bool titleMatches(const QString &title, const QString &searchText,
                  const QLocale &locale = QLocale());
// The same over keys made by searchKey (for lists that keep their titles' keys).
bool keyMatches(const QString &titleKey, const QString &searchKey, bool searchIsEmpty);

} // namespace TitleMatch
