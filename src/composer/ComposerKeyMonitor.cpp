#include "ComposerKeyMonitor.h"

#include "ComposerController.h"
#include "ui/OverlayPresence.h"

#include <QKeyEvent>
#include <QQuickWindow>

ComposerKeyMonitor::ComposerKeyMonitor(QQuickItem *parent) : WindowEventWatcher(parent) {}

bool ComposerKeyMonitor::focusIsInOverlay() const
{
    QQuickWindow *window = watchedWindow();
    if (!window)
        return false;
    if (OverlayPresence::isInsideShownOverlay(window->activeFocusItem()))
        return true;
    for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem()) {
        if (item == m_overlayLayer && m_overlayLayer)
            return true;
    }
    return false;
}

bool ComposerKeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // The window's own delivery only: the same press reaches the focused item afterwards.
    if (watched != watchedWindow() || event->type() != QEvent::KeyPress)
        return false;
    if (!m_controller || !isVisible())
        return false;
    if (focusIsInOverlay())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // An alert, dialog, sheet or card over the window: the keys are its own. Where it left the
    // keyboard behind it (a confirmation without a field), typing, Return and pastes reach
    // nothing, not the draft behind it; other commands (the window's shortcuts) go on.
    if (OverlayPresence::anyShownIn(watchedWindow())) {
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        return !command || ComposerController::isPasteKey(key->key(), int(key->modifiers()));
    }
    if (!m_controller->handleKey(key->key(), int(key->modifiers()), m_fieldEnabled, m_composing))
        return false;
    event->accept();
    return true;
}
