/*
 * Checks a Markdown block parser in three ways: fixed inputs against an expected tree, a text fed
 * in growing steps against a fresh parse of the same characters, and the cut-up tree against an
 * uncut parse. The helpers turn trees into comparable text, and generators build inputs from a
 * seed, so a seed printed in a failure gives the same input again. A parser object carries state
 * from one parse to the next, so the streaming tests keep one object, hand it longer prefixes and,
 * when telling it of growth, pass the length handed over in the step before.
 */
#include "TestEnvironment.h"

#include "markdown/MarkdownParser.h"

#include <QApplication>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cmark-gfm.h>

#include <functional>

namespace {

using Kind = MarkdownBlock::Kind;

// A compact, readable form of a block tree: kind, own data, then {children}.
QString describe(const QList<MarkdownBlock> &blocks);

// Each kind writes its own data and the list overload writes the children, the two calling each
// other, which is why that one is declared first. "- a" comes out as UL{LI, the bullet, {P[a]}}.
// Rich text is left out, so two trees that differ in html alone read the same here although
// comparing the blocks themselves can tell them apart.
QString describe(const MarkdownBlock &b)
{
    QString s;
    switch (b.kind) {
    case Kind::Paragraph:
        s = QStringLiteral("P[%1]").arg(b.plainText);
        break;
    case Kind::Heading:
        // The text goes in with the last arg() call, so a "%1" inside a heading is not taken for a
        // place to fill.
        s = QStringLiteral("H%1[%2]").arg(b.level).arg(b.plainText);
        break;
    case Kind::CodeBlock:
        // Both strings go in with one arg() call, which fills the places in a single pass, so a
        // percent sign and digit in the code stay as they are.
        s = QStringLiteral("CODE(%1)[%2]").arg(b.language, b.plainText);
        break;
    case Kind::Quote:
        s = QStringLiteral("QUOTE");
        break;
    case Kind::List:
        // A tight list adds nothing and a loose one is marked, so an unmarked UL or OL in an
        // expected string also asserts tightness.
        s = QString::fromLatin1(b.ordered ? "OL" : "UL") +
            (b.tight ? QString() : QStringLiteral("(loose)"));
        break;
    case Kind::ListItem:
        // The marker follows without a space, as in LI3), and an item that is no task adds nothing
        // after it.
        s = QStringLiteral("LI") + b.marker +
            (b.task == MarkdownBlock::Task::Open   ? QStringLiteral("[ ]")
             : b.task == MarkdownBlock::Task::Done ? QStringLiteral("[x]")
                                                   : QString());
        break;
    case Kind::Table:
        s = QStringLiteral("TABLE%1").arg(b.columns);
        break;
    case Kind::TableRow:
        s = QString::fromLatin1(b.header ? "ROWh" : "ROW");
        break;
    case Kind::TableCell: {
        // Indexed by the number behind the alignment, so the entries must stay in the order of the
        // enumerators and a new alignment needs an entry here. A column without colons takes the
        // first one and reads as plain CELL.
        static const char *align[] = {"", "l", "c", "r"};
        s = QStringLiteral("CELL%1[%2]").arg(QLatin1String(align[int(b.alignment)]), b.plainText);
        break;
    }
    case Kind::ThematicBreak:
        s = QStringLiteral("HR");
        break;
    case Kind::Image:
        s = QStringLiteral("IMG[%1](%2)").arg(b.plainText, b.imageUrl);
        // An image inside a link shows both addresses, the picture's in parentheses and the link's
        // after the arrow.
        if (!b.linkUrl.isEmpty())
            s += QStringLiteral("->") + b.linkUrl;
        break;
    }
    // A block without children gets no braces, so a leaf reads P[a] and an empty container is just
    // its name.
    if (!b.children.isEmpty())
        s += QLatin1Char('{') + describe(b.children) + QLatin1Char('}');
    return s;
}

// Siblings are parted by one space, and an empty list gives an empty string, which is what the
// test of an emptied text expects.
QString describe(const QList<MarkdownBlock> &blocks)
{
    QStringList parts;
    for (const MarkdownBlock &b : blocks)
        parts << describe(b);
    return parts.join(QLatin1Char(' '));
}

// A block's own rich text comes before that of its children, in document order and with nothing
// between, so a search in the result covers the whole tree.
QString allHtml(const QList<MarkdownBlock> &blocks)
{
    QString html;
    for (const MarkdownBlock &b : blocks)
        html += b.html + allHtml(b.children);
    return html;
}

// A long reply with every kind of block, for streaming.
QString sampleReply()
{
    // "]:" stands here before a line end but not before a space. That matters to
    // growingTextMatchesAFreshParse, which demands at least ten reused blocks of a text without
    // "]: ".
    return QStringLiteral(
        "# Release notes\n\nThis *release* brings **faster** parsing, `inline code` and a "
        "[link](https://example.com/notes).\nA soft break follows.\n\n"
        "## Steps\n\n1. Install the package\n2. Run it:\n\n   ```sh\n   make run\n   ```\n\n"
        "3. Check the output\n\n- [x] parser\n- [ ] renderer\n  - nested item\n  - another\n\n"
        "> A quote with **bold**\n> > and a nested quote\n\n"
        "| Name | Count | Share |\n|:-----|:-----:|------:|\n| alpha | 1 | 10% |\n| beta | 22 | "
        "90% |\n\n"
        "Setext heading\n--------------\n\n    indented code\n    more\n\n***\n\n"
        "![diagram](https://example.com/d.png)\n\n<div>\n<b>raw</b>\n</div>\n\n"
        "Text ending ~~without~~ with a www.example.org autolink and a final line.\n\n"
        "```python\nfor i in a[1:]:\n    print(i)\n```\n\nDone.\n");
}

// Blocks that later lines can still join or change.
QString trickyReply()
{
    // Examples of what changes late: "===" turns the line above it into a heading, "|---|---|"
    // takes the last line of a paragraph as a table header, and an item after a blank line makes
    // the list before it go on and turn loose. "2. not a list" stays in its paragraph, as a
    // numbered item can interrupt one only when its number is 1. The fence at the end stays open,
    // so the text ends inside a code block.
    return QStringLiteral(
        "- a\n\n- b\n\n-\n\n--- x\n\n1. one\n\n2. two\n10. ten\n\nText\n2. not a list\n\n"
        "| h |\n|---|\n| r1 |\nr2 | x\n\n> quote\nlazy line\n\n    code\n\n    more code\n\n"
        "<div>\nhtml\n\nafter\n\n* * *\nSetext\n===\n\nline\n</p>\n#x\n\n"
        "para\nhead | er\n|---|---|\n| 1 | 2 |\n\n```\nunclosed\n");
}

// How many blocks deep the tree goes (a top-level block is 1).
int treeDepth(const QList<MarkdownBlock> &blocks)
{
    // An empty list has depth 0, so a paragraph in a quote counts as 2: one for the quote and one
    // for what it holds.
    int depth = 0;
    for (const MarkdownBlock &b : blocks)
        depth = qMax(depth, 1 + treeDepth(b.children));
    return depth;
}

// How deeply the tags of a rich-text fragment nest.
int tagDepth(const QString &html)
{
    // Counts up at an opening tag and down at a closing one and keeps the highest count:
    // <b><i>x</i></b> goes 1, 2, 1, 0 and gives 2. Text that looks like a tag must be escaped in
    // the fragment, or it would count too.
    int depth = 0;
    int deepest = 0;
    // The first group is the slash of a closing tag, the second that of a tag closed in itself.
    // The middle part is lazy to leave that last slash to the second group; a greedy one would
    // swallow it and count <br/> as an opening tag.
    static const QRegularExpression tag(QStringLiteral("<(/?)[a-z]+[^>]*?(/?)>"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A tag closed in itself holds nothing, so it changes no depth.
        if (!m.captured(2).isEmpty())
            continue;
        depth += m.captured(1).isEmpty() ? 1 : -1;
        deepest = qMax(deepest, depth);
    }
    return deepest;
}

// The line end after each block keeps the last word of one from running into the first word of the
// next.
QString allPlainText(const QList<MarkdownBlock> &blocks)
{
    QString text;
    for (const MarkdownBlock &b : blocks)
        text += b.plainText + QLatin1Char('\n') + allPlainText(b.children);
    return text;
}

// Where streaming `text` parses otherwise than parsing it whole, or "" when nowhere: grown
// a character at a time (each prefix against a fresh parse), and cut once at every offset
// (the text up to the cut, then all of it, told that it grew or not).
QString streamingMismatch(const QString &text)
{
    // The texts given here should be short: the first loop parses each prefix afresh, and the
    // second parses the text twice more for each offset, so the work grows with the square of the
    // length.
    const QList<MarkdownBlock> whole = MarkdownParser::parseAll(text);
    MarkdownParser grown;
    // Starts at the empty text and ends with the full one, both included. Lengths count UTF-16
    // units, so a character made of a surrogate pair is also seen cut in half.
    for (qsizetype n = 0; n <= text.size(); ++n) {
        const QString prefix = text.left(n);
        const QList<MarkdownBlock> fresh =
            n == text.size() ? whole : MarkdownParser::parseAll(prefix);
        // The second argument is the length of the prefix parsed in the step before, up to which
        // the text is unchanged. The first step has none and passes -1, the value for a text not
        // known to have grown.
        const QList<MarkdownBlock> &got = grown.parse(prefix, n == 0 ? -1 : n - 1);
        if (got != fresh)
            return QStringLiteral("grown to %1 characters:\n got: %2\nwant: %3")
                .arg(n)
                .arg(describe(got), describe(fresh));
    }
    // A new parser for each cut, so no state left by an earlier cut can hide or cause a
    // difference. The cut at 0 covers a parser that has first seen an empty text.
    for (qsizetype cut = 0; cut < text.size(); ++cut) {
        for (const bool told : {true, false}) {
            MarkdownParser parser;
            // The blocks of this parse are not looked at; it is here for the state it leaves,
            // which the next parse builds on.
            parser.parse(text.left(cut));
            // The same two steps run with the growth told and untold, as the parser must reach the
            // same blocks when it has to find the common beginning by itself.
            const QList<MarkdownBlock> &got = parser.parse(text, told ? cut : -1);
            if (got != whole)
                return QStringLiteral("cut at %1%2:\n got: %3\nwant: %4")
                    .arg(cut)
                    .arg(told ? QString() : QStringLiteral(", not told"))
                    .arg(describe(got), describe(whole));
        }
    }
    // Callers test for an empty result, so a mismatch must give a non-empty message, which the
    // fixed words in both messages ensure.
    return {};
}

// A text of Markdown pieces picked by `seed`: reference definitions in every shape cmark
// takes (labels over lines, escaped brackets, titles on the next line, inside containers),
// their uses, and the block starts that end or continue paragraphs around them.
QString markdownSoup(quint32 seed)
{
    // A seed picks by position, so adding, removing or moving an entry changes the text behind the
    // seeds. The empty string stands here three times to make blank lines likelier, since they are
    // what ends a paragraph and lets a definition begin.
    static const QStringList pieces = {"[a]: https://a.example",
                                       "[lb\nA]: https://lb.example",
                                       "[e\\]f]: https://e.example",
                                       "[t]: https://t.example\n\"title\"",
                                       "[u]:\nhttps://u.example",
                                       "   [s]: <https://s.example>",
                                       "> [q]: https://q.example",
                                       "- [l]: https://l.example",
                                       "1. [o\nO]: https://o.example",
                                       "[x]: https://x.example 'open title",
                                       "[ ]: https://blank.example",
                                       "[a]",
                                       "[lb A] here",
                                       "[e\\]f]",
                                       "[t] and [u]",
                                       "[s][]",
                                       "[q] [l] [o O]",
                                       "[LB\n a]",
                                       "[x]",
                                       "text",
                                       "more text",
                                       "",
                                       "",
                                       "",
                                       "- a",
                                       "1. x",
                                       "> q",
                                       "# h",
                                       "```",
                                       "    code",
                                       "---",
                                       "===",
                                       "| a | b |",
                                       "|---|---|",
                                       "<div>",
                                       "  continued",
                                       "[",
                                       "]:",
                                       "\\[not]: https://n.example",
                                       "    [i]: https://i.example",
                                       "> [qq\n> Q]: https://qq.example",
                                       "[qq Q]",
                                       "- [ ] task",
                                       "* [m\n  M]: https://m.example",
                                       "[m M] *em",
                                       "**strong [a]**",
                                       "~~~",
                                       "[c]:",
                                       "<https://auto.example>",
                                       "![a]",
                                       "[a]: https://a2.example",
                                       "Setext\n---",
                                       "\t[tab]: https://t.example",
                                       "[tab]",
                                       "[ws] [a]: https://x.example",
                                       "[[a]]: https://nested.example",
                                       "[lb\r\nA]",
                                       "<!-- [h]: https://h.example -->",
                                       "[h]",
                                       "2) [p\n]: https://p.example",
                                       "[p\n]"};
    QRandomGenerator random(seed);
    // Drawn once for the whole text: about one text in four uses CR LF for the line ends between
    // the pieces and for those within them.
    const QString newline = random.bounded(4) == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    // Three to ten pieces, as bounded(8) gives 0 to 7. The draw happens once, when the loop
    // starts, not on each turn.
    for (int i = 3 + random.bounded(8); i > 0; --i)
        text +=
            QString(pieces.at(random.bounded(int(pieces.size())))).replace('\n', newline) + newline;
    return text;
}

// Long texts of mixed shapes, for streaming against the Markdown library's parse of the whole
// text: paragraphs, quotes, nested quotes, lists, lists in quotes and in lists (loose through
// one blank line or many), quoted lines longer than a piece, tables, inline markup running over
// lines and spaces, stray marks, lines that would begin a list or HTML alone, and setext
// underlines.
class MixedText {
public:
    // The seed fixes all later draws, and make() goes on drawing from the same generator. To get
    // the text of a seed again, call make() once on a new object.
    explicit MixedText(quint32 seed) : m_random(seed) {}

    // Two to four blocks of random kinds, one after the other, each closed by a blank line.
    QString make()
    {
        QString text;
        for (int blocks = 2 + m_random.bounded(3); blocks > 0; --blocks) {
            // Nine equal chances: 0 and 1 both give a long paragraph, which makes it twice as
            // likely as the other kinds, and 8 falls to the default, a short one of 5 to 24 lines.
            switch (m_random.bounded(9)) {
            case 0:
            case 1:
                text += paragraph({}, 20 + m_random.bounded(400));
                // No blank line comes between, so the underline belongs to the paragraph above.
                // One that has streamed for up to 420 lines then becomes a heading at its very
                // last line, after it had long been shown in pieces.
                if (m_random.bounded(5) == 0)
                    text += m_random.bounded(2) ? QStringLiteral("===\n") : QStringLiteral("---\n");
                break;
            case 2:
                text += quote();
                break;
            case 3:
                text += list();
                break;
            case 4:
                text += table();
                break;
            case 5:
                text += quotedList();
                break;
            case 6:
                text += nestedList();
                break;
            case 7:
                text += longQuotedLines();
                break;
            default:
                text += paragraph({}, 5 + m_random.bounded(20));
            }
            // Without this blank line the first line of the next block could go on as part of a
            // paragraph in the list or quote before it.
            text += QLatin1Char('\n');
        }
        return text;
    }

private:
    // None of the words holds a markup character, so any markup in the text comes from the line
    // and block builders and not by chance from a word.
    QString word()
    {
        static const QStringList words = {"alpha", "beta",  "gamma", "delta", "and",  "the",
                                          "of",    "words", "lines", "cut",   "piece"};
        return words.at(m_random.bounded(int(words.size())));
    }

    // A line of words, which may open markup that a later line closes, close what an earlier
    // one opened, or hold a stray mark.
    QString line(QStringList &open)
    {
        static const QStringList stray = {"snake_case", "a < b", "[1]", "_", "*", "~", "<d",
                                          "2 * 3",      "x_y_z", "]",   "[", "`", "**"};
        // Each opener with what closes it. The list of open markup keeps just the closers and
        // works as a stack: the last one opened is taken first, so the runs nest as in **a *b*
        // c**.
        static const QList<std::pair<QString, QString>> pairs = {
            {"**", "**"}, {"*", "*"},   {"_", "_"},
            {"`", "`"},   {"~~", "~~"}, {"[", "](https://example.com/p)"}};
        // The list of open markup belongs to the caller and outlives this call. Callers pass the
        // same list for the lines of one paragraph, which lets markup run over line ends, and must
        // close at the end what is left in it.
        QStringList parts;
        // About one line in twelve begins this way. As the first line of a paragraph "2015. It"
        // starts a numbered list, but on a later line it is plain text, so a piece cut just before
        // it would read wrongly if parsed alone.
        if (m_random.bounded(12) == 0)
            parts << (m_random.bounded(2) ? QStringLiteral("2015. It") : QStringLiteral("<d"));
        for (int i = 3 + m_random.bounded(8); i > 0; --i) {
            // Of 40 chances one closes markup, one opens it, one puts in a stray mark and the rest
            // are plain words. While a long line is built and something is open, 0 to 7 all close
            // it, so markup ends after about five words on average.
            const int pick = m_random.bounded(40);
            // In lines longer than pieces markup closes soon, as a place to cut must be near.
            if ((pick == 0 || (!m_lonelyOpeners && pick < 8)) && !open.isEmpty()) {
                // The closer is stuck to the end of a word because a mark with a space before it
                // cannot close emphasis.
                parts << word() + open.takeLast();
            } else if (pick == 1 && open.size() < 2) {
                const auto &pair = pairs.at(m_random.bounded(int(pairs.size())));
                // The opener touches the word after it for the same reason: followed by a space,
                // it would be a plain mark and its closer would find no partner.
                parts << pair.first + word();
                open << pair.second;
            } else if (pick == 2) {
                const QString mark = stray.at(m_random.bounded(int(stray.size())));
                // A lone backtick or bracket stays open to the paragraph's end: one in a line
                // longer than pieces leaves no place to cut without a seam.
                parts << (m_lonelyOpeners || (mark != "`" && mark != "[") ? mark : word());
            } else {
                parts << word();
            }
        }
        return parts.join(QLatin1Char(' '));
    }

    // The prefix goes before each line, so the same code makes plain and quoted paragraphs.
    QString paragraph(const QString &prefix, int lines)
    {
        QString text;
        QStringList open;
        for (int i = 0; i < lines; ++i)
            text += prefix + line(open) + QLatin1Char('\n');
        // Markup still open is closed on one more line, all closers after a single word, so a
        // paragraph may be one line longer than asked for.
        if (!open.isEmpty())
            text += prefix + word() + open.join(QString()) + QLatin1Char('\n');
        return text;
    }

    // One to four paragraphs, each by chance one or two quotes deep, so the depth can change
    // within the quote.
    QString quote()
    {
        QString text;
        for (int paragraphs = 1 + m_random.bounded(4); paragraphs > 0; --paragraphs) {
            const QString prefix =
                m_random.bounded(3) == 0 ? QStringLiteral("> > ") : QStringLiteral("> ");
            text += paragraph(prefix, 10 + m_random.bounded(150));
            // A bare ">" is a blank line inside the outer quote. It ends the paragraph; without it
            // a "> " line after a "> > " one would go on lazily in the inner quote and the depth
            // would not change.
            text += QStringLiteral(">\n");
        }
        return text;
    }

    QString list()
    {
        const bool ordered = m_random.bounded(2);
        const bool loose = m_random.bounded(4) == 0;
        QString text;
        // Between 20 and 219 items, so numbered lists run past 9 and 99, where the marker grows
        // wider and with it the indent that an item's lines need.
        for (int item = 0, items = 20 + m_random.bounded(200); item < items; ++item) {
            QStringList open;
            text += (ordered ? QString::number(item + 1) + QStringLiteral(". ")
                             : QStringLiteral("- ")) +
                    line(open) + QLatin1Char('\n');
            // Three spaces are enough to be inside "- " and "1. " items. After "10. ", whose text
            // begins at column four, the line is still part of the item, but only as a lazy
            // continuation of its paragraph.
            if (m_random.bounded(4) == 0)
                text += QStringLiteral("   ") + line(open) + QLatin1Char('\n');
            if (!open.isEmpty())
                text += QStringLiteral("   ") + word() + open.join(QString()) + QLatin1Char('\n');
            // The same indent matters more here. Under "- " or "9. " this is a nested list; under
            // "10. " three spaces do not reach the item's text, so it ends the numbered list and
            // starts a bullet list beside it.
            if (m_random.bounded(6) == 0)
                text += QStringLiteral("   - ") + word() + QLatin1Char('\n');
            if (loose)
                text += QLatin1Char('\n');
        }
        return text;
    }

    // Items of a list, each line after `prefix`, their text at `indent`: loose through a blank
    // line between two items somewhere (or between all), so that most pieces alone read tight.
    QString items(const QString &prefix, const QString &indent, int count)
    {
        // The count must be above 0, since a position below it is drawn further down; the callers
        // pass 30 or more.
        const bool ordered = m_random.bounded(2);
        // Numbered by the parse alone: every marker "1.".
        const bool ones = ordered && m_random.bounded(3) == 0;
        // A single blank line makes the whole list loose, though a piece that does not hold it
        // would read as tight by itself. If the last item is drawn, no blank line is written and
        // the list stays tight.
        const int blankAfter = m_random.bounded(count);
        const bool everywhere = m_random.bounded(4) == 0;
        // In a quote this gives ">", which keeps the quote open, where a truly empty line would
        // end it. Without a prefix the spaces are trimmed away and an empty line remains.
        const QString blank = QString(prefix + indent).trimmed() + QLatin1Char('\n');
        QString text;
        for (int item = 0; item < count; ++item) {
            QStringList open;
            // With "1." on all items, a piece from the middle of the list cannot learn its number
            // from its own text. The comparison of leaves includes the markers, so a piece that
            // began again at 1 would show as a difference.
            const QString marker = ordered
                                       ? QString::number(ones ? 1 : item + 1) + QStringLiteral(". ")
                                       : QStringLiteral("- ");
            // As wide as this item's own marker, four spaces for "10. " and five for "100. ", so
            // further lines are properly inside the item at any number.
            const QString inside = indent + QString(marker.size(), QLatin1Char(' '));
            text += prefix + indent + marker + line(open) + QLatin1Char('\n');
            if (m_random.bounded(5) == 0)
                text += prefix + inside + line(open) + QLatin1Char('\n');
            if (!open.isEmpty())
                text += prefix + inside + word() + open.join(QString()) + QLatin1Char('\n');
            // Blank lines go between items, not after the last, so they decide the looseness of
            // this list without adding to what follows it.
            if (item + 1 < count && (everywhere || item == blankAfter))
                text += blank;
        }
        return text;
    }

    // A long list in a quote, or in a quote in a quote.
    QString quotedList()
    {
        const QString prefix =
            m_random.bounded(3) == 0 ? QStringLiteral("> > ") : QStringLiteral("> ");
        // Between 40 and 239 items, with no indent of their own beyond the quote marks.
        return items(prefix, {}, 40 + m_random.bounded(200));
    }

    // A quote of a few lines each longer than a piece, markup open across many of its spaces.
    QString longQuotedLines()
    {
        const QString prefix =
            m_random.bounded(3) == 0 ? QStringLiteral("> > ") : QStringLiteral("> ");
        QString text;
        // Holds for all the lines built below and must be set back before returning, because the
        // next blocks of the same text draw from this object too.
        m_lonelyOpeners = false;
        for (int lines = 1 + m_random.bounded(3); lines > 0; --lines) {
            QStringList open;
            QStringList parts;
            // From 150 to 749 runs of words joined by spaces into one line, so at least 450 words
            // with no line end among them. The parser must find a place to cut at a space.
            for (int i = 150 + m_random.bounded(600); i > 0; --i)
                parts << line(open);
            if (!open.isEmpty())
                parts << word() + open.join(QString());
            // The prefix stands once before a line of thousands of characters, so a later piece of
            // it has no quote mark of its own and must still be shown inside the quote.
            text += prefix + parts.join(QLatin1Char(' ')) + QLatin1Char('\n');
        }
        m_lonelyOpeners = true;
        return text;
    }

    // A long list in the items of a list, itself tight or loose, bulleted or numbered.
    QString nestedList()
    {
        // Makes the outer list loose through blank lines between its items, apart from whether the
        // inner lists are, so the two kinds of looseness must not be mixed up.
        const bool looseOuter = m_random.bounded(3) == 0;
        const QString marker = m_random.bounded(2) ? QStringLiteral("1. ") : QStringLiteral("- ");
        // As wide as the outer marker, which puts the inner list inside the item; any less could
        // make it a sibling of the outer one.
        const QString indent(marker.size(), QLatin1Char(' '));
        QString text;
        for (int item = 0, count = 1 + m_random.bounded(3); item < count; ++item) {
            QStringList open;
            text += marker + line(open) + QLatin1Char('\n');
            if (!open.isEmpty())
                text += indent + word() + open.join(QString()) + QLatin1Char('\n');
            // The inner list follows the item's text without a blank line. It may interrupt that
            // paragraph because it is either a bullet list or a numbered one that starts at 1.
            text += items({}, indent, 30 + m_random.bounded(150));
            if (looseOuter && item + 1 < count)
                text += QLatin1Char('\n');
        }
        return text;
    }

    QString table()
    {
        QString text = QStringLiteral("| one | two | three |\n|:--|:-:|--:|\n");
        for (int row = 20 + m_random.bounded(150); row > 0; --row) {
            // What a cell leaves open is dropped, not closed on another row, as markup cannot run
            // from one cell to the next. Such openers stay in the text as stray marks.
            QStringList open;
            // None of the words and marks holds a pipe, so each row has exactly three cells.
            text += QStringLiteral("| %1 | %2 | %3 |\n").arg(word(), line(open), word());
        }
        return text;
    }

    // One stream of draws serves the whole text, so an added or removed draw shifts all that
    // follow it and changes the text behind a seed.
    QRandomGenerator m_random;
    // Whether a mark may stand alone and markup may stay open for long. True except while
    // longQuotedLines() builds its lines.
    bool m_lonelyOpeners = true;
};

// The leaves of a block tree in order, each with the containers around it (list markers and
// tightness, quote levels, table rows), its kind and its rich text with white space folded;
// the pieces of a paragraph cut in pieces joined as the view joins them.
QStringList leavesOf(const QList<MarkdownBlock> &blocks)
{
    // The path names the kinds of the containers but not their positions. So a list cut in two
    // pieces gives its leaves the same paths as the uncut list, while a wrong quote level, list
    // type or tightness changes them. A paragraph in a tight bullet list in a quote has a path
    // beginning with "Q/ULt/".
    struct Leaf {
        QString path;
        QString text;
        bool goesOnInNextPiece = false;
        bool cutInWord = false;
    };
    QList<Leaf> leaves;
    // Keyed by a path without positions, so the next piece of a cut list finds the marker that the
    // piece before left there.
    QHash<QString, QString> lastMarker; // of the last item in the list at a path
    // A std::function and not a plain lambda variable, because the lambda calls itself by this
    // name.
    std::function<void(const QList<MarkdownBlock> &, const QString &)> walk =
        [&](const QList<MarkdownBlock> &list, const QString &path) {
            for (const MarkdownBlock &b : list) {
                switch (b.kind) {
                case Kind::Quote:
                    walk(b.children, path + QStringLiteral("Q/"));
                    continue;
                case Kind::List:
                    // Tightness is part of the path, so a piece that reads tight by itself while
                    // the whole list is loose makes its leaves differ.
                    walk(b.children, path +
                                         (b.ordered ? QStringLiteral("OL") : QStringLiteral("UL")) +
                                         (b.tight ? QStringLiteral("t/") : QStringLiteral("l/")));
                    continue;
                case Kind::ListItem: {
                    // An item a piece's lead opened goes on with the item of the piece before.
                    QString &marker = lastMarker[path];
                    // When item 7 is cut within its text, the next piece opens an item again just
                    // to carry the rest. Its marker is ignored and the leaves keep "7.", as in the
                    // uncut list.
                    if (!b.goesOnFromPieceBefore)
                        marker = b.marker;
                    // The path is put together before the nested walk begins. Do not use the
                    // reference after it: the walk adds entries to the hash, which can move the
                    // one it refers to.
                    walk(b.children, path + marker + QLatin1Char('/'));
                    continue;
                }
                case Kind::Table:
                    walk(b.children, path + QStringLiteral("T%1/").arg(b.columns));
                    continue;
                case Kind::TableRow:
                    walk(b.children,
                         path + (b.header ? QStringLiteral("RH/") : QStringLiteral("R/")));
                    continue;
                default:
                    break;
                }
                Leaf leaf;
                leaf.path = path + QStringLiteral("K%1").arg(int(b.kind)) +
                            (b.kind == Kind::Heading ? QString::number(b.level) : QString());
                // A line break and a run of spaces count as one space here, so where a line ended
                // does not matter, while words, tags and their order must still match.
                leaf.text =
                    QString(b.html).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
                // An image is compared by its address alone.
                if (b.kind == Kind::Image)
                    leaf.text = b.imageUrl;
                // Just paragraphs are joined again. Any other leaf stays separate, so a heading
                // wrongly left in two pieces is seen.
                leaf.goesOnInNextPiece = b.kind == Kind::Paragraph && b.goesOnInNextPiece;
                leaf.cutInWord = b.cutInWord;
                // Both conditions are needed: the leaf before must say that it goes on, and this
                // one must stand in the same containers. If a piece landed at another quote level,
                // it stays a leaf of its own and the lists differ.
                if (!leaves.isEmpty() && leaves.last().goesOnInNextPiece &&
                    leaves.last().path == leaf.path) {
                    Leaf &before = leaves.last();
                    // A cut at a space lost that space and gets it back; a cut in a word gets
                    // nothing, so "par" and "ser" give "parser". Tags are joined as they are:
                    // emphasis closed and opened again at a cut, <i>a</i> <i>b</i>, differs from
                    // the uncut <i>a b</i>.
                    before.text += (before.cutInWord ? QString() : QStringLiteral(" ")) + leaf.text;
                    // The joined leaf takes over the marks of the piece just added, so that a
                    // third and later piece are joined by the same rule.
                    before.goesOnInNextPiece = leaf.goesOnInNextPiece;
                    before.cutInWord = leaf.cutInWord;
                    continue;
                }
                leaves.append(leaf);
            }
        };
    walk(blocks, {});
    QStringList out;
    for (const Leaf &leaf : leaves)
        out << leaf.path + QStringLiteral(": ") + leaf.text;
    return out;
}

// Where two leaf lists first differ, with a little of each around it; "" when they do not.
QString firstDifference(const QStringList &got, const QStringList &want)
{
    // Runs to the end of the longer list. Past the end of the shorter one value() gives an empty
    // string, and as a leaf holds at least its path, a missing or surplus leaf counts as a
    // difference.
    for (qsizetype i = 0; i < qMax(got.size(), want.size()); ++i) {
        const QString g = got.value(i);
        const QString w = want.value(i);
        if (g == w)
            continue;
        // Walks to the first character that differs. For 300 the message shows characters 220 to
        // 419 of both leaves; near the start the window begins at 0.
        qsizetype at = 0;
        while (at < g.size() && at < w.size() && g.at(at) == w.at(at))
            ++at;
        return QStringLiteral("leaf %1 of %2/%3, at character %4:\n got: %5\nwant: %6")
            .arg(i)
            .arg(got.size())
            .arg(want.size())
            .arg(at)
            .arg(g.mid(qMax<qsizetype>(0, at - 80), 200), w.mid(qMax<qsizetype>(0, at - 80), 200));
    }
    return {};
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows for one from the slot of the same
// name ending in _data, so the two names must be changed together.
class TestMarkdownParser : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each of its data rows.
    void init() { TestSupport::failOnAnyWarning(); }

    // The expected strings are in the notation of describe(), so a change there must be carried
    // over to these rows.
    void blocks_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");

        // A line end within a paragraph becomes a space in the plain text.
        QTest::newRow("paragraphs") << "one\ntwo\n\nthree"
                                    << "P[one two] P[three]";
        // Two spaces before the line end keep the break, which stays a line feed in the plain
        // text.
        QTest::newRow("hard break") << "a  \nb"
                                    << "P[a\nb]";
        QTest::newRow("atx headings") << "# One\n### Three\n###### Six"
                                      << "H1[One] H3[Three] H6[Six]";
        QTest::newRow("setext heading") << "Title\n=====\nSub\n---"
                                        << "H1[Title] H2[Sub]";
        QTest::newRow("thematic break") << "a\n\n---\n\nb"
                                        << "P[a] HR P[b]";
        // The language is the first word after the fence; "title=x" is not part of it. The empty
        // line in the code is kept and the line end before the closing fence is dropped.
        QTest::newRow("fenced code") << "```js title=x\nlet a = 1;\n\nb();\n```"
                                     << "CODE(js)[let a = 1;\n\nb();]";
        QTest::newRow("fence without info") << "~~~\nplain\n~~~"
                                            << "CODE()[plain]";
        QTest::newRow("unclosed fence runs to the end") << "```\ncode\nmore"
                                                        << "CODE()[code\nmore]";
        QTest::newRow("indented code") << "    x = 1\n    y = 2\n"
                                       << "CODE()[x = 1\ny = 2]";
        QTest::newRow("bullet list") << "- a\n- b"
                                     << "UL{LI\u2022{P[a]} LI\u2022{P[b]}}";
        QTest::newRow("loose list") << "- a\n\n- b"
                                    << "UL(loose){LI\u2022{P[a]} LI\u2022{P[b]}}";
        QTest::newRow("ordered list keeps its start and delimiter") << "3) x\n4) y"
                                                                    << "OL{LI3){P[x]} LI4){P[y]}}";
        // The bullet changes with the depth for three levels and then stays, so the fourth list
        // has the same one as the third.
        QTest::newRow("nested lists")
            << "- a\n  - b\n    - c\n      - d"
            << "UL{LI\u2022{P[a] UL{LI\u25E6{P[b] UL{LI\u25AA{P[c] UL{LI\u25AA{P[d]}}}}}}}}";
        // The blank line between the two blocks of the first item is enough to make the whole list
        // loose, though none stands between the items.
        QTest::newRow("fence inside a list")
            << "1. Run:\n\n   ```sh\n   make\n   ```\n2. Done"
            << "OL(loose){LI1.{P[Run:] CODE(sh)[make]} LI2.{P[Done]}}";
        // The box is taken out of the text and kept as the item's state.
        QTest::newRow("task list")
            << "- [ ] todo\n- [x] done\n- plain"
            << "UL{LI\u2022[ ]{P[todo]} LI\u2022[x]{P[done]} LI\u2022{P[plain]}}";
        QTest::newRow("quotes") << "> q\n>\n> > inner\n\nafter"
                                << "QUOTE{P[q] QUOTE{P[inner]}} P[after]";
        QTest::newRow("list in a quote") << "> - a\n> - b"
                                         << "QUOTE{UL{LI\u2022{P[a]} LI\u2022{P[b]}}}";
        // The last row has one cell and is filled up with empty ones to the four columns, which
        // also take the alignment of their column.
        QTest::newRow("table with alignment")
            << "| a | b | c | d |\n|:--|:-:|--:|---|\n| 1 | 2 | 3 | 4 |\n| x |"
            << "TABLE4{ROWh{CELLl[a] CELLc[b] CELLr[c] CELL[d]} "
               "ROW{CELLl[1] CELLc[2] CELLr[3] CELL[4]} ROW{CELLl[x] CELLc[] CELLr[] CELL[]}}";
        // Raw HTML is shown, not obeyed: the block becomes a paragraph whose text is the tags
        // themselves, line ends included.
        QTest::newRow("html block is text") << "<div>\n<b>x</b>\n</div>"
                                            << "P[<div>\n<b>x</b>\n</div>]";
        QTest::newRow("html comment is text") << "<!-- note -->"
                                              << "P[<!-- note -->]";
        QTest::newRow("inline html is text") << "a <b>b</b> <script>x</script>"
                                             << "P[a <b>b</b> <script>x</script>]";
        QTest::newRow("image alone") << "![alt text](https://example.com/a.png)"
                                     << "IMG[alt text](https://example.com/a.png)";
        // The image becomes a block between two paragraphs, and the spaces that stood beside it
        // are dropped. Emphasis after it is still read.
        QTest::newRow("image splits a paragraph")
            << "before ![i](http://example.com/i.gif) *after*"
            << "P[before] IMG[i](http://example.com/i.gif) P[after]";
        QTest::newRow("linked image keeps its link")
            << "[![badge](https://img.example.com/b.svg)](https://example.com/)"
            << "IMG[badge](https://img.example.com/b.svg)->https://example.com/";
        // An image whose address is not a web address is not made a block. Its description stays
        // in the sentence, so the paragraph remains whole.
        QTest::newRow("image with file address is its text")
            << "see ![secret](file:///etc/passwd) here"
            << "P[see secret here]";
        QTest::newRow("image with relative address is its text") << "![logo](images/logo.png)"
                                                                 << "P[logo]";
        QTest::newRow("image with data address is its text") << "![px](data:image/png;base64,AAAA)"
                                                             << "P[px]";
        // A heading is not split by an image as a paragraph is, so the description joins the
        // heading's text.
        QTest::newRow("image in a heading is a link") << "# ![logo](https://example.com/l.png) Name"
                                                      << "H1[logo Name]";
    }

    void blocks()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        QCOMPARE(describe(MarkdownParser::parseAll(markdown)), expected);
    }

