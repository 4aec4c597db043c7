#include "BlurredPictureItem.h"

#include "PictureNode.h"

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// One box pass of the given radius down every column at once: the running sums of a whole row
// move together, so the compiler makes vector instructions of each step. Outside is empty.
void columnPass(const float *__restrict in, float *__restrict out, int width, int height,
                int radius, float *__restrict sums)
{
    const float scale = 1.0f / float(2 * radius + 1);
    std::fill(sums, sums + width, 0.0f);
    for (int y = 0; y <= std::min(radius, height - 1); ++y) {
        const float *row = in + size_t(y) * width;
        for (int x = 0; x < width; ++x)
            sums[x] += row[x];
    }
    for (int y = 0; y < height; ++y) {
        float *target = out + size_t(y) * width;
        for (int x = 0; x < width; ++x)
            target[x] = sums[x] * scale;
        if (const int enter = y + radius + 1; enter < height) {
            const float *row = in + size_t(enter) * width;
            for (int x = 0; x < width; ++x)
                sums[x] += row[x];
        }
        if (const int leave = y - radius; leave >= 0) {
            const float *row = in + size_t(leave) * width;
            for (int x = 0; x < width; ++x)
                sums[x] -= row[x];
        }
    }
}

void transpose(const float *__restrict in, float *__restrict out, int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[size_t(x) * height + y] = in[size_t(y) * width + x];
}

// Three box passes each way approach a Gaussian of the given deviation. The passes across
// run down the columns of the transposed picture, so every pass is a column pass.
void gaussianBlur(float *alpha, int width, int height, qreal deviation)
{
    const int radius = int(std::lround((std::sqrt(4.0 * deviation * deviation + 1.0) - 1.0) / 2.0));
    if (radius < 1)
        return;
    // Every pass writes all of its target, so neither needs clearing first.
    const auto scratch = std::make_unique_for_overwrite<float[]>(size_t(width) * size_t(height));
    const auto sums = std::make_unique_for_overwrite<float[]>(size_t(std::max(width, height)));
    columnPass(alpha, scratch.get(), width, height, radius, sums.get());
    columnPass(scratch.get(), alpha, width, height, radius, sums.get());
    columnPass(alpha, scratch.get(), width, height, radius, sums.get());
    transpose(scratch.get(), alpha, width, height);
    columnPass(alpha, scratch.get(), height, width, radius, sums.get());
    columnPass(scratch.get(), alpha, height, width, radius, sums.get());
    columnPass(alpha, scratch.get(), height, width, radius, sums.get());
    transpose(scratch.get(), alpha, height, width);
}

// Premultiplied channels at full coverage; every value is at least 0, so adding a half and
// truncating rounds as lround does. The blur's running sums may stray a hair outside 0 to 1,
// which the whole numbers are held to; without branches, so that the loop runs as vectors.
void colourLine(const float *__restrict coverage, QRgb *__restrict line, int width, float r,
                float g, float b, float a)
{
    for (int x = 0; x < width; ++x) {
        const float c = coverage[x] * a;
        const auto channel = [c](float full) {
            return quint32(std::clamp(int(full * c + 0.5f), 0, 255));
        };
        line[x] = (channel(255) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
    }
}

} // namespace

BlurredPictureItem::BlurredPictureItem(const QColor &color, QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    m_picture.color = color;
}

QImage BlurredPictureItem::render(const Picture &picture,
                                  const std::function<void(QPainter &painter)> &drawShape)
{
    if (picture.size.isEmpty())
        return {};
    // The shape's coverage, drawn with antialiased edges, then blurred as plain numbers.
    QImage mask(picture.size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.scale(picture.scale, picture.scale);
        drawShape(painter);
    }
    const int width = mask.width();
    const int height = mask.height();
    const auto alpha = std::make_unique_for_overwrite<float[]>(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar *line = mask.constScanLine(y);
        float *target = alpha.get() + size_t(y) * width;
        for (int x = 0; x < width; ++x)
            target[x] = float(line[x]) / 255.0f;
    }
    gaussianBlur(alpha.get(), width, height, picture.blur * picture.scale / 2.0);

    QImage blurred(mask.size(), QImage::Format_ARGB32_Premultiplied);
    const float r = float(picture.color.redF()) * 255;
    const float g = float(picture.color.greenF()) * 255;
    const float b = float(picture.color.blueF()) * 255;
    const float a = float(picture.color.alphaF());
    for (int y = 0; y < height; ++y)
        colourLine(alpha.get() + size_t(y) * width, reinterpret_cast<QRgb *>(blurred.scanLine(y)),
                   width, r, g, b, a);
    return blurred;
}

void BlurredPictureItem::setMargin(qreal margin)
{
    set(m_picture.margin, margin);
}

void BlurredPictureItem::setBlur(qreal blur)
{
    set(m_picture.blur, blur);
}

void BlurredPictureItem::setOffsetX(qreal offset)
{
    set(m_picture.offset, QPointF(offset, m_picture.offset.y()));
}

void BlurredPictureItem::setOffsetY(qreal offset)
{
    set(m_picture.offset, QPointF(m_picture.offset.x(), offset));
}

void BlurredPictureItem::setColor(const QColor &color)
{
    set(m_picture.color, color);
}

void BlurredPictureItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *BlurredPictureItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    Picture wanted = m_picture;
    wanted.scale = window()->effectiveDevicePixelRatio();
    wanted.size = (QSizeF(width(), height()) * wanted.scale).toSize();
    const bool redraw = m_stale || !(wanted == m_rendered);
    m_stale = false;
    m_rendered = wanted;
    return PictureNode::update(this, oldNode, redraw, [this, &wanted] { return draw(wanted); });
}
