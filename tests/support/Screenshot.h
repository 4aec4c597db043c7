#pragma once

#include <QImage>
#include <QString>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace TestSupport {

// Saves a PNG of a window or item under $LANTERNFOX_SCREENSHOT_DIR (or the temp folder) for
// looking at views during development. Returns the file written, or an empty string.
QString saveScreenshot(QQuickWindow *window, const QString &name);
QString saveScreenshot(QQuickItem *item, const QString &name);

// Waits until the window draws the same picture twice in a row, so that fades and colour
// animations have settled before a picture is taken or compared. False when it is still
// moving after timeoutMs (a spinner never settles).
bool waitForStillPicture(QQuickWindow *window, int timeoutMs = 2000);

// The window in both appearances, each taken once still: setDark(false) and then setDark(true)
// switch it. Saves name_light, name_dark and name (the two side by side); darkPath is the
// dark one's file, empty when nothing could be written. The window is left dark.
struct LightAndDark {
    QImage light;
    QImage dark;
    QString darkPath;
};
LightAndDark saveLightAndDark(QQuickWindow *window, const QString &name,
                              const std::function<void(bool dark)> &setDark);

} // namespace TestSupport
