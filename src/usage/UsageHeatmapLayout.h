#pragma once

#include <QDate>
#include <QList>
#include <optional>

// The geometry of the year heatmap: week columns of seven days, Monday in row 0, cells 10
// wide with gaps of 5. Cell index = column * 7 + row.
class UsageHeatmapLayout {
public:
    static constexpr int cellSize = 10;
    static constexpr int gap = 5;
    static constexpr int step = cellSize + gap;
    static constexpr int monthRowHeight = 18;
    static constexpr int monthRowGap = 8;
    static constexpr int minBoxHeight = 158;

    explicit UsageHeatmapLayout(int year);

    int year() const { return m_year; }
    QDate startOfYear() const { return m_start; }
    int daysInYear() const { return m_days; }
    // Places before 1 January in the first column: Monday 0 ... Sunday 6.
    int firstWeekdayOffset() const { return m_offset; }
    int weekCount() const { return m_weeks; }
    int gridWidth() const;
    int cellCount() const { return m_weeks * 7; }
    // The day of a cell; none for the places before 1 January and after 31 December.
    std::optional<QDate> dayAt(int index) const;
    // The cell under a point of the grid (x from the first column, y from the first row);
    // -1 between cells, outside the grid and on the places outside the year.
    int cellAt(double x, double y) const;
    // The centres of the twelve month labels over the columns each month touches.
    QList<double> monthLabelCentres() const;

    struct Shade {
        bool brand = false; // brandBase, else miscBorder
        double opacity = 0.35;
        bool operator==(const Shade &) const = default;
    };
    // The fill of a day with `usage` queries when the busiest day of the year had maxValue.
    static Shade activityShade(qint64 usage, qint64 maxValue);

private:
    int m_year;
    QDate m_start;
    int m_days;
    int m_offset;
    int m_weeks;
};
