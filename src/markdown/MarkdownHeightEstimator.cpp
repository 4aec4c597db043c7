/*
 * Guesses a block's height by arithmetic on its text length and the theme's font metrics. The
 * constructor copies what it needs from the theme, so later theme changes do not reach an existing
 * estimator. height() picks a formula by block kind and recurses through childrenHeight() for
 * quotes, lists and list items, narrowing the width for quotes and items. Paragraphs, headings and
 * table cells end in textHeight(), which counts wrapped lines.
 */
#include "MarkdownHeightEstimator.h"

#include "markdown/MarkdownTheme.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

const MarkdownTheme &orDefault(const MarkdownTheme *theme)
{
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static const MarkdownTheme fallback;
    return theme ? *theme : fallback;
}

QFont monospaceFont(const MarkdownTheme &theme)
{
    QFont font(theme.property("monospaceFamily").toString());
    // setPixelSize() needs a size above zero, hence the floor of 1 after rounding.
    font.setPixelSize(std::max(
        1, int(std::lround(theme.pixelSize() * theme.property("codeBlockFontScale").toReal()))));
    return font;
}

} // namespace

MarkdownHeightEstimator::MarkdownHeightEstimator(const MarkdownTheme *given)
    : m_body(orDefault(given).textFont(1, -1)), m_code(monospaceFont(orDefault(given)))
{
    const MarkdownTheme &theme = orDefault(given);
    m_headingScales = theme.property("headingScales").value<QList<qreal>>();
    m_blockSpacing = theme.property("blockSpacing").toReal();
    m_tightSpacing = theme.property("tightSpacing").toReal();
    m_listIndent = theme.property("listIndent").toReal();
    m_quoteIndent =
        theme.property("quoteIndent").toReal() + theme.property("quoteBarWidth").toReal();
    m_codePadding = theme.property("codeBlockPadding").toReal();
    m_codeMargin = theme.property("codeBlockMargin").toReal();
    m_cellPadding = theme.property("tableCellPadding").toReal();
    m_imageHeight = theme.property("imageMaxHeight").toReal();
}

qreal MarkdownHeightEstimator::textHeight(const QString &text, qreal width, qreal scale) const
{
    // Lines broken by the text itself, then wrapped at the average character width.
    const qreal charWidth = std::max<qreal>(1, m_body.averageCharWidth() * scale);
    // Both floors keep the division below valid when nested indents or cell padding leave no
    // width. A width of 300 at 7 a character gives 42 characters a line.
    const qreal perLine = std::max<qreal>(1, std::floor(std::max<qreal>(width, 1) / charWidth));
    qsizetype lines = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        // An empty line still takes one line, so empty text counts as 1 and "a\n" as 2. At 42 a
        // line, 100 characters take 3.
        lines += std::max<qsizetype>(1, qsizetype(std::ceil(qreal(end - start) / perLine)));
        start = end + 1;
    }
    // Text items take whole pixels a line.
    return qreal(lines) * std::ceil(m_body.lineSpacing() * scale);
}

qreal MarkdownHeightEstimator::childrenHeight(const QList<MarkdownBlock> &children, qreal width,
                                              qreal spacing) const
{
    qreal total = 0;
    for (const MarkdownBlock &child : children)
        total += height(child, width) + spacing;
    // Spacing goes between children only, so the last one is taken off: three of 20 with spacing 8
    // give 76. No children must give 0, not a negative height.
    return children.isEmpty() ? 0 : total - spacing;
}

qreal MarkdownHeightEstimator::height(const MarkdownBlock &block, qreal width) const
{
    using Kind = MarkdownBlock::Kind;
    switch (block.kind) {
    case Kind::Paragraph:
        return textHeight(block.plainText, width, 1);
    case Kind::Heading: {
        const int level = std::clamp(block.level, 1, 6);
        // A theme may list fewer than six scales; levels beyond the list use the body size.
        const qreal scale = level <= m_headingScales.size() ? m_headingScales.at(level - 1) : 1;
        return textHeight(block.plainText, width, scale) + (level <= 2 ? m_blockSpacing / 2 : 0);
    }
    case Kind::CodeBlock: {
        // Counted by the parser: counting here would go over a streaming block every frame.
        const qsizetype lines = std::max<qsizetype>(1, block.lineCount);
        const qreal label = block.language.isEmpty() ? 0 : m_body.lineSpacing() * 0.8 + 6;
        // Code lines are not wrapped here, so the width plays no part.
        return qreal(lines) * m_code.lineSpacing() + label + 2 * m_codePadding + 2 * m_codeMargin;
    }
    case Kind::Quote:
        return childrenHeight(block.children, width - m_quoteIndent, m_blockSpacing);
    case Kind::List:
        return childrenHeight(block.children, width, block.tight ? m_tightSpacing : m_blockSpacing);
    case Kind::ListItem:
        // An item without children still takes one body line.
        return std::max(m_body.lineSpacing(),
                        childrenHeight(block.children, width - m_listIndent,
                                       block.tight ? m_tightSpacing : m_blockSpacing));
    case Kind::Table: {
        // Each row as tall as its tallest cell, cells sharing the width.
        const qreal cellWidth = width / std::max<qreal>(1, block.columns) - 2 * m_cellPadding;
        qreal total = 0;
        for (const MarkdownBlock &row : block.children) {
            qreal tallest = m_body.lineSpacing();
            for (const MarkdownBlock &cell : row.children)
                tallest = std::max(tallest, textHeight(cell.plainText, cellWidth, 1));
            // The 1 is added for each row and once more after the last, so three rows add 4.
            total += tallest + 2 * m_cellPadding + 1;
        }
        return total + 1;
    }
    case Kind::ThematicBreak:
        return m_blockSpacing;
    case Kind::Image:
        return std::min(m_imageHeight, width * 0.5);
    // Rows and cells are measured within their table; asked for alone they give 0.
    case Kind::TableRow:
    case Kind::TableCell:
        break;
    }
    return 0;
}
