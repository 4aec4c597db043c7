#pragma once

#include "InstantTooltipLook.h"
#include "InstantTooltipPlacement.h"
#include "platform/ClockTimers.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickWindow>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class InstantTooltipModifier;
class QQmlEngine;
class QJSEngine;

// The one tooltip bubble of the app. Controls whose tooltip is due publish here; among
// several, the one latest in item-tree order wins, so at most one bubble exists. A control
// with an empty text has no tooltip. The
// InstantTooltipOverlay at the window root draws what this holds. After the bubble hides,
// text, placement and anchorRect keep their last values so the bubble can fade out.
class TooltipController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool visible READ isVisible NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(InstantTooltipPlacement::Value placement READ placement NOTIFY changed)
    Q_PROPERTY(InstantTooltipLook::Value look READ look NOTIFY changed)
    // The control's bounds in its window's coordinates.
    Q_PROPERTY(QRectF anchorRect READ anchorRect NOTIFY changed)
    Q_PROPERTY(QQuickWindow *anchorWindow READ anchorWindow NOTIFY changed)
    // Whether the last show or hide should fade (a control that vanished hides at once).
    Q_PROPERTY(bool animated READ isAnimated NOTIFY changed)
    Q_PROPERTY(QString currentId READ currentId NOTIFY changed)

public:
    static TooltipController *instance();
    static TooltipController *create(QQmlEngine *, QJSEngine *);

    bool isVisible() const { return m_visible; }
    QString text() const { return m_text; }
    InstantTooltipPlacement::Value placement() const { return m_placement; }
    InstantTooltipLook::Value look() const { return m_look; }
    QRectF anchorRect() const { return m_anchorRect; }
    QQuickWindow *anchorWindow() const { return m_window; }
    bool isAnimated() const { return m_animated; }
    QString currentId() const { return m_currentId; }

    // Centre of the bubble: horizontally over the control, verticalOffset away from its top
    // (placement top) or bottom edge, before it is kept inside the window.
    Q_INVOKABLE QPointF bubbleCenter(qreal verticalOffset) const;
    // Where the bubble of the given size is drawn in a window of windowSize, in the window's
    // coordinates (see placeBubble); verticalOffset is the dark bubble's (see centreOffset).
    Q_INVOKABLE QRectF bubbleRect(QSizeF bubbleSize, QSizeF windowSize, qreal verticalOffset) const;
    // The distance of a bubble's centre from its control's edge: the dark bubble's given
    // offset, or, for the floating card, floatingGap between the card and the control.
    static qreal centreOffset(InstantTooltipLook::Value look, qreal bubbleHeight, qreal darkOffset);
    static constexpr qreal floatingGap = 6;

    // The bubble centred over the anchor, its centre verticalOffset off the asked edge. When
    // the dark bubble would cross the window's edge on that side it turns to the other side if
    // that has room; the floating card turns below whenever the window's top would cut it.
    // Then it is shifted to stay bubbleMargin inside every window edge; when it cannot fit,
    // the left and the bottom margin win.
    static QRectF placeBubble(QSizeF bubbleSize, QRectF anchorRect, QSizeF windowSize,
                              InstantTooltipPlacement::Value placement, qreal verticalOffset,
                              InstantTooltipLook::Value look = InstantTooltipLook::Dark);
    static constexpr qreal bubbleMargin = 6;

    // Whether a comes before b in item-tree order (an ancestor before its descendants,
    // earlier siblings before later ones).
    static bool precedes(const QQuickItem *a, const QQuickItem *b);

    // A modifier whose bubble is requested, or whose text or placement changed while shown.
    void publish(InstantTooltipModifier *modifier);
    void withdraw(InstantTooltipModifier *modifier, bool animated);
    // Takes down the floating card, whichever control put it up.
    void hideFloating();

    // Where the controls' delays wait: the system's timers unless a test set its own, which
    // must outlive the controls made while it is set.
    ClockTimers &clock() const { return m_clock ? *m_clock : ClockTimers::system(); }
    void setClock(ClockTimers *clock) { m_clock = clock; }

    // Tests: forget every published control.
    void resetForTesting();

signals:
    void changed();

private:
    explicit TooltipController(QObject *parent = nullptr);
    void refresh(bool animated);
    void trackAnchor(QQuickItem *anchor);
    void updateAnchorRect();

    QList<QPointer<InstantTooltipModifier>> m_published;
    QPointer<InstantTooltipModifier> m_current;
    ClockTimers *m_clock = nullptr;
    QPointer<QQuickItem> m_trackedAnchor;
    QList<QMetaObject::Connection> m_anchorConnections;

    bool m_visible = false;
    QString m_text;
    InstantTooltipPlacement::Value m_placement = InstantTooltipPlacement::Top;
    InstantTooltipLook::Value m_look = InstantTooltipLook::Dark;
    QRectF m_anchorRect;
    QPointer<QQuickWindow> m_window;
    bool m_animated = false;
    QString m_currentId;
};
