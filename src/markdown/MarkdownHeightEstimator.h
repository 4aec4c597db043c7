#pragma once

#include "markdown/MarkdownBlock.h"

#include <QFontMetricsF>

class MarkdownTheme;

// A quick guess of the height a block's view will take at a width, from its text's length
// and the theme's line heights, without laying anything out. Stands in for blocks whose views
// are not made yet; near enough for a scroll bar, not for placing anything on screen.
class MarkdownHeightEstimator {
public:
    // Without a theme, the default look's.
    explicit MarkdownHeightEstimator(const MarkdownTheme *theme);

    qreal height(const MarkdownBlock &block, qreal width) const;

private:
    qreal textHeight(const QString &text, qreal width, qreal scale) const;
    qreal childrenHeight(const QList<MarkdownBlock> &children, qreal width, qreal spacing) const;

    QFontMetricsF m_body;
    QFontMetricsF m_code;
    QList<qreal> m_headingScales;
    qreal m_blockSpacing;
    qreal m_tightSpacing;
    qreal m_listIndent;
    qreal m_quoteIndent;
    qreal m_codePadding;
    qreal m_codeMargin;
    qreal m_cellPadding;
    qreal m_imageHeight;
};
