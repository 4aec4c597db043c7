#pragma once

#include "core/Clock.h"

#include <QDate>
#include <QTimeZone>
#include <QtGlobal>
#include <limits>

// The widths of the usage buckets.
enum class UsageBucketUnit {
    Hour,
    Day,
    Week
};

// Calendar arithmetic of the usage statistics on instants in milliseconds since 1970: local
// hours, days and weeks of one time zone, weeks beginning on the given weekday. Hour starts
// are the local hour's start (zones with half-hour offsets and daylight-saving days
// included); the next hour is 3,600 s later, the next day or week starts at the local
// midnight of that date. The zone's offset is cached between its transitions, so long runs
// of timestamps cost one zone lookup.
class UsageCalendar {
public:
    UsageCalendar(QTimeZone zone, Qt::DayOfWeek firstDayOfWeek);
    // The clock's zone with its locale's first weekday.
    static UsageCalendar of(const Clock &clock);

    static constexpr qint64 hourMSecs = 3'600'000;
    static constexpr qint64 dayMSecs = 86'400'000;

    const QTimeZone &zone() const { return m_zone; }
    Qt::DayOfWeek firstDayOfWeek() const { return m_firstDay; }

    // The zone's offset from UTC at the instant, in seconds.
    int offsetSecondsAt(qint64 msecs) const
    {
        return msecs >= m_cacheFrom && msecs < m_cacheTo ? m_cacheOffset : lookUpOffset(msecs);
    }
    QDate localDate(qint64 msecs) const;
    // localDate(msecs).toJulianDay(), without making the date: counted for every query.
    qint64 localJulianDay(qint64 msecs) const;
    // The local midnight (or the day's first valid instant) of a date.
    qint64 startOfDay(QDate date) const;

    qint64 startOfHour(qint64 msecs) const;
    qint64 startOfDay(qint64 msecs) const { return startOfDay(localDate(msecs)); }
    qint64 startOfWeek(qint64 msecs) const;
    // The first day of the week that holds date.
    QDate weekStartDate(QDate date) const;

    qint64 bucketStart(UsageBucketUnit unit, qint64 msecs) const;
    qint64 nextBucket(UsageBucketUnit unit, qint64 bucketStart) const;

private:
    int lookUpOffset(qint64 msecs) const;

    QTimeZone m_zone;
    Qt::DayOfWeek m_firstDay;
    mutable qint64 m_cacheFrom = 0;
    mutable qint64 m_cacheTo = 0; // empty range: nothing cached yet
    mutable int m_cacheOffset = 0;
};
