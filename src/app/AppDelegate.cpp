/*
 * Looks for a focusable window after launch and brings it forward, and answers later starts of the
 * program. The launch call starts a timer whose ticks go on until a window is found or the
 * attempts run out; either result is sent as activationFinished. Questions about windows and the
 * raising go to WindowSystem, while the centring is worked out here.
 */
#include "AppDelegate.h"

#include "platform/WindowSystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

AppDelegate::AppDelegate(QObject *parent) : QObject(parent) {}

void AppDelegate::applicationDidFinishLaunching()
{
    stopActivationTimer();
    m_attempts = 0;
    auto *timer = new QTimer(this);
    timer->setInterval(m_interval);
    connect(timer, &QTimer::timeout, this, &AppDelegate::activationTick);
    m_activationTimer = timer;
    timer->start();
}

void AppDelegate::activationTick()
{
    ++m_attempts;
    for (QWindow *window : windows()) {
        if (!canBecomeKey(window) || isStatusItemWindow(window))
            continue;
        // Stopped before the signal goes out, so a receiver sees no running timer and may start a
        // new round.
        stopActivationTimer();
        centre(window);
        activateApplication();
        bringForward(window);
        emit activationFinished(true);
        return;
    }
    // With the default interval the search gives up at the 20th tick, about 10 s after launch.
    if (m_attempts >= maxActivationAttempts) {
        stopActivationTimer();
        emit activationFinished(false);
    }
}

void AppDelegate::stopActivationTimer()
{
    if (m_activationTimer) {
        m_activationTimer->stop();
        // Deleted later because this also runs inside the timer's own timeout signal, where a
        // direct delete would destroy the sender.
        m_activationTimer->deleteLater();
    }
    m_activationTimer = nullptr;
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows) {
        // What the desktop does for a click on a running program's launcher.
        activateApplication();
        return true;
    }
    for (QWindow *window : windows()) {
        if (isStatusItemWindow(window))
            continue;
        if (window->objectName().contains(QLatin1String("main")) || !window->title().isEmpty())
            bringForward(window);
    }
    return true;
}

void AppDelegate::applicationOpenUrls()
{
    activateApplication();
}

QList<QWindow *> AppDelegate::windows()
{
    return QGuiApplication::topLevelWindows();
}

bool AppDelegate::hasVisibleWindows()
{
    for (const QWindow *window : windows()) {
        if (window->isVisible() && !isStatusItemWindow(window))
            return true;
    }
    return false;
}

bool AppDelegate::canBecomeKey(const QWindow *window)
{
    return WindowSystem::canBecomeKey(window);
}

bool AppDelegate::isStatusItemWindow(const QWindow *window)
{
    return WindowSystem::isStatusItemWindow(window);
}

QWindow *AppDelegate::findMainWindow()
{
    return WindowSystem::findMainWindow(WindowSystem::HiddenWindows::Count);
}

void AppDelegate::bringForward(QWindow *window)
{
    WindowSystem::bringForward(window);
}

void AppDelegate::centre(QWindow *window)
{
    if (!window)
        return;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    if (frame.isEmpty())
        frame = QRect(window->position(), window->size());
    // setPosition() places the content without its borders, so their offset is added back at the
    // end.
    const QPoint frameOffset = window->position() - frame.topLeft();
    // In an area 1000 wide starting at 0, a frame 800 wide lands at 100; one 1200 wide would land
    // at -100 and is moved to 0.
    frame.moveCenter(area.center());
    // A window larger than the screen keeps its title bar reachable.
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    window->setPosition(frame.topLeft() + frameOffset);
}

void AppDelegate::activateApplication()
{
    // Qt has no call for the program as a whole: the window in front asks for the focus.
    QWindow *front = QGuiApplication::focusWindow();
    if (!front)
        front = findMainWindow();
    // findMainWindow() counts hidden windows too; a hidden one is not asked to take the focus.
    if (front && front->isVisible())
        front->requestActivate();
}
