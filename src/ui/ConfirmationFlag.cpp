/*
 * Raises a flag on each trigger and lowers it from timer callbacks, reusing idle timers so the
 * pool grows only to the most waits running at once.
 */
#include "ConfirmationFlag.h"

#include "core/Publish.h"

#include <algorithm>

ConfirmationFlag::ConfirmationFlag(QObject *parent) : QObject(parent) {}

ConfirmationFlag::~ConfirmationFlag() = default;

void ConfirmationFlag::setDuration(int duration)
{
    duration = qMax(0, duration);
    publish(m_duration, duration, this, &ConfirmationFlag::durationChanged);
}

void ConfirmationFlag::trigger()
{
    setActive(true);
    ++m_pendingWaits;
    emit pendingWaitsChanged();
    auto wait = std::find_if(m_waits.begin(), m_waits.end(),
                             [](const auto &timer) { return !timer->isActive(); });
    if (wait == m_waits.end()) {
        ClockTimers &clock = m_clock ? *m_clock : ClockTimers::system();
        m_waits.push_back(clock.makeTimer([this] { waitEnded(); }));
        wait = std::prev(m_waits.end());
    }
    (*wait)->start(std::chrono::milliseconds(m_duration));
}

void ConfirmationFlag::waitEnded()
{
    // With 1500 ms and triggers at 0, 1000 and 2000, the flag falls at 1500, rises at 2000 and
    // falls at 2500, when the second wait ends.
    --m_pendingWaits;
    emit pendingWaitsChanged();
    setActive(false);
}

void ConfirmationFlag::setActive(bool active)
{
    publish(m_active, active, this, &ConfirmationFlag::activeChanged);
}