    void rawHtmlIsEscaped()
    {
        // Covers both places where tags can stand, a block of their own and the middle of a
        // sentence. The escaped forms are looked for as well, so a parser that simply dropped the
        // tags would fail too.
        const auto blocks = MarkdownParser::parseAll(
            QStringLiteral("<img src=x onerror=alert(1)>\n\ntext <a href=\"https://e.com\">x</a>"));
        const QString html = allHtml(blocks);
        QVERIFY2(!html.contains(QLatin1String("<img")), qPrintable(html));
        QVERIFY2(!html.contains(QLatin1String("<a href=\"https://e.com\">")), qPrintable(html));
        QVERIFY(html.contains(QLatin1String("&lt;img src=x onerror=alert(1)&gt;")));
        QVERIFY(html.contains(QLatin1String("&lt;a href=&quot;https://e.com&quot;&gt;")));
    }

    void links_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("href"); // empty: shown as plain text
        QTest::addColumn<QString>("text");

        // The address is compared as it stands in the rich text, where the "&" in an attribute is
        // written as &amp;.
        QTest::newRow("https") << "[site](https://example.com/a?b=1&c=2)"
                               << "https://example.com/a?b=1&amp;c=2"
                               << "site";
        QTest::newRow("http") << "[site](http://example.com)"
                              << "http://example.com"
                              << "site";
        QTest::newRow("upper-case scheme") << "[site](HTTPS://example.com)"
                                           << "HTTPS://example.com"
                                           << "site";
        QTest::newRow("javascript") << "[click](javascript:alert(1))"
                                    << ""
                                    << "click";
        QTest::newRow("javascript, spaced") << "[click]( javascript:alert(1) )"
                                            << ""
                                            << "click";
        QTest::newRow("file") << "[passwd](file:///etc/passwd)"
                              << ""
                              << "passwd";
        QTest::newRow("relative") << "[doc](docs/readme.md)"
                                  << ""
                                  << "doc";
        QTest::newRow("root-relative") << "[doc](/docs)"
                                       << ""
                                       << "doc";
        QTest::newRow("protocol-relative") << "[doc](//example.com/x)"
                                           << ""
                                           << "doc";
        // The scheme would do, but there is no host between the slashes, so no link is made.
        QTest::newRow("no host") << "[x](http:///path)"
                                 << ""
                                 << "x";
        QTest::newRow("mail") << "[me](mailto:a@b.c)"
                              << ""
                              << "me";
        QTest::newRow("data") << "[d](data:text/html,<b>x</b>)"
                              << ""
                              << "d";
        // The full stop ends the sentence and not the address: it stays in the text but is not in
        // the link.
        QTest::newRow("autolink") << "see https://example.com/x."
                                  << "https://example.com/x"
                                  << "see https://example.com/x.";
        QTest::newRow("www autolink") << "www.example.org"
                                      << "http://www.example.org"
                                      << "www.example.org";
        QTest::newRow("angle autolink") << "<https://example.com>"
                                        << "https://example.com"
                                        << "https://example.com";
        // Such an address would become a mailto link, and like the written one above it is shown
        // as plain text.
        QTest::newRow("email autolink") << "write to me@example.com"
                                        << ""
                                        << "write to me@example.com";
        QTest::newRow("reference link") << "[a][r]\n\n[r]: https://example.com/r"
                                        << "https://example.com/r"
                                        << "a";
    }

    void links()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, href);
        QFETCH(QString, text);
        const auto blocks = MarkdownParser::parseAll(markdown);
        // One block is expected also for the reference link, as a definition gives no block of its
        // own.
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(blocks.first().plainText, text);
        const QString html = blocks.first().html;
        if (href.isEmpty()) {
            QVERIFY2(!html.contains(QLatin1String("<a")), qPrintable(html));
        } else {
            // The closing quote is part of the search, so a longer address that merely begins like
            // the expected one does not pass.
            QVERIFY2(html.contains(QStringLiteral("<a href=\"%1\"").arg(href)), qPrintable(html));
        }
    }

    void inlineStyleIsWritten()
    {
        // The values are unlike each other, so each string found below can come from just one of
        // these settings.
        MarkdownInlineStyle style;
        style.monospaceFamily = QStringLiteral("Mono X");
        style.inlineCodePixelSize = 12;
        // Written as #ffe3576b: the opacity comes first, ff for a colour given without one, then
        // 227, 87 and 107 as e3, 57 and 6b.
        style.inlineCodeColor = QColor(227, 87, 107);
        // Here the opacity of 89 is 59 in hexadecimal and comes before 26, 29 and 30, giving
        // #59262930. The link colour is written without opacity, as #010203.
        style.inlineCodeBackground = QColor(38, 41, 48, 89);
        style.strongWeight = 600;
        style.linkColor = QColor(1, 2, 3);
        const QString html =
            MarkdownParser::parseAll(QStringLiteral("**b** `a < b` ~~s~~ *i* [l](https://e.com)"),
                                     style)
                .first()
                .html;
        QVERIFY2(html.contains(QLatin1String("<span style=\"font-weight:600\">b</span>")),
                 qPrintable(html));
        QVERIFY(html.contains(QLatin1String("font-family:'Mono X'")));
        QVERIFY(html.contains(QLatin1String("font-size:12px")));
        QVERIFY(html.contains(QLatin1String("color:#ffe3576b")));
        QVERIFY(html.contains(QLatin1String("background-color:#59262930")));
        // The code's own "<" must be escaped inside the styled span, or the text after it would
        // read as a tag.
        QVERIFY(html.contains(QLatin1String(">a &lt; b</span>")));
        QVERIFY(html.contains(QLatin1String("<s>s</s>")));
        QVERIFY(html.contains(QLatin1String("<i>i</i>")));
        QVERIFY(html.contains(QLatin1String("color:#010203")));
    }

    // Every prefix of a growing text parses to exactly what a fresh parse of it gives,
    // and the blocks before the last one are taken over rather than parsed again.
    void growingTextMatchesAFreshParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("chunk");
        QTest::newRow("sample, 1 char") << sampleReply() << 1;
        QTest::newRow("sample, 7 chars") << sampleReply() << 7;
        QTest::newRow("sample, 20 chars") << sampleReply() << 20;
        // A step of one character also stops between CR and LF. The CR alone already ends a line,
        // and the LF in the next step must not add a second line end.
        QTest::newRow("CR LF line ends")
            << QString(sampleReply()).replace(QLatin1String("\n"), QLatin1String("\r\n")) << 1;
        QTest::newRow("CR line ends")
            << QString(sampleReply()).replace(QLatin1String("\n"), QLatin1String("\r")) << 1;
        QTest::newRow("joining blocks") << trickyReply() << 1;
        QTest::newRow("joining blocks, CR LF")
            << QString(trickyReply()).replace(QLatin1String("\n"), QLatin1String("\r\n")) << 1;
        // The definition changes a paragraph two blocks earlier into one with a link, so blocks
        // already parsed cannot simply be kept when it arrives.
        QTest::newRow("definition after its use")
            << QStringLiteral(
                   "para [ref] one\n\nmore text here\n\n[ref]: https://example.com\n\nend")
            << 1;
        QTest::newRow("definition in a list")
            << QStringLiteral("use [r]\n\n- item\n- [r]: https://example.com/x\n\nafter") << 1;
        // The lines that look like fences do not close the block, two backticks being too few and
        // tildes the wrong kind. Four backticks close a fence of three. The text holds "]: " in
        // code, where it defines nothing.
        QTest::newRow("long code block")
            << QStringLiteral("Intro\n\n```python\n") +
                   QStringLiteral("def f(x):\n\treturn [x]: 1\n  ``\n   ~~~\n").repeated(8) +
                   QStringLiteral("````\n\nafter\n")
            << 1;
        // A fence of four tildes is not closed by three, but it is by five, also with spaces
        // around them.
        QTest::newRow("code block, CR LF and CR")
            << sampleReply() +
                   QStringLiteral(
                       "Intro\r\n\r\n~~~~ js\r\nlet a\r\rb\r\n\r\n~~~\r\nc\r\n  ~~~~~ \r\nend")
            << 1;
        QTest::newRow("code block, chunks") << sampleReply().repeated(3) << 20;
        // The fox takes two UTF-16 units, so in steps of one a prefix may end in half a character,
        // and the parse must mend it when the other half comes.
        QTest::newRow("pairs cut between chunks")
            << QStringLiteral(
                   "# 🦊 fox\n\n- 🦊🦊 **🦊**\n\n🦊 text 🦊\n\n```\n🦊\n```\n")
                   .repeated(4)
            << 1;
    }

    void growingTextMatchesAFreshParse()
    {
        QFETCH(QString, text);
        QFETCH(int, chunk);
        // This parser is not told that the text grew and must compare the texts to see what it can
        // keep.
        MarkdownParser parser;
        // Told that the text only grew, it converts only what was added.
        MarkdownParser told;
        qsizetype grownFrom = 0;
        QList<MarkdownBlock> previous;
        qsizetype maxReused = 0;
        // The last step is cut to the text's length and one more turn past it ends the loop. A
        // text of 10 in steps of 7 is parsed at 0, 7 and 10.
        for (qsizetype n = 0; n <= text.size();
             n = (n == text.size()) ? n + 1 : qMin(n + chunk, text.size())) {
            const QString prefix = text.left(n);
            const QList<MarkdownBlock> got = parser.parse(prefix);
            const QList<MarkdownBlock> fresh = MarkdownParser::parseAll(prefix);
            if (told.parse(prefix, grownFrom) != fresh)
                QFAIL(qPrintable(QStringLiteral("told it grew, at %1 chars").arg(n)));
            grownFrom = prefix.size();
            if (got != fresh) {
                QFAIL(qPrintable(QStringLiteral("at %1 chars:\n got: %2\nwant: %3")
                                     .arg(n)
                                     .arg(describe(got), describe(fresh))));
            }
            // The count is about the latest parse and runs from the first block. It cannot exceed
            // what was there before, and the blocks it covers must equal those of the step before.
            const qsizetype reused = parser.reusedBlockCount();
            QVERIFY(reused <= previous.size());
            for (qsizetype i = 0; i < reused; ++i)
                QVERIFY(previous.at(i) == got.at(i));
            maxReused = qMax(maxReused, reused);
            previous = got;
        }
        // Without this the test would also pass with a parser that starts anew each time. A text
        // with "]: " is let off, as a definition in it may force earlier blocks to be parsed
        // again.
        if (!text.contains(QLatin1String("]: ")))
            QVERIFY(maxReused >= 10);
    }

    // Random soups of block-starting lines, grown a character or two at a time.
    void randomLinesGrowLikeAFreshParse()
    {
        // As in the soup above, a seed picks by position, and the empty line is listed twice to
        // come up more often.
        const QStringList lines = {"- a",
                                   "1. x",
                                   "2) y",
                                   "10. ten",
                                   "",
                                   "",
                                   "> q",
                                   ">",
                                   "> - i",
                                   "> > n",
                                   "  > q2",
                                   "| a | b |",
                                   "|---|---|",
                                   "| 1 |",
                                   "|",
                                   "a | b",
                                   "|:-:|--:|",
                                   "```",
                                   "~~~",
                                   "  ```js",
                                   "    code",
                                   "\tcode",
                                   "  - nested",
                                   "   1. n",
                                   "***",
                                   "---",
                                   "- - -",
                                   "===",
                                   "# h",
                                   "#",
                                   "#x",
                                   "-",
                                   "-x",
                                   "1.",
                                   "<div>",
                                   "</div>",
                                   "<!--",
                                   "-->",
                                   "<pre",
                                   "</p>",
                                   "<custom-tag>",
                                   "<?php",
                                   "text",
                                   "more text",
                                   "  continued",
                                   "- [ ] task",
                                   "* item",
                                   "+ plus",
                                   "<b>x</b>",
                                   "![i](https://e.com/i.png)",
                                   "`code",
                                   "**bold",
                                   "www.e.com"};
        for (quint32 seed = 0; seed < 300; ++seed) {
            QRandomGenerator random(seed);
            const QString newline =
                random.bounded(4) == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n");
            QString text;
            // Four to nineteen lines.
            for (int i = 4 + random.bounded(16); i > 0; --i)
                text += lines.at(random.bounded(int(lines.size()))) + newline;
            MarkdownParser parser;
            for (qsizetype n = 0; n <= text.size(); n += 1 + random.bounded(2)) {
                const QString prefix = text.left(n);
                if (parser.parse(prefix) != MarkdownParser::parseAll(prefix))
                    QFAIL(qPrintable(
                        QStringLiteral("seed %1, %2 chars:\n%3").arg(seed).arg(n).arg(prefix)));
            }
        }
    }

    // A paragraph long enough to be cut in pieces reads as the uncut paragraph does in the
    // Markdown library's own parse: the same words, and markup that runs over a cut (emphasis,
    // a link, a code span) still markup, not its marks. Lines that would begin a list, code or a
    // quote on their own go on as they do in the whole.
    void aParagraphInPiecesReadsAsTheUncutOne_data()
    {
        // Text is made of numbered pairs of these two parts. Markup opened in the first part is
        // closed in the second, so a cut between them would fall within it.
        QTest::addColumn<QString>("even");
        QTest::addColumn<QString>("odd");
        QTest::addColumn<QString>("between"); // what parts even from odd
        QTest::newRow("emphasis over two lines") << "words before *emphasised words that"
                                                 << "go on* and after them"
                                                 << "\n";
        QTest::newRow("strong over two lines") << "words before **strong words that"
                                               << "go on** and after them"
                                               << "\n";
        QTest::newRow("link over two lines") << "see [a link that runs"
                                             << "over a line](https://example.com/a) here"
                                             << "\n";
        QTest::newRow("code span over two lines") << "some `code that runs"
                                                  << "on` and text"
                                                  << "\n";
        // A piece that began with this line would be a list that starts at 2; inside the paragraph
        // it is plain text.
        QTest::newRow("a line like a list item") << "words of a line"
                                                 << "2. two"
                                                 << "\n";
        // Four spaces begin a code block only where no paragraph is open, so here the line is more
        // of the paragraph.
        QTest::newRow("an indented line") << "words of a line"
                                          << "    indented words"
                                          << "\n";
        // One long line of strong runs longer than the spaces a look tries near a cut, longer
        // than a piece may grow.
        QTest::newRow("long strong runs on one line")
            << "**" + QString("strong words that go on ").repeated(12) << "and end at last** then"
            << " ";
        // The number put before the first part keeps its ">" from opening a quote: "1 > words of a
        // line" goes on lazily in the quote in a quote that the line before it opened.
        QTest::newRow("a line like a quote in a quote") << "> words of a line"
                                                        << "> > a"
                                                        << "\n";
    }
    void aParagraphInPiecesReadsAsTheUncutOne()
    {
        QFETCH(QString, even);
        QFETCH(QString, odd);
        QFETCH(QString, between);
        QString text;
        // Grows to at least five times the length of a piece, so several cuts are needed. The
        // number makes each pair different, which lets a lost or doubled one show.
        for (int i = 0; text.size() < 5 * MarkdownParser::paragraphPieceLength; ++i)
            text += QStringLiteral("%1 %2%3%4%3").arg(i).arg(even, between, odd);
        const QList<MarkdownBlock> blocks = MarkdownParser::parseAll(text);
        // Makes sure that the paragraph was really cut; without a cut the comparisons below would
        // prove nothing.
        QVERIFY(std::any_of(blocks.cbegin(), blocks.cend(),
                            [](const MarkdownBlock &b) { return b.goesOnInNextPiece; }));

        // The library's parse of the whole text: its words, and how many of each markup.
        const QByteArray utf8 = text.toUtf8();
        // Parsed with the default options, and the tree belongs to this test, which frees it below
        // after the iterator that walks it.
        cmark_node *doc = cmark_parse_document(utf8.constData(), size_t(utf8.size()), 0);
        QString words;
        QMap<QString, int> markup;
        cmark_iter *iter = cmark_iter_new(doc);
        for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE;
             event = cmark_iter_next(iter)) {
            cmark_node *node = cmark_iter_get_node(iter);
            // Nodes that can hold others are met twice, on the way in and out. Skipping the way
            // out counts each of them once.
            if (event == CMARK_EVENT_EXIT)
                continue;
            switch (cmark_node_get_type(node)) {
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE:
                words += QString::fromUtf8(cmark_node_get_literal(node));
                break;
            case CMARK_NODE_CODE_BLOCK:
                words += QString::fromUtf8(cmark_node_get_literal(node)) + ' ';
                break;
            // Both part words that the literals do not part themselves. Surplus spaces do no harm,
            // since white space is folded before the comparison.
            case CMARK_NODE_SOFTBREAK:
            case CMARK_NODE_PARAGRAPH:
                words += ' ';
                break;
            default:
                break;
            }
            ++markup[QString::fromUtf8(cmark_node_get_type_string(node))];
        }
        cmark_iter_free(iter);
        cmark_node_free(doc);

        // Ours: the words of every leaf, and the markup in the rich text.
        QString shownWords;
        QString html;
        std::function<void(const QList<MarkdownBlock> &)> walk = [&](const auto &list) {
            for (const MarkdownBlock &b : list) {
                if (b.children.isEmpty() || b.kind == Kind::ListItem) {
                    shownWords += b.plainText + ' ';
                    html += b.html;
                }
                // An item that has rich text of its own is taken as it stands and its children are
                // not walked.
                if (b.kind != Kind::ListItem || b.html.isEmpty())
                    walk(b.children);
            }
        };
        walk(blocks);
        QCOMPARE(shownWords.simplified(), words.simplified());
        // Equal counts show that no run of markup was split at a cut, which would give two tags
        // for one node, and that none was left as plain marks.
        QCOMPARE(html.count(QStringLiteral("<i>")), markup.value(QStringLiteral("emph")));
        QCOMPARE(html.count(QStringLiteral("font-weight")), markup.value(QStringLiteral("strong")));
        QCOMPARE(html.count(QStringLiteral("<a href")), markup.value(QStringLiteral("link")));
        QCOMPARE(html.count(QStringLiteral("white-space:pre-wrap;")),
                 markup.value(QStringLiteral("code")));
    }

    // Streamed in chunks of any size down to one character, long texts of every shape read as
    // the Markdown library's parse of the whole, uncut text: the same leaves in the same
    // containers, with the same text and markup, list numbers and table cells, wherever the
    // pieces were cut. More texts: LANTERNFOX_MARKDOWN_MIXED_ROUNDS (and _SEED for the first).
    void streamedTextReadsAsTheUncutText()
    {
        // Twelve texts unless the environment asks for more.
        const int rounds = qEnvironmentVariableIsSet("LANTERNFOX_MARKDOWN_MIXED_ROUNDS")
                               ? qEnvironmentVariableIntValue("LANTERNFOX_MARKDOWN_MIXED_ROUNDS")
                               : 12;
        // Zero when the variable is not set, so an ordinary run uses the same seeds each time.
        const quint32 firstSeed =
            quint32(qEnvironmentVariableIntValue("LANTERNFOX_MARKDOWN_MIXED_SEED"));
        QStringList found;
        for (quint32 seed = firstSeed; seed < firstSeed + quint32(rounds); ++seed) {
            const QString text = MixedText(seed).make();
            // A second generator for the step sizes, started from the same seed, so the seed alone
            // repeats both the text and the way it was streamed.
            QRandomGenerator random(seed);
            MarkdownParser parser;
            qsizetype previous = -1;
            QString failure;
            for (qsizetype n = 0; n < text.size() && failure.isEmpty();) {
                // One of four limits is drawn for each step, then a length from 1 up to it. So
                // single characters and runs of up to 1024 are mixed within one text.
                static const int largest[] = {1, 8, 64, 1024};
                n = qMin(text.size(), n + 1 + random.bounded(largest[random.bounded(4)]));
                const QString prefix = text.left(n);
                const QList<MarkdownBlock> &got = parser.parse(prefix, previous);
                // Set after each step, checked or not, because the next parse must be told the
                // length of the text this one saw.
                previous = n;
                // Every step while streaming is checked now and then, the end always.
                if (n == text.size() || random.bounded(100) == 0) {
                    failure = firstDifference(
                        leavesOf(got), leavesOf(MarkdownParser::parseUncutForTesting(prefix)));
                    if (!failure.isEmpty())
                        failure = QStringLiteral("seed %1, streamed to %2 of %3 characters: %4")
                                      .arg(seed)
                                      .arg(n)
                                      .arg(text.size())
                                      .arg(failure);
                }
            }
            // A fresh parse cuts long blocks in pieces too, so it is held against the uncut one as
            // well. It is skipped when streaming already failed, which gives one report for a
            // seed.
            if (failure.isEmpty()) {
                failure = firstDifference(leavesOf(MarkdownParser::parseAll(text)),
                                          leavesOf(MarkdownParser::parseUncutForTesting(text)));
                if (!failure.isEmpty())
                    failure = QStringLiteral("seed %1, parsed whole: %2").arg(seed).arg(failure);
            }
            // The loop goes on after a failure, so one run reports all the seeds that fail.
            if (!failure.isEmpty())
                found << failure;
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A table long enough to be cut between its rows, grown in uneven steps, is at every step
    // what a parse of the whole text so far gives, whatever comes before and after its rows.
    void aLongTableGrowsLikeAFreshParse_data()
    {
        QTest::addColumn<QString>("text");
        // Repeats the row until the text has three times the length at which items and rows are
        // cut, then adds what comes after the table.
        const auto rows = [](const QString &lead, const QString &row, const QString &after) {
            QString text = lead;
            for (int i = 0; text.size() < 3 * MarkdownParser::itemPieceLength; ++i)
                text += row.arg(i);
            return text + after;
        };
        const QString head = QStringLiteral("| Name | Count |\n|:--|--:|\n");
        // The header stands right under a line of a paragraph, so the parser must part the two
        // when the row of dashes arrives.
        QTest::newRow("header under a paragraph's line")
            << rows("Some words\n" + head, "| row %1 with *a few* words | 1 |\n", {});
        // Three rows in one: an escaped pipe that stays in its cell, a row with too few cells and
        // one with too many. The number fills both places, as arg() replaces every occurrence of
        // the lowest one.
        QTest::newRow("short rows, escaped pipes")
            << rows(head, "| a \\| b %1 |\n| only %1 |\n|c|d|extra|\n", {});
        // A quote ends the table without a blank line, so the last piece has to be closed by what
        // comes next.
        QTest::newRow("then a quote and a paragraph")
            << rows(head, "| row %1 | `code` |\n", "> a quote\nlazy line\n\nand a paragraph\n");
        QTest::newRow("CR LF") << rows(QString(head).replace("\n", "\r\n"), "| row %1 | 2 |\r\n",
                                       "\r\nafter\r\n");
        QTest::newRow("two tables") << rows(head, "| row %1 | 3 |\n", "\n" + head + "| x | y |\n");
    }
    void aLongTableGrowsLikeAFreshParse()
    {
        QFETCH(QString, text);
        // A fixed seed, so the steps of 1 to 320 characters are the same in each run.
        QRandomGenerator random(7);
        MarkdownParser grown;
        qsizetype previous = -1;
        for (qsizetype n = 0; n <= text.size();
             n = n == text.size() ? n + 1 : qMin(text.size(), n + 1 + random.bounded(320))) {
            const QString prefix = text.left(n);
            if (grown.parse(prefix, previous) != MarkdownParser::parseAll(prefix))
                QFAIL(qPrintable(QStringLiteral("at %1 characters").arg(n)));
            previous = n;
        }
        const QList<MarkdownBlock> whole = MarkdownParser::parseAll(text);
        // Counts the pieces after the first of a table. Two of them mean at least three pieces, so
        // the test fails if long tables are no longer cut.
        const auto pieces = std::count_if(whole.cbegin(), whole.cend(), [](const MarkdownBlock &b) {
            return b.kind == MarkdownBlock::Kind::Table && b.goesOnFromPieceBefore;
        });
        QVERIFY(pieces >= 2);
    }

    // Streamed in any pieces, a reply shows what it shows when parsed whole. The cases the
    // fuzz target below found: link reference definitions that the check for them missed,
    // so that the blocks before them were kept and their uses stayed plain text.
    void streamedParseEqualsWholeParse_data()
    {
        QTest::addColumn<QString>("text");
        // Labels are matched with white space folded, so a label written over two lines is the
        // same as one with a space.
        QTest::newRow("label over two lines, used after")
            << QStringLiteral("[lb\nA]: https://x.example\n\n[lb A] here");
        // Case does not count either, and as the use comes first, the paragraph must change once
        // the definition is complete.
        QTest::newRow("label over two lines, used before")
            << QStringLiteral("[LB a]\n\n[lb\nA]: https://x.example");
        QTest::newRow("label ending in a line break")
            << QStringLiteral("[p]\n\n[p\n]: https://x.example");
        QTest::newRow("escaped bracket in the label")
            << QStringLiteral("[e\\]f]: https://x.example\n\n[e\\]f]");
        QTest::newRow("CR LF in the label")
            << QStringLiteral("[qq\r\nQ]: https://x.example\r\n\r\n[qq Q]");
        // The second line is not indented, so it goes on lazily in the item's paragraph, and the
        // label is complete only across both lines.
        QTest::newRow("in an ordered item")
            << QStringLiteral("[o O]\n1. [o\nO]: https://x.example");
        QTest::newRow("in a bullet item") << QStringLiteral("[m M]\n* [m\n  M]: https://x.example");
        QTest::newRow("in a ')' item") << QStringLiteral("- [p]\n2) [p\n]: https://x.example");
        QTest::newRow("in a quote") << QStringLiteral("[qq Q]\n> [qq\n> Q]: https://x.example");
        // The label begins behind a quote mark and ends on a line without one, which still belongs
        // to the quoted paragraph.
        QTest::newRow("in a quote, lazy line")
            << QStringLiteral(">[qq\nQ]: https://x.example\n2)\n[qq Q]");
    }
    void streamedParseEqualsWholeParse()
    {
        QFETCH(QString, text);
        const QString mismatch = streamingMismatch(text);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // The fuzz target: soups of Markdown pieces, each streamed as above. A failure prints the
    // smallest text it could cut the soup down to, for the table above. More rounds:
    // LANTERNFOX_MARKDOWN_FUZZ_ROUNDS.
    void streamingFuzz()
    {
        // Two hundred soups unless the environment asks for more.
        const int rounds = qEnvironmentVariableIsSet("LANTERNFOX_MARKDOWN_FUZZ_ROUNDS")
                               ? qEnvironmentVariableIntValue("LANTERNFOX_MARKDOWN_FUZZ_ROUNDS")
                               : 200;
        QStringList found;
        for (quint32 seed = 0; seed < quint32(rounds); ++seed) {
            QString text = markdownSoup(seed);
            if (streamingMismatch(text).isEmpty())
                continue;
            // Cut down a piece at a time while it still fails.
            for (bool shrunk = true; shrunk;) {
                shrunk = false;
                // Tries to take 8, 4, 2 or 1 characters away at each place, the largest first, and
                // keeps the first cut after which the text still fails. The passes repeat until
                // one finds nothing more to remove.
                for (qsizetype at = 0; at < text.size(); ++at) {
                    for (const qsizetype length : {8, 4, 2, 1}) {
                        const QString smaller = QString(text).remove(at, length);
                        // Demanding a shorter text is what makes the passes come to an end.
                        if (smaller.size() < text.size() && !streamingMismatch(smaller).isEmpty()) {
                            text = smaller;
                            shrunk = true;
                            break;
                        }
                    }
                }
            }
            // Line ends are printed as escapes, so the text can be put into a string literal of a
            // new row as it is.
            found << QStringLiteral("seed %1: %2\n  %3")
                         .arg(seed)
                         .arg(QString(text).replace("\n", "\\n").replace("\r", "\\r"),
                              streamingMismatch(text).replace("\n", "\n  "));
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    // A code block that grows before its closing fence (the text is set whole each time):
    // each step parses like a fresh parse, also where the fence or the lines change shape.
    void codeGrowingInsideItsFence_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("after");
        // Lines meant to look like something else: a definition, a fence indented too far to
        // close, a tilde fence and a pair of backtick runs, with one CR LF among the line feeds.
        const QString code = QStringLiteral("import os\n\n[x]: https://e.com\n    ```\n"
                                            "~~~\n`` ``\nprint(1)\r\n\tdone");
        QTest::newRow("alone") << "```python\n" << code << "\n```";
        // The definition inside the code must not turn this [x] into a link.
        QTest::newRow("after prose") << "Some [x] prose\n\n```json\n" << code << "\n```";
        QTest::newRow("longer fence") << "Text\n\n````\n" << code << "\n`````  \n";
        // The code's own "~~~" closes this block once it is there. What comes after it is then
        // ordinary text, and the last fence opens a new block.
        QTest::newRow("tilde fence") << "~~~ text\r\n" << code << "\r\n~~~";
        QTest::newRow("open") << "```\n" << code << "";
        QTest::newRow("more after it") << "```\n" << code << "\n```\n\nAfter it.";
        QTest::newRow("indented fence") << "  ```\n" << code << "\n  ```";
        QTest::newRow("escaped info") << "```c\\+\\+ x\n" << code << "\n```";
        // CommonMark replaces a NUL with U+FFFD, so the block's text is not a plain copy of the
        // source.
        QTest::newRow("nul") << "```\n" << code + QChar(0) + code << "\n```";
    }
    void codeGrowingInsideItsFence()
    {
        QFETCH(QString, before);
        QFETCH(QString, code);
        QFETCH(QString, after);
        MarkdownParser parser;
        for (qsizetype n = 0; n <= code.size(); ++n) {
            // The text grows in the middle, before the closing fence, so the earlier text is no
            // prefix of the new one and the parser is not told of any growth.
            const QString text = before + code.left(n) + after;
            const QList<MarkdownBlock> got = parser.parse(text);
            const QList<MarkdownBlock> fresh = MarkdownParser::parseAll(text);
            if (got != fresh) {
                QFAIL(qPrintable(QStringLiteral("at %1 chars:\n got: %2\nwant: %3")
                                     .arg(n)
                                     .arg(describe(got), describe(fresh))));
            }
        }
        // Taken back a character at a time, too.
        for (qsizetype n = code.size(); n >= 0; --n) {
            // The same parser goes on from the longest text, so its state must also hold when the
            // code gets shorter.
            const QString text = before + code.left(n) + after;
            QVERIFY2(parser.parse(text) == MarkdownParser::parseAll(text),
                     qPrintable(QString::number(n)));
        }
    }

    // A code block at the end of a streamed text takes only its new lines, into a string that
    // no one else holds any more where there is one: every step parses like a fresh parse,
    // whether the results of the steps before are let go, the last one is held (as the views
    // hold it) or all are, and those held stay what they were.
    void streamedCodeBlockMatchesAFreshParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("closing fence arriving") << QStringLiteral("```\nint a;\nint b;\n```");
        QTest::newRow("text after the fence")
            << QStringLiteral("Intro\n\n```js\nlet a\n```\n\nAfter it.\n");
        // Three backticks do not close a fence of four, but five do, with spaces after them
        // allowed.
        QTest::newRow("fence that grows") << QStringLiteral("````\na\n```\nb\n`````  \nc");
        // After its third backtick the line closes the block; the "x" that follows makes it a line
        // of code, and the block is open again.
        QTest::newRow("fence line that stops being one")
            << QStringLiteral("```\na\n```x\nb\n\n\n```\n");
        QTest::newRow("carriage returns") << QStringLiteral("~~~\r\na\r\rb\r\n\r\n\r~~~\r\nc");
        QTest::newRow("nul") << QStringLiteral("```\na") + QChar(0) + QStringLiteral("b\nc\n```\n");
        QTest::newRow("pairs") << QStringLiteral("```\n\U0001F98A a\n\u0431\U0001F98A\n```");
        QTest::newRow("empty lines") << QStringLiteral("```\n\n\na\n\n\n");
        QTest::newRow("a line that goes on, then the fence")
            << QStringLiteral("```\nlet x = [1, 2] + y\n```\n");
        // The first line looks like a closing fence until more text follows it, and the last one,
        // with four backticks, truly closes.
        QTest::newRow("fence characters that go on")
            << QStringLiteral("```\n  ``` ``x ```\n ```` \n");
        QTest::newRow("a line that goes on to a carriage return")
            << QStringLiteral("~~~\rab cd\r\ref\r~~~");
    }

    // A long line of a code block at the end that grows (a minified file) is read again only
    // where it grew, not from its start at every step.
    void aGrowingCodeLineIsReadOnlyWhereItGrew()
    {
        MarkdownParser parser;
        QString text = QStringLiteral("```json\n");
        qsizetype grownFrom = 0;
        for (int step = 0; step < 200; ++step) {
            // Adds 950 characters at a time without a line end, so the code stays one single line
            // that reaches about 190,000.
            text += QStringLiteral("{\"key\": [1, 2, 3]},").repeated(50);
            parser.parse(text, grownFrom);
            grownFrom = text.size();
        }
        // The eight characters left out are the opening fence, its language and the line end.
        QCOMPARE(parser.blocks().last().plainText, text.sliced(8));
        // Reading the line from its start in each step would take about 19 million characters; the
        // limit is about 380,000, so each part may be read less than twice on average.
        QVERIFY2(parser.codeBytesForTesting() < 2 * text.size(),
                 qPrintable(QStringLiteral("%1 bytes read for %2")
                                .arg(parser.codeBytesForTesting())
                                .arg(text.size())));
    }
    void streamedCodeBlockMatchesAFreshParse()
    {
        QFETCH(QString, text);
        // What still shares the parser's strings at the next step: nothing, the latest result or
        // all results so far. Strings are shared until one side writes, so a holder decides
        // whether text can be added in place.
        enum Hold {
            None,
            Last,
            All
        };
        for (const int chunk : {1, 3}) {
            for (const Hold hold : {None, Last, All}) {
                MarkdownParser parser;
                QList<QList<MarkdownBlock>> held;
                QStringList heldTexts;
                qsizetype grownFrom = 0;
                for (qsizetype n = 0; n <= text.size();
                     n = n == text.size() ? n + 1 : qMin(n + chunk, text.size())) {
                    const QString prefix = text.left(n);
                    const QList<MarkdownBlock> &got = parser.parse(prefix, grownFrom);
                    grownFrom = n;
                    const QList<MarkdownBlock> fresh = MarkdownParser::parseAll(prefix);
                    if (got != fresh) {
                        QFAIL(qPrintable(QStringLiteral("%1 a step, holding %2, at %3 chars:\n "
                                                        "got: %4\nwant: %5")
                                             .arg(chunk)
                                             .arg(int(hold))
                                             .arg(n)
                                             .arg(describe(got), describe(fresh))));
                    }
                    // Replacing the held result lets go of the one before, so just the latest
                    // blocks are shared.
                    if (hold == Last) {
                        held = {got};
                    } else if (hold == All) {
                        held.append(got);
                        heldTexts.append(prefix);
                    }
                }
                // Results are kept with their texts only when all are held. Each must still equal
                // a parse of its own text, which fails if a later step wrote into a string it
                // shares.
                for (qsizetype i = 0; i < heldTexts.size(); ++i)
                    QVERIFY2(held.at(i) == MarkdownParser::parseAll(heldTexts.at(i)),
                             qPrintable(heldTexts.at(i)));
            }
        }
    }

    void changedBeginningIsParsedAgain()
    {
        MarkdownParser parser;
        parser.parse(QStringLiteral("# A\n\npara\n\nlast"));
        // Everything after the first heading is the same, yet nothing may be kept, since blocks
        // are reused from the beginning up to the first change.
        const auto blocks = parser.parse(QStringLiteral("# B\n\npara\n\nlast"));
        QCOMPARE(parser.reusedBlockCount(), 0);
        QCOMPARE(describe(blocks), QStringLiteral("H1[B] P[para] P[last]"));
        // A text taken away entirely must leave no blocks from before.
        QCOMPARE(describe(parser.parse(QString())), QString());
    }

    // A reply nested far deeper than anything drawn (quotes, emphasis, lists) is cut to a
    // bounded tree whose deepest part is shown as text; nothing recurses per level.
    void deepNestingIsBounded_data()
    {
        QTest::addColumn<QString>("text");
        const auto nest = [](const QString &unit, int levels, const QString &end = {}) {
            return unit.repeated(levels) + QStringLiteral("deep") + end;
        };
        // From few levels to far more than a call stack could take, so a step that recursed for
        // each level would crash here and not just be slow.
        for (int levels : {10, 40, 20000, 100000}) {
            QTest::addRow("quotes %d", levels) << nest(QStringLiteral("> "), levels);
            QTest::addRow("lists %d", levels) << nest(QStringLiteral("- "), levels);
            // One unit opens three levels, so a third of the units is needed; for 10 levels that
            // is four units, or twelve levels.
            QTest::addRow("mixed %d", levels) << nest(QStringLiteral("> 1. * "), levels / 3 + 1);
            // One unit opens two levels, and the closing marks are mirrored so that each finds its
            // opener.
            QTest::addRow("emphasis %d", levels) << nest(QStringLiteral("*_"), levels / 2,
                                                         QStringLiteral("_*").repeated(levels / 2));
        }
        QTest::newRow("links in emphasis")
            << QStringLiteral("**[").repeated(200) + QStringLiteral("deep") +
                   QStringLiteral("](https://example.com)**").repeated(200);
        // Sixty items, each two spaces further in than the one before, and the last one at 120
        // spaces. Here the depth comes from indents and not from marks on one line.
        QTest::newRow("lists by indent") << [] {
            QString text;
            for (int i = 0; i < 60; ++i)
                text += QString(i * 2, QLatin1Char(' ')) + QStringLiteral("- item\n");
            return text + QString(120, QLatin1Char(' ')) + QStringLiteral("- deep\n");
        }();
    }

    void deepNestingIsBounded()
    {
        QFETCH(QString, text);
        const QList<MarkdownBlock> blocks = MarkdownParser::parseAll(text);
        // The limit is the same for 10 levels as for 100,000, with a small margin for blocks at
        // the cut.
        QVERIFY2(treeDepth(blocks) <= MarkdownParser::maxNestingDepth + 3,
                 qPrintable(QString::number(treeDepth(blocks))));
        // The text beyond the limit must still be there to read, not dropped with the levels that
        // are cut.
        QVERIFY(allPlainText(blocks).contains(QLatin1String("deep")));
        for (const MarkdownBlock &b : blocks)
            QVERIFY(tagDepth(b.html) <= MarkdownParser::maxNestingDepth + 2);

        // Streamed in pieces it ends where a fresh parse does.
        MarkdownParser parser;
        // About five steps, as each one is parsed twice and the longest texts have hundreds of
        // thousands of characters. At least 1, or the loop below would not move on.
        const qsizetype chunk = qMax<qsizetype>(1, text.size() / 5);
        // The last step may go past the end, where left() gives the whole text, so the full text
        // is parsed whatever the division leaves over.
        for (qsizetype n = chunk; n < text.size() + chunk; n += chunk)
            QCOMPARE(parser.parse(text.left(n)), MarkdownParser::parseAll(text.left(n)));
    }
};

// The moc output for a Q_OBJECT class defined in a .cpp file has to be included in that file after
// the class, as is done below.
LANTERNFOX_TEST_MAIN(TestMarkdownParser)
#include "tst_MarkdownParser.moc"
