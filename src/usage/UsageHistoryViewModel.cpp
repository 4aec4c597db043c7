/*
 * Keeps the state behind one usage page and turns it into values QML can bind to. A recount by the
 * manager or a new range runs rebuild(), which copies buckets, scale, ticks and heatmap counts
 * into members; a new plot size recomputes just the points. Both hovers follow one path: a pointer
 * report stores a pending value and restarts a timer, and the timer's callback makes the pending
 * value the open popover. Exports go through the owned UsageCsvExporter, whose exported() signal
 * supplies the URL that opens the dialog.
 */
#include "UsageHistoryViewModel.h"

#include "UsageChartMath.h"
#include "UsageCsvExporter.h"
#include "UsageHeatmapLayout.h"
#include "core/AbbreviatedDate.h"
#include "core/Publish.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "usagecount/DudavaUsageManager.h"
#include "usagecount/UsageCalendar.h"

#include <QHash>
#include <QVariantMap>

namespace {

constexpr std::chrono::milliseconds hoverDelay{UsageChartMath::hoverDelayMSecs};

QVariantList toVariantList(const QList<QPointF> &points)
{
    QVariantList list;
    list.reserve(points.size());
    for (const QPointF &p : points)
        list.append(p);
    return list;
}

} // namespace

UsageHistoryViewModel::UsageHistoryViewModel(QObject *parent)
    : UsageHistoryViewModel(&DudavaUsageManager::shared(), &MainViewModel::shared(), parent)
{}

UsageHistoryViewModel::UsageHistoryViewModel(DudavaUsageManager *usage, MainViewModel *state,
                                             QObject *parent)
    : QObject(parent), m_usage(usage), m_state(state),
      m_exporter(new UsageCsvExporter(usage, state, this))
{
    ClockTimers &timers = usage ? usage->clock() : ClockTimers::system();
    // The pending point is copied even when it is empty, so resting where there is no candidate
    // closes an open popover.
    m_chartHover = timers.makeTimer([this] {
        m_activeChartPoint = m_pendingChartPoint;
        emit chartPopoverChanged();
    });
    m_heatmapHover = timers.makeTimer([this] {
        // The day is worked out when the timer fires, against the year held then; a place outside
        // the year opens nothing.
        const std::optional<QDate> day = dayOfCell(m_pendingCell);
        if (!day)
            return;
        m_activeCell = HoveredUsageCell{*day, m_cellUsage.value(m_pendingCell, 0)};
        m_activeCellIndex = m_pendingCell;
        emit heatmapPopoverChanged();
    });
    connect(m_exporter, &UsageCsvExporter::exported, this, [this](const QUrl &url) {
        m_exportedFileURL = url;
        emit exportedFileURLChanged();
    });
    if (usage)
        connect(usage, &DudavaUsageManager::recounted, this, &UsageHistoryViewModel::rebuild);
    // Fills the members once at construction, so the first bindings have data without waiting for
    // a recount.
    rebuild();
}

UsageHistoryViewModel::~UsageHistoryViewModel() = default;

void UsageHistoryViewModel::setSelectedRange(UsageRange::Value range)
{
    if (!publish(m_range, range, this, &UsageHistoryViewModel::selectedRangeChanged))
        return;
    rebuild();
}

// Asks the manager each time, so a clock replaced later is picked up here, while the two hover
// timers stay on the one they were made from.
const Clock &UsageHistoryViewModel::clock() const
{
    return m_usage ? m_usage->clock() : Clock::system();
}

QString UsageHistoryViewModel::selectedRangeTitle() const
{
    return UsageRange::title(m_range);
}

QVariantList UsageHistoryViewModel::ranges()
{
    QVariantList list;
    for (const UsageRange::Value range : UsageRange::allCases())
        list.append(QVariantMap{{QStringLiteral("value"), int(range)},
                                {QStringLiteral("title"), UsageRange::title(range)}});
    return list;
}

bool UsageHistoryViewModel::hasUsageData() const
{
    return m_usage && m_usage->hasAnyUsageData();
}

void UsageHistoryViewModel::setPlotWidth(double width)
{
    // qFuzzyCompare() ignores rounding noise in the layout's sizes, which would otherwise redo the
    // points and notify for nothing.
    if (qFuzzyCompare(width, m_plotWidth))
        return;
    m_plotWidth = width;
    emit geometryChanged();
    // Buckets, time domain and maximum do not depend on the size, so the points are enough.
    // dataChanged still has to follow, because the point lists are notified through it and not
    // through geometryChanged.
    rebuildPoints();
    emit dataChanged();
}

void UsageHistoryViewModel::setPlotHeight(double height)
{
    if (qFuzzyCompare(height, m_plotHeight))
        return;
    m_plotHeight = height;
    emit geometryChanged();
    // The area and ghost shapes read the height when asked, so they need no recomputing here, just
    // the signal below.
    rebuildPoints();
    emit dataChanged();
}

