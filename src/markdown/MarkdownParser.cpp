#include "MarkdownParser.h"

#include "MarkdownBlockWriter.h"
#include "MarkdownPieceCuts.h"

#include <QRegularExpression>

#include <cmark-gfm.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

using Block = MarkdownBlock;

// A link reference definition anywhere ("[label]: address", possibly inside a quote or a
// list item) can change blocks before it; such texts are always parsed whole. Its label may
// run over lines and hold escaped brackets, never an unescaped one, so the search from each
// bracket ends at the next one.
bool mayHoldDefinition(const char *data, qsizetype size)
{
    if (size <= 0 || !std::memchr(data, ']', size_t(size)))
        return false;
    static const QRegularExpression definition(
        QStringLiteral("(?:^|[\\n\\r])[ \\t>*+\\-0-9.)]*\\[(?:[^\\\\\\[\\]]|\\\\.)+\\]:"),
        QRegularExpression::DotMatchesEverythingOption);
    return definition.match(QString::fromUtf8(data, size)).hasMatch();
}

// Code lines as the parser gives them: each line end a line feed.
QString codeLines(const char *data, qsizetype from, qsizetype to, bool carriageReturns)
{
    QString lines = QString::fromUtf8(data + from, to - from);
    if (carriageReturns) {
        lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return lines;
}

// Whether a line (without its line end) closes a fence of `length` `fenceChar`s: up to three
// spaces, at least that many fence characters, then only spaces and tabs.
bool closesFence(const char *line, qsizetype size, char fenceChar, qsizetype length)
{
    qsizetype i = 0;
    while (i < size && i < 3 && line[i] == ' ')
        ++i;
    qsizetype run = 0;
    for (; i < size && line[i] == fenceChar; ++i)
        ++run;
    if (run < length)
        return false;
    while (i < size && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    return i == size;
}

// Whether the unfinished line at `at` is far enough along to say which item it is in: past
// its quote marks and indent it begins with what no list marker does, or with a whole marker
// and a space before the item's text.
bool lastLineBegun(const char *data, qsizetype at, qsizetype size)
{
    qsizetype i = at;
    while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '>'))
        ++i;
    if (i == size)
        return false;
    qsizetype j = i;
    while (j < size && j - i < 10 && data[j] >= '0' && data[j] <= '9')
        ++j;
    if (j > i) {
        if (j == size || (data[j] != '.' && data[j] != ')'))
            return j < size;
        ++j;
    } else if (data[i] == '-' || data[i] == '*' || data[i] == '+') {
        ++j;
    } else {
        return true;
    }
    if (j == size || (data[j] != ' ' && data[j] != '\t'))
        return false;
    while (j < size && (data[j] == ' ' || data[j] == '\t'))
        ++j;
    return j < size && std::strchr("-*+0123456789", data[j]) == nullptr;
}

// How long a paragraph cut in pieces may be to become one heading when a setext underline
// follows it.
constexpr qsizetype headingLength = 256 * 1024;

} // namespace

MarkdownParser::MarkdownParser(const MarkdownInlineStyle &style) : m_style(style) {}

void MarkdownParser::setStyle(const MarkdownInlineStyle &style)
{
    if (style == m_style)
        return;
    m_style = style;
    reset();
}

void MarkdownParser::reset()
{
    m_utf8.clear();
    m_textLength = 0;
    m_tailOffset = 0;
    m_prefixBlockCount = 0;
    m_prefixHasDefinitions = false;
    m_tailNumber = 0;
    m_tailLead.clear();
    m_tailTableOffset = -1;
    m_grownPiece = -1;
    m_cutFrom = m_cutBlock = -1;
    m_seams.clear();
    m_tailLeadItems = 0;
    m_reused = 0;
    m_blocks.clear();
}

