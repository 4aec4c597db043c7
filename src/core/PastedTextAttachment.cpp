/*
 * Builds a pasted-text card and computes its character, word and line counts from the content. The
 * counts are plain fields set once in fromContent, so changing content later leaves them as they
 * were; build a new card instead.
 */
#include "PastedTextAttachment.h"

#include "Graphemes.h"

#include <QTextBoundaryFinder>
#include <algorithm>

PastedTextAttachment PastedTextAttachment::fromContent(const QString &content, const QString &title,
                                                       const QUuid &id, const QDateTime &createdAt)
{
    PastedTextAttachment card;
    card.id = id;
    card.title = title;
    card.content = content;
    card.characterCount = int(Graphemes::count(content));
    card.wordCount = countWords(content);
    card.lineCount = content.isEmpty() ? 0 : std::max(1, countLines(content));
    card.createdAt = createdAt;
    return card;
}

int PastedTextAttachment::countWords(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    int words = 0;
    qsizetype start = 0;
    // Each segment runs from the previous boundary to this one: "Hi, you" splits into "Hi", ",", "
    // " and "you", which counts 2 words.
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        // Converted to whole code points, so a letter stored as a surrogate pair is tested as one
        // letter.
        const QList<uint> segment = QStringView(text).sliced(start, end - start).toUcs4();
        if (std::any_of(segment.cbegin(), segment.cend(),
                        [](uint c) { return QChar::isLetterOrNumber(char32_t(c)); }))
            ++words;
        start = end;
    }
    return words;
}

int PastedTextAttachment::countLines(const QString &text)
{
    int lines = 0;
    bool openLine = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'\r':
            // Steps over the LF of a CRLF pair, which would otherwise count as a second line.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            [[fallthrough]];
        case u'\n':
        case 0x0085:
        case 0x2028:
        case 0x2029:
            ++lines;
            openLine = false;
            break;
        default:
            openLine = true;
        }
    }
    // Text after the last terminator is a line too: "a\nb" gives 2, "a\n" gives 1 and "\n\n" gives
    // 2.
    return openLine ? lines + 1 : lines;
}
