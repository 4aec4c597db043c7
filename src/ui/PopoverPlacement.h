#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// Where a popover stands beside its anchor: on the side its arrow edge asks for, turned to
// the other side when the window has no room there and more room on the other, and moved
// sideways to stay inside the window while its arrow keeps pointing at the anchor's centre.
// AppPopover hands in the anchor's rectangle and the window's size whenever it opens.
class PopoverPlacement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The anchor's rectangle in window coordinates.
    Q_PROPERTY(QRectF anchorRect READ anchorRect WRITE setAnchorRect NOTIFY inputsChanged)
    // The window's size.
    Q_PROPERTY(QSizeF bounds READ bounds WRITE setBounds NOTIFY inputsChanged)
    // The popover's size without its arrow.
    Q_PROPERTY(QSizeF contentSize READ contentSize WRITE setContentSize NOTIFY inputsChanged)
    // The anchor's edge the arrow should stand on.
    Q_PROPERTY(Edge preferredEdge READ preferredEdge WRITE setPreferredEdge NOTIFY inputsChanged)
    // The anchor's edge it stands on after the room was weighed.
    Q_PROPERTY(Edge edge READ edge NOTIFY placed)
    // The popover's top-left corner, relative to the anchor's.
    Q_PROPERTY(qreal x READ x NOTIFY placed)
    Q_PROPERTY(qreal y READ y NOTIFY placed)
    // The arrow tip's distance from the popover's left edge.
    Q_PROPERTY(qreal arrowX READ arrowX NOTIFY placed)
    Q_PROPERTY(qreal arrowWidth READ arrowWidth CONSTANT)
    Q_PROPERTY(qreal arrowHeight READ arrowHeight CONSTANT)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius CONSTANT)

public:
    enum Edge {
        Top,   // the popover above the anchor, its arrow pointing down at the anchor's top edge
        Bottom // below, pointing up at the anchor's bottom edge
    };
    Q_ENUM(Edge)

    static constexpr qreal arrowWidthValue = 18;
    static constexpr qreal arrowHeightValue = 9;
    static constexpr qreal cornerRadiusValue = 10;
    // Kept free between the popover and the window's edges.
    static constexpr qreal windowMargin = 8;

    explicit PopoverPlacement(QObject *parent = nullptr);

    QRectF anchorRect() const { return m_anchorRect; }
    void setAnchorRect(const QRectF &rect);
    QSizeF bounds() const { return m_bounds; }
    void setBounds(const QSizeF &bounds);
    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF &size);
    Edge preferredEdge() const { return m_preferredEdge; }
    void setPreferredEdge(Edge edge);

    Edge edge() const { return m_edge; }
    qreal x() const { return m_x; }
    qreal y() const { return m_y; }
    qreal arrowX() const { return m_arrowX; }
    static qreal arrowWidth() { return arrowWidthValue; }
    static qreal arrowHeight() { return arrowHeightValue; }
    static qreal cornerRadius() { return cornerRadiusValue; }

signals:
    void inputsChanged();
    void placed();

private:
    void place();

    QRectF m_anchorRect;
    QSizeF m_bounds;
    QSizeF m_contentSize;
    Edge m_preferredEdge = Top;
    Edge m_edge = Top;
    qreal m_x = 0;
    qreal m_y = 0;
    qreal m_arrowX = 0;
};
