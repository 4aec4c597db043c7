#pragma once

#include "markdown/MarkdownBlock.h"
#include "markdown/MarkdownInlineStyle.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

// Turns GitHub-flavoured Markdown into MarkdownBlocks with cmark-gfm.
//
// Raw HTML is kept as literal text, and links and images keep their address only when it
// is an absolute http(s) address with a host; anything else becomes plain text.
//
// parse() is meant for text that grows (a streamed reply): when the new text begins with
// everything up to the last top-level block of the previous text, only that block and
// what follows it are parsed again. Appended text cannot change the blocks before it,
// except through link reference definitions, whose presence forces a full parse.
//
// A paragraph longer than settleLength bytes is cut at line starts (else after a space, else
// anywhere) into pieces parsed alone, each but the last marked `continued`, so that what a
// growing text costs to parse does not grow with its longest paragraph. A long quote or list
// is cut the same way at lines that begin the same blocks alone as in the whole (a quoted
// line, a list item), into quotes and lists that go on in the next; a long table between its
// rows, each piece parsed behind the table's header and delimiter rows and shown without them.
// Pieces of lists and tables are shorter (itemPieceLength) than those of quoted text.
//
// Structure nested deeper than maxNestingDepth (quotes, lists, emphasis, links) is shown as
// its plain text, so that nothing walking the blocks or drawing them goes deeper than that.
class MarkdownParser {
public:
    static constexpr int maxNestingDepth = 32;
    static constexpr qsizetype settleLength = 16 * 1024;
    // Quotes are cut finer: a piece is made whole in the frame that shows it.
    static constexpr qsizetype containerPieceLength = 8 * 1024;
    // Lists and tables finer still: every item or cell of a piece is a view of its own, so a
    // piece costs what its items do. Cut between items and rows, they show no seam.
    static constexpr qsizetype itemPieceLength = 2 * 1024;

    explicit MarkdownParser(const MarkdownInlineStyle &style = {});

    void setStyle(const MarkdownInlineStyle &style);
    const MarkdownInlineStyle &style() const { return m_style; }

    // Parses the whole text and returns its blocks. `grownFrom`, when not negative, says that
    // the text is that of the last parse with more appended from that position on: only the
    // appended part is converted and nothing before it is compared.
    const QList<MarkdownBlock> &parse(QStringView text, qsizetype grownFrom = -1);
    // Leading blocks of the last parse() that were taken over unchanged from the one before.
    qsizetype reusedBlockCount() const { return m_reused; }
    const QList<MarkdownBlock> &blocks() const { return m_blocks; }
    void reset();
    // Bytes handed to the Markdown parser since this parser was made.
    qsizetype fedBytesForTesting() const { return m_fedBytes; }
    // Bytes of a code block at the end read again for its code since this parser was made.
    qsizetype codeBytesForTesting() const { return m_codeBytes; }

    static QList<MarkdownBlock> parseAll(const QString &text,
                                         const MarkdownInlineStyle &style = {});

private:
    // A version of the code of the block below, whose first `chars` characters are its
    // `lines` lines before `converted` (bytes), each with its line feed (the last of which the
    // code lacks while nothing follows it): only what comes after them is converted to bring
    // it up to date.
    struct CodeVersion {
        QString text;
        qsizetype converted = 0;
        qsizetype chars = 0;
        qsizetype lines = 0;
        bool midLine = false; // `converted` is inside a line, whose start the chars hold
    };
    // The last block when it is a fenced code block with its fence at the start of its line:
    // more text only adds lines to it until a closing fence, so while it stays open, or is
    // closed by the text's last line, its lines are checked and taken without parsing the
    // block again.
    struct CodeTail {
        bool active = false;
        char fenceChar = 0;
        qsizetype fenceLength = 0;
        qsizetype bodyStart = 0; // bytes
        qsizetype checked = 0;   // lines before this are code lines (bytes)
        // `checked` is inside the last line, which can no longer close the block: a long line
        // growing is taken from where it was left, not from its start again.
        bool checkedMidLine = false;
        bool carriageReturns = false;
        // What the block's code holds, as a CodeVersion.
        qsizetype converted = 0;
        qsizetype convertedChars = 0;
        qsizetype convertedLines = 0;
        bool convertedMidLine = false;
        // The code before its last change. The views share the block's code, so a change
        // written there would copy it whole; this one they have let go of by the next change,
        // and the lines since are added to it where it is.
        CodeVersion spare;
    };
    bool takeCodeTail(const QByteArray &utf8);

    MarkdownInlineStyle m_style;
    QByteArray m_utf8;                // the text of the last parse
    qsizetype m_textLength = 0;       // its length in characters
    qsizetype m_tailOffset = 0;       // where its last top-level block begins (bytes)
    qsizetype m_prefixBlockCount = 0; // blocks made from the text before m_tailOffset
    // The number of the first item at m_tailOffset, when it goes on with an ordered list cut
    // there; else 0.
    int m_tailNumber = 0;
    // When m_tailOffset is inside a table cut there: the table's header and delimiter rows, and
    // where the table begins (bytes); else empty and -1.
    QByteArray m_tailLead;
    qsizetype m_tailTableOffset = -1;
    bool m_prefixHasDefinitions = false;
    qsizetype m_reused = 0;
    QList<MarkdownBlock> m_blocks;
    CodeTail m_codeTail;
    qsizetype m_fedBytes = 0;
    qsizetype m_codeBytes = 0;
};
