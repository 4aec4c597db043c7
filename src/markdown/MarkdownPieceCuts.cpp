#include "MarkdownPieceCuts.h"

#include "MarkdownBlockWriter.h"
#include "MarkdownParser.h"

#include <QHash>
#include <QVarLengthArray>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

using Block = MarkdownBlock;
using Cut = MarkdownPieceCuts::Cut;
using NodeDeleter = MarkdownPieceCuts::NodeDeleter;

struct ParserDeleter {
    void operator()(cmark_parser *p) const { cmark_parser_free(p); }
};

// How a long block is cut into pieces: how many places at line starts, after a space and
// anywhere are tried (the latest first) before giving up on each kind, and how much of the line
// at a place is parsed to see how it reads alone.
constexpr int lineStartTries = 16;
constexpr int spaceTries = 8;
constexpr int anywhereTries = 8;
// The spaces tried spread out, further back after each: in a text of spaced words the nearest
// few are often all inside one run of strong text or one link, and the next ones past it.
constexpr qsizetype spaceTrySpread(int tries)
{
    return qsizetype(8) << tries;
}
constexpr qsizetype probeLength = 256;
// How many times its usual length a piece may grow to find a place where the cut shows no seam.
constexpr qsizetype growthLimit = 4;

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// A mark that may open inline markup: strong or emphasis, a code span, a link or an image,
// struck text, an autolink.
bool opensMarkup(char c)
{
    return c == '*' || c == '_' || c == '`' || c == '[' || c == '!' || c == '~' || c == '<';
}

// Whether the byte at `at` ends a line as cmark counts lines (a carriage return before a line
// feed does not).
bool endsLine(const char *data, qsizetype at, qsizetype size)
{
    return data[at] == '\n' || (data[at] == '\r' && (at + 1 >= size || data[at + 1] != '\n'));
}

// Whether the line at `at` is far enough along to be judged: ended, or probeLength bytes long.
// The start of a line still being written may read as something else once more of it comes
// ("2015" before ". It was" starts no list; "<d" before "iv>" starts no HTML).
bool judgeable(const char *data, qsizetype at, qsizetype size)
{
    const qsizetype end = std::min(size, at + probeLength);
    for (qsizetype i = at; i < end; ++i) {
        if (isLineEnd(data[i]))
            return true;
    }
    return end == at + probeLength;
}

// The line at `at` (at most probeLength bytes of it, never cut inside a character) parsed alone.
std::unique_ptr<cmark_node, NodeDeleter> probeLine(const char *data, qsizetype at, qsizetype size)
{
    qsizetype end = at;
    while (end < size && end - at < probeLength && !isLineEnd(data[end]))
        ++end;
    while (end > at && end < size && (uchar(data[end]) & 0xC0) == 0x80)
        --end;
    return MarkdownPieceCuts::parseDocument(data + at, end - at);
}

// Whether the line before `at` holds nothing but quote marks and blanks.
bool followsBlankLine(const char *data, qsizetype from, qsizetype at)
{
    qsizetype i = at;
    if (i > from && data[i - 1] == '\n')
        --i;
    if (i > from && data[i - 1] == '\r')
        --i;
    if (i == at)
        return false;
    while (i > from && (data[i - 1] == ' ' || data[i - 1] == '\t' || data[i - 1] == '>'))
        --i;
    return i == from || isLineEnd(data[i - 1]);
}

// Whether the line before `at` ends in a hard line break (two spaces or a backslash), which a
// piece that ends there would lose.
bool followsHardBreak(const char *data, qsizetype from, qsizetype at)
{
    qsizetype end = at;
    if (end > from && data[end - 1] == '\n')
        --end;
    if (end > from && data[end - 1] == '\r')
        --end;
    if (end > from && data[end - 1] == '\\')
        return true;
    return end - 2 >= from && data[end - 1] == ' ' && data[end - 2] == ' ';
}

// Whether the line at `at`, after the containers' marks, could turn the lines before it into
// something else: a setext underline makes them a heading, a delimiter row a table's header.
bool mayChangeLinesBefore(const char *data, qsizetype at, qsizetype size)
{
    qsizetype i = at;
    while (i < size && (data[i] == '>' || data[i] == ' ' || data[i] == '\t'))
        ++i;
    const qsizetype end = std::min(size, i + probeLength);
    bool equals = false;
    bool other = false;
    bool delimiterOnly = true;
    bool dash = false;
    for (qsizetype j = i; j < end && !isLineEnd(data[j]); ++j) {
        const char c = data[j];
        equals = equals || c == '=';
        other = other || (c != '=' && c != ' ' && c != '\t');
        dash = dash || c == '-';
        delimiterOnly =
            delimiterOnly && (c == '-' || c == '|' || c == ':' || c == ' ' || c == '\t');
    }
    return (equals && !other) || (dash && delimiterOnly);
}

// Whether text parsed from `at` on starts a paragraph there: a piece of a long paragraph may
// begin at `at` only if it reads the same alone (a line such as "2. two" or four spaces
// continues a paragraph, but would start a list or code on its own).
bool startsParagraph(const char *data, qsizetype at, qsizetype size)
{
    if (at >= size || data[at] == ' ' || data[at] == '\t' || isLineEnd(data[at]) ||
        !judgeable(data, at, size))
        return false;
    if ((at == 0 || isLineEnd(data[at - 1])) && mayChangeLinesBefore(data, at, size))
        return false;
    const auto doc = probeLine(data, at, size);
    cmark_node *first = cmark_node_first_child(doc.get());
    return first && !cmark_node_next(first) && cmark_node_get_type(first) == CMARK_NODE_PARAGRAPH;
}

