#pragma once

#include "InstantTooltipLook.h"
#include "InstantTooltipPlacement.h"
#include "platform/ClockTimers.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <memory>

// The hover state of one control that has a tooltip. Entering starts a wait of `delay`
// seconds; if the pointer is still over the control when it ends, the control asks the
// window's tooltip layer (TooltipController) to show its text. Leaving cancels the wait and
// hides the bubble; the control leaving the window hides it at once, without a fade. Presses
// and keys change neither the bubble nor its wait: menus and popovers a press opens are drawn
// above the tooltip layer. The floating card also goes on an empty text, whichever control
// showed it.
// QML uses it through the InstantTooltip component, which feeds `hovering`.
class InstantTooltipModifier : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(double delay READ delay WRITE setDelay NOTIFY delayChanged)
    Q_PROPERTY(InstantTooltipPlacement::Value placement READ placement WRITE setPlacement NOTIFY
                   placementChanged)
    Q_PROPERTY(InstantTooltipLook::Value look READ look WRITE setLook NOTIFY lookChanged)
    Q_PROPERTY(QQuickItem *anchor READ anchor WRITE setAnchor NOTIFY anchorChanged)
    Q_PROPERTY(bool hovering READ isHovering WRITE setHovering NOTIFY hoveringChanged)
    Q_PROPERTY(bool showTooltip READ showTooltip NOTIFY showTooltipChanged)
    Q_PROPERTY(bool waiting READ isWaiting NOTIFY waitingChanged)
    Q_PROPERTY(QString id READ id CONSTANT)

public:
    explicit InstantTooltipModifier(QObject *parent = nullptr);
    ~InstantTooltipModifier() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    double delay() const { return m_delay; }
    // Seconds; a negative or non-finite delay counts as 0.
    void setDelay(double seconds);
    InstantTooltipPlacement::Value placement() const { return m_placement; }
    void setPlacement(InstantTooltipPlacement::Value placement);
    InstantTooltipLook::Value look() const { return m_look; }
    void setLook(InstantTooltipLook::Value look);
    QQuickItem *anchor() const { return m_anchor; }
    void setAnchor(QQuickItem *anchor);

    bool isHovering() const { return m_hovering; }
    // Called with true when the pointer enters the control and false when it leaves.
    void setHovering(bool hovering);
    bool showTooltip() const { return m_showTooltip; }
    bool isWaiting() const { return m_timer->isActive(); }
    QString id() const { return m_id; }

    // Hides this control's bubble without a fade, leaving the pointer's state alone: a new
    // text while the pointer stays shows it again.
    void hideBubble();

signals:
    void textChanged();
    void delayChanged();
    void placementChanged();
    void lookChanged();
    void anchorChanged();
    void hoveringChanged();
    void showTooltipChanged();
    void waitingChanged();

private:
    void delayElapsed();
    void leave();
    void setShowTooltip(bool show, bool animated);
    void disappear();
    void stopWaiting();

    QString m_text;
    double m_delay = 0.0;
    InstantTooltipPlacement::Value m_placement = InstantTooltipPlacement::Top;
    InstantTooltipLook::Value m_look = InstantTooltipLook::Dark;
    QPointer<QQuickItem> m_anchor;
    bool m_hovering = false;
    bool m_showTooltip = false;
    std::unique_ptr<ClockTimers::Timer> m_timer; // on the tooltip layer's clock
    QTimer m_leave;
    QString m_id;
    QList<QMetaObject::Connection> m_anchorConnections;
};
