/*
 * Turns a parsed cmark tree into MarkdownBlocks appended to the caller's list. block() chooses by
 * node type: containers come back to it for their children with a higher depth, while paragraphs,
 * headings and table cells go through inlines(). That one fills an Inline, where markup and plain
 * text grow side by side and the open tags are kept as a stack, so that a paragraph can be cut at
 * an image. Text from the tree is escaped before it joins the markup. The style is held by
 * reference, so it has to outlive the writer.
 */
#include "MarkdownBlockWriter.h"

#include "MarkdownParser.h"
#include "backend/WebUrlPolicy.h"

#include <QRegularExpression>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

namespace {

using Block = MarkdownBlock;

QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Extension nodes such as tables get their type numbers when the extension is registered, so they
// cannot be case labels and are told apart by name.
QString typeString(cmark_node *node)
{
    const char *s = cmark_node_get_type_string(node);
    return s ? QString::fromLatin1(s) : QString();
}

// The text of a whole subtree, walked without recursion: what a part nested deeper than
// the views go is shown as. Paragraphs, headings and code end a line.
QString flatText(cmark_node *root)
{
    QString text;
    cmark_iter *iter = cmark_iter_new(root);
    // The iterator reports a container on entering and on leaving, a leaf once; a paragraph's line
    // end is added on leaving, after the text inside.
    for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iter)) {
        cmark_node *node = cmark_iter_get_node(iter);
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
            text += fromUtf8(cmark_node_get_literal(node));
            break;
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_HTML_BLOCK:
            text += fromUtf8(cmark_node_get_literal(node));
            if (!text.endsWith(QLatin1Char('\n')))
                text += QLatin1Char('\n');
            break;
        case CMARK_NODE_SOFTBREAK:
            text += QLatin1Char(' ');
            break;
        case CMARK_NODE_LINEBREAK:
            text += QLatin1Char('\n');
            break;
        case CMARK_NODE_PARAGRAPH:
        case CMARK_NODE_HEADING:
            if (event == CMARK_EVENT_EXIT && !text.endsWith(QLatin1Char('\n')))
                text += QLatin1Char('\n');
            break;
        default:
            break;
        }
    }
    cmark_iter_free(iter);
    return text;
}

} // namespace

void MarkdownBlockWriter::open(Inline &in, const QString &tag, const QString &closeTag)
{
    // The three changes go together: opened and closing stay equally long, and each open() needs
    // its close() once the content is written.
    in.html += tag;
    in.opened.append(tag);
    in.closing.append(closeTag);
}

void MarkdownBlockWriter::close(Inline &in)
{
    in.html += in.closing.takeLast();
    in.opened.removeLast();
}

// Ends the current text segment at an image; the tags open at that point are closed here
// and opened again for the text after the image.
void MarkdownBlockWriter::flushText(Inline &in)
{
    // With emphasis around "a", an image and "b", the first block closes the emphasis after "a",
    // and the html starts again with the opening tag, ready for "b". Blank text makes no block,
    // but the html is reset all the same.
    if (!in.plain.trimmed().isEmpty()) {
        Block b;
        b.kind = in.textKind;
        b.html = in.html;
        for (auto it = in.closing.crbegin(); it != in.closing.crend(); ++it)
            b.html += *it;
        b.plainText = in.plain.trimmed();
        in.out->append(std::move(b));
    }
    in.html = in.opened.join(QString());
    in.plain.clear();
}

