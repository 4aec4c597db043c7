/*
 * Works out how many grid columns fit a width and how wide each becomes.
 */
#include "ProjectGridLayout.h"

#include <algorithm>
#include <cmath>

namespace ProjectGridLayout {

int columnCount(double width)
{
    if (!(width > 0))
        return 1;
    // The last column has no gap after it, hence the added spacing: 600 gives 624 / 214, so 2
    // columns.
    return std::max(1, int(std::floor((width + spacing) / (minimumColumnWidth + spacing))));
}

double columnWidth(double width)
{
    const int count = columnCount(width);
    const double fitted = (std::max(0.0, width) - spacing * (count - 1)) / count;
    return std::min(maximumColumnWidth, fitted);
}

} // namespace ProjectGridLayout