// The innermost last paragraph of a parse: that of its last block, through quotes and lists.
cmark_node *lastParagraph(cmark_node *doc)
{
    cmark_node *node = cmark_node_last_child(doc);
    while (node && cmark_node_get_type(node) != CMARK_NODE_PARAGRAPH) {
        const cmark_node_type type = cmark_node_get_type(node);
        if (type != CMARK_NODE_BLOCK_QUOTE && type != CMARK_NODE_LIST && type != CMARK_NODE_ITEM)
            return nullptr;
        node = cmark_node_last_child(node);
    }
    return node;
}

// Whether two inline trees are the same: kinds, texts, addresses and children.
bool sameInlines(cmark_node *a, cmark_node *b)
{
    if (cmark_node_get_type(a) != cmark_node_get_type(b))
        return false;
    const auto same = [](const char *x, const char *y) {
        return (!x && !y) || (x && y && std::strcmp(x, y) == 0);
    };
    if (!same(cmark_node_get_literal(a), cmark_node_get_literal(b)) ||
        !same(cmark_node_get_url(a), cmark_node_get_url(b)))
        return false;
    cmark_node *x = cmark_node_first_child(a);
    cmark_node *y = cmark_node_first_child(b);
    for (; x && y; x = cmark_node_next(x), y = cmark_node_next(y)) {
        if (!sameInlines(x, y))
            return false;
    }
    return !x && !y;
}

// Whether a piece from `from` to `at` leaves nothing open that text after it could close: an
// emphasis, strong or strikethrough mark, a backtick or a bracket that the whole text may
// match past the cut. Matches are made from left to right, so the piece shows all it holds as
// the whole does exactly when a line of every kind of closer after it changes nothing in it.
// `prefix` is written before that line (the marks of the quotes the piece's paragraph is in),
// `lead` before the piece (the marks of a piece that begins inside a quoted line).
bool leavesNothingOpen(const char *data, qsizetype from, qsizetype at, QByteArrayView prefix = {},
                       QByteArrayView lead = {})
{
    static constexpr std::string_view openers = "*_~`[";
    QByteArray led;
    if (!lead.isEmpty())
        led = lead.toByteArray().append(data + from, at - from);
    const std::string_view piece = lead.isEmpty()
                                       ? std::string_view(data + from, size_t(at - from))
                                       : std::string_view(led.constData(), size_t(led.size()));
    if (piece.find_first_of(openers) == std::string_view::npos)
        return true;
    // A closing run for each length of backtick run the piece holds.
    int longestRun = 0;
    for (size_t i = 0; i < piece.size();) {
        size_t run = 0;
        while (i + run < piece.size() && piece[i + run] == '`')
            ++run;
        longestRun = std::max(longestRun, int(run));
        i += std::max<size_t>(run, 1);
    }
    constexpr int longestClosedRun = 16;
    if (longestRun > longestClosedRun)
        return false;
    QByteArray closers(piece.data(), qsizetype(piece.size()));
    if (!closers.endsWith('\n') && !closers.endsWith('\r'))
        closers += '\n';
    closers += prefix;
    closers += "x*** x___ x~~ x~";
    for (int run = 1; run <= longestRun; ++run)
        closers += " x" + QByteArray(run, '`');
    // An address is found as a link only outside any bracket still open: one that no closer
    // turns into a link keeps it plain in the whole text after the cut too.
    closers += " https://a.example x](x)\n";
    const auto alone = MarkdownPieceCuts::parseDocument(piece.data(), qsizetype(piece.size()));
    const auto closed = MarkdownPieceCuts::parseDocument(closers.constData(), closers.size());
    cmark_node *aloneLeaf = lastParagraph(alone.get());
    cmark_node *closedLeaf = lastParagraph(closed.get());
    if (!aloneLeaf || !closedLeaf)
        return false;
    cmark_node *y = cmark_node_first_child(closedLeaf);
    for (cmark_node *x = cmark_node_first_child(aloneLeaf); x; x = cmark_node_next(x)) {
        if (!y || !sameInlines(x, y))
            return false;
        y = cmark_node_next(y);
    }
    if (!y || cmark_node_get_type(y) != CMARK_NODE_SOFTBREAK)
        return false;
    for (; y; y = cmark_node_next(y)) {
        const char *url = cmark_node_get_url(y);
        if (cmark_node_get_type(y) == CMARK_NODE_LINK && url &&
            std::strcmp(url, "https://a.example") == 0)
            return true;
    }
    return false;
}

bool isAsciiWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether a cut inside a word at `at` keeps it as the whole reads: letters or digits on both
// sides (no mark whose meaning depends on what is beside it), in a word no address is found in.
bool cutsAPlainWord(const char *data, qsizetype from, qsizetype at, qsizetype size)
{
    if (at <= from || at >= size || !isAsciiWordByte(data[at - 1]) || !isAsciiWordByte(data[at]))
        return false;
    qsizetype begin = at;
    while (begin > from && at - begin < probeLength && data[begin - 1] != ' ' &&
           !isLineEnd(data[begin - 1]))
        --begin;
    qsizetype end = at;
    while (end < size && end - at < probeLength && data[end] != ' ' && !isLineEnd(data[end]))
        ++end;
    const std::string_view word(data + begin, size_t(end - begin));
    return word.find("www.") == std::string_view::npos &&
           word.find("://") == std::string_view::npos && word.find('@') == std::string_view::npos;
}

