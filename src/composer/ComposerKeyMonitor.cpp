#include "ComposerKeyMonitor.h"

#include "ComposerController.h"

#include <QKeyEvent>
#include <QQuickWindow>

ComposerKeyMonitor::ComposerKeyMonitor(QQuickItem *parent) : WindowEventWatcher(parent) {}

bool ComposerKeyMonitor::focusIsInOverlay() const
{
    QQuickWindow *window = watchedWindow();
    if (!m_overlayLayer || !window)
        return false;
    for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem()) {
        if (item == m_overlayLayer)
            return true;
    }
    return false;
}

bool ComposerKeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // The window's own delivery only: the same press reaches the focused item afterwards.
    if (watched != watchedWindow() || event->type() != QEvent::KeyPress)
        return false;
    if (!m_controller || !isVisible() || focusIsInOverlay())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!m_controller->handleKey(key->key(), int(key->modifiers()), m_fieldEnabled, m_composing))
        return false;
    event->accept();
    return true;
}
