#pragma once

#include "ui/WindowEventWatcher.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ComposerController;

// The composer's key rules for its whole window: Return sends, the cap and the paste rules
// apply to every key press the window receives, whatever item has the keyboard focus, so
// Return after a click into a reply's text still sends. It draws nothing; placed in the
// composer, it acts only while the composer is shown (effectively visible) and stands aside
// while any alert, dialog, sheet or card is shown over the window (OverlayPresence), whatever
// layer draws it, or while the popup layer holds the focus; the application state's overlays
// are the controller's to check. Every layer gives the keyboard back itself (KeyboardHold); a
// composer shown in place of another whose field had it takes it over.
class ComposerKeyMonitor : public WindowEventWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ComposerController *controller MEMBER m_controller NOTIFY controllerChanged)
    // The composer's field takes text (not disabled by dictation or a rewrite).
    Q_PROPERTY(bool fieldEnabled MEMBER m_fieldEnabled NOTIFY fieldEnabledChanged)
    // The field holds an input method's pre-edit text, which Return confirms.
    Q_PROPERTY(bool composing MEMBER m_composing NOTIFY composingChanged)
    // The window's popup layer (Overlay.overlay): focus inside it belongs to an overlay.
    Q_PROPERTY(QQuickItem *overlayLayer MEMBER m_overlayLayer NOTIFY overlayLayerChanged)
    // The composer's text field, which takes the keyboard over from another composer's.
    Q_PROPERTY(QQuickItem *field MEMBER m_field NOTIFY fieldChanged)

public:
    explicit ComposerKeyMonitor(QQuickItem *parent = nullptr);

signals:
    void controllerChanged();
    void fieldEnabledChanged();
    void composingChanged();
    void overlayLayerChanged();
    void fieldChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    bool focusIsInOverlay() const;
    bool focusIsNowhere() const;
    void followFocus();
    // Another composer's field had the keyboard and went (hidden, disabled): this one takes it.
    void takeOverFromAnotherComposer();

    QPointer<ComposerController> m_controller;
    QPointer<QQuickItem> m_overlayLayer;
    QPointer<QQuickItem> m_field;
    QMetaObject::Connection m_focusWatch;
    bool m_fieldEnabled = true;
    bool m_composing = false;
};
