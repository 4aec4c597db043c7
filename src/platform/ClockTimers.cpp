/*
 * Implements the clock and its timers on the system clock and QTimer. Time queries are forwarded
 * to Clock::system(), while makeTimer() wraps a callback in a timer that its caller owns, so
 * dropping the pointer cancels the wait.
 */
#include "ClockTimers.h"

#include <QTimer>

namespace {

class SystemTimer final : public ClockTimers::Timer {
public:
    explicit SystemTimer(std::function<void()> onTimeout)
    {
        m_timer.setSingleShot(true);
        // Qt's default coarse timers may fire up to 5% early: a 1000 ms wait could end after 950.
        m_timer.setTimerType(Qt::PreciseTimer);
        // The lambda owns the callback and lives as long as the connection, which ends with
        // m_timer. An empty callback is allowed; calling it unchecked would throw.
        QObject::connect(&m_timer, &QTimer::timeout, [callback = std::move(onTimeout)] {
            if (callback)
                callback();
        });
    }
    void start(std::chrono::milliseconds delay) override { m_timer.start(delay); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SystemTimers final : public ClockTimers {
public:
    qint64 nowMSecs() const override { return Clock::system().nowMSecs(); }
    QTimeZone timeZone() const override { return Clock::system().timeZone(); }
    QLocale locale() const override { return Clock::system().locale(); }
    QDateTime now() const override { return Clock::system().now(); }
    std::unique_ptr<Timer> makeTimer(std::function<void()> onTimeout) override
    {
        return std::make_unique<SystemTimer>(std::move(onTimeout));
    }
};

} // namespace

ClockTimers &ClockTimers::system()
{
    // Made on the first call and shared by later ones.
    static SystemTimers timers;
    return timers;
}
