#pragma once

#include "chat/ChatClock.h"

#include <QList>
#include <algorithm>
#include <optional>

// A clock that moves only when the test says so: advance() runs every timer that falls due
// on the way, in the order of their deadlines (equal deadlines in the order they were set).
class ManualChatClock final : public ChatClock {
public:
    class ManualTimer final : public Timer {
    public:
        ManualTimer(ManualChatClock &clock, std::function<void()> onTimeout)
            : m_clock(clock), m_onTimeout(std::move(onTimeout))
        {
            m_clock.m_timers << this;
        }
        ~ManualTimer() override { m_clock.m_timers.removeOne(this); }
        void start(std::chrono::milliseconds delay) override
        {
            m_due = m_clock.m_now + delay;
            m_order = ++m_clock.m_starts;
        }
        void stop() override { m_due.reset(); }
        bool isActive() const override { return m_due.has_value(); }

    private:
        friend class ManualChatClock;
        ManualChatClock &m_clock;
        std::function<void()> m_onTimeout;
        std::optional<std::chrono::milliseconds> m_due;
        quint64 m_order = 0;
    };

    std::unique_ptr<Timer> makeTimer(std::function<void()> onTimeout) override
    {
        return std::make_unique<ManualTimer>(*this, std::move(onTimeout));
    }

    std::chrono::milliseconds now() const { return m_now; }
    // Moves time on by delta, firing what falls due (a timer started by another one fires
    // too when its deadline is reached within delta).
    void advance(std::chrono::milliseconds delta)
    {
        const std::chrono::milliseconds target = m_now + delta;
        while (ManualTimer *next = nextDue(target)) {
            m_now = *next->m_due;
            next->m_due.reset();
            if (next->m_onTimeout)
                next->m_onTimeout();
        }
        m_now = target;
    }
    // Moves time on without firing anything, as an event loop held by long work; what fell
    // due fires at the next advance(), in the order of the deadlines.
    void hold(std::chrono::milliseconds delta) { m_now += delta; }
    int activeTimerCount() const
    {
        return int(std::count_if(m_timers.cbegin(), m_timers.cend(),
                                 [](const ManualTimer *t) { return t->isActive(); }));
    }

private:
    ManualTimer *nextDue(std::chrono::milliseconds target) const
    {
        ManualTimer *best = nullptr;
        for (ManualTimer *timer : m_timers) {
            if (!timer->m_due || *timer->m_due > target)
                continue;
            if (!best || *timer->m_due < *best->m_due ||
                (*timer->m_due == *best->m_due && timer->m_order < best->m_order))
                best = timer;
        }
        return best;
    }

    QList<ManualTimer *> m_timers;
    std::chrono::milliseconds m_now{0};
    quint64 m_starts = 0;
};
