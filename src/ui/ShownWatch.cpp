/*
 * Follows an item and the window it is in, and recomputes one shown flag whenever either changes.
 * setItem() and the item's window changes both lead to watchWindow(), which moves the window
 * connections and then calls update().
 */
#include "ShownWatch.h"

#include "core/Publish.h"

#include <QQuickWindow>

ShownWatch::ShownWatch(QObject *parent) : QObject(parent) {}

bool ShownWatch::isWindowShown(const QWindow *window)
{
    return window && window->isVisible() && window->visibility() != QWindow::Minimized &&
           !(window->windowStates() & Qt::WindowMinimized);
}

void ShownWatch::setItem(QQuickItem *item)
{
    if (item == m_item)
        return;
    // The previous item must stop reporting here, or its move to another window would switch the
    // watched window.
    for (const auto &c : std::as_const(m_itemConnections))
        disconnect(c);
    m_itemConnections.clear();
    m_item = item;
    if (item) {
        m_itemConnections << connect(item, &QQuickItem::visibleChanged, this, &ShownWatch::update);
        m_itemConnections << connect(item, &QQuickItem::windowChanged, this,
                                     [this](QQuickWindow *window) { watchWindow(window); });
        // The QPointer is already null when destroyed is emitted, so update() turns the flag off.
        m_itemConnections << connect(item, &QObject::destroyed, this, &ShownWatch::update);
    }
    watchWindow(item ? item->window() : nullptr);
    emit itemChanged();
}

void ShownWatch::watchWindow(QWindow *window)
{
    // Two items in the same window share its connections; only the flag is worked out again.
    if (window != m_window) {
        for (const auto &c : std::as_const(m_windowConnections))
            disconnect(c);
        m_windowConnections.clear();
        m_window = window;
        if (window) {
            m_windowConnections << connect(window, &QWindow::visibilityChanged, this,
                                           &ShownWatch::update);
            m_windowConnections << connect(window, &QWindow::windowStateChanged, this,
                                           &ShownWatch::update);
            m_windowConnections << connect(window, &QObject::destroyed, this, &ShownWatch::update);
        }
    }
    update();
}

void ShownWatch::update()
{
    // An item whose window is not the watched one counts as hidden until watchWindow() catches up.
    const bool shown =
        m_item && m_item->isVisible() && m_item->window() == m_window && isWindowShown(m_window);
    publish(m_shown, shown, this, &ShownWatch::shownChanged);
}
