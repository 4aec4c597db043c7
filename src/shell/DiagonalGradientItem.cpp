#include "DiagonalGradientItem.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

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
    if (colors.size() == 1)
        gradient.setColorAt(0, colors.first());
    for (qsizetype i = 0; colors.size() > 1 && i < colors.size(); ++i)
        gradient.setColorAt(qreal(i) / qreal(colors.size() - 1), colors[i]);
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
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
    auto *node = static_cast<QSGImageNode *>(oldNode);
    // A pixel every few points: the gradient changes slowly, and the scene graph stretches
    // the picture to the item.
    const QSize pixels = (size() * window()->effectiveDevicePixelRatio() / pictureStep)
                             .toSize()
                             .expandedTo(QSize(2, 2));
    const QList<QColor> wanted = stops();
    if (node && (pixels != m_renderedPixels || wanted != m_renderedStops)) {
        delete node;
        node = nullptr;
    }
    if (size().isEmpty() || wanted.isEmpty())
        return nullptr;
    // A node of its own for every picture: it owns its texture, and a scene graph made anew
    // (no old node) draws the picture again.
    if (!node) {
        QSGTexture *texture = window()->createTextureFromImage(render(pixels, wanted));
        if (!texture)
            return nullptr;
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setTexture(texture);
        node->setFiltering(QSGTexture::Linear);
        m_renderedPixels = pixels;
        m_renderedStops = wanted;
    }
    node->setRect(boundingRect());
    return node;
}
