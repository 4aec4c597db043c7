#pragma once

#include "ChartHoverPoint.h"
#include "usagecount/UsageBucketPoint.h"

#include <QList>
#include <QLocale>
#include <QPointF>
#include <QString>
#include <QTimeZone>
#include <optional>

// The rules of the usage line chart: its scale, points, ticks, hover hit and texts.
// Instants are milliseconds since 1970.
namespace UsageChartMath {

constexpr int hoverDelayMSecs = 250;
constexpr double plotHeight = 260;

// The top of the value scale: a fifth of headroom above the largest count, a multiple of 5,
// at least 10.
int chartMaxValue(const QList<UsageBucketPoint> &buckets);
// The five value labels, top to bottom: 100, 75, 50, 25 and 0 % of max, halves away from 0.
QList<int> valueLabels(int maxValue);

struct Domain {
    qint64 start = 0;
    qint64 end = 0;
    // end - start in seconds, at least 1.
    double spanSeconds() const;
};
// From the first to the last bucket; without buckets, the range's last hours up to now.
Domain domain(const QList<UsageBucketPoint> &buckets, int hours, qint64 now);
// The buckets sorted (stably) by start.
QList<UsageBucketPoint> sorted(const QList<UsageBucketPoint> &buckets);
// Each bucket's point in a w x h plot (both raised to at least 1).
QList<QPointF> chartPoints(const QList<UsageBucketPoint> &buckets, double width, double height,
                           const Domain &domain, int maxValue);
// The closed area under the points, down to the bottom edge; empty without points.
QList<QPointF> areaPoints(const QList<QPointF> &points, double height);
// The sample curve behind the empty state.
QList<QPointF> ghostPoints(double width, double height);

// Five dates spread evenly from the domain's start to its end.
QList<qint64> tickDates(const Domain &domain);
// "h AP" (hour and AM/PM) up to 24 hours, else "MMM d".
QString tickLabel(qint64 msecs, int hours, const QLocale &locale, const QTimeZone &zone);

// The bucket nearest the pointer's x (ties to the earlier one); none without buckets or width.
std::optional<ChartHoverPoint> nearestBucket(const QList<UsageBucketPoint> &buckets, double x,
                                             double width, double height, const Domain &domain,
                                             int maxValue);
// "hour" up to 24 hours, "day" up to 720, "week" beyond (English).
QString bucketLabel(int hours);
// "MMM d, h:mm AP" up to 24 hours, else "MMM d".
QString hoverTimestampText(qint64 msecs, int hours, const QLocale &locale, const QTimeZone &zone);
// "<Queries>  (<hour>): <n>", both words looked up.
QString hoverSessionText(int hours, qint64 queries);

} // namespace UsageChartMath