// Where a piece of a long paragraph that begins at `from` ends, looking in (low, high]: at the
// start of its last line that may begin a piece; else after a space; else inside a word. Only
// a place where the pieces read as the whole does is taken (the piece after begins a paragraph
// alone and the piece before leaves nothing open), unless `visible`, when the first place
// where the piece after begins a paragraph will do. -1 when no place does.
qsizetype placeInParagraph(const char *data, qsizetype from, qsizetype low, qsizetype high,
                           qsizetype size, bool visible)
{
    qsizetype fallback = -1;
    const auto take = [&](qsizetype at) {
        if (!startsParagraph(data, at, size))
            return false;
        if (fallback < 0)
            fallback = at;
        return leavesNothingOpen(data, from, at);
    };
    int tries = 0;
    for (qsizetype i = high; i > low && tries < lineStartTries; --i) {
        if (isLineEnd(data[i - 1]) && !followsHardBreak(data, from, i)) {
            ++tries;
            if (take(i))
                return i;
        }
    }
    // First before markup that opens after a space, where a run before has most likely ended.
    tries = 0;
    for (qsizetype i = high; i > low && tries < spaceTries; --i) {
        if (data[i - 1] == ' ' && opensMarkup(data[i])) {
            ++tries;
            if (take(i))
                return i;
        }
    }
    tries = 0;
    for (qsizetype i = high; i > low && tries < spaceTries; --i) {
        if (data[i - 1] == ' ' && data[i] != ' ') {
            ++tries;
            if (take(i))
                return i;
            i -= spaceTrySpread(tries);
        }
    }
    tries = 0;
    for (qsizetype i = high; i > low && tries < anywhereTries; --i) {
        if ((uchar(data[i]) & 0xC0) == 0x80)
            continue;
        ++tries;
        if (cutsAPlainWord(data, from, i, size) && take(i))
            return i;
    }
    if (!visible)
        return -1;
    if (fallback >= 0)
        return fallback;
    // A line of no letters: cut anywhere, as long as the piece after it is a paragraph.
    tries = 0;
    for (qsizetype i = high; i > low && tries < anywhereTries; --i) {
        if ((uchar(data[i]) & 0xC0) == 0x80)
            continue;
        ++tries;
        if (startsParagraph(data, i, size))
            return i;
    }
    return -1;
}

// Where a piece of a long paragraph that begins at `from` ends: near `limit` where the pieces
// read as the whole does. Where no such place is near the limit, the piece grows, up to
// growthLimit pieces' length, and is cut there, where it may show, only past that: a text
// that offers no such place so long is a flood. `grown` remembers the piece that found none
// near its limit, so that the look is not made again while it grows. -1 when not to cut yet.
qsizetype pieceEnd(const char *data, qsizetype from, qsizetype limit, qsizetype size,
                   qsizetype &grown)
{
    // Places are judged on lines far enough along, as a parse of the whole text judges them.
    const qsizetype high = from + limit;
    if (grown != from) {
        if (size <= high || !judgeable(data, high, size))
            return -1;
        const qsizetype at = placeInParagraph(data, from, from + limit / 2, high, size, false);
        if (at >= 0)
            return at;
        grown = from;
    }
    const qsizetype bound = from + growthLimit * limit;
    if (size <= bound || !judgeable(data, bound, size))
        return -1;
    return placeInParagraph(data, from, bound - limit / 2, bound, size, true);
}

bool isContainer(cmark_node *node)
{
    const cmark_node_type type = cmark_node_get_type(node);
    return type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_LIST || type == CMARK_NODE_ITEM;
}

// The places a long quote or list of a parse may be cut at: line starts whose containers, parsed
// alone, are those the whole parse has there, each list item among them beginning on that line,
// the innermost block a paragraph. What follows such a line reads alone as it does in the
// whole: the open blocks are the same.
class ContainerCuts {
public:
    // `start`: where the root begins in `text` (bytes) and its line.
    ContainerCuts(cmark_node *root, const QByteArray &text, Cut start)
        : m_root(root), m_next(cmark_node_first_child(root)), m_text(text), m_start(start)
    {}

    // A piece that begins inside list items begun before it is parsed behind a line per such
    // item holding its marker alone ("-", "  1."), which opens an item that begins blank, whose
    // text lines go on at the column the item's text has in the whole (one blank after the
    // marker). Empty when an item's text is elsewhere, a list is numbered (its numbers would
    // start again) or the lines are too long.
    QByteArray leadOf(const QVarLengthArray<cmark_node *, 8> &items) const
    {
        QByteArray lead;
        int lastLine = 0;
        for (cmark_node *item : items) {
            cmark_node *list = cmark_node_parent(item);
            cmark_node *text = cmark_node_first_child(item);
            const int line = cmark_node_get_start_line(item);
            const int column = cmark_node_get_start_column(item);
            if (!text || line < m_start.line)
                return {};
            auto known = m_lineOffsets.constFind(line);
            if (known == m_lineOffsets.cend())
                known = m_lineOffsets.insert(
                    line,
                    MarkdownPieceCuts::offsetOfLine(m_text, m_start.at, line - m_start.line + 1));
            const qsizetype at = *known;
            // A number's marker is its digits and delimiter (the number the parse of the piece
            // gives it is set right after: see Seam::numbers).
            qsizetype end = at + column;
            if (cmark_node_get_list_type(list) == CMARK_ORDERED_LIST) {
                while (end <= m_text.size() && end - at - column < 10 &&
                       m_text.at(end - 1) >= '0' && m_text.at(end - 1) <= '9')
                    ++end;
            }
            if (end > m_text.size() || std::memchr(m_text.constData() + at, '\t', size_t(end - at)))
                return {};
            // Its text one blank after the marker, or the item begun blank (a lead's own line).
            const bool blank = end < m_text.size() && isLineEnd(m_text.at(end)) &&
                               cmark_node_get_start_line(text) > line;
            if (!blank && (cmark_node_get_start_line(text) != line ||
                           cmark_node_get_start_column(text) != end - at + 2))
                return {};
            // Items begun on one line ("- - text") open on one line.
            if (line == lastLine)
                lead.chop(lead.size() - lead.lastIndexOf('\n', lead.size() - 2) - 1);
            lead.append(m_text.constData() + at, end - at);
            lead.append('\n');
            lastLine = line;
            if (lead.size() > MarkdownParser::paragraphPieceLength / 4)
                return {};
        }
        return lead;
    }

