#pragma once

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

// Placed in a layer (its parent item), it gives the layer the keyboard while the layer is
// active, shown and enabled, so typing reaches nothing behind it. When the layer goes (no
// longer active, hidden, disabled or dismantled) the keyboard goes back to the item that held
// it before the layer came, if that item is still shown and enabled and the keyboard has not
// gone elsewhere meanwhile (an action of the layer moved it, another layer took it). A layer
// over another layer also remembers what the one beneath took the keyboard from, and a layer
// around one that took it first takes over where that one gives it back, so layers closing in
// any order leave it where it was. Draws nothing. Main thread only.
class KeyboardHold : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)

public:
    explicit KeyboardHold(QQuickItem *parent = nullptr);
    ~KeyboardHold() override;

    bool isActive() const { return m_active; }
    void setActive(bool active);

signals:
    void activeChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    bool wanted() const;
    void update();
    void take();
    void release();
    bool holds(const QQuickItem *item) const;

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_layer;
    // Where the keyboard goes back to, the first that still takes it.
    QList<QPointer<QQuickItem>> m_before;
    bool m_active = false;
    bool m_holding = false;
};
