/*
 * Derives now and nowUtc from the virtual nowMSecs and timeZone, so a clock that overrides those
 * readings gets matching date-times without further code.
 */
#include "Clock.h"

namespace {

class SystemClock final : public Clock {
public:
    qint64 nowMSecs() const override { return QDateTime::currentMSecsSinceEpoch(); }
    QTimeZone timeZone() const override { return QTimeZone::systemTimeZone(); }
    QLocale locale() const override { return QLocale(); }
    // Local time as the features always read it, not a fixed zone's.
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace

QDateTime Clock::now() const
{
    return QDateTime::fromMSecsSinceEpoch(nowMSecs(), timeZone());
}

QDateTime Clock::nowUtc() const
{
    return QDateTime::fromMSecsSinceEpoch(nowMSecs(), Qt::UTC);
}

Clock &Clock::system()
{
    // Constructed on the first call; C++ makes this initialisation safe when threads race to it.
    static SystemClock clock;
    return clock;
}
