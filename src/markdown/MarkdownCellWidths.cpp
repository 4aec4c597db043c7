/*
 * Measures table cells by laying out their rich text in one reused text document, and reduces the
 * results to column widths. Each width is looked up among this parse's measurements, then the
 * previous parse's, and laid out only when both miss. setLook has to come first: with the initial
 * limits of zero, columns count as full and stay 0 wide.
 */
#include "MarkdownCellWidths.h"

#include <QTextOption>

#include <cmath>

MarkdownCellWidths::MarkdownCellWidths()
{
    // As a text item lays out its document: no margin, and the metrics it draws with.
    m_document.setDocumentMargin(0);
    m_document.setUseDesignMetrics(true);
    QTextOption option = m_document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_document.setDefaultTextOption(option);
}

void MarkdownCellWidths::setLook(const QFont &font, qreal padding, qreal maxWidth, qreal minWidth)
{
    if (font == m_font && padding == m_padding && maxWidth == m_maxWidth && minWidth == m_minWidth)
        return;
    m_font = font;
    m_padding = padding;
    m_maxWidth = maxWidth;
    m_minWidth = minWidth;
    m_document.setDefaultFont(font);
    // Stored widths include the font and padding, so they are stale now.
    m_before.clear();
    m_now.clear();
}

void MarkdownCellWidths::nextParse()
{
    m_before = std::exchange(m_now, {});
}

qreal MarkdownCellWidths::cellWidth(const MarkdownBlock &cell)
{
    if (const auto it = m_now.constFind(cell.html); it != m_now.cend())
        return *it;
    qreal width = 0;
    if (const auto it = m_before.constFind(cell.html); it != m_before.cend()) {
        width = *it;
    } else {
        m_document.setHtml(cell.html);
        // Whole pixels: ideal 40.2 with padding 6.25 gives 41 + 12.5, so 54.
        width = std::ceil(std::ceil(m_document.idealWidth()) + 2 * m_padding);
    }
    // Stored uncapped; a width found in m_before is carried over too, surviving the next
    // nextParse.
    m_now.insert(cell.html, width);
    return width;
}

QList<qreal> MarkdownCellWidths::columnWidths(const MarkdownBlock &table, const QList<qreal> &known)
{
    QList<qreal> widths(table.columns, m_minWidth);
    for (const MarkdownBlock &row : table.children) {
        if (row.children.size() > widths.size())
            widths.resize(row.children.size(), m_minWidth);
        for (qsizetype c = 0; c < row.children.size(); ++c) {
            // A column skipped because of `known` can come back as narrow as m_minWidth, so the
            // result does not replace `known`.
            if (widths.at(c) >= m_maxWidth || (c < known.size() && known.at(c) >= m_maxWidth))
                continue;
            widths[c] = qMax(widths.at(c), qMin(cellWidth(row.children.at(c)), m_maxWidth));
        }
    }
    return widths;
}
