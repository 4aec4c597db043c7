#include "InstantTooltipModifier.h"

#include "TooltipController.h"
#include "core/Publish.h"

#include <QUuid>
#include <chrono>
#include <cmath>
#include <limits>

InstantTooltipModifier::InstantTooltipModifier(QObject *parent)
    : QObject(parent),
      m_timer(TooltipController::instance()->clock().makeTimer([this] { delayElapsed(); })),
      m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // A control being destroyed reports the pointer leaving just before it goes. Hiding one
    // turn later lets the removal itself take the bubble, without the fade.
    m_leave.setSingleShot(true);
    m_leave.setInterval(0);
    connect(&m_leave, &QTimer::timeout, this, &InstantTooltipModifier::leave);
}

InstantTooltipModifier::~InstantTooltipModifier()
{
    TooltipController::instance()->withdraw(this, false);
}

void InstantTooltipModifier::setText(const QString &text)
{
    if (!publish(m_text, text, this, &InstantTooltipModifier::textChanged))
        return;
    if (m_look == InstantTooltipLook::Floating) {
        // The floating card is one for the whole screen: a control losing its text takes it
        // down, whoever put it up; one gaining a text under the pointer puts it up at once.
        if (text.isEmpty()) {
            TooltipController::instance()->hideFloating();
            return;
        }
        if (!m_showTooltip && m_hovering && !m_timer->isActive()) {
            setShowTooltip(true, true);
            return;
        }
    }
    if (m_showTooltip)
        TooltipController::instance()->publish(this);
}

void InstantTooltipModifier::setDelay(double seconds)
{
    const double delay = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
    publish(m_delay, delay, this, &InstantTooltipModifier::delayChanged);
}

void InstantTooltipModifier::setPlacement(InstantTooltipPlacement::Value placement)
{
    if (!publish(m_placement, placement, this, &InstantTooltipModifier::placementChanged))
        return;
    if (m_showTooltip)
        TooltipController::instance()->publish(this);
}

void InstantTooltipModifier::setLook(InstantTooltipLook::Value look)
{
    if (!publish(m_look, look, this, &InstantTooltipModifier::lookChanged))
        return;
    if (m_showTooltip)
        TooltipController::instance()->publish(this);
}

void InstantTooltipModifier::setAnchor(QQuickItem *anchor)
{
    if (anchor == m_anchor)
        return;
    for (const auto &c : std::as_const(m_anchorConnections))
        disconnect(c);
    m_anchorConnections.clear();
    disappear();
    m_anchor = anchor;
    if (anchor) {
        // Hidden, moved out of its window or destroyed: the control has disappeared.
        m_anchorConnections << connect(anchor, &QQuickItem::visibleChanged, this, [this] {
            if (m_anchor && !m_anchor->isVisible())
                disappear();
        });
        m_anchorConnections << connect(anchor, &QQuickItem::windowChanged, this,
                                       [this](QQuickWindow *w) {
                                           if (!w)
                                               disappear();
                                       });
        m_anchorConnections << connect(anchor, &QObject::destroyed, this,
                                       &InstantTooltipModifier::disappear);
    }
    emit anchorChanged();
}

void InstantTooltipModifier::setHovering(bool hovering)
{
    publish(m_hovering, hovering, this, &InstantTooltipModifier::hoveringChanged);
    stopWaiting();
    if (hovering) {
        if (m_leave.isActive()) {
            m_leave.stop();
            leave();
        }
        // Seconds to whole milliseconds, cut rather than rounded.
        const double ms = std::floor(m_delay * 1000.0);
        const double capped = std::min(ms, double(std::numeric_limits<int>::max()));
        m_timer->start(std::chrono::milliseconds(static_cast<qint64>(capped)));
        emit waitingChanged();
    } else {
        m_leave.start();
    }
}

void InstantTooltipModifier::leave()
{
    setShowTooltip(false, true);
}

void InstantTooltipModifier::delayElapsed()
{
    emit waitingChanged();
    // The pointer may have left just as the wait ended.
    if (m_hovering)
        setShowTooltip(true, true);
}

void InstantTooltipModifier::setShowTooltip(bool show, bool animated)
{
    if (show) {
        if (!m_anchor || !m_anchor->window() || !m_anchor->isVisible())
            return;
        TooltipController::instance()->publish(this);
    } else {
        TooltipController::instance()->withdraw(this, animated);
    }
    publish(m_showTooltip, show, this, &InstantTooltipModifier::showTooltipChanged);
}

void InstantTooltipModifier::hideBubble()
{
    setShowTooltip(false, false);
}

void InstantTooltipModifier::disappear()
{
    stopWaiting();
    m_leave.stop();
    setShowTooltip(false, false);
}

void InstantTooltipModifier::stopWaiting()
{
    if (!m_timer->isActive())
        return;
    m_timer->stop();
    emit waitingChanged();
}