const QList<MarkdownBlock> &MarkdownParser::parse(QStringView text, qsizetype grownFrom)
{
    // A text that only grew is converted from where it grew (unless that splits a pair).
    const bool grew = grownFrom >= 0 && grownFrom == m_textLength && grownFrom <= text.size() &&
                      (grownFrom == 0 || !text.at(grownFrom - 1).isHighSurrogate()) &&
                      (grownFrom == text.size() || !text.at(grownFrom).isLowSurrogate());
    bool reuse = false;
    qsizetype unchanged = 0; // leading bytes known to be those of the last parse
    if (grew) {
        unchanged = m_utf8.size();
        m_utf8.append(text.sliced(grownFrom).toUtf8());
        reuse = m_tailOffset > 0 && !m_prefixHasDefinitions;
    } else {
        QByteArray utf8 = text.toUtf8();
        reuse = m_tailOffset > 0 && !m_prefixHasDefinitions && utf8.size() >= m_tailOffset &&
                std::memcmp(utf8.constData(), m_utf8.constData(), size_t(m_tailOffset)) == 0;
        // All the code tail needs to know: its checked lines are still there.
        const qsizetype checked = m_codeTail.checked;
        if (m_codeTail.active && utf8.size() >= checked && m_utf8.size() >= checked &&
            std::memcmp(utf8.constData(), m_utf8.constData(), size_t(checked)) == 0)
            unchanged = checked;
        m_utf8 = std::move(utf8);
        m_grownPiece = -1;
    }
    m_textLength = text.size();
    const QByteArray &utf8 = m_utf8;
    // A code block at the end that only got more lines (definitions elsewhere change nothing
    // in it, and lines in it define nothing).
    if (m_codeTail.active && unchanged >= m_codeTail.checked && takeCodeTail(utf8)) {
        m_reused = m_prefixBlockCount;
        return m_blocks;
    }
    m_codeTail = {};
    if (reuse && mayHoldDefinition(utf8.constData() + m_tailOffset, utf8.size() - m_tailOffset))
        reuse = false;

    qsizetype start = reuse ? m_tailOffset : 0;
    // A tail that begins inside a table cut before it is parsed behind the table's header and
    // delimiter rows: `work` holds what is parsed, from `workStart` on, and a place in it is
    // `shift` bytes before the same place in the whole text.
    QByteArray work = utf8;
    qsizetype workStart = start;
    qsizetype shift = 0;
    auto doc = [&] {
        if (reuse && !m_tailLead.isEmpty()) {
            work = m_tailLead + QByteArrayView(utf8).sliced(start).toByteArray();
            workStart = 0;
            shift = start - m_tailLead.size();
            auto tailDoc = MarkdownPieceCuts::parseDocument(work.constData(), work.size());
            m_fedBytes += work.size();
            cmark_node *table = cmark_node_first_child(tailDoc.get());
            // Behind a list's lead the items go on; behind quote marks, the quote's paragraph.
            const bool reads =
                m_tailTableOffset >= 0
                    ? table && MarkdownPieceCuts::isTable(table)
                    : table && cmark_node_get_type(table) ==
                                   (m_tailLeadItems > 0 ? CMARK_NODE_LIST : CMARK_NODE_BLOCK_QUOTE);
            if (reads && cmark_node_get_start_line(table) == 1)
                return tailDoc;
            // The rows did not read as rows: the whole text then.
            reuse = false;
            start = workStart = shift = 0;
            work = utf8;
        }
        auto wholeDoc =
            MarkdownPieceCuts::parseDocument(utf8.constData() + start, utf8.size() - start);
        m_fedBytes += utf8.size() - start;
        return wholeDoc;
    }();
    const QByteArray lead = reuse ? m_tailLead : QByteArray();
    const qsizetype leadTable = reuse ? m_tailTableOffset : -1;
    const int leadItems = reuse ? m_tailLeadItems : 0;

    // The settled blocks stay where they are; only those of the tail are made again.
    QList<MarkdownBlock> &blocks = m_blocks;
    qsizetype prefixBlocks = reuse ? m_prefixBlockCount : 0;
    // The tail goes on with a paragraph cut in pieces before it. A setext underline after it
    // heads the whole paragraph, as in the whole text: it is parsed again from its first piece
    // (a heading is never cut), unless so long that it stays a flood's pieces.
    const bool paragraphGoesOn = reuse && m_cutFrom >= 0;
    if (paragraphGoesOn && lead.isEmpty()) {
        cmark_node *head = cmark_node_first_child(doc.get());
        if (head && cmark_node_get_type(head) == CMARK_NODE_HEADING &&
            utf8.size() - m_cutFrom <= headingLength) {
            start = workStart = m_cutFrom;
            prefixBlocks = m_cutBlock;
            doc = MarkdownPieceCuts::parseDocument(utf8.constData() + start, utf8.size() - start);
            m_fedBytes += utf8.size() - start;
        }
    }
    if (reuse)
        blocks.resize(prefixBlocks);
    else
        blocks.clear();
    // Numbered lists the tail goes on with, past the top, count on from the pieces before.
    if (reuse && prefixBlocks > 0 && prefixBlocks <= m_seams.size() &&
        blocks.at(prefixBlocks - 1).goesOnInNextPiece)
        MarkdownPieceCuts::renumber(cmark_node_first_child(doc.get()),
                                    m_seams.at(prefixBlocks - 1));
    m_seams.resize(std::min(m_seams.size(), blocks.size()));

    MarkdownBlockWriter writer(m_style);
    qsizetype newTailOffset = start;
    qsizetype newPrefixBlocks = prefixBlocks;
    QByteArray newLead;
    qsizetype newLeadTable = -1;
    int newLeadItems = 0;
    // The next parse starts at the last block, or at the one before it when the last block
    // begins on the unfinished last line: a line still being written may only look like the
    // start of a block ("</p", "#", "-", "3" after a list, "|" after a table) and turn out to
    // continue the block before it.
    cmark_node *tail = cmark_node_last_child(doc.get());
    int tailLine = tail ? cmark_node_get_start_line(tail) : 1;
    if (tail && cmark_node_previous(tail)) {
        const qsizetype tailStart = MarkdownPieceCuts::offsetOfLine(work, workStart, tailLine);
        const char *rest = work.constData() + tailStart;
        const size_t restSize = size_t(work.size() - tailStart);
        if (!std::memchr(rest, '\n', restSize) && !std::memchr(rest, '\r', restSize)) {
            tail = cmark_node_previous(tail);
            tailLine = cmark_node_get_start_line(tail);
        }
    }
    // When a table takes the last line of a paragraph as its header, cmark-gfm gives the
    // paragraph line 0 and the table the paragraph's first line: start at the paragraph.
    while (tail && cmark_node_previous(tail)) {
        cmark_node *previous = cmark_node_previous(tail);
        const int previousStart = cmark_node_get_start_line(previous);
        if (previousStart > 0 && cmark_node_get_end_line(previous) < tailLine)
            break;
        tail = previous;
        if (previousStart > 0)
            tailLine = qMin(tailLine, previousStart);
    }
    // A reused parse found no definition in its tail; a full one looks at the whole text.
    const bool definitions = !reuse && mayHoldDefinition(utf8.constData(), utf8.size());
    // Where lines start, found walking forward once through the text as the blocks come.
    qsizetype lineAt = workStart;
    int lineNumber = 1;
    const auto offsetOf = [&](int line) {
        lineAt = MarkdownPieceCuts::offsetOfLine(work, lineAt, line - lineNumber + 1);
        lineNumber = line;
        return lineAt;
    };
    // The tail of a list written in pieces goes on with the numbers of the list.
    const int firstNumber = reuse ? m_tailNumber : 0;
    int newTailNumber = 0;
    qsizetype newCutFrom = -1;
    qsizetype newCutBlock = -1;
    qsizetype changedFrom = prefixBlocks; // settled blocks made again from here on
    bool pastTail = false;
    for (cmark_node *node = cmark_node_first_child(doc.get()); node; node = cmark_node_next(node)) {
        const bool first = node == cmark_node_first_child(doc.get());
        // The table the tail goes on with: its header row belongs to the piece before.
        const bool goesOn = first && !lead.isEmpty();
        if (node == tail) {
            pastTail = true;
            newTailOffset =
                std::max(start, MarkdownPieceCuts::offsetOfLine(work, workStart, tailLine) + shift);
            newPrefixBlocks = blocks.size();
            newTailNumber = first ? firstNumber : 0;
            if (goesOn) {
                newLead = lead;
                newLeadTable = leadTable;
                newLeadItems = leadItems;
            }
        }
        // A paragraph, quote, list or table longer than its pieces (a flood of lines, one
        // endless line, quoted lines, list items, table rows) is cut into pieces, each parsed
        // alone, so that at the end of a growing text only its last piece is parsed again.
        const int firstLine = cmark_node_get_start_line(node);
        const cmark_node_type type = cmark_node_get_type(node);
        const bool table = MarkdownPieceCuts::isTable(node);
        if ((type == CMARK_NODE_PARAGRAPH || type == CMARK_NODE_BLOCK_QUOTE ||
             type == CMARK_NODE_LIST || table) &&
            !definitions && firstLine > 0 && firstLine >= lineNumber) {
            const qsizetype from = offsetOf(firstLine);
            const qsizetype to = offsetOf(cmark_node_get_end_line(node) + 1);
            // Where the paragraph that is the tail begins: its first piece may be before it.
            const bool goesOnParagraph =
                first && paragraphGoesOn && start != m_cutFrom && type == CMARK_NODE_PARAGRAPH;
            if (node == tail && goesOnParagraph) {
                newCutFrom = m_cutFrom;
                newCutBlock = m_cutBlock;
            }
            const qsizetype blocksBefore = blocks.size();
            if (to - from > (type == CMARK_NODE_BLOCK_QUOTE
                                 ? itemPieceLength
                                 : MarkdownPieceCuts::pieceLengthOf(node))) {
                const auto piece =
                    table ? MarkdownPieceCuts::writeTablePieces(writer, work, from, to,
                                                                goesOn ? leadTable : -1, shift,
                                                                blocks, m_fedBytes)
                          : MarkdownPieceCuts::writePieces(
                                writer, work, node,
                                goesOn ? MarkdownPieceCuts::Cut{from + lead.size(),
                                                                firstLine + int(lead.count('\n')),
                                                                false, lead, leadItems}
                                       : MarkdownPieceCuts::Cut{from, firstLine},
                                to, first ? firstNumber : 0, blocks, m_seams, m_fedBytes,
                                m_grownPiece);
                if (piece) {
                    // A table after the tail's start (its header the last line of a paragraph)
                    // may move it on too.
                    if (node == tail || (table && pastTail)) {
                        newTailOffset = piece->start + (table ? 0 : shift);
                        newPrefixBlocks = piece->block;
                        newTailNumber = piece->number;
                        newLead = piece->lead;
                        newLeadTable = piece->tableOffset;
                        newLeadItems = piece->leadItems;
                        if (type == CMARK_NODE_PARAGRAPH && !goesOnParagraph) {
                            newCutFrom = from;
                            newCutBlock = blocksBefore;
                        }
                    }
                    continue;
                }
            }
        }
        writer.block(node, blocks, 0);
        if (goesOn && leadTable < 0 && !blocks.isEmpty())
            MarkdownPieceCuts::markLeadItems(blocks.last(), leadItems);
        if (first && firstNumber > 0 && type == CMARK_NODE_LIST && !blocks.isEmpty())
            MarkdownPieceCuts::numberFrom(blocks.last(), firstNumber);
        if (goesOn && leadTable >= 0 && !blocks.isEmpty() && !blocks.last().children.isEmpty()) {
            blocks.last().children.removeFirst();
            blocks.last().goesOnFromPieceBefore = true;
            blocks.last().tableOffset = leadTable;
        }
    }
    cmark_node *last = cmark_node_last_child(doc.get());
    m_seams.resize(blocks.size());
    // A list's last piece that ends in an unfinished line loosens the pieces before it only as
    // its whole lines read: a line still being written ("  5" before ". item") may look like a
    // block of an item it is not in.
    const MarkdownBlock tight;
    const MarkdownBlock *lastWhole = nullptr;
    QList<MarkdownBlock> lastWholeBlocks;
    const auto looseFirst = [](const MarkdownBlock *b) {
        for (; b; b = b->children.isEmpty() ? nullptr : &b->children.first()) {
            if (b->kind == Block::Kind::List && !b->tight)
                return true;
        }
        return false;
    };
    if (blocks.size() >= 2 && blocks.size() - 1 == newPrefixBlocks &&
        m_seams.at(blocks.size() - 2).shared > 0 && !utf8.isEmpty() && utf8.back() != '\n' &&
        utf8.back() != '\r' && looseFirst(&blocks.last())) {
        qsizetype lastLine = utf8.size();
        while (lastLine > newTailOffset && utf8.at(lastLine - 1) != '\n' &&
               utf8.at(lastLine - 1) != '\r')
            --lastLine;
        if (lastLineBegun(utf8.constData(), lastLine, utf8.size()))
            lastLine = utf8.size();
        lastWhole = &tight;
        if (lastLine > newTailOffset) {
            const QByteArray lines = newLead + utf8.sliced(newTailOffset, lastLine - newTailOffset);
            const auto linesDoc = MarkdownPieceCuts::parseDocument(lines.constData(), lines.size());
            m_fedBytes += lines.size();
            if (cmark_node *first = cmark_node_first_child(linesDoc.get()))
                writer.block(first, lastWholeBlocks, 0);
            if (!lastWholeBlocks.isEmpty())
                lastWhole = &lastWholeBlocks.first();
        }
    }
    changedFrom = std::min(
        changedFrom, MarkdownPieceCuts::spreadLooseness(blocks, m_seams, prefixBlocks, lastWhole));

    if (!reuse)
        m_prefixHasDefinitions = definitions;
    m_reused = reuse ? std::min(prefixBlocks, changedFrom) : 0;
    m_tailOffset = newTailOffset;
    m_prefixBlockCount = newPrefixBlocks;
    m_tailNumber = newTailNumber;
    m_tailLead = newLead;
    m_tailTableOffset = newLeadTable;
    m_cutFrom = newCutFrom;
    m_cutBlock = newCutBlock;
    m_tailLeadItems = newLeadItems;

    // A fenced code block at the end whose fence starts its line, after a whole opening line.
    int fenceLength = 0;
    int fenceOffset = 0;
    char fenceChar = 0;
    if (last && last == tail && cmark_node_get_type(last) == CMARK_NODE_CODE_BLOCK &&
        cmark_node_get_fenced(last, &fenceLength, &fenceOffset, &fenceChar) && fenceOffset == 0 &&
        blocks.size() == newPrefixBlocks + 1) {
        const char *d = utf8.constData();
        const qsizetype n = utf8.size();
        qsizetype end = newTailOffset;
        while (end < n && d[end] != '\n' && d[end] != '\r')
            ++end;
        if (end + 1 < n || (end + 1 == n && d[end] == '\n')) {
            const qsizetype bodyStart = end + (d[end] == '\r' && d[end + 1] == '\n' ? 2 : 1);
            m_codeTail = {};
            m_codeTail.active = true;
            m_codeTail.fenceChar = fenceChar;
            m_codeTail.fenceLength = fenceLength;
            m_codeTail.bodyStart = m_codeTail.checked = m_codeTail.converted = bodyStart;
            if (!takeCodeTail(utf8))
                m_codeTail = {};
        }
    }
    return m_blocks;
}

