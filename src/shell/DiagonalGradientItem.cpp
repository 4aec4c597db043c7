/*
 * Turns a list of colours into a small picture that is stretched over the item. A new colour list
 * or size only requests an update; the work happens in updatePaintNode, which filters out invalid
 * colours, compares the result and the picture size with those of the last pass, and lets render
 * paint again only when one of them differs.
 */
#include "DiagonalGradientItem.h"

#include "ui/PictureNode.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>

DiagonalGradientItem::DiagonalGradientItem(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void DiagonalGradientItem::setColors(const QVariantList &colors)
{
    if (colors == m_colors)
        return;
    m_colors = colors;
    emit colorsChanged();
    update();
}

QList<QColor> DiagonalGradientItem::stops() const
{
    QList<QColor> stops;
    for (const QVariant &value : m_colors) {
        const QColor color = value.value<QColor>();
        if (color.isValid())
            stops.append(color);
    }
    return stops;
}

QImage DiagonalGradientItem::render(const QSize &pixels, const QList<QColor> &colors)
{
    if (pixels.isEmpty() || colors.isEmpty())
        return {};
    QLinearGradient gradient(0, 0, pixels.width(), pixels.height());
    // With one colour the division below would be 0 / 0, so a single stop fills the picture
    // instead. Three colours land at 0, 0.5 and 1.
    if (colors.size() == 1)
        gradient.setColorAt(0, colors.first());
    for (qsizetype i = 0; colors.size() > 1 && i < colors.size(); ++i)
        gradient.setColorAt(qreal(i) / qreal(colors.size() - 1), colors[i]);
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    // A new QImage holds uninitialised pixels; Source overwrites them, where the default mode
    // would blend translucent colours into them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

void DiagonalGradientItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *DiagonalGradientItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    // A pixel every few points: the gradient changes slowly, and the scene graph stretches
    // the picture to the item.
    const QSize pixels = (size() * window()->effectiveDevicePixelRatio() / pictureStep)
                             .toSize()
                             .expandedTo(QSize(2, 2));
    const QList<QColor> wanted = stops();
    const bool redraw = pixels != m_renderedPixels || wanted != m_renderedStops;
    m_renderedPixels = pixels;
    m_renderedStops = wanted;
    return PictureNode::update(this, oldNode, redraw, [&] {
        // The picture size is never below 2 by 2, so an empty item has to be caught here.
        return size().isEmpty() ? QImage() : render(pixels, wanted);
    });
}
