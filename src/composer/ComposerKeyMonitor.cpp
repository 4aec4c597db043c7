#include "ComposerKeyMonitor.h"

#include "ComposerController.h"
#include "ui/OverlayPresence.h"

#include <QKeyEvent>
#include <QQuickWindow>

namespace {

// The composer field of any composer that had the keyboard last: the chat screen puts the
// conversation's composer in place of its empty state's as the first message goes out.
QPointer<QQuickItem> &lastFieldWithTheKeyboard()
{
    static QPointer<QQuickItem> field;
    return field;
}

} // namespace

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

bool ComposerKeyMonitor::focusIsNowhere() const
{
    // Where the keyboard falls when the item holding it goes: the window, or a scope (a screen)
    // with nothing shown focused inside it.
    const QQuickItem *focus = watchedWindow() ? watchedWindow()->activeFocusItem() : nullptr;
    if (!focus)
        return true;
    const QQuickItem *scoped = focus->scopedFocusItem();
    return focus != m_field && focus->isFocusScope() &&
           (!scoped || !scoped->isVisible() || !scoped->isEnabled());
}

void ComposerKeyMonitor::itemChange(ItemChange change, const ItemChangeData &value)
{
    WindowEventWatcher::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemEnabledHasChanged)
        QMetaObject::invokeMethod(this, &ComposerKeyMonitor::takeOverFromAnotherComposer,
                                  Qt::QueuedConnection);
    if (change != ItemSceneChange)
        return;
    disconnect(m_focusWatch);
    if (value.window)
        m_focusWatch = connect(value.window, &QQuickWindow::activeFocusItemChanged, this,
                               &ComposerKeyMonitor::followFocus);
}

void ComposerKeyMonitor::followFocus()
{
    // Layers give the keyboard back themselves (KeyboardHold); what is left is the handover
    // between two composers, which no layer sees.
    QQuickWindow *window = watchedWindow();
    if (!window || !m_field)
        return;
    if (window->activeFocusItem() == m_field)
        lastFieldWithTheKeyboard() = m_field;
    else if (window->activeFocusItem() && !focusIsInOverlay() && focusIsNowhere())
        takeOverFromAnotherComposer();
}

void ComposerKeyMonitor::takeOverFromAnotherComposer()
{
    const QQuickItem *last = lastFieldWithTheKeyboard();
    if (!m_field || !last || last == m_field || last->window() != watchedWindow())
        return;
    // The other field still shows and keeps its claim; or the keyboard went elsewhere.
    if ((last->isVisible() && last->isEnabled()) || !focusIsNowhere())
        return;
    if (isVisible() && isEnabled() && m_field->isVisible() && m_field->isEnabled())
        m_field->forceActiveFocus();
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
