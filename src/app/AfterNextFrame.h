#pragma once

#include "platform/ClockTimers.h"

#include <QObject>
#include <functional>
#include <memory>

class QQuickWindow;

// Runs work the frame being drawn does not need once that frame is on screen: after the
// window's next swapped frame, or after a fallback delay when no frame comes (a window that
// never shows or has nothing to draw). Each run() runs its work once, on this object's
// thread; a run() before the last one's work ran replaces that work.
class AfterNextFrame : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultFallbackMs = 3000;

    // The fallback waits on `clock` (the system's when none; it must outlive this).
    explicit AfterNextFrame(QObject *parent = nullptr, ClockTimers *clock = nullptr);

    void run(QQuickWindow *window, std::function<void()> work, int fallbackMs = defaultFallbackMs);
    bool hasRun() const { return m_hasRun; }

private:
    void runNow();

    std::function<void()> m_work;
    std::unique_ptr<ClockTimers::Timer> m_fallback;
    QMetaObject::Connection m_swapped;
    bool m_hasRun = false;
};