bool MarkdownParser::takeCodeTail(const QByteArray &utf8)
{
    CodeTail &t = m_codeTail;
    const char *d = utf8.constData();
    const qsizetype n = utf8.size();
    if (n < t.checked)
        return false;
    qsizetype line = t.checked;
    qsizetype lastLine = line;
    qsizetype bodyEnd = n;
    bool continued = t.checkedMidLine; // the line at `line` began before it
    bool lastContinued = continued;
    qsizetype lastEnd = n; // where the last line ends, its line end not yet there
    while (line < n) {
        qsizetype end = line;
        while (end < n && d[end] != '\n' && d[end] != '\r')
            ++end;
        if (std::memchr(d + line, 0, size_t(end - line)))
            return false; // the parser puts a replacement character in its place
        if (end < n && d[end] == '\r')
            t.carriageReturns = true;
        const qsizetype next = end == n                                              ? n
                               : d[end] == '\r' && end + 1 < n && d[end + 1] == '\n' ? end + 2
                                                                                     : end + 1;
        if (!continued && closesFence(d + line, end - line, t.fenceChar, t.fenceLength)) {
            if (next != n)
                return false; // more follows the block
            bodyEnd = line;
            break;
        }
        lastLine = line;
        lastContinued = continued;
        lastEnd = end;
        // A carriage return at the very end may yet be followed by its line feed.
        if (end == n || (d[end] == '\r' && end + 1 == n))
            break;
        line = next;
        continued = false;
    }
    // The last code line is looked at again next time: it may grow or turn into the fence.
    // Once it holds what no fence line does, it can only grow: it is taken up where it ends.
    const auto fenceLike = [&](qsizetype from, qsizetype to) {
        for (qsizetype at = from; at < to; ++at) {
            if (d[at] != ' ' && d[at] != '\t' && d[at] != t.fenceChar)
                return false;
        }
        return true;
    };
    if (bodyEnd == n && lastLine < n && lastEnd == n &&
        (lastContinued || !fenceLike(lastLine, n))) {
        t.checked = n;
        t.checkedMidLine = true;
    } else {
        t.checked = lastLine;
        t.checkedMidLine = lastContinued;
    }
    if (bodyEnd != n)
        t.spare = {}; // closed: what comes next ends it or is a line more at most
    const QString rest = codeLines(d, t.checked, bodyEnd, t.carriageReturns);
    m_codeBytes += (bodyEnd - t.checked) + (t.checked - t.converted);
    // For a version of the code: what follows the lines it holds, the characters those come
    // to with the lines now checked, and the size of the code.
    struct Update {
        QString added;
        qsizetype settledChars;
        qsizetype settledLines;
        qsizetype size;
    };
    const auto update = [&](const CodeVersion &v) {
        Update u{codeLines(d, v.converted, t.checked, t.carriageReturns), 0, 0, 0};
        u.settledChars = v.chars + u.added.size();
        u.settledLines = v.lines + u.added.count(QLatin1Char('\n'));
        u.added += rest;
        // The chars of a version end with a line feed, unless it ends inside a line.
        const bool chop =
            u.added.isEmpty() ? v.chars > 0 && !v.midLine : u.added.endsWith(QLatin1Char('\n'));
        u.size = v.chars + u.added.size() - (chop ? 1 : 0);
        return u;
    };
    QString &code = m_blocks.last().plainText;
    const Update now =
        update({code, t.converted, t.convertedChars, t.convertedLines, t.convertedMidLine});
    const qsizetype kept = std::min({code.size(), t.convertedChars, now.size});
    if (code.size() == now.size &&
        QStringView(code).sliced(kept) == QStringView(now.added).first(now.size - kept))
        return true; // unchanged: the views get the same string and compare no further

    const bool spare = t.spare.text.isDetached();
    CodeVersion next = spare ? std::move(t.spare)
                             : CodeVersion{code, t.converted, t.convertedChars, t.convertedLines,
                                           t.convertedMidLine};
    const Update u = spare ? update(next) : now;
    QString &text = next.text;
    const qsizetype keep = std::min({text.size(), next.chars, u.size});
    if (text.isDetached()) {
        text.truncate(keep);
    } else {
        QString copy;
        copy.reserve(u.size);
        copy.append(QStringView(text).first(keep));
        text = std::move(copy);
    }
    if (text.size() < u.size && text.size() < next.chars)
        text.append(QLatin1Char('\n')); // the line feed the code lacked
    if (text.size() < u.size)
        text.append(QStringView(u.added).sliced(text.size() - next.chars, u.size - text.size()));
    if (bodyEnd == n)
        t.spare = {std::move(code), t.converted, t.convertedChars, t.convertedLines,
                   t.convertedMidLine};
    code = std::move(text);
    t.converted = t.checked;
    t.convertedChars = u.settledChars;
    t.convertedLines = u.settledLines;
    t.convertedMidLine = t.checkedMidLine;
    // Its line feeds are those of the lines kept, those added, less the one cut off.
    m_blocks.last().lineCount = u.settledLines + rest.count(QLatin1Char('\n')) -
                                (u.size < u.settledChars + rest.size() ? 1 : 0) + 1;
    return true;
}

QList<MarkdownBlock> MarkdownParser::parseAll(const QString &text, const MarkdownInlineStyle &style)
{
    MarkdownParser parser(style);
    return parser.parse(text);
}

QList<MarkdownBlock> MarkdownParser::parseUncutForTesting(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const auto doc = MarkdownPieceCuts::parseDocument(utf8.constData(), utf8.size());
    const MarkdownInlineStyle style;
    MarkdownBlockWriter writer(style);
    QList<MarkdownBlock> blocks;
    for (cmark_node *node = cmark_node_first_child(doc.get()); node; node = cmark_node_next(node))
        writer.block(node, blocks, 0);
    return blocks;
}
