#pragma once

#include "core/Clock.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

// A long paste kept as a card instead of inline text. Two cards are equal when all seven
// fields are equal.
struct PastedTextAttachment {
    static constexpr const char *defaultTitle = "Pasted Text";

    QUuid id = QUuid::createUuid();
    QString title{};
    QString content{};
    int characterCount = 0; // user-perceived characters
    int wordCount = 0;
    int lineCount = 0;
    QDateTime createdAt{};

    // A card whose counts are computed from content, as every creator must make them.
    static PastedTextAttachment
    fromContent(const QString &content, const QString &title = QString::fromLatin1(defaultTitle),
                const QUuid &id = QUuid::createUuid(),
                const QDateTime &createdAt = Clock::system().now());

    // Unicode word segments that hold a letter or digit; whitespace and punctuation are not
    // words. Han and kana text counts one word per segment the finder gives (no dictionary).
    static int countWords(const QString &text);
    // Lines ended by LF, CR, CRLF (one terminator), NEL, U+2028 or U+2029; a final terminator
    // opens no further line.
    static int countLines(const QString &text);

    bool operator==(const PastedTextAttachment &other) const = default;
};
