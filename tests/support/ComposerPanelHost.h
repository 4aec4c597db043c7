#pragma once

#include "QmlTestHost.h"

class ComposerController;

namespace TestSupport {

// Hosts the composer panel alone, named "panel", over the state objects a test gives it.
class ComposerPanelHost : public QmlTestHost {
public:
    // placement: QML property assignments that place the panel in an item of the given size,
    // e.g. "y: 40; width: 640"; siblings: more QML items after it in that item.
    QQuickItem *loadPanel(QObject *viewModel, QObject *networkChecker, QObject *mainViewModel,
                          const QString &placement, const QSize &size,
                          const QString &siblings = QString());

    QQuickItem *panel() const { return find("panel"); }
    ComposerController *controller() const;
};

} // namespace TestSupport
