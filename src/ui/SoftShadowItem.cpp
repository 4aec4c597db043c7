#include "SoftShadowItem.h"

#include <QPainter>
#include <QPainterPath>

SoftShadowItem::SoftShadowItem(QQuickItem *parent) : BlurredPictureItem(QColor(0, 0, 0, 64), parent)
{}

QImage SoftShadowItem::render(const Shape &shape)
{
    return BlurredPictureItem::render(shape, [&shape](QPainter &painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF points = QSizeF(shape.size) / shape.scale;
        const QRectF card = QRectF(QPointF(0, 0), points)
                                .adjusted(shape.margin, shape.margin, -shape.margin, -shape.margin)
                                .translated(shape.offset);
        QPainterPath path;
        path.addRoundedRect(card, shape.radius, shape.radius);
        painter.fillPath(path, Qt::black);
    });
}

void SoftShadowItem::setRadius(qreal radius)
{
    set(m_radius, radius);
}

QImage SoftShadowItem::draw(const Picture &picture) const
{
    Shape shape;
    static_cast<Picture &>(shape) = picture;
    shape.radius = m_radius;
    return render(shape);
}
