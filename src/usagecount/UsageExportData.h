#pragma once

#include "UsageBucketPoint.h"

#include <QList>

// What the CSV export writes: every timestamp (ascending) and the newest 24 hour, 7 day and
// 7 week buckets of the whole history, each list oldest first and ending with now's bucket.
struct UsageExportData {
    QList<qint64> eventDates;
    QList<UsageBucketPoint> hourlyBuckets;
    QList<UsageBucketPoint> dailyBuckets;
    QList<UsageBucketPoint> weeklyBuckets;
};
