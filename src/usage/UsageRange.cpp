/*
 * Gives the chart's ranges their order, English titles and lengths in hours, through plain
 * switches without state.
 */
#include "UsageRange.h"

namespace UsageRange {

QList<Value> allCases()
{
    return {Hours5, Hours24, Days7, Days30};
}

QString title(Value range)
{
    switch (range) {
    case Hours5:
        return QStringLiteral("5 Hours");
    case Hours24:
        return QStringLiteral("24 Hours");
    case Days7:
        return QStringLiteral("7 Days");
    case Days30:
        return QStringLiteral("30 Days");
    }
    return {};
}

int hours(Value range)
{
    switch (range) {
    case Hours5:
        return 5;
    case Hours24:
        return 24;
    case Days7:
        return 168;
    case Days30:
        return 720;
    }
    // Reached just by a value outside the enum, which then counts as five hours.
    return 5;
}

} // namespace UsageRange
