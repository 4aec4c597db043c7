/*
 * Computes what the usage line chart draws: the value scale, the time domain, the curve and its
 * area, the ticks and the bucket under the pointer. Callers get maxValue from chartMaxValue and a
 * Domain from domain, then pass the same two to chartPoints and nearestBucket, so the hover mark
 * falls on the drawn curve. Buckets may come in any order, as the functions that depend on order
 * sort a copy.
 */
#include "UsageChartMath.h"

#include "shell/LanguageHandler.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace UsageChartMath {

int chartMaxValue(const QList<UsageBucketPoint> &buckets)
{
    qint64 largest = 0;
    for (const UsageBucketPoint &b : buckets)
        largest = std::max(largest, b.queryCount);
    const qint64 x =
        (buckets.isEmpty() || largest < 6) ? 6 : qint64(std::ceil(double(largest) * 1.2));
    // Rounds up to whole fives: a largest count of 23 gives 27.6, x 28, c 6 and a top of 30. An x
    // of 10 or less gives c below 3 and a top of 10.
    const qint64 c = (x + 4) / 5;
    return c < 3 ? 10 : int(5 * c);
}

QList<int> valueLabels(int maxValue)
{
    QList<int> labels;
    // With a maximum of 10 the labels are 10, 8, 5, 3 and 0, as 7.5 and 2.5 round up.
    for (const int percent : {100, 75, 50, 25, 0})
        labels.append(int(std::round(double(percent) * double(maxValue) / 100.0)));
    return labels;
}

double Domain::spanSeconds() const
{
    // A single bucket has start equal to end; the floor of one second keeps the divisions by the
    // span defined.
    return std::max(1.0, double(end - start) / 1000.0);
}

Domain domain(const QList<UsageBucketPoint> &buckets, int hours, qint64 now)
{
    // hours is widened before the product: 720 hours are 2,592,000,000 ms, more than a 32-bit int
    // holds.
    if (buckets.isEmpty())
        return {now - qint64(hours) * 3'600'000, now};
    const QList<UsageBucketPoint> ordered = sorted(buckets);
    return {ordered.first().timestampMSecs, ordered.last().timestampMSecs};
}

QList<UsageBucketPoint> sorted(const QList<UsageBucketPoint> &buckets)
{
    QList<UsageBucketPoint> ordered = buckets;
    // Buckets with equal times keep their given order, which also decides which of them
    // nearestBucket picks.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) {
        return a.timestampMSecs < b.timestampMSecs;
    });
    return ordered;
}

namespace {

// Maps time to x and count to y, with y growing downwards. In a 400 x 260 plot over 24 hours, a
// bucket 6 hours after the start with 15 queries of a maximum of 30 lies at (100, 130). A count
// above maxValue gets a negative y.
QPointF pointOf(const UsageBucketPoint &bucket, double width, double height, const Domain &domain,
                int maxValue)
{
    const double x =
        width * (double(bucket.timestampMSecs - domain.start) / 1000.0) / domain.spanSeconds();
    const double y = height * (1.0 - double(bucket.queryCount) / double(std::max(1, maxValue)));
    return {x, y};
}

} // namespace

QList<QPointF> chartPoints(const QList<UsageBucketPoint> &buckets, double width, double height,
                           const Domain &domain, int maxValue)
{
    const double w = std::max(1.0, width);
    const double h = std::max(1.0, height);
    QList<QPointF> points;
    for (const UsageBucketPoint &bucket : sorted(buckets))
        points.append(pointOf(bucket, w, h, domain, maxValue));
    return points;
}

QList<QPointF> areaPoints(const QList<QPointF> &points, double height)
{
    if (points.isEmpty())
        return {};
    QList<QPointF> area;
    // Runs from the bottom edge under the first point along the curve to the bottom under the
    // last, then back to the start to close the outline.
    area.append({points.first().x(), height});
    area.append(points);
    area.append({points.last().x(), height});
    area.append({points.first().x(), height});
    return area;
}