QString MarkdownBlockWriter::childrenPlain(cmark_node *node)
{
    QString text;
    for (cmark_node *c = cmark_node_first_child(node); c; c = cmark_node_next(c))
        text += flatText(c).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString MarkdownBlockWriter::codeSpan(const QString &code) const
{
    // The family name stands between single quotes in the style, so quotes within it are taken
    // out.
    QString style = QStringLiteral("font-family:'%1';white-space:pre-wrap;")
                        .arg(QString(m_style.monospaceFamily).remove(QLatin1Char('\'')));
    if (m_style.inlineCodePixelSize > 0)
        style += QStringLiteral("font-size:%1px;").arg(m_style.inlineCodePixelSize);
    if (m_style.inlineCodeColor.isValid())
        style += QStringLiteral("color:%1;").arg(m_style.inlineCodeColor.name(QColor::HexArgb));
    if (m_style.inlineCodeBackground.isValid())
        style += QStringLiteral("background-color:%1;")
                     .arg(m_style.inlineCodeBackground.name(QColor::HexArgb));
    // Both values go in through one arg() call, which does not look for place markers in what it
    // has put in, so a "%1" in the code stays.
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(style, code.toHtmlEscaped());
}

void MarkdownBlockWriter::image(cmark_node *node, Inline &in)
{
    const QString url = fromUtf8(cmark_node_get_url(node)).trimmed();
    const QString alt = childrenPlain(node);
    if (!WebUrlPolicy::isAllowed(url)) {
        // Never loaded: its description stands in its place as text.
        in.html += alt.toHtmlEscaped();
        in.plain += alt;
        return;
    }
    // Only paragraph() sets split, together with out, which flushText() and the append below need.
    if (in.split) {
        flushText(in);
        Block b;
        b.kind = Block::Kind::Image;
        b.imageUrl = url;
        b.plainText = alt;
        // A linked image takes the address along, as it leaves the anchor that the text around it
        // is in.
        b.linkUrl = in.link;
        in.out->append(std::move(b));
        return;
    }
    // Where only text fits (headings, table cells) the image is a link to itself.
    const QString label = alt.isEmpty() ? url : alt;
    // Inside a link the label stays plain text, since an anchor must not hold another.
    if (in.link.isEmpty()) {
        in.html +=
            QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), label.toHtmlEscaped());
    } else {
        in.html += label.toHtmlEscaped();
    }
    in.plain += label;
}

// Inline containers deeper than the bound are shown as their text, without their styling.
void MarkdownBlockWriter::nested(cmark_node *node, Inline &in, int depth)
{
    // inlines() starts at 0 and each level adds one, so recursion stops at the bound; from there
    // on the walk in flatText() uses no recursion.
    if (depth < MarkdownParser::maxNestingDepth) {
        inlines(node, in, depth + 1);
        return;
    }
    const QString text = childrenPlain(node);
    in.html += text.toHtmlEscaped();
    in.plain += text;
}

void MarkdownBlockWriter::inlines(cmark_node *parent, Inline &in, int depth)
{
    for (cmark_node *c = cmark_node_first_child(parent); c; c = cmark_node_next(c)) {
        const cmark_node_type type = cmark_node_get_type(c);
        switch (type) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE: { // raw HTML is shown, never interpreted
            const QString text = fromUtf8(cmark_node_get_literal(c));
            in.html += text.toHtmlEscaped();
            in.plain += text;
            break;
        }
        case CMARK_NODE_SOFTBREAK:
            in.html += QLatin1Char(' ');
            in.plain += QLatin1Char(' ');
            break;
        case CMARK_NODE_LINEBREAK:
            in.html += QStringLiteral("<br/>");
            in.plain += QLatin1Char('\n');
            break;
        case CMARK_NODE_CODE: {
            const QString code = fromUtf8(cmark_node_get_literal(c));
            in.html += codeSpan(code);
            in.plain += code;
            break;
        }
        case CMARK_NODE_EMPH:
            open(in, QStringLiteral("<i>"), QStringLiteral("</i>"));
            nested(c, in, depth);
            close(in);
            break;
        case CMARK_NODE_STRONG:
            open(in, QStringLiteral("<span style=\"font-weight:%1\">").arg(m_style.strongWeight),
                 QStringLiteral("</span>"));
            nested(c, in, depth);
            close(in);
            break;
        case CMARK_NODE_LINK: {
            const QString url = fromUtf8(cmark_node_get_url(c)).trimmed();
            // A link that is not allowed, or stands within another, keeps its text and its inner
            // styling but gets no anchor.
            if (!WebUrlPolicy::isAllowed(url) || !in.link.isEmpty()) {
                nested(c, in, depth); // shown as its text only
                break;
            }
            const QString style = QStringLiteral("color:%1;text-decoration:%2")
                                      .arg(m_style.linkColor.name(QColor::HexRgb),
                                           m_style.linkUnderline ? QStringLiteral("underline")
                                                                 : QStringLiteral("none"));
            open(in, QStringLiteral("<a href=\"%1\" style=\"%2\">").arg(url.toHtmlEscaped(), style),
                 QStringLiteral("</a>"));
            // image() reads this while the link's content is written. Links do not nest past the
            // check above, so clearing it afterwards loses no outer address.
            in.link = url;
            nested(c, in, depth);
            in.link.clear();
            close(in);
            break;
        }
        case CMARK_NODE_IMAGE:
            image(c, in);
            break;
        default:
            if (typeString(c) == QLatin1String("strikethrough")) {
                open(in, QStringLiteral("<s>"), QStringLiteral("</s>"));
                nested(c, in, depth);
                close(in);
            } else {
                nested(c, in, depth);
            }
        }
    }
}

