#include "ImageScreenLayout.h"

#include <algorithm>
#include <cmath>

namespace ImageScreenLayout {

int galleryColumnCount(double width)
{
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

QPointF tooltipOrigin(QSizeF size, QRectF anchor, QRectF frame)
{
    constexpr qreal gap = 6;
    qreal x = anchor.center().x() - size.width() / 2;
    qreal y = anchor.top() - gap - size.height();
    if (y < frame.top())
        y = anchor.bottom() + gap;
    x = std::max(std::min(x, frame.right() - size.width() - gap), frame.left() + gap);
    y = std::min(std::max(y, frame.top() + gap), frame.bottom() - size.height() - gap);
    return {x, y};
}

} // namespace ImageScreenLayout
