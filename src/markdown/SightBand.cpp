/*
 * Computes a scroll view's band by adding one step on each side and rounding outwards to multiples
 * of it.
 */
#include "SightBand.h"

#include <cmath>

SightBand SightBand::around(qreal viewTop, qreal viewHeight)
{
    constexpr qreal step = 256;
    // A view at 300 that is 600 high gives 0 to 1280, and still does at 310.
    return {std::floor((viewTop - step) / step) * step,
            std::ceil((viewTop + viewHeight + step) / step) * step};
}
