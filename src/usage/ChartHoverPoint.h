#pragma once

#include <QtGlobal>

// The chart bucket nearest the pointer: its start, its count and its place in the plot
// (x from the left, y from the top).
struct ChartHoverPoint {
    qint64 timestampMSecs = 0;
    qint64 queries = 0;
    double x = 0;
    double y = 0;

    // Seconds since 1970.
    double id() const { return double(timestampMSecs) / 1000.0; }
    bool operator==(const ChartHoverPoint &) const = default;
};
