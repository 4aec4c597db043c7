#pragma once

#include "markdown/MarkdownBlock.h"
#include "markdown/MarkdownInlineStyle.h"
#include "markdown/MarkdownPieceCuts.h"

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
// A paragraph longer than paragraphPieceLength bytes is cut at line starts (else after a
// space, else inside a word) into pieces parsed alone, each but the last marked
// `goesOnInNextPiece`, so that what a growing text costs to parse does not grow with its longest
// paragraph. A long quote or list is cut the same way at lines that begin the same blocks alone
// as in the whole (a quoted line, a list item), into quotes and lists that go on in the next (a
// quoted line longer than a piece after a space, the next piece parsed behind quote marks); a
// long table between its rows, each piece parsed behind the table's header and delimiter rows
// and shown without them. A list's piece that begins inside items begun before it (items nested
// deeper than the views go, say) is parsed behind their markers, those items shown without them.
// Pieces of lists and tables are shorter (itemPieceLength) than those of quoted text.
//
// The jobs have a file each: MarkdownBlockWriter writes blocks from cmark's tree;
// MarkdownPieceCuts finds where a long block is cut and writes its pieces; this class keeps the
// incremental parse (what is settled, reused and parsed again as the text grows).
//
// Every cut, and what makes it read as the uncut text:
// - where (MarkdownPieceCuts): only where the pieces parse as the whole does. The line at the
//   cut is judged once it has ended (or is long enough to tell: judgeable), begins the same
//   blocks alone as in the whole (startsParagraph, ContainerCuts), and turns no line before it
//   into something else (a setext underline, a table's delimiter row: mayChangeLinesBefore);
//   the piece before leaves no mark open (emphasis, code, a bracket) that a closer after the
//   cut could take (leavesNothingOpen). A numbered list that goes on across a cut is numbered
//   in the next piece from its item's number in the whole (Seam::numbers), whatever the item's
//   own marker says. A piece with no such place near its length grows, up to growthLimit
//   lengths, before it is cut where it may show (only floods and hostile texts offer no place
//   so long).
// - paragraph pieces: `goesOnInNextPiece` (and `cutInWord`); MarkdownColumn::joinToPieceBefore
//   lays the next piece on from the last line of the one before (MarkdownParagraphJoin).
// - quote pieces: the quote is `goesOnInNextPiece`, and its innermost last paragraph too when
//   the cut is inside it; the column keeps the quote's paragraph spacing otherwise (gapAfter in
//   MarkdownColumn).
// - list pieces: `goesOnInNextPiece`; an ordered list numbers on from the piece before; a list,
//   at any depth, is loose in every piece when it is in any or in the whole at a cut (a seam
//   says which lists go on across it); the column keeps the item spacing at the cut.
//   Items a piece's lead opened are `goesOnFromPieceBefore`, without their markers.
// - table pieces: `goesOnFromPieceBefore`, without the header row, and `goesOnInNextPiece` but
//   the last; the pieces share column widths and sideways scroll (MarkdownTableColumns).
// - a setext underline after a paragraph cut in pieces makes all of it one heading again.
// - code blocks are never cut here; a long code block's text is cut for its views by
//   MarkdownCodePieces.
//
// Structure nested deeper than maxNestingDepth (quotes, lists, emphasis, links) is shown as
// its plain text, so that nothing walking the blocks or drawing them goes deeper than that.
class MarkdownParser {
public:
    static constexpr int maxNestingDepth = 32;
    static constexpr qsizetype paragraphPieceLength = 16 * 1024;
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
    // The blocks of the whole text parsed at once and never cut: what the pieces must read as.
    static QList<MarkdownBlock> parseUncutForTesting(const QString &text);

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
    // When m_tailOffset is inside list items begun before it: their markers alone (m_tailLead,
    // with m_tailTableOffset -1), a line each, that the tail is parsed behind, and how many.
    int m_tailLeadItems = 0;
    bool m_prefixHasDefinitions = false;
    // Where the piece begins that found no place to cut without a seam near its length and
    // grows; -1 when none.
    qsizetype m_grownPiece = -1;
    // When the tail is a later piece of a paragraph cut in pieces: where the paragraph begins
    // (bytes) and its first piece's block; else -1.
    qsizetype m_cutFrom = -1;
    qsizetype m_cutBlock = -1;
    // The seam after each block of m_blocks: how a list cut in pieces goes on from one into the
    // next (see MarkdownPieceCuts::spreadLooseness).
    QList<MarkdownPieceCuts::Seam> m_seams;
    qsizetype m_reused = 0;
    QList<MarkdownBlock> m_blocks;
    CodeTail m_codeTail;
    qsizetype m_fedBytes = 0;
    qsizetype m_codeBytes = 0;
};
