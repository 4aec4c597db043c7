#pragma once

#include "markdown/MarkdownBlock.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QTextDocument>

// The widths a table's cells take on their own, as their text items lay them out, measured
// without making the items: the pieces of a long table take their columns' widths from every
// piece parsed, not only from the pieces made so far, so that columns do not widen as pieces
// come into sight.
class MarkdownCellWidths {
public:
    MarkdownCellWidths();

    // How the cells are drawn: their font, the padding either side and the widest a column is.
    void setLook(const QFont &font, qreal padding, qreal maxWidth, qreal minWidth);
    // Each column's widest cell in the rows of this table piece, within the limits; a column
    // already as wide as `known` says is not measured again (the limit is reached soon).
    QList<qreal> columnWidths(const MarkdownBlock &table, const QList<qreal> &known);
    // A new parse begins: cells measured in the parse before it are remembered through this
    // one (the last piece of a streamed table is parsed again as it grows), older ones go.
    void nextParse();

private:
    qreal cellWidth(const MarkdownBlock &cell);

    QTextDocument m_document;
    QFont m_font;
    qreal m_padding = 0;
    qreal m_maxWidth = 0;
    qreal m_minWidth = 0;
    // Cells' widths by their rich text: those of the last piece measured, and of this one.
    QHash<QString, qreal> m_before;
    QHash<QString, qreal> m_now;
};
