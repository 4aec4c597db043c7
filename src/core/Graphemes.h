#pragma once

#include <QString>

// User-perceived characters (extended grapheme clusters), the unit in which the app counts
// and cuts user text.
namespace Graphemes {

qsizetype count(const QString &text);
// The first n user-perceived characters of text (all of it when it has fewer).
QString left(const QString &text, qsizetype n);

} // namespace Graphemes
