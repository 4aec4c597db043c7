#include "VideoFrameItem.h"

#include <QPainter>
#include <QVideoFrame>

VideoFrameItem::VideoFrameItem(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_sink(new QVideoSink(this))
{
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoFrameItem::takeFrame);
}

void VideoFrameItem::takeFrame(const QVideoFrame &frame)
{
    const bool had = hasFrame();
    // An invalid frame (the player stopped) keeps the last picture.
    if (!frame.isValid())
        return;
    QImage image = frame.toImage();
    if (image.isNull())
        return;
    m_frame = std::move(image);
    if (!had)
        emit hasFrameChanged();
    update();
}

void VideoFrameItem::paint(QPainter *painter)
{
    if (m_frame.isNull() || width() <= 0 || height() <= 0)
        return;
    // Fill the item, keeping the frame's proportions; the overflow is cut off.
    const QSizeF box(width(), height());
    QSizeF scaled = QSizeF(m_frame.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    const QRectF target((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2,
                        scaled.width(), scaled.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipRect(QRectF(QPointF(0, 0), box));
    painter->drawImage(target, m_frame);
}
