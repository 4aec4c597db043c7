#pragma once

#include <QString>

// The rule that turns a paste into a pasted-text card.
namespace PastedTextConfiguration {

inline constexpr qsizetype maximumInlineCharacters = 3000;
inline constexpr int lineFeedsForCard = 100;

// True when the paste, trimmed of whitespace and newlines, is non-empty and has more than
// 3000 user-perceived characters or at least 100 bare line feeds (a CRLF pair is not one).
bool shouldConvertPasteToAttachment(const QString &paste);

} // namespace PastedTextConfiguration
