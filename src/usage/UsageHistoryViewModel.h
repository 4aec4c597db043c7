#pragma once

#include "ChartHoverPoint.h"
#include "HoveredUsageCell.h"
#include "UsageRange.h"
#include "platform/ClockTimers.h"
#include "usagecount/UsageBucketPoint.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class DudavaUsageManager;
class MainViewModel;
class UsageCsvExporter;

// The state of one "Usage History" page: the chosen range, the chart's scale, points, ticks
// and hover popover, the year heatmap with its hover popover, and the CSV export's dialog.
// The page makes one when it is shown and drops it when it goes, so every visit starts at
// "5 Hours" with nothing open. Hovers open after resting 0.25 s (one restartable timer per
// kind). Main thread only.
class UsageHistoryViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(UsageRange::Value selectedRange READ selectedRange WRITE setSelectedRange NOTIFY
                   selectedRangeChanged)
    Q_PROPERTY(QString selectedRangeTitle READ selectedRangeTitle NOTIFY selectedRangeChanged)
    Q_PROPERTY(QVariantList ranges READ ranges CONSTANT)
    Q_PROPERTY(bool hasUsageData READ hasUsageData NOTIFY dataChanged)

    // The plot's size, set by the view; the points follow it.
    Q_PROPERTY(double plotWidth READ plotWidth WRITE setPlotWidth NOTIFY geometryChanged)
    Q_PROPERTY(double plotHeight READ plotHeight WRITE setPlotHeight NOTIFY geometryChanged)
    Q_PROPERTY(int chartMaxValue READ chartMaxValue NOTIFY dataChanged)
    Q_PROPERTY(QVariantList valueLabels READ valueLabels NOTIFY dataChanged)
    Q_PROPERTY(QVariantList linePoints READ linePoints NOTIFY dataChanged)
    Q_PROPERTY(QVariantList areaPoints READ areaPoints NOTIFY dataChanged)
    Q_PROPERTY(QVariantList ghostLinePoints READ ghostLinePoints NOTIFY dataChanged)
    Q_PROPERTY(QVariantList ghostAreaPoints READ ghostAreaPoints NOTIFY dataChanged)
    Q_PROPERTY(QStringList tickLabels READ tickLabels NOTIFY dataChanged)
    Q_PROPERTY(int bucketCount READ bucketCount NOTIFY dataChanged)

    Q_PROPERTY(bool chartPopoverShown READ chartPopoverShown NOTIFY chartPopoverChanged)
    Q_PROPERTY(double chartPopoverX READ chartPopoverX NOTIFY chartPopoverChanged)
    Q_PROPERTY(double chartPopoverY READ chartPopoverY NOTIFY chartPopoverChanged)
    Q_PROPERTY(QString chartPopoverTimestamp READ chartPopoverTimestamp NOTIFY chartPopoverChanged)
    Q_PROPERTY(QString chartPopoverText READ chartPopoverText NOTIFY chartPopoverChanged)

    Q_PROPERTY(int heatmapYear READ heatmapYear NOTIFY dataChanged)
    Q_PROPERTY(int heatmapWeekCount READ heatmapWeekCount NOTIFY dataChanged)
    Q_PROPERTY(int heatmapGridWidth READ heatmapGridWidth NOTIFY dataChanged)
    // Per cell: the day's count, or -1 for the places outside the year.
    Q_PROPERTY(QList<int> cellUsage READ cellUsage NOTIFY dataChanged)
    Q_PROPERTY(int maxDailyUsage READ maxDailyUsage NOTIFY dataChanged)
    // {text, x}: the short month names over their columns.
    Q_PROPERTY(QVariantList monthLabels READ monthLabels NOTIFY dataChanged)
    Q_PROPERTY(int heatmapPopoverIndex READ heatmapPopoverIndex NOTIFY heatmapPopoverChanged)
    Q_PROPERTY(
        QString heatmapPopoverTimestamp READ heatmapPopoverTimestamp NOTIFY heatmapPopoverChanged)
    Q_PROPERTY(QString heatmapPopoverText READ heatmapPopoverText NOTIFY heatmapPopoverChanged)

    Q_PROPERTY(QUrl exportedFileURL READ exportedFileURL NOTIFY exportedFileURLChanged)
    Q_PROPERTY(bool exportDialogShown READ exportDialogShown NOTIFY exportedFileURLChanged)
    // Pointer reports count only while the page's window is active.
    Q_PROPERTY(bool windowActive READ windowActive WRITE setWindowActive NOTIFY windowActiveChanged)

