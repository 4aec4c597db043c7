#pragma once

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <functional>
#include <optional>

// Where the usage statistics read the time, the time zone and the locale: the system's
// (QLocale() for the locale) unless a test pins them. Main thread only.
class UsageClock {
public:
    // The current instant as milliseconds since 1970 (UTC).
    static qint64 nowMSecs();
    static QDateTime now();
    static QTimeZone timeZone();
    static QLocale locale();

    static void setNowForTesting(std::function<qint64()> now);
    static void setTimeZoneForTesting(std::optional<QTimeZone> zone);
    static void setLocaleForTesting(std::optional<QLocale> locale);
    static void resetForTesting();
};
