#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

// An item that draws nothing and takes no room: placed anywhere in a window, it sees that
// window's events ahead of the focused item (its eventFilter), following the item from window
// to window. Window-wide key rules build on it.
class WindowEventWatcher : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit WindowEventWatcher(QQuickItem *parent = nullptr);
    ~WindowEventWatcher() override;

protected:
    // The window whose events reach eventFilter, if the item is in one.
    QQuickWindow *watchedWindow() const { return m_window; }
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void watchWindow(QQuickWindow *window);

    QPointer<QQuickWindow> m_window;
};
