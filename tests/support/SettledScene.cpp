/*
 * Turns a wait on the item's window into text for QML, joining what waitUntilSettled still reports
 * with "; ".
 */
#include "SettledScene.h"

#include "QmlTestHost.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace TestSupport {

QString SettledScene::waitFor(QQuickItem *item) const
{
    QQuickWindow *window = item ? item->window() : nullptr;
    // A null or windowless item gives text too, so a comparison with "" fails.
    if (!window)
        return QStringLiteral("no item in a window");
    const QStringList parts = waitUntilSettled(window, [window] {
        return window->incubationController()
                   ? window->incubationController()->incubatingObjectCount()
                   : 0;
    });
    return parts.join(QStringLiteral("; "));
}

} // namespace TestSupport
