#include "VideoFrameItem.h"

#include "VideoFrames.h"
#include "platform/FeatureModule.h"

#include <QPainter>

VideoFrameItem::VideoFrameItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // Qt Multimedia is a module of its own: made with the first video shown. Without it the
    // item stays empty and the player has no output.
    static FeatureModule videoModule("lanternfox-video", VideoFrames::interfaceName);
    m_frames = videoModule.entryAs<VideoFrames>();
    if (m_frames)
        m_sink = m_frames->createSink(this, [this](const QImage &image) { takeFrame(image); });
}

void VideoFrameItem::takeFrame(const QImage &image)
{
    const bool had = hasFrame();
    m_frame = image;
    if (!had)
        emit hasFrameChanged();
    update();
}

void VideoFrameItem::clear()
{
    if (m_frames)
        m_frames->dropPendingFrames(m_sink);
    if (m_frame.isNull())
        return;
    m_frame = QImage();
    emit hasFrameChanged();
    update();
}

void VideoFrameItem::paint(QPainter *painter)
{
    if (m_frame.isNull() || width() <= 0 || height() <= 0)
        return;
    // Fill the item, keeping the frame's proportions; the overflow is cut off.
    const QSizeF box(width(), height());
    const QSizeF scaled = QSizeF(m_frame.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    const QRectF target((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2,
                        scaled.width(), scaled.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipRect(QRectF(QPointF(0, 0), box));
    painter->drawImage(target, m_frame);
}

QObject *VideoFrameItem::videoSinkObject() const
{
    return m_sink;
}
