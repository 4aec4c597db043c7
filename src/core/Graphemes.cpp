/*
 * Counts and cuts text at the boundaries QTextBoundaryFinder reports, so a cut does not split a
 * base letter from its combining marks.
 */
#include "Graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

qsizetype count(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype clusters = 0;
    while (finder.toNextBoundary() != -1)
        ++clusters;
    return clusters;
}

QString left(const QString &text, qsizetype n)
{
    if (n <= 0)
        return {};
    if (text.size() <= n) // never more clusters than UTF-16 units
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // Moves end forward one cluster per step: for "e", a combining accent and "x", n = 1 stops at
    // unit 2.
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return text;
        end = next;
    }
    return text.left(end);
}

} // namespace Graphemes