    // The root's child that holds the line at `at`, when a piece may begin there; whether it
    // begins inside a paragraph.
    cmark_node *accepts(const char *data, qsizetype from, qsizetype at, qsizetype size, int line,
                        bool atItem, bool &insideParagraph, QByteArray &lead, int &leadItems,
                        MarkdownPieceCuts::Seam &seam) const
    {
        if (!judgeable(data, at, size))
            return nullptr;
        QVarLengthArray<cmark_node *, 8> chain{m_root};
        QVarLengthArray<cmark_node *, 8> begunBefore; // list items begun before the line
        // A quote or list past the depth bound is shown as its text: it is the leaf there, and
        // the lines in it are judged by the containers shown.
        bool deep = false;
        for (cmark_node *node = m_root; isContainer(node);) {
            if (chain.size() > MarkdownParser::maxNestingDepth &&
                cmark_node_get_type(node) != CMARK_NODE_ITEM && begunBefore.isEmpty()) {
                deep = true;
                break;
            }
            if (chain.size() > 4 * MarkdownParser::maxNestingDepth)
                return nullptr;
            cmark_node *child = node == m_root ? m_next : cmark_node_first_child(node);
            while (child && cmark_node_get_end_line(child) < line)
                child = cmark_node_next(child);
            if (!child || cmark_node_get_start_line(child) > line)
                return nullptr;
            if (cmark_node_get_type(child) == CMARK_NODE_ITEM &&
                cmark_node_get_start_line(child) != line) {
                // Only lists in lists go on behind a lead.
                if (std::any_of(chain.cbegin(), chain.cend(), [](cmark_node *n) {
                        return cmark_node_get_type(n) == CMARK_NODE_BLOCK_QUOTE;
                    }))
                    return nullptr;
                begunBefore.append(child);
            }
            chain.append(child);
            node = child;
        }
        if (atItem && std::none_of(chain.cbegin(), chain.cend(), [](cmark_node *n) {
                return cmark_node_get_type(n) == CMARK_NODE_ITEM;
            }))
            return nullptr;
        cmark_node *leaf = chain.last();
        insideParagraph = cmark_node_get_start_line(leaf) < line;
        seam = {};
        while (seam.shared < chain.size() &&
               cmark_node_get_start_line(chain.at(seam.shared)) < line)
            ++seam.shared;
        // A numbered list that goes on is numbered in the next piece from its first item's number
        // in the whole, whatever number the item's own marker has.
        for (int level = 1; level + 1 < seam.shared + 1 && level + 1 < chain.size(); ++level) {
            cmark_node *list = chain.at(level);
            if (cmark_node_get_type(list) != CMARK_NODE_LIST ||
                cmark_node_get_list_type(list) != CMARK_ORDERED_LIST)
                continue;
            int number = cmark_node_get_list_start(list);
            for (cmark_node *item = cmark_node_first_child(list);
                 item && item != chain.at(level + 1); item = cmark_node_next(item))
                ++number;
            seam.numbers.resize(level + 1);
            seam.numbers[level] = number;
        }
        // A blank line before the cut parts two items of the list whose item begins at it, or two
        // blocks of the item the first block begun at it is in: that list is loose. Judged on
        // the lines at the cut alone, never on the unfinished last line of the text.
        const int parted = seam.shared;
        if (parted < chain.size() && followsBlankLine(data, from, at)) {
            const bool item = cmark_node_get_type(chain.at(parted)) == CMARK_NODE_ITEM;
            const int list = item ? parted - 1 : parted - 2;
            if (list >= 0 && list < 64 &&
                (item || cmark_node_get_type(chain.at(parted - 1)) == CMARK_NODE_ITEM))
                seam.looseLists |= quint64(1) << list;
        }
        if (chain.size() < 2 || (!deep && cmark_node_get_type(leaf) != CMARK_NODE_PARAGRAPH) ||
            (insideParagraph &&
             (followsHardBreak(data, from, at) || mayChangeLinesBefore(data, at, size))))
            return nullptr;
        lead.clear();
        leadItems = 0;
        if (!begunBefore.isEmpty()) {
            // The line begins an item in items begun before: read behind its lead.
            if (insideParagraph || begunBefore.last() == chain.at(chain.size() - 2))
                return nullptr;
            lead = leadOf(begunBefore);
            if (lead.isEmpty() || at > size)
                return nullptr;
            leadItems = int(begunBefore.size());
            qsizetype end = at;
            while (end < size && end - at < probeLength && !isLineEnd(data[end]))
                ++end;
            while (end > at && end < size && (uchar(data[end]) & 0xC0) == 0x80)
                --end;
            const QByteArray probed = lead + QByteArray(data + at, end - at);
            if (!readsAsChain(
                    MarkdownPieceCuts::parseDocument(probed.constData(), probed.size()).get(),
                    chain))
                return nullptr;
            return chain.at(1);
        }
        const auto probe = probeLine(data, at, size);
        return readsAsChain(probe.get(), chain) ? chain.at(1) : nullptr;
    }

