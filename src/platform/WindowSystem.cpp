/*
 * Sorts windows by type, flags, title and name to find the main one, and brings a given window to
 * the front. The search runs the two window tests of this namespace on Qt's current list of
 * top-level windows and stops at the first match. Nothing is cached, so each call sees the windows
 * as they are then.
 */
#include "WindowSystem.h"

#include <QGuiApplication>
#include <QWindow>

namespace WindowSystem {

bool isHeadless()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

bool canBecomeKey(const QWindow *window)
{
    if (!window)
        return false;
    // The type is compared whole: Qt::Popup and Qt::Tool contain the Qt::Window bit, yet they are
    // refused here.
    const Qt::WindowType type = window->type();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    const Qt::WindowFlags flags = window->flags();
    return !flags.testFlag(Qt::WindowDoesNotAcceptFocus) &&
           !flags.testFlag(Qt::BypassWindowManagerHint);
}

bool isStatusItemWindow(const QWindow *window)
{
    if (!window)
        return false;
    const QString className = QString::fromLatin1(window->metaObject()->className());
    const QString name = window->objectName();
    for (const QLatin1String marker : {QLatin1String("StatusItem"), QLatin1String("SystemTray")}) {
        if (className.contains(marker, Qt::CaseInsensitive) ||
            name.contains(marker, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QWindow *findMainWindow(HiddenWindows hidden)
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!canBecomeKey(window) || window->title().isEmpty() || isStatusItemWindow(window))
            continue;
        if (hidden == HiddenWindows::Skip && !window->isVisible())
            continue;
        return window;
    }
    return nullptr;
}

void bringForward(QWindow *window)
{
    if (!window)
        return;
    // Only the minimised bit is cleared, so a window that was also maximised comes back maximised.
    if (window->windowStates().testFlag(Qt::WindowMinimized))
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    if (!window->isVisible())
        window->show();
    if (!isHeadless())
        window->raise();
    window->requestActivate();
}

} // namespace WindowSystem
