#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <source_location>

class QQuickItem;
class QQuickWindow;

namespace TestSupport {

// Saves a PNG of a window or item under $LANTERNFOX_SCREENSHOT_DIR (or the temp folder) for
// looking at views during development. Returns the file written, or an empty string.
QString saveScreenshot(QQuickWindow *window, const QString &name);
QString saveScreenshot(QQuickItem *item, const QString &name);

// Waits until the window draws the same picture twice in a row, frames and time apart, so
// that fades and colour animations have settled before a picture is taken or compared. False
// when it is still moving after timeoutMs (a spinner never settles): check it, a picture that
// never stands still is a failure. It sees the QML animations, transitions and timers under
// way, not the timers of C++ objects (see Screenshot.cpp).
bool waitForStillPicture(QQuickWindow *window, int timeoutMs = 5000);
// The same, leaving out what the moving items draw (a square round each, wide enough for any
// turn): the rest of the picture stands still round a spinner.
bool waitForStillPicture(QQuickWindow *window, const QList<QQuickItem *> &moving,
                         int timeoutMs = 5000);
// The shared busy spinners below root, which turn for as long as they show.
QList<QQuickItem *> spinnersIn(QQuickItem *root);

// The window in both appearances, each taken once still: setDark(false) and then setDark(true)
// switch it. Saves name_light, name_dark and name (the two side by side); darkPath is the
// dark one's file, empty when nothing could be written. The window is left dark. A picture
// that never stands still fails the test (at the caller's line) and nothing is saved.
struct LightAndDark {
    QImage light;
    QImage dark;
    QString darkPath;
};
LightAndDark saveLightAndDark(QQuickWindow *window, const QString &name,
                              const std::function<void(bool dark)> &setDark,
                              std::source_location where = std::source_location::current());

} // namespace TestSupport