    // Whether a document parsed alone opens the containers of `chain` (and its leaf), one
    // inside the other, each the first of its parent (an item begun blank holds only the next).
    bool readsAsChain(cmark_node *doc, const QVarLengthArray<cmark_node *, 8> &chain) const
    {
        cmark_node *alone = cmark_node_first_child(doc);
        for (qsizetype i = 0; i < chain.size(); ++i) {
            cmark_node *whole = chain.at(i);
            if (!alone || cmark_node_next(alone) ||
                cmark_node_get_type(alone) != cmark_node_get_type(whole))
                return false;
            if (cmark_node_get_type(whole) == CMARK_NODE_LIST &&
                (cmark_node_get_list_type(alone) != cmark_node_get_list_type(whole) ||
                 cmark_node_get_list_delim(alone) != cmark_node_get_list_delim(whole)))
                return false;
            alone = cmark_node_first_child(alone);
        }
        return true;
    }

    // Where a piece of the block that begins at `from` (on `line`) ends: at the start of its
    // last line that may begin a piece, near `limit`, where a cut inside a paragraph leaves
    // nothing open (see leavesNothingOpen). Where there is none, the piece grows as a
    // paragraph's does (see pieceEnd), remembering in `grown` that it found none near its
    // limit; without `grown` it only looks near the limit. `atItem`: only where a list item
    // begins.
    std::optional<Cut> pieceEnd(const char *data, Cut from, qsizetype limit, qsizetype size,
                                qsizetype *grown, bool atItem = false)
    {
        const qsizetype high = from.at + limit;
        if (!grown || *grown != from.at) {
            if (size <= high || !judgeable(data, high, size))
                return std::nullopt;
            if (const auto cut = place(data, from, from.at + limit / 2, high, size, atItem, false))
                return cut;
            if (!grown)
                return std::nullopt;
            *grown = from.at;
        }
        const qsizetype bound = from.at + growthLimit * limit;
        if (size <= bound || !judgeable(data, bound, size))
            return std::nullopt;
        return place(data, from, bound - limit / 2, bound, size, atItem, true);
    }

private:
    // The last line start in (low, high] that may begin a piece, where the piece before leaves
    // nothing open, or, when `visible`, the first found that may begin a piece.
    std::optional<Cut> place(const char *data, Cut from, qsizetype low, qsizetype high,
                             qsizetype size, bool atItem, bool visible)
    {
        int ends = 0; // line ends before the place looked at
        for (qsizetype i = from.at; i < high; ++i)
            ends += endsLine(data, i, size) ? 1 : 0;
        std::optional<Cut> fallback;
        cmark_node *fallbackNext = nullptr;
        std::optional<Cut> leadFallback;
        cmark_node *leadFallbackNext = nullptr;
        int tries = 0;
        for (qsizetype i = high; i > low && tries < lineStartTries; --i) {
            if (!endsLine(data, i - 1, size))
                continue;
            ++tries;
            bool insideParagraph = false;
            QByteArray lead;
            int leadItems = 0;
            MarkdownPieceCuts::Seam seam;
            const int line = from.line + ends--;
            cmark_node *next = accepts(data, from.at, i, size, line, atItem, insideParagraph, lead,
                                       leadItems, seam);
            if (!next)
                continue;
            // A piece that needs no lead is preferred.
            if (!lead.isEmpty()) {
                if (!leadFallback) {
                    leadFallback = Cut{i, line, insideParagraph, lead, leadItems, seam};
                    leadFallbackNext = next;
                }
                continue;
            }
            if (!insideParagraph ||
                leavesNothingOpen(data, from.at, i, marksOf(data, i, size), from.lead)) {
                m_next = next;
                return Cut{i, line, insideParagraph, {}, 0, seam};
            }
            if (visible && !fallback) {
                fallback = Cut{i, line, insideParagraph, lead, leadItems, seam};
                fallbackNext = next;
            }
        }
        // Inside a long line of a quote's paragraph, after a space, as a paragraph is cut:
        // first before markup that opens there.
        tries = 0;
        for (qsizetype i = high; i > low && !atItem && tries < spaceTries; --i) {
            if (data[i - 1] != ' ' || !opensMarkup(data[i]))
                continue;
            ++tries;
            if (auto cut = inQuotedLine(data, from, i, size, true))
                return cut;
        }
        tries = 0;
        for (qsizetype i = high; i > low && !atItem && tries < spaceTries; --i) {
            if (data[i - 1] != ' ' || data[i] == ' ' || isLineEnd(data[i]))
                continue;
            ++tries;
            if (auto cut = inQuotedLine(data, from, i, size, true))
                return cut;
            if (visible && !fallback && !leadFallback) {
                if (auto cut = inQuotedLine(data, from, i, size, false))
                    return cut;
            }
            i -= spaceTrySpread(tries);
        }
        if (!fallback && leadFallback) {
            fallback = leadFallback;
            fallbackNext = leadFallbackNext;
        }
        if (fallback)
            m_next = fallbackNext;
        return fallback;
    }

    // A place after a space inside a line of a paragraph in quotes alone (no list between), the
    // piece after it parsed behind a quote mark per quote; where the text after the space begins
    // a paragraph and, when `seamless`, the piece before leaves nothing open.
    std::optional<Cut> inQuotedLine(const char *data, Cut from, qsizetype at, qsizetype size,
                                    bool seamless)
    {
        if (!startsParagraph(data, at, size))
            return std::nullopt;
        qsizetype lineStart = at;
        int line = from.line;
        while (lineStart > from.at && !isLineEnd(data[lineStart - 1]))
            --lineStart;
        for (qsizetype i = from.at; i < lineStart; ++i)
            line += endsLine(data, i, size) ? 1 : 0;
        // Text of the line before the place, not only its marks (a piece that begins inside the
        // line has none).
        const bool begunInside =
            lineStart == from.at && from.lead.size() > 0 && !from.lead.endsWith('\n');
        if (!begunInside && at <= lineStart + marksOf(data, lineStart, size).size())
            return std::nullopt;
        QVarLengthArray<cmark_node *, 8> chain{m_root};
        for (cmark_node *node = m_root; cmark_node_get_type(node) == CMARK_NODE_BLOCK_QUOTE;) {
            if (chain.size() > MarkdownParser::maxNestingDepth)
                return std::nullopt;
            cmark_node *child = node == m_root ? m_next : cmark_node_first_child(node);
            while (child && cmark_node_get_end_line(child) < line)
                child = cmark_node_next(child);
            if (!child || cmark_node_get_start_line(child) > line)
                return std::nullopt;
            chain.append(child);
            node = child;
        }
        if (chain.size() < 2 || cmark_node_get_type(chain.last()) != CMARK_NODE_PARAGRAPH)
            return std::nullopt;
        QByteArray lead;
        for (qsizetype i = 1; i < chain.size(); ++i)
            lead += "> ";
        if (seamless && !leavesNothingOpen(data, from.at, at, lead, from.lead))
            return std::nullopt;
        m_next = chain.at(1);
        return Cut{at, line, true, lead, 0, {int(chain.size()), 0}};
    }

