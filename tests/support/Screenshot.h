#pragma once

#include <QString>

class QQuickItem;
class QQuickWindow;

namespace TestSupport {

// Saves a PNG of a window or item under $LANTERNFOX_SCREENSHOT_DIR (or the temp folder) for
// looking at views during development. Returns the file written, or an empty string.
QString saveScreenshot(QQuickWindow *window, const QString &name);
QString saveScreenshot(QQuickItem *item, const QString &name);

} // namespace TestSupport
