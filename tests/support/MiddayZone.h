#pragma once

// Fixtures dated a few minutes or hours before now fall on the day before when a test runs just
// after midnight, and a test that expects one "Today" fails then. This moves the process into
// the whole-hour zone where it is now between 12:00 and 13:00, so that its "today" reaches back
// twelve hours whenever it runs. False when the zone did not take (no zone data).
#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace TestSupport {

inline bool useZoneNearMidday()
{
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    const int east = std::clamp(12 - utc.time().hour(), -12, 14); // hours east of UTC
    // The "Etc/GMT" names count the other way: "Etc/GMT-5" is five hours east.
    const QByteArray zone = east == 0 ? QByteArray("Etc/UTC")
                                      : "Etc/GMT" + QByteArray(east > 0 ? "-" : "+") +
                                            QByteArray::number(std::abs(east));
    qputenv("TZ", zone);
    tzset();
    return QTimeZone::systemTimeZone().offsetFromUtc(utc) == east * 3600 &&
           utc.toLocalTime().time().hour() == 12;
}

} // namespace TestSupport
