#include "ComposerKeyMonitor.h"

#include "ComposerController.h"

#include <QKeyEvent>
#include <QQuickWindow>

ComposerKeyMonitor::ComposerKeyMonitor(QQuickItem *parent) : QQuickItem(parent)
{
    setWidth(0);
    setHeight(0);
}

ComposerKeyMonitor::~ComposerKeyMonitor()
{
    watchWindow(nullptr);
}

bool ComposerKeyMonitor::focusIsInOverlay() const
{
    if (!m_overlayLayer || !m_window)
        return false;
    for (QQuickItem *item = m_window->activeFocusItem(); item; item = item->parentItem()) {
        if (item == m_overlayLayer)
            return true;
    }
    return false;
}

bool ComposerKeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // The window's own delivery only: the same press reaches the focused item afterwards.
    if (watched != m_window || event->type() != QEvent::KeyPress)
        return false;
    if (!m_controller || !isVisible() || focusIsInOverlay())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!m_controller->handleKey(key->key(), int(key->modifiers()), m_fieldEnabled, m_composing))
        return false;
    event->accept();
    return true;
}

void ComposerKeyMonitor::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        watchWindow(value.window);
    QQuickItem::itemChange(change, value);
}

void ComposerKeyMonitor::watchWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}
