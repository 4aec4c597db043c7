#include "UsageCalendar.h"

#include <QDateTime>

namespace {

constexpr qint64 julianDayOf1970 = 2440588; // QDate(1970, 1, 1).toJulianDay()
// Years 1 to 9999: far from overflow when counted in milliseconds.
constexpr qint64 firstPlainJulianDay = 1721426;
constexpr qint64 lastPlainJulianDay = 5373484;

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

UsageCalendar::UsageCalendar(QTimeZone zone, Qt::DayOfWeek firstDayOfWeek)
    : m_zone(std::move(zone)), m_firstDay(firstDayOfWeek)
{
    if (!m_zone.isValid())
        m_zone = QTimeZone::utc();
}

UsageCalendar UsageCalendar::of(const Clock &clock)
{
    return UsageCalendar(clock.timeZone(), clock.locale().firstDayOfWeek());
}

int UsageCalendar::lookUpOffset(qint64 msecs) const
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
    m_cacheOffset = m_zone.offsetFromUtc(at);
    m_cacheFrom = std::numeric_limits<qint64>::min();
    m_cacheTo = std::numeric_limits<qint64>::max();
    if (m_zone.hasTransitions()) {
        const QTimeZone::OffsetData previous = m_zone.previousTransition(at.addMSecs(1));
        const QTimeZone::OffsetData next = m_zone.nextTransition(at);
        if (previous.atUtc.isValid())
            m_cacheFrom = previous.atUtc.toMSecsSinceEpoch();
        if (next.atUtc.isValid())
            m_cacheTo = next.atUtc.toMSecsSinceEpoch();
        // A range that does not hold the instant would answer wrongly later: cache nothing.
        if (msecs < m_cacheFrom || msecs >= m_cacheTo) {
            m_cacheFrom = 0;
            m_cacheTo = 0;
        }
    }
    return m_cacheOffset;
}

QDate UsageCalendar::localDate(qint64 msecs) const
{
    // Counted once for every stored query: no date built from its parts.
    return QDate::fromJulianDay(localJulianDay(msecs));
}

qint64 UsageCalendar::localJulianDay(qint64 msecs) const
{
    return julianDayOf1970 + floorDiv(msecs + qint64(offsetSecondsAt(msecs)) * 1000, dayMSecs);
}

qint64 UsageCalendar::startOfDay(QDate date) const
{
    // The local midnight less the offset in force then: a few operations, against Qt's
    // search of the zone's rules, for every day the daily counts and the charts show. With no
    // change of offset in the two days either side (offsets lie within 14 hours of UTC), that
    // midnight is the only one, and Qt's answer. A midnight near a change, skipped or
    // repeated, is Qt's to find.
    const qint64 julianDay = date.toJulianDay();
    if (date.isValid() && julianDay >= firstPlainJulianDay && julianDay <= lastPlainJulianDay) {
        const qint64 localMidnight = (julianDay - julianDayOf1970) * dayMSecs;
        qint64 guess = localMidnight - qint64(offsetSecondsAt(localMidnight)) * 1000;
        guess = localMidnight - qint64(offsetSecondsAt(guess)) * 1000;
        const qint64 offset = qint64(offsetSecondsAt(guess)) * 1000;
        // offsetSecondsAt() has just cached the span of one offset that holds the guess.
        if (guess + offset == localMidnight && m_cacheFrom <= guess - 2 * dayMSecs &&
            m_cacheTo > guess + 2 * dayMSecs)
            return guess;
    }
    return date.startOfDay(m_zone).toMSecsSinceEpoch();
}

qint64 UsageCalendar::startOfHour(qint64 msecs) const
{
    const qint64 offset = qint64(offsetSecondsAt(msecs)) * 1000;
    return floorDiv(msecs + offset, hourMSecs) * hourMSecs - offset;
}

QDate UsageCalendar::weekStartDate(QDate date) const
{
    const int back = (date.dayOfWeek() - int(m_firstDay) + 7) % 7;
    return date.addDays(-back);
}

qint64 UsageCalendar::startOfWeek(qint64 msecs) const
{
    return startOfDay(weekStartDate(localDate(msecs)));
}

qint64 UsageCalendar::bucketStart(UsageBucketUnit unit, qint64 msecs) const
{
    switch (unit) {
    case UsageBucketUnit::Hour:
        return startOfHour(msecs);
    case UsageBucketUnit::Day:
        return startOfDay(msecs);
    case UsageBucketUnit::Week:
        return startOfWeek(msecs);
    }
    return msecs;
}

qint64 UsageCalendar::nextBucket(UsageBucketUnit unit, qint64 bucketStart) const
{
    switch (unit) {
    case UsageBucketUnit::Hour:
        return bucketStart + hourMSecs;
    case UsageBucketUnit::Day:
        return startOfDay(localDate(bucketStart).addDays(1));
    case UsageBucketUnit::Week:
        return startOfDay(localDate(bucketStart).addDays(7));
    }
    return bucketStart + hourMSecs;
}
