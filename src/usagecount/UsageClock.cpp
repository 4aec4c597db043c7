/*
 * Each getter looks first in one shared set of optional overrides and falls back to Qt's own
 * value; the setters fill that set and the reset empties it.
 */
#include "UsageClock.h"

namespace {

struct Pins {
    std::function<qint64()> now;
    std::optional<QTimeZone> zone;
    std::optional<QLocale> locale;
};

Pins &pins()
{
    static Pins value;
    return value;
}

} // namespace

qint64 UsageClock::nowMSecs()
{
    return pins().now ? pins().now() : QDateTime::currentMSecsSinceEpoch();
}

QDateTime UsageClock::now()
{
    // Uses both pins, so a fixed instant still gets the system's zone unless that is pinned too.
    return QDateTime::fromMSecsSinceEpoch(nowMSecs(), timeZone());
}

QTimeZone UsageClock::timeZone()
{
    return pins().zone ? *pins().zone : QTimeZone::systemTimeZone();
}

QLocale UsageClock::locale()
{
    return pins().locale ? *pins().locale : QLocale();
}

void UsageClock::setNowForTesting(std::function<qint64()> now)
{
    // An empty function brings the real clock back.
    pins().now = std::move(now);
}

void UsageClock::setTimeZoneForTesting(std::optional<QTimeZone> zone)
{
    pins().zone = std::move(zone);
}

void UsageClock::setLocaleForTesting(std::optional<QLocale> locale)
{
    pins().locale = std::move(locale);
}

void UsageClock::resetForTesting()
{
    pins() = Pins{};
}
