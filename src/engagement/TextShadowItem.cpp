/*
 * Draws one line of text in black for BlurredPictureItem to turn into a shadow. draw copies the
 * item's text and font into a Shadow, so the static render works without an item.
 */
#include "TextShadowItem.h"

#include <QFontMetricsF>
#include <QPainter>

TextShadowItem::TextShadowItem(QQuickItem *parent) : BlurredPictureItem(QColor(0, 0, 0, 89), parent)
{}

QImage TextShadowItem::render(const Shadow &shadow)
{
    if (shadow.text.isEmpty())
        return {};
    return BlurredPictureItem::render(shadow, [&shadow](QPainter &painter) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(shadow.font);
        painter.setPen(Qt::black);
        const QFontMetricsF metrics(shadow.font);
        // The size is divided by scale before the margins come off: 300 wide at scale 2 with
        // margin 10 leaves 130 for the text.
        const qreal width = qreal(shadow.size.width()) / shadow.scale - 2 * shadow.margin;
        const QString line = metrics.elidedText(shadow.text, Qt::ElideRight, width);
        // drawText takes the baseline, so the ascent is added to put the line's top at the margin.
        painter.drawText(QPointF(shadow.margin, shadow.margin + metrics.ascent()) + shadow.offset,
                         line);
    });
}

void TextShadowItem::setText(const QString &text)
{
    set(m_text, text);
}

void TextShadowItem::setFont(const QFont &font)
{
    set(m_font, font);
}

QImage TextShadowItem::draw(const Picture &picture) const
{
    Shadow shadow;
    static_cast<Picture &>(shadow) = picture;
    shadow.text = m_text;
    shadow.font = m_font;
    return render(shadow);
}
