/*
 * Keeps a list of the living presences and answers questions about a window by walking it. Being
 * shown is worked out at each question, so nothing stored can go stale.
 */
#include "OverlayPresence.h"

#include <QList>
#include <QQuickWindow>

namespace {

QList<const OverlayPresence *> &presences()
{
    static QList<const OverlayPresence *> all;
    return all;
}

} // namespace

OverlayPresence::OverlayPresence(QQuickItem *parent) : QQuickItem(parent)
{
    presences().append(this);
}

OverlayPresence::~OverlayPresence()
{
    presences().removeOne(this);
}

bool OverlayPresence::isShownIn(const QQuickWindow *window) const
{
    // Null is refused first: a presence in no window would otherwise match it.
    return window && window == this->window() && isVisible() && parentItem();
}

bool OverlayPresence::anyShownIn(const QQuickWindow *window)
{
    for (const OverlayPresence *presence : std::as_const(presences())) {
        if (presence->isShownIn(window))
            return true;
    }
    return false;
}

bool OverlayPresence::isInsideShownOverlay(const QQuickItem *item)
{
    if (!item)
        return false;
    for (const OverlayPresence *presence : std::as_const(presences())) {
        if (!presence->isShownIn(item->window()))
            continue;
        const QQuickItem *overlay = presence->parentItem();
        // The overlay is compared separately because isAncestorOf is false for the item itself.
        if (overlay == item || overlay->isAncestorOf(item))
            return true;
    }
    return false;
}
