#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

// Placed in an alert, dialog, sheet or card (the shared frames carry one), it marks its
// parent as an overlay of its window while it is shown: visible along its parents. Rules that
// watch the whole window (the composer's keys) ask here, so an overlay counts whatever layer
// it is drawn in, without a list of overlays anyone must keep. It draws nothing and takes no
// room. Main thread only.
class OverlayPresence : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit OverlayPresence(QQuickItem *parent = nullptr);
    ~OverlayPresence() override;

    // Some overlay is shown in the window.
    static bool anyShownIn(const QQuickWindow *window);
    // The item lies inside an overlay shown in its window (the overlay itself included).
    static bool isInsideShownOverlay(const QQuickItem *item);

private:
    bool isShownIn(const QQuickWindow *window) const;
};
