#pragma once

#include "core/Clock.h"

#include <chrono>
#include <functional>
#include <memory>

// A clock that also runs waits: single-shot timers that the system's event loop runs, or a
// test's own clock that it moves on by hand. Main thread only.
class ClockTimers : public Clock {
public:
    // One single-shot timer; starting it again starts the wait over. Destroying it stops it.
    class Timer {
    public:
        virtual ~Timer() = default;
        virtual void start(std::chrono::milliseconds delay) = 0;
        virtual void stop() = 0;
        virtual bool isActive() const = 0;
    };

    // A stopped timer that calls onTimeout each time its wait runs out.
    virtual std::unique_ptr<Timer> makeTimer(std::function<void()> onTimeout) = 0;

    // The system's clock with QTimer-backed timers (precise, so short waits are not cut early).
    static ClockTimers &system();
};