    // The quote marks and blanks that begin the line at `at`.
    static QByteArrayView marksOf(const char *data, qsizetype at, qsizetype size)
    {
        qsizetype end = at;
        while (end < size && end - at < probeLength &&
               (data[end] == '>' || data[end] == ' ' || data[end] == '\t'))
            ++end;
        return QByteArrayView(data + at, end - at);
    }

    cmark_node *m_root;
    cmark_node *m_next; // the root's first child that may hold the next cut
    const QByteArray &m_text;
    Cut m_start;
    mutable QHash<int, qsizetype> m_lineOffsets; // where the lines items begin on start
};

// Where the line at `at` ends (before its line end), and where the next begins.
std::pair<qsizetype, qsizetype> lineBounds(const char *data, qsizetype at, qsizetype size)
{
    qsizetype end = at;
    while (end < size && !isLineEnd(data[end]))
        ++end;
    qsizetype next = end;
    if (next < size && data[next] == '\r' && next + 1 < size && data[next + 1] == '\n')
        ++next;
    return {end, std::min(size, next + 1)};
}

// Whether a line is a table's delimiter row: pipes, colons, dashes and blanks, a dash and a
// pipe among them.
bool isDelimiterRow(const char *line, qsizetype size)
{
    bool dash = false;
    bool pipe = false;
    for (qsizetype i = 0; i < size; ++i) {
        if (line[i] == '-')
            dash = true;
        else if (line[i] == '|')
            pipe = true;
        else if (line[i] != ':' && line[i] != ' ' && line[i] != '\t')
            return false;
    }
    return dash && pipe;
}

// Lines in [from, to), the last counted though not yet ended.
qsizetype countLines(const char *data, qsizetype from, qsizetype to)
{
    qsizetype lines = 0;
    for (qsizetype i = from; i < to; ++i)
        lines += endsLine(data, i, to) ? 1 : 0;
    return lines + (to > from && !isLineEnd(data[to - 1]) ? 1 : 0);
}

qsizetype rowCount(cmark_node *table)
{
    qsizetype rows = 0;
    for (cmark_node *row = cmark_node_first_child(table); row; row = cmark_node_next(row))
        ++rows;
    return rows;
}

} // namespace

void MarkdownPieceCuts::NodeDeleter::operator()(cmark_node *n) const
{
    cmark_node_free(n);
}

std::unique_ptr<cmark_node, MarkdownPieceCuts::NodeDeleter>
MarkdownPieceCuts::parseDocument(const char *data, qsizetype size)
{
    cmark_gfm_core_extensions_ensure_registered();
    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_VALIDATE_UTF8));
    for (const char *name : {"table", "strikethrough", "tasklist", "autolink"}) {
        if (cmark_syntax_extension *ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), ext);
    }
    cmark_parser_feed(parser.get(), data, size_t(size));
    return std::unique_ptr<cmark_node, NodeDeleter>(cmark_parser_finish(parser.get()));
}

qsizetype MarkdownPieceCuts::offsetOfLine(const QByteArray &text, qsizetype from, int line)
{
    qsizetype i = from;
    const qsizetype n = text.size();
    for (int current = 1; current < line && i < n; ++i) {
        const char c = text.at(i);
        if (c == '\n') {
            ++current;
        } else if (c == '\r') {
            if (i + 1 < n && text.at(i + 1) == '\n')
                ++i;
            ++current;
        }
    }
    return i;
}

bool MarkdownPieceCuts::isTable(cmark_node *node)
{
    const char *type = cmark_node_get_type_string(node);
    return type && std::strcmp(type, "table") == 0;
}

qsizetype MarkdownPieceCuts::pieceLengthOf(cmark_node *node)
{
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_PARAGRAPH:
        return MarkdownParser::paragraphPieceLength;
    case CMARK_NODE_LIST:
        return MarkdownParser::itemPieceLength;
    default:
        return isTable(node) ? MarkdownParser::itemPieceLength
                             : MarkdownParser::containerPieceLength;
    }
}

int MarkdownPieceCuts::numberFrom(Block &list, int first)
{
    int numbered = 0;
    for (Block &item : list.children) {
        if (item.goesOnFromPieceBefore)
            continue; // numbered in the piece before
        const QChar delimiter = item.marker.isEmpty() ? QLatin1Char('.') : item.marker.back();
        item.marker = QString::number(first + numbered++) + delimiter;
    }
    return numbered;
}

void MarkdownPieceCuts::renumber(cmark_node *first, const Seam &seam)
{
    cmark_node *node = first;
    for (int level = 0; node && level < seam.shared; ++level) {
        if (level > 0 && level < seam.numbers.size() && seam.numbers.at(level) > 0 &&
            cmark_node_get_type(node) == CMARK_NODE_LIST &&
            cmark_node_get_list_type(node) == CMARK_ORDERED_LIST)
            cmark_node_set_list_start(node, seam.numbers.at(level));
        node = cmark_node_first_child(node);
    }
}

