/*
 * Converts a video frame to a QImage on the processor. Formats that QImage can hold itself are
 * copied as they are; four 4:2:0 layouts are converted pixel by pixel with integer factors chosen
 * from the frame's colour range and space. The frame stays mapped for reading until the picture
 * holds its own data.
 */
#include "VideoFrameImage.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <algorithm>

namespace {

// Fixed-point (x 1024) factors from Y'CbCr to R'G'B'.
struct YuvFactors {
    int luma;  // per step of Y above black
    int crToR; // Cr to red
    int cbToG; // Cb to green (subtracted)
    int crToG; // Cr to green (subtracted)
    int cbToB; // Cb to blue
    int black; // Y of black
};

// A frame not marked full range counts as limited, and one not marked BT.709 gets the other
// matrix. In limited range Y 235 becomes (235 - 16) * 1192 / 1024, about 254.
YuvFactors factorsFor(const QVideoFrameFormat &format)
{
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    const bool hd = format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709;
    if (full)
        return hd ? YuvFactors{1024, 1613, 192, 479, 1900, 0}
                  : YuvFactors{1024, 1436, 352, 731, 1815, 0};
    return hd ? YuvFactors{1192, 1836, 218, 546, 2163, 16}
              : YuvFactors{1192, 1634, 401, 833, 2066, 16};
}

// Shifting by 10 undoes the factor 1024. Strong colours can land outside a byte, so 300 * 1024
// gives 255 and a negative value gives 0.
inline uchar clamped(int value)
{
    return uchar(std::clamp(value >> 10, 0, 255));
}

} // namespace

QImage imageOfVideoFrame(const QVideoFrame &source)
{
    // A second handle on the same frame, because map() is not const and source is.
    QVideoFrame frame(source);
    if (!frame.isValid() || !frame.map(QVideoFrame::ReadOnly))
        return {};
    const int width = frame.width();
    const int height = frame.height();
    const QVideoFrameFormat::PixelFormat pixels = frame.pixelFormat();
    QImage image;
    if (const QImage::Format direct = QVideoFrameFormat::imageFormatFromPixelFormat(pixels);
        direct != QImage::Format_Invalid) {
        // The inner QImage only wraps the mapped memory; without copy() the result would point at
        // memory given back by unmap().
        image = QImage(frame.bits(0), width, height, frame.bytesPerLine(0), direct).copy();
    } else if (pixels == QVideoFrameFormat::Format_YUV420P ||
               pixels == QVideoFrameFormat::Format_YV12 ||
               pixels == QVideoFrameFormat::Format_NV12 ||
               pixels == QVideoFrameFormat::Format_NV21) {
        const YuvFactors f = factorsFor(frame.surfaceFormat());
        const bool planar =
            pixels == QVideoFrameFormat::Format_YUV420P || pixels == QVideoFrameFormat::Format_YV12;
        // Which plane (planar) or which byte of a pair (interleaved) holds Cb.
        const bool cbFirst =
            pixels == QVideoFrameFormat::Format_YUV420P || pixels == QVideoFrameFormat::Format_NV12;
        image = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            const uchar *luma = frame.bits(0) + y * frame.bytesPerLine(0);
            const uchar *cb = nullptr;
            const uchar *cr = nullptr;
            int step = 1;
            if (planar) {
                // 3 - cbPlane is the other chroma plane: 1 gives 2 and 2 gives 1.
                const int cbPlane = cbFirst ? 1 : 2;
                cb = frame.bits(cbPlane) + (y / 2) * frame.bytesPerLine(cbPlane);
                cr = frame.bits(3 - cbPlane) + (y / 2) * frame.bytesPerLine(3 - cbPlane);
            } else {
                const uchar *pairs = frame.bits(1) + (y / 2) * frame.bytesPerLine(1);
                cb = cbFirst ? pairs : pairs + 1;
                cr = cbFirst ? pairs + 1 : pairs;
                step = 2;
            }
            auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const int l = (luma[x] - f.black) * f.luma;
                // One chroma sample serves a 2x2 block: x 4 and 5 both read sample 2, at offset 4
                // when the bytes are interleaved.
                const int u = cb[(x / 2) * step] - 128;
                const int v = cr[(x / 2) * step] - 128;
                out[x] = qRgb(clamped(l + f.crToR * v), clamped(l - f.cbToG * u - f.crToG * v),
                              clamped(l + f.cbToB * u));
            }
        }
    }
    frame.unmap();
    return image;
}
