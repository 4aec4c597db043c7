/*
 * Decides whether a paste is long enough to become a card, testing its trimmed text first by
 * perceived characters and then by line feeds.
 */
#include "PastedTextConfiguration.h"

#include "Graphemes.h"

namespace PastedTextConfiguration {

bool shouldConvertPasteToAttachment(const QString &paste)
{
    const QString text = paste.trimmed();
    if (text.isEmpty())
        return false;
    if (Graphemes::count(text) > maximumInlineCharacters)
        return true;
    int lineFeeds = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // CR LF is a single character, not a line feed.
        if (text.at(i) == QLatin1Char('\n') && (i == 0 || text.at(i - 1) != QLatin1Char('\r'))) {
            // The hundredth counted feed ends the scan, so 100 feeds qualify, while exactly 3000
            // characters do not.
            if (++lineFeeds >= lineFeedsForCard)
                return true;
        }
    }
    return false;
}

} // namespace PastedTextConfiguration
