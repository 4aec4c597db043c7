/*
 * Computes sizes from the given measures alone, keeping no state.
 */
#include "ImageScreenLayout.h"

#include <algorithm>
#include <cmath>

namespace ImageScreenLayout {

int galleryColumnCount(double width)
{
    // The last tile needs no gap, hence the 8 added: width 438 gives 446 / 223 = 2 columns, 437
    // gives 1.
    return std::max(1, int(std::floor((width + 8) / 223)));
}

int libraryColumnCount(double width)
{
    return std::max(1, int(std::floor((width + 8) / 198)));
}

double previewSide(double width)
{
    return std::clamp(width * 0.22, 176.0, 264.0);
}

double viewerPromptHeight(double room, double textHeight)
{
    constexpr double most = 80;
    return std::max(0.0, std::min({textHeight, most, room}));
}

} // namespace ImageScreenLayout
