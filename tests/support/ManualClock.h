#pragma once

#include "platform/ClockTimers.h"

#include <QList>
#include <algorithm>
#include <optional>

// A clock that moves only when the test says so, for reading the time and for waits alike:
// advance() runs every timer that falls due on the way, in the order of their deadlines
// (equal deadlines in the order they were set). It starts at 2025-01-01 00:00 UTC, in UTC,
// with the United States English locale, so that a test's "today" does not follow the
// machine's.
class ManualClock final : public ClockTimers {
public:
    class ManualTimer final : public Timer {
    public:
        ManualTimer(ManualClock &clock, std::function<void()> onTimeout)
            : m_clock(clock), m_onTimeout(std::move(onTimeout))
        {
            m_clock.m_timers << this;
        }
        ~ManualTimer() override { m_clock.m_timers.removeOne(this); }
        void start(std::chrono::milliseconds delay) override
        {
            m_due = m_clock.m_elapsed + delay;
            m_order = ++m_clock.m_starts;
        }
        void stop() override { m_due.reset(); }
        bool isActive() const override { return m_due.has_value(); }

    private:
        friend class ManualClock;
        ManualClock &m_clock;
        std::function<void()> m_onTimeout;
        std::optional<std::chrono::milliseconds> m_due;
        quint64 m_order = 0;
    };

    qint64 nowMSecs() const override
    {
        const qint64 now = m_startMSecs + m_elapsed.count();
        m_startMSecs += m_stepPerReading.count();
        return now;
    }
    QTimeZone timeZone() const override { return m_zone; }
    QLocale locale() const override { return m_locale; }

    std::unique_ptr<Timer> makeTimer(std::function<void()> onTimeout) override
    {
        return std::make_unique<ManualTimer>(*this, std::move(onTimeout));
    }

    // Sets the current instant without firing anything (timers keep their remaining waits).
    void setNowMSecs(qint64 msecs) { m_startMSecs = msecs - m_elapsed.count(); }
    void setNow(const QDateTime &now) { setNowMSecs(now.toMSecsSinceEpoch()); }
    void setTimeZone(const QTimeZone &zone) { m_zone = zone; }
    void setLocale(const QLocale &locale) { m_locale = locale; }
    // Each reading of the time moves it on by step afterwards (firing nothing), so that a
    // test can tell the readings apart; none by default.
    void setStepPerReading(std::chrono::milliseconds step) { m_stepPerReading = step; }

    // How far advance() and hold() have moved the clock.
    std::chrono::milliseconds elapsed() const { return m_elapsed; }
    // Moves time on by delta, firing what falls due (a timer started by another one fires
    // too when its deadline is reached within delta).
    void advance(std::chrono::milliseconds delta)
    {
        const std::chrono::milliseconds target = m_elapsed + delta;
        while (ManualTimer *next = nextDue(target)) {
            m_elapsed = *next->m_due;
            next->m_due.reset();
            if (next->m_onTimeout)
                next->m_onTimeout();
        }
        m_elapsed = target;
    }
    // Moves time on without firing anything, as an event loop held by long work; what fell
    // due fires at the next advance(), in the order of the deadlines.
    void hold(std::chrono::milliseconds delta) { m_elapsed += delta; }
    // How long until the next running timer falls due; nothing when none runs.
    std::optional<std::chrono::milliseconds> nextDueIn() const
    {
        std::optional<std::chrono::milliseconds> next;
        for (const ManualTimer *timer : m_timers) {
            if (timer->m_due && (!next || *timer->m_due - m_elapsed < *next))
                next = *timer->m_due - m_elapsed;
        }
        return next;
    }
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
    std::chrono::milliseconds m_elapsed{0};
    quint64 m_starts = 0;
    mutable qint64 m_startMSecs = 1'735'689'600'000; // 2025-01-01 00:00 UTC
    std::chrono::milliseconds m_stepPerReading{0};
    QTimeZone m_zone = QTimeZone::utc();
    QLocale m_locale{QLocale::English, QLocale::UnitedStates};
};
