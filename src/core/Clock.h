#pragma once

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

// Where features read the time, and the time zone and locale that make their "today": the
// system's, unless a test hands in its own. ClockTimers adds waits. Code with no clock handed
// in reads Clock::system(), never the system time itself. The system clock keeps no state, so
// any thread may read it; a test's clock is read on the main thread only.
class Clock {
public:
    virtual ~Clock() = default;

    // The current instant as milliseconds since 1970 (UTC).
    virtual qint64 nowMSecs() const = 0;
    virtual QTimeZone timeZone() const = 0;
    virtual QLocale locale() const = 0;
    // The current instant in timeZone().
    virtual QDateTime now() const;
    // The current instant in UTC, for stamps that must not depend on the zone.
    QDateTime nowUtc() const;

    // The system's time and zone, with the default locale (QLocale()).
    static Clock &system();
};
