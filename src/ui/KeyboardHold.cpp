#include "KeyboardHold.h"

#include <QQuickWindow>

#include <algorithm>

namespace {

QList<const KeyboardHold *> &holdsTaken()
{
    static QList<const KeyboardHold *> all;
    return all;
}

// The item that has the window's keyboard, or gets it when the window is active again.
QQuickItem *focusedIn(const QQuickWindow *window)
{
    if (QQuickItem *item = window->activeFocusItem())
        return item;
    QQuickItem *item = window->contentItem();
    while (item && item->scopedFocusItem())
        item = item->scopedFocusItem();
    return item == window->contentItem() ? nullptr : item;
}

bool within(const QQuickItem *outer, const QQuickItem *item)
{
    return outer && item && (outer == item || outer->isAncestorOf(item));
}

// The layer left its window by itself or inside a popup that closed (a popup takes its item
// out of the window as it closes), not with a screen or a window that went.
bool leftAlone(const QQuickItem *layer)
{
    const QQuickItem *top = layer;
    while (top->parentItem())
        top = top->parentItem();
    return top == layer || top->inherits("QQuickPopupItem");
}

} // namespace

KeyboardHold::KeyboardHold(QQuickItem *parent) : QQuickItem(parent)
{
    setWidth(0);
    setHeight(0);
}

KeyboardHold::~KeyboardHold()
{
    release();
}

void KeyboardHold::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    update();
}

void KeyboardHold::componentComplete()
{
    QQuickItem::componentComplete();
    update();
}

void KeyboardHold::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Visible and enabled follow the layer's, and its parents'.
    if (change == ItemVisibleHasChanged || change == ItemEnabledHasChanged ||
        change == ItemSceneChange || change == ItemParentHasChanged)
        update();
}

bool KeyboardHold::wanted() const
{
    return m_active && isComponentComplete() && window() && parentItem() && isVisible() &&
           isEnabled();
}

void KeyboardHold::update()
{
    if (wanted())
        take();
    else
        release();
}

bool KeyboardHold::holds(const QQuickItem *item) const
{
    return m_holding && within(m_layer, item);
}

void KeyboardHold::take()
{
    if (m_holding && m_layer != parentItem())
        release();
    QQuickWindow *window = this->window();
    QQuickItem *layer = parentItem();
    if (!m_holding) {
        m_window = window;
        m_layer = layer;
        m_before.clear();
        QQuickItem *before = focusedIn(window);
        for (const KeyboardHold *other : std::as_const(holdsTaken())) {
            // A layer inside this one took it first: where that one goes back to is this
            // one's too.
            if (within(layer, before) && within(layer, other->m_layer) && other->holds(before))
                m_before = other->m_before;
        }
        if (before && !within(layer, before)) {
            m_before.append(before);
            // Taken from another layer: where that one goes back to comes next.
            for (const KeyboardHold *under : std::as_const(holdsTaken())) {
                if (under->holds(before))
                    m_before.append(under->m_before);
            }
        }
        m_holding = true;
        holdsTaken().append(this);
    }
    // A field inside the layer that has it keeps it.
    if (!within(layer, focusedIn(window)))
        layer->forceActiveFocus();
}

void KeyboardHold::release()
{
    if (!m_holding)
        return;
    m_holding = false;
    holdsTaken().removeOne(this);
    const QList<QPointer<QQuickItem>> before = std::exchange(m_before, {});
    QQuickWindow *window = m_window;
    QQuickItem *layer = m_layer;
    // Taken out of its window with its parent (the window closing, the screen holding it
    // unloaded): nothing is left to type into. Taken out alone (a loader unloading it, a popup
    // closing), it gives the keyboard back.
    if (!window || !layer || (layer->window() != window && !leftAlone(layer)))
        return;
    if (layer->window() == window) {
        // A layer that went keeps nothing: what is typed next reaches no hidden field, and a
        // layer shown again starts with none of its fields focused.
        if (QQuickItem *inner = layer->scopedFocusItem())
            inner->setFocus(false);
        if (layer->hasFocus())
            layer->setFocus(false);
    }
    QQuickItem *focus = focusedIn(window);
    // Somewhere the user or the layer's action put it, or another layer holds it: it stays
    // there. A focus scope with nothing focused inside it (the loader that made the layer)
    // holds nothing.
    const auto heldElsewhere = [focus] {
        return std::any_of(holdsTaken().cbegin(), holdsTaken().cend(),
                           [focus](const KeyboardHold *other) { return other->holds(focus); });
    };
    if (focus && !within(layer, focus) && (!focus->isFocusScope() || heldElsewhere()))
        return;
    for (const QPointer<QQuickItem> &item : before) {
        // A layer beneath that has gone too (no longer shown) holds nothing any more.
        const auto *itsHold =
            item ? item->findChild<KeyboardHold *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        if (item && item->window() == window && !within(layer, item) && item->isVisible() &&
            item->isEnabled() && (!itsHold || itsHold->m_holding)) {
            item->forceActiveFocus();
            return;
        }
    }
}