public:
    static constexpr double disabledExportOpacity = 0.45;

    explicit UsageHistoryViewModel(QObject *parent = nullptr);
    UsageHistoryViewModel(DudavaUsageManager *usage, MainViewModel *state,
                          QObject *parent = nullptr);
    ~UsageHistoryViewModel() override;

    UsageRange::Value selectedRange() const { return m_range; }
    void setSelectedRange(UsageRange::Value range);
    QString selectedRangeTitle() const;
    static QVariantList ranges();
    bool hasUsageData() const;

    double plotWidth() const { return m_plotWidth; }
    void setPlotWidth(double width);
    double plotHeight() const { return m_plotHeight; }
    void setPlotHeight(double height);
    int chartMaxValue() const { return m_maxValue; }
    QVariantList valueLabels() const;
    QVariantList linePoints() const;
    QVariantList areaPoints() const;
    QVariantList ghostLinePoints() const;
    QVariantList ghostAreaPoints() const;
    QStringList tickLabels() const { return m_tickLabels; }
    int bucketCount() const { return int(m_buckets.size()); }
    const QList<UsageBucketPoint> &buckets() const { return m_buckets; }

    bool chartPopoverShown() const { return m_activeChartPoint.has_value(); }
    double chartPopoverX() const { return m_activeChartPoint ? m_activeChartPoint->x : 0; }
    double chartPopoverY() const { return m_activeChartPoint ? m_activeChartPoint->y : 0; }
    QString chartPopoverTimestamp() const;
    QString chartPopoverText() const;
    std::optional<ChartHoverPoint> activeChartPoint() const { return m_activeChartPoint; }
    bool isChartHoverPending() const { return m_chartHover->isActive(); }

    int heatmapYear() const;
    int heatmapWeekCount() const;
    int heatmapGridWidth() const;
    QList<int> cellUsage() const { return m_cellUsage; }
    int maxDailyUsage() const;
    QVariantList monthLabels() const;
    int heatmapPopoverIndex() const;
    QString heatmapPopoverTimestamp() const;
    QString heatmapPopoverText() const;
    std::optional<HoveredUsageCell> activeHeatmapCell() const { return m_activeCell; }
    bool isHeatmapHoverPending() const { return m_heatmapHover->isActive(); }

    QUrl exportedFileURL() const { return m_exportedFileURL; }
    bool exportDialogShown() const { return !m_exportedFileURL.isEmpty(); }
    bool windowActive() const { return m_windowActive; }
    void setWindowActive(bool active);

    // The fill of a day: {brand: bool, opacity: number}.
    Q_INVOKABLE QVariantMap activityShade(int usage) const;

    // The page came into view: a fresh computation. It went: both hovers cancelled, both
    // popovers closed.
    Q_INVOKABLE void pageShown();
    Q_INVOKABLE void pageHidden();

    // The pointer moved over the plot, to (x, y) in the plot's own coordinates (only x picks
    // the bucket); and leaving it. Entering reports no movement.
    Q_INVOKABLE void chartPointerMoved(double x, double y);
    Q_INVOKABLE void chartPointerExited();
    // The pointer over the heatmap grid (origin at the first cell); and leaving it.
    Q_INVOKABLE void heatmapPointerMoved(double x, double y);
    Q_INVOKABLE void heatmapPointerExited();
    // A click anywhere but on the popover closes it, until the pointer rests again.
    Q_INVOKABLE void dismissChartPopover();
    Q_INVOKABLE void dismissHeatmapPopover();

    Q_INVOKABLE void exportCSV();
    Q_INVOKABLE void closeExportDialog();
    Q_INVOKABLE void startNewChat();

signals:
    void selectedRangeChanged();
    void dataChanged();
    void geometryChanged();
    void chartPopoverChanged();
    void heatmapPopoverChanged();
    void exportedFileURLChanged();
    void windowActiveChanged();

private:
    // The statistics' clock (the system's without them).
    const Clock &clock() const;
    void rebuild();
    void rebuildPoints();
    void scheduleChartPopover(std::optional<ChartHoverPoint> candidate);
    void scheduleHeatmapPopover(int index);
    void cancelHeatmapPopover(int index);
    std::optional<QDate> dayOfCell(int index) const;

    QPointer<DudavaUsageManager> m_usage;
    QPointer<MainViewModel> m_state;
    UsageCsvExporter *m_exporter = nullptr;
    UsageRange::Value m_range = UsageRange::Hours5;
    double m_plotWidth = 1;
    double m_plotHeight = 260;
    QList<UsageBucketPoint> m_buckets;
    qint64 m_domainStart = 0;
    qint64 m_domainEnd = 0;
    int m_maxValue = 10;
    QList<QPointF> m_points;
    QStringList m_tickLabels;

    int m_year = 0;
    QList<int> m_cellUsage;

    // Both on the usage manager's clock, as it is when the page is made.
    std::unique_ptr<ClockTimers::Timer> m_chartHover;
    std::optional<ChartHoverPoint> m_pendingChartPoint;
    std::optional<ChartHoverPoint> m_activeChartPoint;
    std::optional<QPointF> m_lastChartPointer;
    std::unique_ptr<ClockTimers::Timer> m_heatmapHover;
    int m_pendingCell = -1;
    int m_hoveredCell = -1;
    std::optional<HoveredUsageCell> m_activeCell;
    int m_activeCellIndex = -1;

    QUrl m_exportedFileURL;
    bool m_windowActive = true;
};
