#pragma once

#include <QtGlobal>

// The queries of one calendar day of the current year that has any.
struct UsageDailyUsage {
    qint64 dayMSecs = 0; // the day's start, since 1970
    qint64 usageCount = 0;

    bool operator==(const UsageDailyUsage &) const = default;
};
