#include "VideoFrames.h"
#include "platform/FeatureModuleEntry.h"

#include <QCoreApplication>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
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

inline uchar clamped(int value)
{
    return uchar(std::clamp(value >> 10, 0, 255));
}

// The frame as an RGB image; null for a format it cannot read.
QImage imageOf(const QVideoFrame &source)
{
    QVideoFrame frame(source);
    if (!frame.isValid() || !frame.map(QVideoFrame::ReadOnly))
        return {};
    const int width = frame.width();
    const int height = frame.height();
    const QVideoFrameFormat::PixelFormat pixels = frame.pixelFormat();
    QImage image;
    if (const QImage::Format direct = QVideoFrameFormat::imageFormatFromPixelFormat(pixels);
        direct != QImage::Format_Invalid) {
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

class SinkVideoFrames : public VideoFrames {
public:
    QObject *createSink(QObject *parent, std::function<void(const QImage &)> frame) override
    {
        auto *sink = new QVideoSink(parent);
        // Frames come from the player's threads and queue up for this receiver on parent's
        // thread, where dropPendingFrames can take them back out.
        auto *receiver = new QObject(sink);
        receiver->setObjectName(QString::fromLatin1(receiverName));
        QObject::connect(sink, &QVideoSink::videoFrameChanged, receiver,
                         [frame = std::move(frame)](const QVideoFrame &video) {
                             // An invalid frame (the player stopped) keeps the last picture.
                             if (!video.isValid())
                                 return;
                             const QImage image = imageOf(video);
                             if (!image.isNull())
                                 frame(image);
                         });
        return sink;
    }

    void dropPendingFrames(QObject *sink) override
    {
        if (QObject *receiver = sink ? sink->findChild<QObject *>(QString::fromLatin1(receiverName),
                                                                  Qt::FindDirectChildrenOnly)
                                     : nullptr)
            QCoreApplication::removePostedEvents(receiver, QEvent::MetaCall);
    }

private:
    static constexpr const char *receiverName = "videoFrameReceiver";
};

SinkVideoFrames frames;

} // namespace

LANTERNFOX_FEATURE_MODULE(VideoFrames::interfaceName, frames)
