#include "PopoverPlacement.h"

#include <algorithm>

PopoverPlacement::PopoverPlacement(QObject *parent) : QObject(parent)
{
    place();
}

void PopoverPlacement::setAnchorRect(const QRectF &rect)
{
    if (m_anchorRect == rect)
        return;
    m_anchorRect = rect;
    emit inputsChanged();
    place();
}

void PopoverPlacement::setBounds(const QSizeF &bounds)
{
    if (m_bounds == bounds)
        return;
    m_bounds = bounds;
    emit inputsChanged();
    place();
}

void PopoverPlacement::setContentSize(const QSizeF &size)
{
    if (m_contentSize == size)
        return;
    m_contentSize = size;
    emit inputsChanged();
    place();
}

void PopoverPlacement::setPreferredEdge(Edge edge)
{
    if (m_preferredEdge == edge)
        return;
    m_preferredEdge = edge;
    emit inputsChanged();
    place();
}

void PopoverPlacement::place()
{
    const qreal needed = m_contentSize.height() + arrowHeightValue + windowMargin;
    const qreal roomAbove = m_anchorRect.top();
    const qreal roomBelow = m_bounds.height() - m_anchorRect.bottom();
    Edge edge = m_preferredEdge;
    // Turned only when the asked-for side is too small and the other side has more room; with
    // room on neither side the popover stays where it was asked to stand.
    if (edge == Top && roomAbove < needed && roomBelow > roomAbove)
        edge = Bottom;
    else if (edge == Bottom && roomBelow < needed && roomAbove > roomBelow)
        edge = Top;

    const qreal width = m_contentSize.width();
    const qreal anchorCentre = m_anchorRect.center().x();
    qreal left = anchorCentre - width / 2;
    // Inside the window when it fits; a popover wider than the window starts at its margin.
    left = std::min(left, m_bounds.width() - windowMargin - width);
    left = std::max(left, windowMargin);
    const qreal top = edge == Top ? m_anchorRect.top() - arrowHeightValue - m_contentSize.height()
                                  : m_anchorRect.bottom() + arrowHeightValue;
    // The arrow points at the anchor's centre but stays clear of the rounded corners.
    const qreal arrowInset = cornerRadiusValue + arrowWidthValue / 2;
    const qreal arrowX = std::clamp(anchorCentre - left, std::min(arrowInset, width / 2),
                                    std::max(width - arrowInset, width / 2));

    const qreal x = left - m_anchorRect.left();
    const qreal y = top - m_anchorRect.top();
    if (edge == m_edge && x == m_x && y == m_y && arrowX == m_arrowX)
        return;
    m_edge = edge;
    m_x = x;
    m_y = y;
    m_arrowX = arrowX;
    emit placed();
}