Block MarkdownBlockWriter::inlineBlock(Block::Kind kind, cmark_node *node)
{
    // split stays false and out null: images become text here, so that the result is one block.
    Inline in;
    inlines(node, in);
    Block b;
    b.kind = kind;
    b.html = in.html;
    b.plainText = in.plain;
    return b;
}

void MarkdownBlockWriter::paragraph(cmark_node *node, QList<Block> &out)
{
    Inline in;
    in.split = true;
    in.out = &out;
    inlines(node, in);
    // inlines() appends a block only when it meets an allowed image, so the text after the last
    // one, or the whole text, is written here. "a", an image and "b" give three blocks; a
    // paragraph of one image gives just the Image.
    flushText(in);
}

void MarkdownBlockWriter::list(cmark_node *node, QList<Block> &out, int listDepth, int depth)
{
    Block listBlock;
    listBlock.kind = Block::Kind::List;
    listBlock.ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
    listBlock.tight = cmark_node_get_list_tight(node) != 0;
    listBlock.level = listDepth;
    // Only the first number comes from the text: a list starting at 3 is marked 3, 4, 5 whatever
    // its items say.
    const int start = cmark_node_get_list_start(node);
    const QString delimiter = cmark_node_get_list_delim(node) == CMARK_PAREN_DELIM
                                  ? QStringLiteral(")")
                                  : QStringLiteral(".");
    static const QString bullets[] = {QStringLiteral("\u2022"), QStringLiteral("\u25E6"),
                                      QStringLiteral("\u25AA")};
    int index = 0;
    for (cmark_node *item = cmark_node_first_child(node); item; item = cmark_node_next(item)) {
        Block b;
        b.kind = Block::Kind::ListItem;
        b.level = listDepth;
        b.tight = listBlock.tight;
        // Bullets change with the nesting: the first for depth 0, the second for 1, the third for
        // 2 and deeper.
        b.marker = listBlock.ordered ? QString::number(start + index) + delimiter
                                     : bullets[qMin(listDepth, 2)];
        if (typeString(item) == QLatin1String("tasklist"))
            b.task = cmark_gfm_extensions_get_tasklist_item_checked(item) ? Block::Task::Done
                                                                          : Block::Task::Open;
        // The list and the item each count as a container, so contents lie two deeper: a list at
        // depth 0 has its items' blocks at 2. The bound is tested with >=, as steps of two may
        // jump over it.
        for (cmark_node *c = cmark_node_first_child(item); c; c = cmark_node_next(c))
            block(c, b.children, listDepth + 1, depth + 2);
        // Most items are one paragraph: views may draw its text without a nested block list.
        if (b.children.size() == 1 && b.children.first().kind == Block::Kind::Paragraph) {
            // The children stay as they are, so views that draw the nested list lose nothing. An
            // item holding just an image has an Image child and keeps its html empty.
            b.html = b.children.first().html;
            b.plainText = b.children.first().plainText;
        }
        listBlock.children.append(std::move(b));
        ++index;
    }
    out.append(std::move(listBlock));
}

void MarkdownBlockWriter::table(cmark_node *node, QList<Block> &out)
{
    Block t;
    t.kind = Block::Kind::Table;
    t.columns = cmark_gfm_extensions_get_table_columns(node);
    const uint8_t *aligns = cmark_gfm_extensions_get_table_alignments(node);
    for (cmark_node *row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
        Block r;
        r.kind = Block::Kind::TableRow;
        r.header = typeString(row) == QLatin1String("table_header") ||
                   cmark_gfm_extensions_get_table_row_is_header(row);
        int column = 0;
        // Cells past the column count are left out, which also keeps the index within the
        // alignments.
        for (cmark_node *cell = cmark_node_first_child(row); cell && column < t.columns;
             cell = cmark_node_next(cell), ++column) {
            Block c = inlineBlock(Block::Kind::TableCell, cell);
            c.header = r.header;
            // The cell's html goes in with the last arg(), so a "%1" in its text is not taken for
            // a place marker.
            if (c.header)
                c.html = QStringLiteral("<span style=\"font-weight:%1\">%2</span>")
                             .arg(m_style.strongWeight)
                             .arg(c.html);
            // cmark gives one letter per column, or 0 where the text sets none.
            switch (aligns ? aligns[column] : 0) {
            case 'l':
                c.alignment = Block::Alignment::Left;
                break;
            case 'c':
                c.alignment = Block::Alignment::Center;
                break;
            case 'r':
                c.alignment = Block::Alignment::Right;
                break;
            default:
                break;
            }
            r.children.append(std::move(c));
        }
        // Short rows are filled up so that every row has a cell per column.
        for (; column < t.columns; ++column) {
            // With three columns and two cells, column is 2 here and one empty cell follows.
            Block c;
            c.kind = Block::Kind::TableCell;
            c.header = r.header;
            r.children.append(std::move(c));
        }
        t.children.append(std::move(r));
    }
    out.append(std::move(t));
}

