#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace TestSupport {

// Empty when what surrounds card in picture is the shared card shadow (black at 40 % over a
// 40-point blur, 10 points down) as drawn on a light ground; otherwise what differs. Each side
// is measured 25 points out from its middle, and the left one 55 points out, in levels of grey
// below bare, a point of the same ground beyond any shadow: the shadow reaches out that far
// on every side, deeper below than above, and ends before 55 points. A flat halo a few points
// wide leaves nothing 25 points out. Going down from the card, the depth changes by at most
// 3 levels from one point to the next: a blur fades, stacked layers show as stepped rings.
inline QString cardShadowFault(const QImage &picture, const QRectF &card, QPointF bare)
{
    const qreal dpr = picture.devicePixelRatio();
    const auto depth = [&](QPointF point) {
        return qGray(picture.pixel((bare * dpr).toPoint())) -
               qGray(picture.pixel((point * dpr).toPoint()));
    };
    const QPointF middle = card.center();
    const int below = depth({middle.x(), card.bottom() + 25});
    const int above = depth({middle.x(), card.top() - 25});
    const int beside = depth({card.left() - 25, middle.y()});
    const int beyond = depth({card.left() - 55, middle.y()});
    int steepest = 0;
    for (int down = 4; down <= 70; ++down) {
        const int step = depth({middle.x(), card.bottom() + down - 1}) -
                         depth({middle.x(), card.bottom() + down});
        steepest = std::max(steepest, std::abs(step));
    }
    const QString found = QStringLiteral("below %1, above %2, beside %3, beyond %4, steepest %5")
                              .arg(below)
                              .arg(above)
                              .arg(beside)
                              .arg(beyond)
                              .arg(steepest);
    if (above < 2 || beside < 4 || below < 8 || below <= above + 4 || beyond > 2 || steepest > 3)
        return found;
    return {};
}

} // namespace TestSupport
