/*
 * Maps a year onto a grid of week columns and back, from the year alone. The constructor fixes the
 * day count, Monday offset and week count, and the geometry methods are pure arithmetic on them.
 */
#include "UsageHeatmapLayout.h"

#include <algorithm>
#include <cmath>

// The members initialise in declaration order, so m_start is ready for the two after it. 2025
// starts on a Wednesday: offset 2, 365 days, ceil(367 / 7) = 53 weeks.
UsageHeatmapLayout::UsageHeatmapLayout(int year)
    : m_year(year), m_start(year, 1, 1), m_days(int(m_start.daysTo(QDate(year, 12, 31))) + 1),
      m_offset((m_start.dayOfWeek() % 7 + 1 + 5) % 7)
{
    // dayOfWeek(): Monday 1 ... Sunday 7; the offset counts from Monday whatever the locale.
    m_weeks = int(std::ceil(double(m_offset + m_days) / 7.0));
}

int UsageHeatmapLayout::gridWidth() const
{
    return m_weeks * cellSize + std::max(m_weeks - 1, 0) * gap;
}

std::optional<QDate> UsageHeatmapLayout::dayAt(int index) const
{
    if (index < m_offset || index >= m_offset + m_days)
        return std::nullopt;
    return m_start.addDays(index - m_offset);
}

int UsageHeatmapLayout::cellAt(double x, double y) const
{
    // Tested first because int() truncates towards zero: -0.5 would land in column 0.
    if (x < 0 || y < 0)
        return -1;
    const int column = int(x) / step;
    const int row = int(y) / step;
    if (column >= m_weeks || row >= 7)
        return -1;
    if (x - column * step >= cellSize || y - row * step >= cellSize)
        return -1; // in a gap
    const int index = column * 7 + row;
    return dayAt(index) ? index : -1;
}

QList<double> UsageHeatmapLayout::monthLabelCentres() const
{
    QList<double> centres;
    for (int month = 1; month <= 12; ++month) {
        const QDate first(m_year, month, 1);
        const QDate last =
            month == 12 ? QDate(m_year, 12, 31) : QDate(m_year, month + 1, 1).addDays(-1);
        const int firstColumn = (m_offset + int(m_start.daysTo(first))) / 7;
        const int lastColumn = (m_offset + int(m_start.daysTo(last))) / 7;
        // Columns 0 to 4 give 5 + 15 * 2 = 35.
        centres.append(cellSize * 0.5 + step * ((firstColumn + lastColumn) * 0.5));
    }
    return centres;
}

UsageHeatmapLayout::Shade UsageHeatmapLayout::activityShade(qint64 usage, qint64 maxValue)
{
    if (usage < 1 || maxValue < 1)
        return {false, 0.35};
    const double ratio = double(usage) / double(maxValue);
    // The bounds belong to the upper step: 33 of 100 gives 0.6.
    if (ratio < 0.33)
        return {true, 0.35};
    if (ratio < 0.66)
        return {true, 0.6};
    return {true, 0.95};
}
