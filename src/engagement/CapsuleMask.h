#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The hit shape of a capsule filling `item` (a rectangle whose short sides are half circles):
// set as that item's containmentMask, so that its transparent corners take no pointer.
class CapsuleMask : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)

public:
    using QObject::QObject;

    // Whether point, in a width x height rectangle's own coordinates, lies on its capsule.
    static bool capsuleContains(const QPointF &point, qreal width, qreal height);

    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);
    // Point in the item's coordinates.
    Q_INVOKABLE bool contains(const QPointF &point) const;

signals:
    void itemChanged();

private:
    QPointer<QQuickItem> m_item;
};
