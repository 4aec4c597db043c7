#pragma once

// The adaptive columns of the project grid: as many columns of 190 to 240 points as the
// width holds, 24 apart.
namespace ProjectGridLayout {

constexpr double minimumColumnWidth = 190;
constexpr double maximumColumnWidth = 240;
constexpr double spacing = 24;

// At least one column.
int columnCount(double width);
// The width of each column at that width.
double columnWidth(double width);

} // namespace ProjectGridLayout