void MarkdownPieceCuts::loosen(Block &list)
{
    list.tight = false;
    for (Block &item : list.children)
        item.tight = false;
}

qsizetype MarkdownPieceCuts::spreadLooseness(QList<Block> &blocks, const QList<Seam> &seams,
                                             qsizetype from, const Block *lastWhole)
{
    // The lists the seam after block k joins, down the last children of the one and the first of
    // the other, made loose on both sides when either is or the seam is; whether block k was.
    // The last block gives back only what its whole lines hold.
    const auto join = [&](qsizetype k) {
        const Seam seam = k < seams.size() ? seams.at(k) : Seam{};
        bool changed = false;
        Block *before = &blocks[k];
        Block *after = &blocks[k + 1];
        const Block *back = k + 2 == blocks.size() && lastWhole ? lastWhole : after;
        for (int level = 0; level < seam.shared && before->kind == after->kind; ++level) {
            const bool parted = level < 64 && (seam.looseLists >> level) & 1;
            if (before->kind == Block::Kind::List) {
                const bool backLoose =
                    parted || (back && back->kind == Block::Kind::List && !back->tight);
                if (backLoose && before->tight) {
                    loosen(*before);
                    changed = true;
                }
                if ((parted || !before->tight) && after->tight)
                    loosen(*after);
            }
            if (before->children.isEmpty() || after->children.isEmpty())
                break;
            before = &before->children.last();
            after = &after->children.first();
            back = back && !back->children.isEmpty() ? &back->children.first() : nullptr;
        }
        return changed;
    };
    // Looseness carried on through the new pieces, then back, into the settled ones only as far
    // as it changes them.
    bool settledChanged = false; // the block before the new ones
    for (qsizetype k = std::max<qsizetype>(from - 1, 0); k + 1 < blocks.size(); ++k)
        settledChanged = (join(k) && k < from) || settledChanged;
    qsizetype first = settledChanged ? from - 1 : from;
    bool carried = true;
    for (qsizetype k = blocks.size() - 2; k >= 0 && (carried || k >= from - 1); --k) {
        const bool changed = join(k);
        carried = changed || (k == from - 1 && settledChanged);
        if (changed && k < from)
            first = std::min(first, k);
    }
    return first;
}

void MarkdownPieceCuts::markLeadItems(Block &list, int items)
{
    Block *at = &list;
    for (int i = 0; i < items && at->kind == Block::Kind::List && !at->children.isEmpty(); ++i) {
        Block &item = at->children.first();
        item.marker.clear();
        item.goesOnFromPieceBefore = true;
        if (item.children.isEmpty())
            break;
        at = &item.children.first();
    }
}

std::optional<MarkdownPieceCuts::LastPiece> MarkdownPieceCuts::writePieces(
    MarkdownBlockWriter &writer, const QByteArray &text, cmark_node *node, Cut from, qsizetype to,
    int firstNumber, QList<Block> &out, QList<Seam> &seams, qsizetype &fed, qsizetype &grown)
{
    const char *d = text.constData();
    const bool paragraph = cmark_node_get_type(node) == CMARK_NODE_PARAGRAPH;
    const int leadLines = int(from.lead.count('\n'));
    ContainerCuts containerCuts(node, text, {from.at - from.lead.size(), from.line - leadLines});
    QList<qsizetype> cuts{from.at};
    QList<bool> inParagraph{false}; // whether each cut is inside a quote's paragraph
    QList<Cut> leads{from};         // the lead of each piece
    Cut last = from;
    const qsizetype limit = pieceLengthOf(node);
    // A quote's list items are cut as a list's are; its text in longer pieces.
    const bool quote = cmark_node_get_type(node) == CMARK_NODE_BLOCK_QUOTE;
    const qsizetype itemLimit = MarkdownParser::itemPieceLength;
    while (to - last.at > (quote ? itemLimit : limit)) {
        std::optional<Cut> end;
        if (paragraph) {
            const qsizetype at =
                pieceEnd(d, last.at, MarkdownParser::paragraphPieceLength, to, grown);
            if (at >= 0)
                end = Cut{at, 0};
        } else {
            if (quote)
                end = containerCuts.pieceEnd(d, last, itemLimit, to, nullptr, true);
            if (!end && to - last.at > limit)
                end = containerCuts.pieceEnd(d, last, limit, to, &grown);
        }
        if (!end)
            break;
        cuts.append(end->at);
        inParagraph.append(end->inParagraph);
        leads.append(*end);
        last = *end;
    }
    if (cuts.size() == 1)
        return std::nullopt;
    cuts.append(to);
    inParagraph.append(false);
    const bool ordered = cmark_node_get_type(node) == CMARK_NODE_LIST &&
                         cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
    int number = firstNumber > 0 ? firstNumber : cmark_node_get_list_start(node);
    LastPiece lastPiece;
    for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
        const qsizetype before = out.size();
        const Cut &lead = leads.at(i);
        lastPiece = {cuts.at(i), before, ordered ? number : 0, lead.lead, -1, lead.leadItems};
        const QByteArray behind =
            lead.lead.isEmpty()
                ? QByteArray()
                : lead.lead + QByteArray(d + cuts.at(i), cuts.at(i + 1) - cuts.at(i));
        const auto piece = lead.lead.isEmpty()
                               ? parseDocument(d + cuts.at(i), cuts.at(i + 1) - cuts.at(i))
                               : parseDocument(behind.constData(), behind.size());
        fed += cuts.at(i + 1) - cuts.at(i) + lead.lead.size();
        if (i > 0) {
            renumber(cmark_node_first_child(piece.get()), lead.seam);
        } else {
            // The first piece's lists begin as the whole's do, numbered as those are.
            cmark_node *whole = cmark_node_first_child(node);
            cmark_node *alone = cmark_node_first_child(cmark_node_first_child(piece.get()));
            for (; whole && alone && cmark_node_get_type(whole) == cmark_node_get_type(alone);
                 whole = cmark_node_first_child(whole), alone = cmark_node_first_child(alone)) {
                if (cmark_node_get_type(whole) == CMARK_NODE_LIST &&
                    cmark_node_get_list_type(whole) == CMARK_ORDERED_LIST)
                    cmark_node_set_list_start(alone, cmark_node_get_list_start(whole));
            }
        }
        for (cmark_node *child = cmark_node_first_child(piece.get()); child;
             child = cmark_node_next(child)) {
            writer.block(child, out, 0);
            if (lead.leadItems > 0 && child == cmark_node_first_child(piece.get()) &&
                out.size() > before)
                markLeadItems(out.last(), lead.leadItems);
            if (ordered && out.size() > before && out.last().kind == Block::Kind::List)
                number += numberFrom(out.last(), number);
        }
        if (out.size() > before && i + 2 < cuts.size() && !paragraph) {
            seams.resize(out.size());
            seams.last() = leads.at(i + 1).seam;
        }
        // A piece that ends in an image goes on in a block of its own, as the whole does.
        if (out.size() > before && i + 2 < cuts.size() &&
            (!paragraph || out.last().kind == Block::Kind::Paragraph)) {
            out.last().goesOnInNextPiece = true;
            const char atCut = d[cuts.at(i + 1) - 1];
            out.last().cutInWord = paragraph && atCut != ' ' && !isLineEnd(atCut);
            // A quote cut inside its paragraph: that paragraph goes on in the next piece.
            if (inParagraph.at(i + 1)) {
                Block *leaf = &out.last();
                while (leaf->kind == Block::Kind::Quote && !leaf->children.isEmpty())
                    leaf = &leaf->children.last();
                if (leaf->kind == Block::Kind::Paragraph)
                    leaf->goesOnInNextPiece = true;
            }
        }
    }
    return lastPiece;
}

