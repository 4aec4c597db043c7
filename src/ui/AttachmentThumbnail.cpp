/*
 * Shows a cached thumbnail at once or has one made on the utility pool. Changes of attachment,
 * tile size, window or visibility lead to load() or cancelLoad(), and load() starts work only for
 * a completed, visible item without a thumbnail. The result returns to the GUI thread through a
 * QFutureWatcher, where m_loadToken decides whether it still counts, since each started load and
 * each cancel replaces the token.
 */
#include "AttachmentThumbnail.h"

#include "core/Publish.h"
#include "platform/UtilityQueue.h"
#include "ui/AttachmentThumbnailLoader.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

AttachmentThumbnail::AttachmentThumbnail(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(m_size, m_size);
}

void AttachmentThumbnail::setAttachment(const QVariantMap &map)
{
    if (map == m_map)
        return;
    m_map = map;
    m_attachment = ChatAttachment::fromVariantMap(map);
    emit attachmentChanged();
    sourceChanged();
}

void AttachmentThumbnail::setTileSize(qreal size)
{
    if (!publish(m_size, size, this, &AttachmentThumbnail::tileSizeChanged))
        return;
    sourceChanged();
}

void AttachmentThumbnail::setRadius(qreal radius)
{
    if (!publish(m_radius, radius, this, &AttachmentThumbnail::radiusChanged))
        return;
    update();
}

// The fraction is cut off: a side of 80 gives 160, one of 40.3 gives 80.
int AttachmentThumbnail::pixelSize() const
{
    if (!std::isfinite(m_size) || m_size <= 0)
        return 0;
    return int(m_size * 2);
}

bool AttachmentThumbnail::isOnScreen() const
{
    return isComponentComplete() && window() && isVisible();
}

// A new attachment or size starts over; the same one given again (a row announced anew)
// keeps what is there.
void AttachmentThumbnail::sourceChanged()
{
    // The key holds the pixel size, not the tile size, so going from 80 to 80.2 keeps the
    // thumbnail: both give 160.
    const QString identity =
        m_attachment.id.toString() + QLatin1Char('|') +
        AttachmentThumbnailLoader::cacheKey(m_attachment, pixelSize()).value_or(QString());
    if (identity == m_sourceIdentity)
        return;
    m_sourceIdentity = identity;
    // The old load loses its token before the image is cleared and the new load begins, so its
    // late result cannot replace the new source's.
    cancelLoad();
    setThumbnail({});
    load();
}

void AttachmentThumbnail::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // Setters that ran while the item was being created found it incomplete and loaded nothing, so
    // the first load starts here.
    load();
}

void AttachmentThumbnail::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        if (value.window)
            load();
        else
            cancelLoad();
    } else if (change == ItemVisibleHasChanged) {
        // Effective visibility: this also arrives when an ancestor is hidden or shown.
        if (value.boolValue)
            load();
        else
            cancelLoad();
    }
}

void AttachmentThumbnail::load()
{
    if (!isOnScreen() || hasThumbnail() || m_map.isEmpty())
        return;
    const int pixels = pixelSize();
    if (pixels <= 0)
        return;
    if (const auto key = AttachmentThumbnailLoader::cacheKey(m_attachment, pixels)) {
        if (const auto cached = AttachmentThumbnailLoader::cachedThumbnail(*key)) {
            setThumbnail(*cached);
            return;
        }
    }
    const QUuid token = QUuid::createUuid();
    m_loadToken = token;
    // The watcher is a child: destroying the item disconnects it from the running work.
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, token] {
        watcher->deleteLater();
        // Running work is not stopped, only its outdated result ignored. A null result leaves the
        // item empty, and the next time it is shown load() tries again.
        if (token == m_loadToken)
            setThumbnail(watcher->result());
    });
    // The task gets its own copy of the attachment, so the worker thread never touches the item.
    watcher->setFuture(
        QtConcurrent::run(&UtilityQueue::pool(), [attachment = m_attachment, pixels] {
            return AttachmentThumbnailLoader::generateThumbnail(attachment, pixels);
        }));
}

void AttachmentThumbnail::setThumbnail(const QImage &image)
{
    if (image.isNull() && m_thumbnail.isNull())
        return;
    m_thumbnail = image;
    emit thumbnailChanged();
    update();
}

void AttachmentThumbnail::paint(QPainter *painter)
{
    if (m_thumbnail.isNull() || width() <= 0 || height() <= 0)
        return;
    // Scaled to fill: the shorter side fits, the longer one is cut evenly on both ends.
    const QSizeF image = m_thumbnail.size();
    // The larger ratio covers both sides: a 200 by 100 image in an 80 by 80 item takes 0.8,
    // becomes 160 by 80 and starts at x = -40.
    const qreal scale = std::max(width() / image.width(), height() / image.height());
    const QPointF origin((width() - image.width() * scale) / 2,
                         (height() - image.height() * scale) / 2);
    QBrush brush(m_thumbnail);
    brush.setTransform(QTransform::fromTranslate(origin.x(), origin.y()).scale(scale, scale));
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawRoundedRect(boundingRect(), m_radius, m_radius);
}
