#pragma once

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

// Where features read the time, and the time zone and locale that make their "today": the
// system's, unless a test hands in its own. ClockTimers adds waits.
// Main thread only.
class Clock {
public:
    virtual ~Clock() = default;

    // The current instant as milliseconds since 1970 (UTC).
    virtual qint64 nowMSecs() const = 0;
    virtual QTimeZone timeZone() const = 0;
    virtual QLocale locale() const = 0;
    // The current instant in timeZone().
    virtual QDateTime now() const;

    // The system's time and zone, with the default locale (QLocale()).
    static Clock &system();
};