void UsageHistoryViewModel::rebuild()
{
    const qint64 now = clock().nowMSecs();
    const int hours = UsageRange::hours(m_range);
    m_buckets = m_usage ? m_usage->queryBuckets(hours) : QList<UsageBucketPoint>{};
    const UsageChartMath::Domain domain = UsageChartMath::domain(m_buckets, hours, now);
    m_domainStart = domain.start;
    m_domainEnd = domain.end;
    m_maxValue = UsageChartMath::chartMaxValue(m_buckets);
    m_tickLabels.clear();
    for (const qint64 tick : UsageChartMath::tickDates(domain))
        m_tickLabels.append(
            UsageChartMath::tickLabel(tick, hours, clock().locale(), clock().timeZone()));
    // Has to come after the domain and the maximum are set, since the points are scaled by both.
    rebuildPoints();

    const UsageCalendar calendar = UsageCalendar::of(clock());
    m_year = calendar.localDate(now).year();
    const UsageHeatmapLayout layout(m_year);
    // Keyed by Julian day, which the manager's day starts and the layout's dates can both be
    // turned into.
    QHash<qint64, int> usageByDay;
    if (m_usage) {
        for (const UsageDailyUsage &entry : m_usage->cachedDailyUsageCurrentYear())
            usageByDay[calendar.localJulianDay(entry.dayMSecs)] += int(entry.usageCount);
    }
    m_cellUsage.clear();
    m_cellUsage.reserve(layout.cellCount());
    for (int i = 0; i < layout.cellCount(); ++i) {
        const std::optional<QDate> day = layout.dayAt(i);
        // Zero is a day without queries, -1 no day at all. In 2025, which begins on a Wednesday,
        // cells 0 and 1 get -1 and cell 2 holds 1 January.
        m_cellUsage.append(day ? usageByDay.value(day->toJulianDay(), 0) : -1);
    }
    emit dataChanged();
}

void UsageHistoryViewModel::rebuildPoints()
{
    m_points = UsageChartMath::chartPoints(m_buckets, m_plotWidth, m_plotHeight,
                                           {m_domainStart, m_domainEnd}, m_maxValue);
}

QVariantList UsageHistoryViewModel::valueLabels() const
{
    QVariantList list;
    for (const int value : UsageChartMath::valueLabels(m_maxValue))
        list.append(value);
    return list;
}

QVariantList UsageHistoryViewModel::linePoints() const
{
    return toVariantList(m_points);
}

QVariantList UsageHistoryViewModel::areaPoints() const
{
    return toVariantList(UsageChartMath::areaPoints(m_points, std::max(1.0, m_plotHeight)));
}

QVariantList UsageHistoryViewModel::ghostLinePoints() const
{
    return toVariantList(UsageChartMath::ghostPoints(m_plotWidth, m_plotHeight));
}

QVariantList UsageHistoryViewModel::ghostAreaPoints() const
{
    return toVariantList(UsageChartMath::areaPoints(
        UsageChartMath::ghostPoints(m_plotWidth, m_plotHeight), std::max(1.0, m_plotHeight)));
}

QString UsageHistoryViewModel::chartPopoverTimestamp() const
{
    if (!m_activeChartPoint)
        return {};
    return UsageChartMath::hoverTimestampText(m_activeChartPoint->timestampMSecs,
                                              UsageRange::hours(m_range), clock().locale(),
                                              clock().timeZone());
}

QString UsageHistoryViewModel::chartPopoverText() const
{
    if (!m_activeChartPoint)
        return {};
    return UsageChartMath::hoverSessionText(UsageRange::hours(m_range),
                                            m_activeChartPoint->queries);
}

int UsageHistoryViewModel::heatmapYear() const
{
    return m_year;
}

int UsageHistoryViewModel::heatmapWeekCount() const
{
    return UsageHeatmapLayout(m_year).weekCount();
}

int UsageHistoryViewModel::heatmapGridWidth() const
{
    return UsageHeatmapLayout(m_year).gridWidth();
}

int UsageHistoryViewModel::maxDailyUsage() const
{
    return m_usage ? m_usage->cachedMaxDailyUsageCurrentYear() : 0;
}

QVariantList UsageHistoryViewModel::monthLabels() const
{
    const QList<double> centres = UsageHeatmapLayout(m_year).monthLabelCentres();
    const QLocale locale = clock().locale();
    QVariantList labels;
    // QLocale counts months from 1 and the list from 0, so December takes centres.at(11).
    for (int month = 1; month <= 12; ++month)
        labels.append(
            QVariantMap{{QStringLiteral("text"), locale.monthName(month, QLocale::ShortFormat)},
                        {QStringLiteral("x"), centres.at(month - 1)}});
    return labels;
}

int UsageHistoryViewModel::heatmapPopoverIndex() const
{
    return m_activeCell ? m_activeCellIndex : -1;
}

QString UsageHistoryViewModel::heatmapPopoverTimestamp() const
{
    return m_activeCell ? abbreviatedDate(m_activeCell->day, clock().locale()) : QString();
}

QString UsageHistoryViewModel::heatmapPopoverText() const
{
    if (!m_activeCell)
        return {};
    return LanguageHandler::localized(QStringLiteral("Daily Queries")) + QStringLiteral(": ") +
           QString::number(m_activeCell->usage);
}

