#pragma once

#include "markdown/MarkdownBlock.h"

#include <QFontMetricsF>

class MarkdownTheme;

// A quick guess of the height a block's view will take at a width, from its text's length
// and the theme's line heights, without laying anything out. Stands in for blocks whose views
// are not made yet; near enough for a scroll bar, not for placing anything on screen.
class MarkdownHeightEstimator {
public:
    explicit MarkdownHeightEstimator(const MarkdownTheme *theme);

    qreal height(const MarkdownBlock &block, qreal width) const;

private:
    qreal textHeight(const QString &text, qreal width, qreal scale) const;
    qreal childrenHeight(const QList<MarkdownBlock> &children, qreal width, qreal spacing) const;

    QFontMetricsF m_body;
    QFontMetricsF m_code;
    QList<qreal> m_headingScales;
    qreal m_blockSpacing = 12;
    qreal m_tightSpacing = 4;
    qreal m_listIndent = 24;
    qreal m_quoteIndent = 15;
    qreal m_codePadding = 12;
    qreal m_codeMargin = 0;
    qreal m_cellPadding = 8;
    qreal m_imageHeight = 360;
};
