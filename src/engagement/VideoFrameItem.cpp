/*
 * Shows the frames that a playback from the video module delivers, scaled to cover the item. The
 * constructor asks the module for a playback and hands it two handlers; frames then arrive in
 * takeFrame, which stores the newest and requests a repaint, and paint draws it. play drops the
 * stored picture when the clip changes.
 */
#include "VideoFrameItem.h"

#include "VideoFrames.h"
#include "platform/FeatureModule.h"

#include <QPainter>
#include <QThread>

namespace {

// Qt Multimedia is a module of its own: loaded ahead (prepareAhead) or with the first video
// shown. Without it the item stays empty.
FeatureModule &videoModule()
{
    static FeatureModule module("lanternfox-video", VideoFrames::interfaceName);
    return module;
}

} // namespace

VideoFrameItem::VideoFrameItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    if (auto *frames = videoModule().entryAs<VideoFrames>()) {
        VideoFrames::Handlers handlers;
        // Capturing this is sound because m_playback is a member: destroying it ends the
        // deliveries.
        handlers.frame = [this](const QImage &image) { takeFrame(image); };
        handlers.ready = [this](QObject *player, QObject *sink) {
            m_player = player;
            m_sink = sink;
            emit playerReady();
        };
        m_playback = frames->createPlayback(std::move(handlers));
    }
}

// Defined here, where ClipPlayback is a complete type, as the unique_ptr needs to delete it.
VideoFrameItem::~VideoFrameItem() = default;

void VideoFrameItem::prepareAhead()
{
    QThread *thread = QThread::create([] {
        if (auto *frames = videoModule().entryAs<VideoFrames>())
            frames->loadMediaBackend();
    });
    thread->setObjectName(QStringLiteral("media backend load"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::LowPriority);
}

void VideoFrameItem::takeFrame(const QImage &image)
{
    // Read before the picture is replaced, so the signal marks the first frame and not each one.
    const bool had = hasFrame();
    m_frame = image;
    if (!had)
        emit hasFrameChanged();
    update();
}

void VideoFrameItem::play(const QUrl &source)
{
    if (m_playback)
        m_playback->play(source);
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
    // A 1920x1080 frame in a 300x300 item becomes about 533x300 and starts at x = -117, so both
    // sides are cut equally.
    const QSizeF scaled = QSizeF(m_frame.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    const QRectF target((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2,
                        scaled.width(), scaled.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipRect(QRectF(QPointF(0, 0), box));
    painter->drawImage(target, m_frame);
}