void UsageHistoryViewModel::setWindowActive(bool active)
{
    publish(m_windowActive, active, this, &UsageHistoryViewModel::windowActiveChanged);
}

QVariantMap UsageHistoryViewModel::activityShade(int usage) const
{
    const UsageHeatmapLayout::Shade shade =
        UsageHeatmapLayout::activityShade(usage, maxDailyUsage());
    return {{QStringLiteral("brand"), shade.brand}, {QStringLiteral("opacity"), shade.opacity}};
}

void UsageHistoryViewModel::pageShown()
{
    // The recount is queued, so the new numbers arrive after this returns, through recounted() and
    // rebuild().
    if (m_usage)
        m_usage->refreshUsage();
}

void UsageHistoryViewModel::pageHidden()
{
    // Forgotten so that a pointer still at the same spot counts as a movement the next time.
    m_lastChartPointer.reset();
    // Both timers stop before the popovers close; one still running would open its popover on a
    // hidden page.
    m_chartHover->stop();
    m_heatmapHover->stop();
    m_hoveredCell = -1;
    if (m_activeCell) {
        m_activeCell.reset();
        m_activeCellIndex = -1;
        emit heatmapPopoverChanged();
    }
    if (m_activeChartPoint) {
        m_activeChartPoint.reset();
        emit chartPopoverChanged();
    }
}

void UsageHistoryViewModel::chartPointerMoved(double x, double y)
{
    if (!m_windowActive)
        return;
    // The window repeats the pointer's last position with every frame that changes the scene;
    // only a real movement, along either axis, postpones the popover, or any animation would
    // keep it shut.
    const QPointF point(x, y);
    // An empty m_lastChartPointer equals no point, so the first report after an exit goes through.
    if (m_lastChartPointer == point)
        return;
    m_lastChartPointer = point;
    scheduleChartPopover(UsageChartMath::nearestBucket(m_buckets, x, m_plotWidth, m_plotHeight,
                                                       {m_domainStart, m_domainEnd}, m_maxValue));
}

void UsageHistoryViewModel::scheduleChartPopover(std::optional<ChartHoverPoint> candidate)
{
    // An open popover keeps its old point until the timer fires, unlike the heatmap, where leaving
    // the cell closes it at once.
    m_pendingChartPoint = candidate;
    m_chartHover->start(hoverDelay); // restarts: every movement postpones the update
}

void UsageHistoryViewModel::chartPointerExited()
{
    m_lastChartPointer.reset();
    m_chartHover->stop();
    dismissChartPopover();
}

void UsageHistoryViewModel::dismissChartPopover()
{
    if (!m_activeChartPoint)
        return;
    // m_lastChartPointer stays as it is, so repeated reports of the same position do not bring the
    // popover back.
    m_activeChartPoint.reset();
    emit chartPopoverChanged();
}

std::optional<QDate> UsageHistoryViewModel::dayOfCell(int index) const
{
    return index < 0 ? std::nullopt : UsageHeatmapLayout(m_year).dayAt(index);
}

void UsageHistoryViewModel::heatmapPointerMoved(double x, double y)
{
    if (!m_windowActive)
        return;
    const int index = UsageHeatmapLayout(m_year).cellAt(x, y);
    // Movement inside one cell does not restart the delay. In a year that starts on a Monday,
    // going from x = 9 through 12 to 15 along the top row gives cells 0, -1 and 7, so the gap
    // already cancels the popover of cell 0.
    if (index == m_hoveredCell)
        return;
    if (m_hoveredCell >= 0)
        cancelHeatmapPopover(m_hoveredCell);
    m_hoveredCell = index;
    if (index >= 0)
        scheduleHeatmapPopover(index);
}

void UsageHistoryViewModel::heatmapPointerExited()
{
    if (m_hoveredCell >= 0)
        cancelHeatmapPopover(m_hoveredCell);
    m_hoveredCell = -1;
}

void UsageHistoryViewModel::scheduleHeatmapPopover(int index)
{
    m_pendingCell = index;
    m_heatmapHover->start(hoverDelay);
}

void UsageHistoryViewModel::cancelHeatmapPopover(int index)
{
    m_heatmapHover->stop();
    // The timer stops in any case, but a popover that belongs to another cell stays open.
    if (m_activeCell && m_activeCellIndex == index) {
        m_activeCell.reset();
        m_activeCellIndex = -1;
        emit heatmapPopoverChanged();
    }
}

void UsageHistoryViewModel::dismissHeatmapPopover()
{
    // m_hoveredCell is kept, so the pointer has to leave the cell before a popover can open again.
    if (m_activeCell)
        cancelHeatmapPopover(m_activeCellIndex);
}

void UsageHistoryViewModel::exportCSV()
{
    m_exporter->exportCSV();
}

void UsageHistoryViewModel::closeExportDialog()
{
    if (m_exportedFileURL.isEmpty())
        return;
    // exportDialogShown() is derived from this URL, so clearing it is what closes the dialog.
    m_exportedFileURL.clear();
    emit exportedFileURLChanged();
}

void UsageHistoryViewModel::startNewChat()
{
    if (m_state)
        m_state->newChat();
}
