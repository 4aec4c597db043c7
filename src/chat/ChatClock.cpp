/*
 * Runs the chat clock on Qt timers: the one shared clock hands out single-shot precise timers,
 * each owned by its caller. A timer fires once per start, from the event loop.
 */
#include "ChatClock.h"

#include <QTimer>

namespace {

class SystemTimer final : public ChatClock::Timer {
public:
    explicit SystemTimer(std::function<void()> onTimeout)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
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

class SystemClock final : public ChatClock {
public:
    std::unique_ptr<Timer> makeTimer(std::function<void()> onTimeout) override
    {
        return std::make_unique<SystemTimer>(std::move(onTimeout));
    }
};

} // namespace

ChatClock &ChatClock::system()
{
    // Built on first use and kept until the program ends, so the returned reference can be held.
    static SystemClock clock;
    return clock;
}
