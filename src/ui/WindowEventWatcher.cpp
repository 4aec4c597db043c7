/*
 * Moves one event filter along as the item changes scene, so at most one window is watched at a
 * time.
 */
#include "WindowEventWatcher.h"

WindowEventWatcher::WindowEventWatcher(QQuickItem *parent) : QQuickItem(parent)
{
    setWidth(0);
    setHeight(0);
}

WindowEventWatcher::~WindowEventWatcher()
{
    watchWindow(nullptr);
}

void WindowEventWatcher::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        watchWindow(value.window);
    QQuickItem::itemChange(change, value);
}

void WindowEventWatcher::watchWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    // The QPointer is null once its window is destroyed, so a dead window is not called.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}
