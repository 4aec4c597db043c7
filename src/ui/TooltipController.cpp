/*
 * Keeps the list of controls that ask for a tooltip and derives from it the one bubble to show.
 * Publishing and withdrawing change the list, and refresh then picks the winner, copies its text,
 * placement, look and window into the fields, and follows its anchor through signal connections.
 * The fields are thus a snapshot: a modifier that changes must publish again to be read anew,
 * while a moving anchor updates only the rectangle. The placement functions are pure geometry that
 * the drawing side calls with its own sizes.
 */
#include "TooltipController.h"

#include "InstantTooltipModifier.h"
#include "core/Publish.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <algorithm>

TooltipController::TooltipController(QObject *parent) : QObject(parent) {}

TooltipController *TooltipController::instance()
{
    static TooltipController *controller = new TooltipController;
    return controller;
}

TooltipController *TooltipController::create(QQmlEngine *, QJSEngine *)
{
    // The same object serves C++ callers of instance and QML, so the engine must not delete it.
    TooltipController *controller = instance();
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    return controller;
}

QPointF TooltipController::bubbleCenter(qreal verticalOffset) const
{
    const qreal y = m_placement == InstantTooltipPlacement::Top
                        ? m_anchorRect.top() - verticalOffset
                        : m_anchorRect.bottom() + verticalOffset;
    return {m_anchorRect.center().x(), y};
}

QRectF TooltipController::bubbleRect(QSizeF bubbleSize, QSizeF windowSize,
                                     qreal verticalOffset) const
{
    return placeBubble(bubbleSize, m_anchorRect, windowSize, m_placement,
                       centreOffset(m_look, bubbleSize.height(), verticalOffset), m_look);
}

qreal TooltipController::centreOffset(InstantTooltipLook::Value look, qreal bubbleHeight,
                                      qreal darkOffset)
{
    // A floating card 20 high gets 6 + 10 = 16, which leaves its near edge 6 from the control. The
    // distance grows with the card, so the gap stays the same.
    return look == InstantTooltipLook::Floating ? floatingGap + bubbleHeight / 2 : darkOffset;
}

QRectF TooltipController::placeBubble(QSizeF bubbleSize, QRectF anchorRect, QSizeF windowSize,
                                      InstantTooltipPlacement::Value placement,
                                      qreal verticalOffset, InstantTooltipLook::Value look)
{
    const qreal w = bubbleSize.width();
    const qreal h = bubbleSize.height();
    // The offset runs to the centre, so half the height is taken off for the top edge: an anchor
    // top of 40, an offset of 20 and a height of 20 give 10.
    const qreal aboveTop = anchorRect.top() - verticalOffset - h / 2;
    const qreal belowTop = anchorRect.bottom() + verticalOffset - h / 2;
    const bool roomAbove = aboveTop >= bubbleMargin;
    const bool roomBelow = belowTop + h <= windowSize.height() - bubbleMargin;
    bool above = placement == InstantTooltipPlacement::Top;
    // The looks differ when the bubble would start between 0 and the margin. At 4, the dark bubble
    // turns below if there is room, while the floating card stays above and is moved to 6 further
    // down.
    if (look == InstantTooltipLook::Floating)
        above = above && aboveTop >= 0;
    else if (above && !roomAbove && roomBelow)
        above = false;
    else if (!above && !roomBelow && roomAbove)
        above = true;

    qreal x = anchorRect.center().x() - w / 2;
    // The left margin is applied last and so wins: a bubble 96 wide in a window of 100 gets min(x,
    // -2), then 6. std::clamp would not do, as its bounds must not cross.
    x = std::max(std::min(x, windowSize.width() - w - bubbleMargin), bubbleMargin);
    qreal y = above ? aboveTop : belowTop;
    // The order is reversed here, so the bottom margin wins: a height of 26 in a window of 30
    // gives y = -2.
    y = std::min(std::max(y, bubbleMargin), windowSize.height() - h - bubbleMargin);
    return {x, y, w, h};
}

bool TooltipController::precedes(const QQuickItem *a, const QQuickItem *b)
{
    if (!a || !b || a == b)
        return false;
    // Each chain runs from the root down to the item itself, so neither is empty.
    QList<const QQuickItem *> chainA, chainB;
    for (const QQuickItem *i = a; i; i = i->parentItem())
        chainA.prepend(i);
    for (const QQuickItem *i = b; i; i = i->parentItem())
        chainB.prepend(i);
    if (chainA.first() != chainB.first())
        return false; // different trees: no order
    // n becomes the first index at which the chains part. The roots are equal, so n is at least 1
    // and chainA[n - 1] is the deepest common ancestor.
    qsizetype n = 0;
    while (n < chainA.size() && n < chainB.size() && chainA[n] == chainB[n])
        ++n;
    if (n == chainA.size())
        return true; // a is an ancestor of b
    if (n == chainB.size())
        return false;
    const QList<QQuickItem *> siblings = chainA[n - 1]->childItems();
    return siblings.indexOf(const_cast<QQuickItem *>(chainA[n])) <
           siblings.indexOf(const_cast<QQuickItem *>(chainB[n]));
}

