/*
 * Checks the arithmetic behind the usage chart and the year heatmap, without drawing anything. For
 * the chart, buckets go through domain() for the time span and chartMaxValue() for the scale, and
 * both feed the points, ticks and hover hits. For the heatmap, a layout built from a year maps
 * between cells, dates and plot positions. Times are built in UTC and texts use a fixed US locale,
 * so the expected values don't depend on the machine's settings.
 */
#include "TestEnvironment.h"

#include "usage/UsageChartMath.h"
#include "usage/UsageHeatmapLayout.h"
#include "usage/UsageRange.h"

#include <QApplication>

namespace {

constexpr qint64 hour = 3'600'000;

qint64 utc(int y, int mo, int d, int h, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc()).toMSecsSinceEpoch();
}

// Spaces the counts one hour apart, starting at first. The position in the list thus decides the
// time, and an empty list gives no buckets.
QList<UsageBucketPoint> hourBuckets(qint64 first, const QList<qint64> &counts)
{
    QList<UsageBucketPoint> buckets;
    for (qsizetype i = 0; i < counts.size(); ++i)
        buckets.append({first + i * hour, counts[i]});
    return buckets;
}

} // namespace

// The rules of the chart and the heatmap: scale, labels, points, ticks, hits, geometry, shades.
class TestUsageChartMath : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // The rows fit a fifth of headroom, rounded up to a multiple of 5, with 10 as the least. For
    // example 12 gives 14.4 and so 15, 13 gives 15.6 and so 20, and 25 gives exactly 30, which
    // stays 30.
    void theScaleLeavesHeadroomOnMultiplesOfFive_data()
    {
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("max");
        for (int n = 0; n <= 8; ++n)
            QTest::addRow("%d", n) << n << 10;
        for (int n : {9, 12})
            QTest::addRow("%d", n) << n << 15;
        QTest::newRow("13") << 13 << 20;
        QTest::newRow("20") << 20 << 25;
        QTest::newRow("25") << 25 << 30;
        QTest::newRow("100") << 100 << 120;
        QTest::newRow("101") << 101 << 125;
    }

    void theScaleLeavesHeadroomOnMultiplesOfFive()
    {
        QFETCH(int, largest);
        QFETCH(int, max);
        // The tested count sits in the middle, so looking at just the first or last bucket would
        // fail. In row "0" the largest count is really the neighbouring 1, which also gives 10.
        QCOMPARE(UsageChartMath::chartMaxValue(hourBuckets(0, {1, largest, 0})), max);
    }

    void theScaleAndLabelsWithoutBuckets()
    {
        QCOMPARE(UsageChartMath::chartMaxValue({}), 10);
        // Labels run from the top down in quarters of the scale, rounded to whole numbers with
        // halves going up: 10, 7.5, 5, 2.5 and 0 become 10, 8, 5, 3 and 0.
        QCOMPARE(UsageChartMath::valueLabels(10), (QList<int>{10, 8, 5, 3, 0}));
        QCOMPARE(UsageChartMath::valueLabels(15), (QList<int>{15, 11, 8, 4, 0}));
        QCOMPARE(UsageChartMath::valueLabels(125), (QList<int>{125, 94, 63, 31, 0}));
    }

    void pointsAndAreaFillThePlot()
    {
        const QList<UsageBucketPoint> buckets = hourBuckets(utc(2025, 3, 5, 9), {0, 5, 10});
        const UsageChartMath::Domain domain = UsageChartMath::domain(buckets, 5, 0);
        const QList<QPointF> points = UsageChartMath::chartPoints(buckets, 600, 260, domain, 10);
        // y grows downwards, so a count of 0 lies at 260 and the full scale of 10 at 0. The middle
        // bucket is halfway in time and in count: 300 and 130.
        QCOMPARE(points, (QList<QPointF>{{0, 260}, {300, 130}, {600, 0}}));
        QCOMPARE(UsageChartMath::areaPoints(points, 260).first(), QPointF(0, 260));
        // The outline has the curve's three points at index 1 to 3, between two added corners on
        // the baseline. Index 4 is the corner below the last point.
        QCOMPARE(UsageChartMath::areaPoints(points, 260).at(4), QPointF(600, 260));
        QVERIFY(UsageChartMath::areaPoints({}, 260).isEmpty());
        // One bucket: a span of 1 s, every point at x = 0.
        const QList<UsageBucketPoint> one = hourBuckets(utc(2025, 3, 5, 9), {3});
        QCOMPARE(UsageChartMath::chartPoints(one, 600, 260, UsageChartMath::domain(one, 5, 0), 10)
                     .first()
                     .x(),
                 0.0);
        // No buckets: the range's hours up to now.
        const UsageChartMath::Domain empty = UsageChartMath::domain({}, 5, utc(2025, 3, 5, 14));
        // With no data the span ends at the given time and reaches back by the range: 14:00 less 5
        // hours is 9:00.
        QCOMPARE(empty.start, utc(2025, 3, 5, 9));
    }

    void theGhostCurveOfTheEmptyState()
    {
        const QList<QPointF> ghost = UsageChartMath::ghostPoints(600, 260);
        // The curve scales with the plot. The second point, for instance, lies at 0.14 of 600 and
        // 0.66 of 260.
        const QList<QPointF> expected{{0, 202.8},   {84, 171.6},  {180, 189.8}, {276, 140.4},
                                      {372, 150.8}, {456, 109.2}, {600, 93.6}};
        QCOMPARE(ghost.size(), expected.size());
        for (qsizetype i = 0; i < ghost.size(); ++i) {
            // qFuzzyCompare compares relative to the size of the values and is no use against
            // zero. The first x is 0, hence the 1 added on both sides; no y is 0, so the next line
            // does without.
            QVERIFY(qFuzzyCompare(ghost[i].x() + 1, expected[i].x() + 1));
            QVERIFY(qFuzzyCompare(ghost[i].y(), expected[i].y()));
        }
    }

    void fiveHourTicksReadAsHours()
    {
        // At 14:20 the buckets run from 9:00 to 14:00.
        const QList<UsageBucketPoint> buckets = hourBuckets(utc(2025, 3, 5, 9), {0, 0, 0, 0, 0, 0});
        // The given time of 14:20 has no effect here, because the domain comes from the buckets
        // when there are some. The 5 hours from 9:00 to 14:00 are cut into four steps of 75
        // minutes.
        const QList<qint64> ticks =
            UsageChartMath::tickDates(UsageChartMath::domain(buckets, 5, utc(2025, 3, 5, 14, 20)));
        QCOMPARE(ticks, (QList<qint64>{utc(2025, 3, 5, 9), utc(2025, 3, 5, 10, 15),
                                       utc(2025, 3, 5, 11, 30), utc(2025, 3, 5, 12, 45),
                                       utc(2025, 3, 5, 14)}));
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QStringList labels;
        for (qint64 t : ticks)
            labels.append(UsageChartMath::tickLabel(t, 5, us, QTimeZone::utc()));
        // The hour is cut off, not rounded: 11:30 reads "11 AM" and 12:45 reads "12 PM". Uneven
        // steps between the labels are therefore expected.
        QCOMPARE(labels, (QStringList{"9 AM", "10 AM", "11 AM", "12 PM", "2 PM"}));
        QCOMPARE(UsageChartMath::tickLabel(utc(2025, 3, 5, 9), 720, us, QTimeZone::utc()),
                 QStringLiteral("Mar 5"));
    }

    void theNearestBucketTiesToTheEarlier_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("bucket");
        QTest::newRow("left edge") << 0.0 << 0;
        QTest::newRow("left of the plot") << -20.0 << 0;
        QTest::newRow("right edge") << 600.0 << 4;
        QTest::newRow("right of the plot") << 900.0 << 4;
        // Five buckets over a width of 600 lie 150 apart, so 225 is exactly midway between bucket
        // 1 at 150 and bucket 2 at 300. Half a unit further, the later one wins.
        QTest::newRow("halfway between 1 and 2") << 225.0 << 1;
        QTest::newRow("just past halfway") << 225.5 << 2;
    }

    void theNearestBucketTiesToTheEarlier()
    {
        QFETCH(double, x);
        QFETCH(int, bucket);
        const QList<UsageBucketPoint> buckets = hourBuckets(utc(2025, 3, 5, 9), {1, 2, 3, 4, 5});
        const UsageChartMath::Domain domain = UsageChartMath::domain(buckets, 5, 0);
        const std::optional<ChartHoverPoint> hit =
            UsageChartMath::nearestBucket(buckets, x, 600, 260, domain, 10);
        QVERIFY(hit);
        QCOMPARE(hit->timestampMSecs, buckets[bucket].timestampMSecs);
        QCOMPARE(hit->queries, buckets[bucket].queryCount);
        // The hit reports the bucket's own position and not the pointer's: for x = -20 it is 0,
        // for x = 900 it is 600.
        QCOMPARE(hit->x, 150.0 * bucket);
        // The counts are 1 to 5, so bucket 1 holds 2 queries and lies at 260 * 0.8 = 208 on the
        // scale of 10.
        QCOMPARE(hit->y, 260.0 * (1 - double(bucket + 1) / 10));
        // No hit without buckets, and none in a plot of width 0, where no position can be worked
        // out.
        QVERIFY(!UsageChartMath::nearestBucket({}, x, 600, 260, domain, 10));
        QVERIFY(!UsageChartMath::nearestBucket(buckets, x, 0, 260, domain, 10));
    }

    void hoverTextsNameTheBucket()
    {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(UsageChartMath::hoverSessionText(24, 3), QStringLiteral("Queries  (hour): 3"));
        QCOMPARE(UsageChartMath::hoverSessionText(168, 12), QStringLiteral("Queries  (day): 12"));
        QCOMPARE(UsageChartMath::hoverTimestampText(utc(2025, 3, 5, 14), 24, us, QTimeZone::utc()),
                 QStringLiteral("Mar 5, 2:00 PM"));
        QCOMPARE(UsageChartMath::hoverTimestampText(utc(2025, 3, 5, 14), 168, us, QTimeZone::utc()),
                 QStringLiteral("Mar 5"));
        // The range in hours picks the bucket's size: hours for 5 and 24, days for 168 and 720,
        // weeks from 721.
        QCOMPARE(UsageChartMath::bucketLabel(5), QStringLiteral("hour"));
        QCOMPARE(UsageChartMath::bucketLabel(720), QStringLiteral("day"));
        QCOMPARE(UsageChartMath::bucketLabel(721), QStringLiteral("week"));
        QStringList titles;
        QList<int> hours;
        for (UsageRange::Value range : UsageRange::allCases()) {
            titles.append(UsageRange::title(range));
            hours.append(UsageRange::hours(range));
        }
        QCOMPARE(titles, (QStringList{"5 Hours", "24 Hours", "7 Days", "30 Days"}));
        QCOMPARE(hours, (QList<int>{5, 24, 168, 720}));
    }

    // Weeks start on Monday, so offset is the number of blank cells before 1 January. Columns are
    // offset plus days, divided by 7 and rounded up: 2023 needs 6 + 365 = 371 cells, exactly 53
    // columns, while 2040 needs 372 and so a 54th. A column takes 15 units and the last one drops
    // its gap of 5: 53 * 15 - 5 = 790.
    void theYearGridHasItsColumns_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("weeks");
        QTest::addColumn<int>("width");
        QTest::newRow("2023 (Sunday)") << 2023 << 6 << 53 << 790;
        QTest::newRow("2024 (Monday)") << 2024 << 0 << 53 << 790;
        QTest::newRow("2025 (Wednesday)") << 2025 << 2 << 53 << 790;
        QTest::newRow("2040 (leap, Sunday)") << 2040 << 6 << 54 << 805;
    }

    void theYearGridHasItsColumns()
    {
        QFETCH(int, year);
        QFETCH(int, offset);
        QFETCH(int, weeks);
        QFETCH(int, width);
        const UsageHeatmapLayout layout(year);
        QCOMPARE(layout.firstWeekdayOffset(), offset);
        QCOMPARE(layout.weekCount(), weeks);
        QCOMPARE(layout.gridWidth(), width);
        // Cells outside the year have no date. These checks take the cells right before and after
        // it; for 2024, where the offset is 0, the first one asks for index -1.
        QVERIFY(!layout.dayAt(offset - 1));
        QCOMPARE(layout.dayAt(offset), QDate(year, 1, 1));
        QCOMPARE(layout.dayAt(offset + layout.daysInYear() - 1), QDate(year, 12, 31));
        QVERIFY(!layout.dayAt(offset + layout.daysInYear()));
    }

    void monthLabelsCentreOverTheirColumns()
    {
        // A label is centred over the columns its month touches, shared ones included. January
        // 2025 fills cells 2 to 32, so columns 0 to 4, from 0 to 70 with the centre at 35.
        // February starts in column 4 again and ends in column 8: 60 to 130, centre 95.
        QCOMPARE(UsageHeatmapLayout(2025).monthLabelCentres(),
                 (QList<double>{35, 95, 162.5, 230, 290, 357.5, 425, 485, 560, 620, 680, 755}));
    }

    void pointsFindTheirCell()
    {
        const UsageHeatmapLayout layout(2025);
        // Cell numbers run down the columns, seven to a column. y = 32 falls in the third row,
        // which starts at 30, and x = 17 in the column that starts at 15.
        QCOMPARE(layout.cellAt(2, 32), 2);   // column 0, row 2: 1 January
        QCOMPARE(layout.cellAt(17, 2), 7);   // column 1, Monday 6 January
        QCOMPARE(layout.cellAt(12, 2), -1);  // the gap between columns
        QCOMPARE(layout.cellAt(2, 2), -1);   // before 1 January
        QCOMPARE(layout.cellAt(800, 2), -1); // past the grid
        QCOMPARE(layout.dayAt(7), QDate(2025, 1, 6));
    }

    // The shade depends on the share of the busiest day, with steps between 32 and 33 and between
    // 65 and 66 percent. Days without queries have the same 0.35 as the faintest used days, so the
    // brand flag is what tells them apart. A maximum of 0 must not lead to a division.
    void shadesFollowTheBusiestDay_data()
    {
        QTest::addColumn<int>("usage");
        QTest::addColumn<int>("max");
        QTest::addColumn<bool>("brand");
        QTest::addColumn<double>("opacity");
        QTest::newRow("no queries in the year") << 0 << 0 << false << 0.35;
        QTest::newRow("a quiet day") << 0 << 100 << false << 0.35;
        QTest::newRow("32 of 100") << 32 << 100 << true << 0.35;
        QTest::newRow("33 of 100") << 33 << 100 << true << 0.6;
        QTest::newRow("65 of 100") << 65 << 100 << true << 0.6;
        QTest::newRow("66 of 100") << 66 << 100 << true << 0.95;
        QTest::newRow("100 of 100") << 100 << 100 << true << 0.95;
        QTest::newRow("1 of 1") << 1 << 1 << true << 0.95;
    }

    void shadesFollowTheBusiestDay()
    {
        QFETCH(int, usage);
        QFETCH(int, max);
        QFETCH(bool, brand);
        QFETCH(double, opacity);
        QCOMPARE(UsageHeatmapLayout::activityShade(usage, max),
                 (UsageHeatmapLayout::Shade{brand, opacity}));
    }
};

LANTERNFOX_TEST_MAIN(TestUsageChartMath)
#include "tst_UsageChartMath.moc"
