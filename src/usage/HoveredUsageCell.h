#pragma once

#include <QDate>
#include <QtGlobal>

// The heatmap day under the pointer and its query count.
struct HoveredUsageCell {
    QDate day;
    qint64 usage = 0;

    bool operator==(const HoveredUsageCell &) const = default;
};
