#include "TextShadowItem.h"

#include "shell/PictureNode.h"
#include "shell/SoftShadowItem.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QQuickWindow>

TextShadowItem::TextShadowItem(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    m_shadow.color = QColor(0, 0, 0, 89);
}

QImage TextShadowItem::render(const Shadow &shadow)
{
    if (shadow.size.isEmpty() || shadow.text.isEmpty())
        return {};
    // The text's coverage where its shadow falls, then blurred like a card's.
    QImage mask(shadow.size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(shadow.scale, shadow.scale);
        painter.setFont(shadow.font);
        painter.setPen(Qt::black);
        const QFontMetricsF metrics(shadow.font);
        const qreal width = qreal(shadow.size.width()) / shadow.scale - 2 * shadow.margin;
        const QString line = metrics.elidedText(shadow.text, Qt::ElideRight, width);
        painter.drawText(QPointF(shadow.margin, shadow.margin + shadow.offsetY + metrics.ascent()),
                         line);
    }
    return SoftShadowItem::shadowOf(mask, shadow.blur, shadow.scale, shadow.color);
}

template <class T> void TextShadowItem::set(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
    update();
}

void TextShadowItem::setText(const QString &text)
{
    set(m_shadow.text, text);
}

void TextShadowItem::setFont(const QFont &font)
{
    set(m_shadow.font, font);
}

void TextShadowItem::setMargin(qreal margin)
{
    set(m_shadow.margin, margin);
}

void TextShadowItem::setBlur(qreal blur)
{
    set(m_shadow.blur, blur);
}

void TextShadowItem::setOffsetY(qreal offset)
{
    set(m_shadow.offsetY, offset);
}

void TextShadowItem::setColor(const QColor &color)
{
    set(m_shadow.color, color);
}

void TextShadowItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *TextShadowItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    Shadow wanted = m_shadow;
    wanted.scale = window()->effectiveDevicePixelRatio();
    wanted.size = (QSizeF(width(), height()) * wanted.scale).toSize();
    const bool redraw = !(wanted == m_rendered);
    m_rendered = wanted;
    return PictureNode::update(this, oldNode, redraw, [&wanted] { return render(wanted); });
}
