#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

class QWindow;

// Brings the main window to the front: shortly after launch (a timer that looks for it every
// 0.5 s, at most 20 times), when the program is started again without a link, and for links.
// Centring, raising and taking the focus are requests the desktop may refuse (Wayland does
// not let programs place or activate their windows); the window is still shown.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds activationInterval{500};
    static constexpr int maxActivationAttempts = 20;

    explicit AppDelegate(QObject *parent = nullptr);

    // Starts the activation timer (a running one is replaced).
    void applicationDidFinishLaunching();
    // Another start without a link. With a visible window the program only comes forward;
    // without one every window with a title or a "main" name is shown again. Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Another start with links: the program comes forward (the links go to the deep-link
    // handler).
    void applicationOpenUrls();

    bool isActivationTimerRunning() const
    {
        return m_activationTimer && m_activationTimer->isActive();
    }
    int activationAttempts() const { return m_attempts; }
    void setActivationInterval(std::chrono::milliseconds interval) { m_interval = interval; }

    // The program's top-level windows in their order.
    static QList<QWindow *> windows();
    static bool hasVisibleWindows();
    // A window that can take the keyboard focus: a normal window or dialog that accepts it.
    static bool canBecomeKey(const QWindow *window);
    // The tray item's own windows and the usage popover.
    static bool isStatusItemWindow(const QWindow *window);
    // The deep link's main window: can become key, has a title and is no status item window.
    static QWindow *findMainWindow();
    // Shows the window (un-minimised), raises it and asks for the focus.
    static void bringForward(QWindow *window);
    // Centres the window on its screen, keeping its top left corner on the screen.
    static void centre(QWindow *window);
    // Asks the desktop to make the program active, through its frontmost window.
    static void activateApplication();

signals:
    // The activation timer found a window (true) or gave up (false).
    void activationFinished(bool found);

private:
    void activationTick();
    void stopActivationTimer();

    QPointer<QTimer> m_activationTimer;
    int m_attempts = 0;
    std::chrono::milliseconds m_interval = activationInterval;
};