std::optional<MarkdownPieceCuts::LastPiece>
MarkdownPieceCuts::writeTablePieces(MarkdownBlockWriter &writer, const QByteArray &text,
                                    qsizetype from, qsizetype to, qsizetype tableOffset,
                                    qsizetype shift, QList<Block> &out, qsizetype &fed)
{
    const char *d = text.constData();
    // The delimiter row, near the start (a paragraph's lines may come before the header).
    constexpr int headLines = 64;
    qsizetype header = -1;
    qsizetype body = -1;
    qsizetype line = from;
    for (int i = 0; i < headLines && line < to; ++i) {
        const auto [end, next] = lineBounds(d, line, to);
        if (header >= 0 && isDelimiterRow(d + line, end - line)) {
            body = next;
            break;
        }
        header = line;
        line = next;
    }
    if (body < 0 || body - header > MarkdownParser::paragraphPieceLength / 4)
        return std::nullopt;
    // A piece begins at the start of a whole row: the unfinished last line may not be one yet.
    qsizetype whole = to;
    while (whole > body && !isLineEnd(d[whole - 1]))
        --whole;
    // Pieces are measured as in a parse of the whole: a table that goes on from a cut from
    // its first row, not from the rows put in front of it.
    const bool continuing = tableOffset >= 0;
    QList<qsizetype> cuts{header};
    qsizetype pieceStart = continuing ? body : header;
    constexpr qsizetype limit = MarkdownParser::itemPieceLength;
    while (to - pieceStart > limit) {
        const qsizetype high = pieceStart + limit;
        // Cut where a parse of the whole would: wait for the row at the limit to end.
        if (high >= whole)
            break;
        const qsizetype low = std::max(body, pieceStart + limit / 2);
        qsizetype at = -1;
        for (qsizetype i = high; i > low && at < 0; --i) {
            if (endsLine(d, i - 1, to))
                at = i;
        }
        // Rows longer than half a piece: the piece ends with the row at the limit.
        for (qsizetype i = high; i < whole && i + 1 < to && at < 0; ++i) {
            if (endsLine(d, i, to))
                at = i + 1;
        }
        if (at < 0)
            break;
        cuts.append(at);
        pieceStart = at;
    }
    if (cuts.size() == 1)
        return std::nullopt;
    cuts.append(to);
    const QByteArray lead(d + header, body - header);
    if (!continuing)
        tableOffset = header + shift;
    const qsizetype before = out.size();
    LastPiece lastPiece;
    for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
        const QByteArrayView rows(d + cuts.at(i), cuts.at(i + 1) - cuts.at(i));
        const QByteArray piece = i == 0 ? rows.toByteArray() : lead + rows.toByteArray();
        const auto doc = parseDocument(piece.constData(), piece.size());
        fed += piece.size();
        cmark_node *table = cmark_node_first_child(doc.get());
        const qsizetype expected = 1 + (i == 0 ? countLines(d, body, cuts.at(1))
                                               : countLines(d, cuts.at(i), cuts.at(i + 1)));
        if (!table || cmark_node_next(table) || !isTable(table) || rowCount(table) != expected) {
            out.resize(before);
            return std::nullopt;
        }
        writer.block(table, out, 0);
        Block &block = out.last();
        if (i > 0 || continuing) {
            block.children.removeFirst();
            block.goesOnFromPieceBefore = true;
        }
        block.tableOffset = tableOffset;
        block.goesOnInNextPiece = i + 2 < cuts.size();
        lastPiece = {cuts.at(i) + shift, out.size() - 1, 0, lead, tableOffset};
    }
    return lastPiece;
}
