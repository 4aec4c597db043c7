#pragma once

#include <QtGlobal>

// The part of a long text that is kept made and in the scene: the visible part of its
// scrolling view, widened by a margin and rounded to coarse steps, so that rows come in ahead
// of being seen and change only every few hundred pixels of scrolling.
struct SightBand {
    qreal top = -qInf();
    qreal bottom = qInf();

    // Around the view's visible part, from viewTop down viewHeight.
    static SightBand around(qreal viewTop, qreal viewHeight);
    bool holds(qreal itemTop, qreal itemHeight) const
    {
        return itemTop < bottom && itemTop + itemHeight >= top;
    }
    bool operator==(const SightBand &) const = default;
};
