/*
 * Turns a rounded rectangle into a blurred, coloured bitmap and paints it on the item. The setters
 * edit one shared shape in points and ask for a repaint only on a real change. paint() copies that
 * shape, adds the window's pixel ratio and the size in device pixels, and calls render() only when
 * the copy differs from the one last drawn. render() goes from an antialiased coverage mask
 * through a blur in floats to premultiplied pixels.
 */
#include "SoftShadowItem.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One pass of a running-sum box blur of the given radius over `count` values `stride` apart.
void boxPass(const float *in, float *out, int count, int stride, int radius)
{
    // The divisor is the full window even at the borders, where part of it lies outside and counts
    // as zero, so the shadow fades out there.
    const float scale = 1.0f / float(2 * radius + 1);
    float sum = 0;
    // Outside the picture is empty.
    for (int i = 0; i <= std::min(radius, count - 1); ++i)
        sum += in[i * stride];
    // The sum slides along, so the cost does not grow with the radius. Radius 1 over 0, 3, 0 gives
    // 1, 1, 1. Input and output must be separate buffers, because values leaving the window are
    // read after their places in the output are written.
    for (int i = 0; i < count; ++i) {
        out[i * stride] = sum * scale;
        const int enter = i + radius + 1;
        const int leave = i - radius;
        if (enter < count)
            sum += in[enter * stride];
        if (leave >= 0)
            sum -= in[leave * stride];
    }
}

// Three box passes each way approach a Gaussian of the given deviation.
void gaussianBlur(std::vector<float> &alpha, int width, int height, qreal deviation)
{
    // Three boxes of width w have a variance of (w * w - 1) / 4 together; solved for w = 2 *
    // radius + 1. Deviation 6 gives w of about 12.04 and a radius of 5.52, rounded to 6.
    const int radius = int(std::lround((std::sqrt(4.0 * deviation * deviation + 1.0) - 1.0) / 2.0));
    if (radius < 1)
        return;
    std::vector<float> scratch(alpha.size());
    // Rows go from alpha to scratch and columns back again, so each round ends in alpha without a
    // copy.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxPass(alpha.data() + y * width, scratch.data() + y * width, width, 1, radius);
        for (int x = 0; x < width; ++x)
            boxPass(scratch.data() + x, alpha.data() + x, height, width, radius);
    }
}

} // namespace

SoftShadowItem::SoftShadowItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    m_shape.color = QColor(0, 0, 0, 64);
}

QImage SoftShadowItem::render(const Shape &shape)
{
    if (shape.size.isEmpty())
        return {};
    const int width = shape.size.width();
    const int height = shape.size.height();
    // The card's coverage, drawn with antialiased edges, then blurred as plain numbers.
    QImage mask(shape.size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner scope ends the painter before the mask's pixels are read.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(shape.scale, shape.scale);
        // The painter is scaled, so the card is laid out in points: 200 pixels at scale 2 are 100
        // points.
        const QSizeF points = QSizeF(shape.size) / shape.scale;
        const QRectF card = QRectF(QPointF(0, 0), points)
                                .adjusted(shape.margin, shape.margin, -shape.margin, -shape.margin)
                                .translated(shape.offset);
        QPainterPath path;
        path.addRoundedRect(card, shape.radius, shape.radius);
        painter.fillPath(path, Qt::black);
    }
    std::vector<float> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        // Image rows may be padded while the float array is packed, so each row's start is asked
        // for.
        const uchar *line = mask.constScanLine(y);
        for (int x = 0; x < width; ++x)
            alpha[size_t(y) * width + x] = float(line[x]) / 255.0f;
    }
    gaussianBlur(alpha, width, height, shape.blur * shape.scale / 2.0);

    QImage picture(shape.size, QImage::Format_ARGB32_Premultiplied);
    // Premultiplied channels at full coverage; every value is at least 0, so adding a half and
    // truncating rounds as lround does, without a library call per channel (the splash draws
    // this before its first frame).
    const float r = float(shape.color.redF()) * 255;
    const float g = float(shape.color.greenF()) * 255;
    const float b = float(shape.color.blueF()) * 255;
    const float a = float(shape.color.alphaF());
    const auto rounded = [](float value) { return int(value + 0.5f); };
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        const float *in = alpha.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            // The clamp removes the running sum's small float errors, which could otherwise push a
            // channel out of its range.
            const float coverage = std::clamp(in[x], 0.0f, 1.0f) * a;
            line[x] = qRgba(rounded(r * coverage), rounded(g * coverage), rounded(b * coverage),
                            rounded(coverage * 255));
        }
    }
    return picture;
}

template <class T> void SoftShadowItem::set(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
    update();
}

void SoftShadowItem::setMargin(qreal margin)
{
    set(m_shape.margin, margin);
}

void SoftShadowItem::setRadius(qreal radius)
{
    set(m_shape.radius, radius);
}

void SoftShadowItem::setBlur(qreal blur)
{
    set(m_shape.blur, blur);
}

void SoftShadowItem::setOffsetX(qreal offset)
{
    // The whole point is copied and compared, so the other coordinate stays as it was.
    QPointF moved = m_shape.offset;
    moved.setX(offset);
    set(m_shape.offset, moved);
}

void SoftShadowItem::setOffsetY(qreal offset)
{
    QPointF moved = m_shape.offset;
    moved.setY(offset);
    set(m_shape.offset, moved);
}

void SoftShadowItem::setColor(const QColor &color)
{
    set(m_shape.color, color);
}

void SoftShadowItem::paint(QPainter *painter)
{
    Shape wanted = m_shape;
    wanted.scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    wanted.size = (QSizeF(width(), height()) * wanted.scale).toSize();
    if (m_picture.isNull() || !(wanted == m_rendered)) {
        m_picture = render(wanted);
        // With the ratio set, the picture is drawn at its size in points, not in device pixels.
        m_picture.setDevicePixelRatio(wanted.scale);
        m_rendered = wanted;
    }
    if (!m_picture.isNull())
        painter->drawImage(QPointF(0, 0), m_picture);
}
