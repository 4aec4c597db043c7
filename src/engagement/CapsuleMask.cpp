#include "CapsuleMask.h"

#include <algorithm>

bool CapsuleMask::capsuleContains(const QPointF &point, qreal width, qreal height)
{
    if (width <= 0 || height <= 0)
        return false;
    if (point.x() < 0 || point.y() < 0 || point.x() > width || point.y() > height)
        return false;
    // The nearest point of the capsule's middle segment lies within a radius of every point of
    // the capsule, and of no other.
    const qreal radius = std::min(width, height) / 2;
    const QPointF nearest(std::clamp(point.x(), radius, width - radius),
                          std::clamp(point.y(), radius, height - radius));
    const QPointF apart = point - nearest;
    return QPointF::dotProduct(apart, apart) <= radius * radius;
}

void CapsuleMask::setItem(QQuickItem *item)
{
    if (m_item == item)
        return;
    m_item = item;
    emit itemChanged();
}

bool CapsuleMask::contains(const QPointF &point) const
{
    return m_item && capsuleContains(point, m_item->width(), m_item->height());
}