// A container past the bound becomes one paragraph of its text, so that neither this
// writer nor the views (a delegate per level) go deeper than a fixed number of levels.
void MarkdownBlockWriter::flatBlock(cmark_node *node, QList<Block> &out)
{
    QString text = flatText(node);
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    preformatted(text, out);
}

// A paragraph that shows its text as it stands, line breaks kept; blank text adds none.
void MarkdownBlockWriter::preformatted(const QString &text, QList<Block> &out)
{
    if (text.trimmed().isEmpty())
        return;
    Block b;
    b.kind = Block::Kind::Paragraph;
    b.plainText = text;
    // Escaping comes first; the other way round, the break tags would be escaped too and shown as
    // text.
    b.html = QStringLiteral("<span style=\"white-space:pre-wrap\">%1</span>")
                 .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>")));
    out.append(std::move(b));
}

void MarkdownBlockWriter::block(cmark_node *node, QList<Block> &out, int listDepth, int depth)
{
    const cmark_node_type type = cmark_node_get_type(node);
    if ((type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_LIST) &&
        depth >= MarkdownParser::maxNestingDepth) {
        flatBlock(node, out);
        return;
    }
    switch (type) {
    case CMARK_NODE_PARAGRAPH:
        paragraph(node, out);
        break;
    case CMARK_NODE_HEADING: {
        Block b = inlineBlock(Block::Kind::Heading, node);
        b.level = cmark_node_get_heading_level(node);
        out.append(std::move(b));
        break;
    }
    case CMARK_NODE_CODE_BLOCK: {
        Block b;
        b.kind = Block::Kind::CodeBlock;
        b.plainText = fromUtf8(cmark_node_get_literal(node));
        // cmark ends the code with a line break of its own. "a\nb\n" becomes "a\nb", with one
        // break and so two lines; empty code counts as one line.
        if (b.plainText.endsWith(QLatin1Char('\n')))
            b.plainText.chop(1);
        b.lineCount = b.plainText.count(QLatin1Char('\n')) + 1;
        const QString info = fromUtf8(cmark_node_get_fence_info(node)).trimmed();
        static const QRegularExpression space(QStringLiteral("\\s"));
        // An info text of "cpp title=x" gives "cpp"; without one the language is empty.
        b.language = info.section(space, 0, 0);
        out.append(std::move(b));
        break;
    }
    case CMARK_NODE_HTML_BLOCK: {
        // Shown as the text it is, line breaks kept.
        QString text = fromUtf8(cmark_node_get_literal(node));
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        preformatted(text, out);
        break;
    }
    case CMARK_NODE_THEMATIC_BREAK: {
        Block b;
        b.kind = Block::Kind::ThematicBreak;
        out.append(std::move(b));
        break;
    }
    case CMARK_NODE_BLOCK_QUOTE: {
        Block b;
        b.kind = Block::Kind::Quote;
        // listDepth passes through unchanged, so a quote does not change the bullets of a list
        // within it, though it counts towards depth.
        for (cmark_node *c = cmark_node_first_child(node); c; c = cmark_node_next(c))
            block(c, b.children, listDepth, depth + 1);
        out.append(std::move(b));
        break;
    }
    case CMARK_NODE_LIST:
        list(node, out, listDepth, depth);
        break;
    default:
        if (typeString(node) == QLatin1String("table")) {
            table(node, out);
        } else {
            // The document node ends up here: it adds no block of its own, and its children go
            // straight to out at the same depth.
            for (cmark_node *c = cmark_node_first_child(node); c; c = cmark_node_next(c))
                block(c, out, listDepth, depth);
        }
    }
}