void TooltipController::publish(InstantTooltipModifier *modifier)
{
    if (!modifier)
        return;
    // A modifier that is already listed keeps its place, but refresh still runs to read its
    // present text, placement and look.
    const bool known = std::any_of(m_published.cbegin(), m_published.cend(),
                                   [modifier](const auto &p) { return p == modifier; });
    if (!known)
        m_published.append(modifier);
    refresh(true);
}

void TooltipController::withdraw(InstantTooltipModifier *modifier, bool animated)
{
    const auto before = m_published.size();
    // Entries whose modifier was destroyed go along with the withdrawn one, and their removal also
    // counts as a change below.
    m_published.removeIf([modifier](const auto &p) { return p.isNull() || p == modifier; });
    if (m_published.size() != before || m_current == modifier)
        refresh(animated);
}

void TooltipController::hideFloating()
{
    // The loop walks a copy, so it stays valid if hideBubble leads back to withdraw and
    // m_published shrinks meanwhile.
    const auto published = m_published;
    for (const auto &modifier : published) {
        if (modifier && modifier->look() == InstantTooltipLook::Floating)
            modifier->hideBubble();
    }
}

void TooltipController::refresh(bool animated)
{
    // Must come first: the loop below dereferences every candidate without a check.
    m_published.removeIf([](const auto &p) { return p.isNull(); });
    InstantTooltipModifier *winner = nullptr;
    for (const auto &candidate : std::as_const(m_published)) {
        QQuickItem *anchor = candidate->anchor();
        // Such a candidate is only passed over, not removed, so it can win at a later refresh once
        // it has a window and a text.
        if (!anchor || !anchor->window() || candidate->text().isEmpty())
            continue;
        // Later in tree order wins; without an order, the later publisher does.
        if (!winner || !precedes(anchor, winner->anchor()))
            winner = candidate;
    }
    m_current = winner;

    bool dirty = false;
    // Records whether anything differs, so that a refresh without effect sends no signal.
    auto assign = [&dirty](auto &field, const auto &value) {
        if (field != value) {
            field = value;
            dirty = true;
        }
    };
    if (winner) {
        assign(m_text, winner->text());
        assign(m_placement, winner->placement());
        assign(m_look, winner->look());
        assign(m_currentId, winner->id());
        assign(m_window, QPointer<QQuickWindow>(winner->anchor()->window()));
        trackAnchor(winner->anchor());
        const QQuickItem *anchor = winner->anchor();
        assign(m_anchorRect, anchor->mapRectToScene(anchor->boundingRect()));
    } else {
        // The anchor is let go, so its further moves do not shift a bubble that is fading out.
        trackAnchor(nullptr);
        assign(m_currentId, QString());
    }
    const bool visible = winner != nullptr;
    // m_animated changes only when the bubble appears or disappears. When it passes from one
    // control to another, the earlier value stays.
    if (visible != m_visible) {
        m_visible = visible;
        m_animated = animated;
        dirty = true;
    }
    // One signal serves all the properties and comes after every field is set, so listeners never
    // see a mix of old and new values.
    if (dirty)
        emit changed();
}

void TooltipController::trackAnchor(QQuickItem *anchor)
{
    // Refreshing for the same anchor keeps its connections rather than making them again.
    if (anchor == m_trackedAnchor)
        return;
    for (const auto &c : std::as_const(m_anchorConnections))
        disconnect(c);
    m_anchorConnections.clear();
    m_trackedAnchor = anchor;
    if (!anchor)
        return;
    // The bubble follows the control when it or any of its containers moves or resizes.
    for (QQuickItem *item = anchor; item; item = item->parentItem()) {
        m_anchorConnections << connect(item, &QQuickItem::xChanged, this,
                                       &TooltipController::updateAnchorRect);
        m_anchorConnections << connect(item, &QQuickItem::yChanged, this,
                                       &TooltipController::updateAnchorRect);
    }
    m_anchorConnections << connect(anchor, &QQuickItem::widthChanged, this,
                                   &TooltipController::updateAnchorRect);
    m_anchorConnections << connect(anchor, &QQuickItem::heightChanged, this,
                                   &TooltipController::updateAnchorRect);
}

void TooltipController::updateAnchorRect()
{
    if (!m_trackedAnchor)
        return;
    // The global publish has to be named with its scope, since the member of that name would hide
    // it.
    const QRectF rect = m_trackedAnchor->mapRectToScene(m_trackedAnchor->boundingRect());
    ::publish(m_anchorRect, rect, this, &TooltipController::changed);
}

// A clock given to setClock stays in place.
void TooltipController::resetForTesting()
{
    m_published.clear();
    trackAnchor(nullptr);
    m_current = nullptr;
    m_visible = false;
    m_animated = false;
    m_text.clear();
    m_currentId.clear();
    m_anchorRect = {};
    m_window = nullptr;
    m_placement = InstantTooltipPlacement::Top;
    m_look = InstantTooltipLook::Dark;
    emit changed();
}