QList<QPointF> ghostPoints(double width, double height)
{
    // Fractions of the width and of the height from the top, so the shrinking ys draw a rising
    // curve.
    static constexpr double xs[] = {0, 0.14, 0.30, 0.46, 0.62, 0.76, 1.0};
    static constexpr double ys[] = {0.78, 0.66, 0.73, 0.54, 0.58, 0.42, 0.36};
    const double w = std::max(1.0, width);
    const double h = std::max(1.0, height);
    QList<QPointF> points;
    for (int i = 0; i < 7; ++i)
        points.append({xs[i] * w, ys[i] * h});
    return points;
}

QList<qint64> tickDates(const Domain &domain)
{
    QList<qint64> ticks;
    // Uses the plain difference without the one-second floor, so a domain of zero length gives
    // five equal dates. A 24-hour domain gives ticks at 0, 6, 12, 18 and 24 hours.
    const double span = double(domain.end - domain.start);
    for (int i = 0; i < 5; ++i)
        ticks.append(domain.start + qint64(std::llround(double(i) * 0.25 * span)));
    return ticks;
}

QString tickLabel(qint64 msecs, int hours, const QLocale &locale, const QTimeZone &zone)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(msecs, zone);
    return locale.toString(at, hours <= 24 ? QStringLiteral("h AP") : QStringLiteral("MMM d"));
}

std::optional<ChartHoverPoint> nearestBucket(const QList<UsageBucketPoint> &buckets, double x,
                                             double width, double height, const Domain &domain,
                                             int maxValue)
{
    // Written as a negation so that a NaN width is refused as well.
    if (buckets.isEmpty() || !(width > 0))
        return std::nullopt;
    const QList<UsageBucketPoint> ordered = sorted(buckets);
    const double clamped = x <= 0 ? 0 : std::min(x, width);
    const double span = domain.spanSeconds();
    // The inverse of the x in pointOf: x 100 of 400 over 24 hours means 6 hours after the start. A
    // pointer outside the plot was clamped to its nearer edge.
    const double target = double(domain.start) / 1000.0 + clamped / width * span;
    qsizetype best = 0;
    double bestDistance = std::fabs(double(ordered.first().timestampMSecs) / 1000.0 - target);
    for (qsizetype i = 1; i < ordered.size(); ++i) {
        const double distance = std::fabs(double(ordered[i].timestampMSecs) / 1000.0 - target);
        // Strictly less, so on a tie the earlier bucket stays.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    const UsageBucketPoint &bucket = ordered[best];
    // Takes width and height as given, while chartPoints raises them to 1; the two agree from a
    // size of 1 upwards.
    const QPointF point = pointOf(bucket, width, height, domain, maxValue);
    return ChartHoverPoint{bucket.timestampMSecs, bucket.queryCount, point.x(), point.y()};
}

// hoverSessionText uses the result as its lookup text, so changing a word here also changes what
// is looked up.
QString bucketLabel(int hours)
{
    if (hours <= 24)
        return QStringLiteral("hour");
    if (hours <= 720)
        return QStringLiteral("day");
    return QStringLiteral("week");
}

QString hoverTimestampText(qint64 msecs, int hours, const QLocale &locale, const QTimeZone &zone)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(msecs, zone);
    return locale.toString(at, hours <= 24 ? QStringLiteral("MMM d, h:mm AP")
                                           : QStringLiteral("MMM d"));
}

QString hoverSessionText(int hours, qint64 queries)
{
    // Only the two words are localized; the number is plain digits without grouping, 12345 and not
    // 12,345.
    return LanguageHandler::localized(QStringLiteral("Queries")) + QStringLiteral("  (") +
           LanguageHandler::localized(bucketLabel(hours)) + QStringLiteral("): ") +
           QString::number(queries);
}

} // namespace UsageChartMath
