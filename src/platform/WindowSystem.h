#pragma once

class QWindow;

// Facts about the window system the program runs on, and the one search for the main window.
namespace WindowSystem {

// The offscreen and minimal platforms, which show no windows on a screen, keep no stacking
// order and warn when asked to raise a window.
bool isHeadless();

// A window that can take the keyboard focus: a normal window or dialog that accepts it.
bool canBecomeKey(const QWindow *window);
// The tray item's own windows and the usage popover ("StatusItem" or "SystemTray" in the
// class or object name).
bool isStatusItemWindow(const QWindow *window);

enum class HiddenWindows {
    Skip,  // a closed (hidden) window does not count; a minimised one does
    Count, // a closed window counts too (a link shows it again)
};
// The first top-level window that can become key, has a non-empty title and is no status
// item window; none when there is no such window.
QWindow *findMainWindow(HiddenWindows hidden);
// Shows the window (un-minimised), raises it and asks for the focus.
void bringForward(QWindow *window);

} // namespace WindowSystem
