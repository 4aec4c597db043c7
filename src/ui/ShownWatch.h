#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

// Whether an item can be seen: visible along its parents, in a window that is shown and not
// minimized. What animates only for the eye (a spinner, an animated picture) runs while it is
// true, so nothing out of sight keeps the window drawing.
class ShownWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)

public:
    explicit ShownWatch(QObject *parent = nullptr);

    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);
    bool isShown() const { return m_shown; }

    // A window shown and not minimized.
    static bool isWindowShown(const QWindow *window);

signals:
    void itemChanged();
    void shownChanged();

private:
    void watchWindow(QWindow *window);
    void update();

    QPointer<QQuickItem> m_item;
    QPointer<QWindow> m_window;
    QList<QMetaObject::Connection> m_itemConnections;
    QList<QMetaObject::Connection> m_windowConnections;
    bool m_shown = false;
};
