/*
 * Makes thumbnails and keeps them in one cache shared by the whole process. generateThumbnail ties
 * the steps together: build the key, look it up, otherwise scale the image in memory or decode the
 * local file, then store the result. The lock is held only around cache access, not while
 * decoding, so two threads may both make the same thumbnail; the later insert replaces the
 * earlier.
 */
#include "AttachmentThumbnailLoader.h"

#include <QCache>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cmath>

namespace {

// Decoding never goes below this many pixels on the longer side.
constexpr int minimumDecodeSize = 80;

// Look-ups need the mutex too, because QCache reorders its entries when one is read.
struct ThumbnailCache {
    QMutex mutex;
    // Cost in KiB of image data.
    QCache<QString, QImage> images{int(AttachmentThumbnailLoader::cacheLimitBytes / 1024)};
};

ThumbnailCache &cache()
{
    static ThumbnailCache shared;
    return shared;
}

// Whole KiB, at least 1 so that no entry is free: 160 by 160 at 4 bytes a pixel costs 100.
int costOf(const QImage &image)
{
    return int(std::max<qint64>(1, image.sizeInBytes() / 1024));
}

} // namespace

// The local location wins over the public address. "/tmp/a.png" at 160 gives "/tmp/a.png-160", so
// each size has an entry of its own.
std::optional<QString> AttachmentThumbnailLoader::cacheKey(const ChatAttachment &attachment,
                                                           int pixelSize)
{
    QString base;
    if (attachment.localFileURL && !attachment.localFileURL->isEmpty())
        base = *attachment.localFileURL;
    else if (!attachment.publicURL.isEmpty())
        base = attachment.publicURL;
    else
        return std::nullopt;
    return base + QLatin1Char('-') + QString::number(pixelSize);
}

QImage AttachmentThumbnailLoader::generateThumbnail(const ChatAttachment &attachment, int pixelSize)
{
    const std::optional<QString> key = cacheKey(attachment, pixelSize);
    if (!key)
        return {};
    if (std::optional<QImage> cached = cachedThumbnail(*key))
        return *cached;
    QImage image;
    if (!attachment.localImage.isNull()) {
        image = resized(attachment.localImage, pixelSize);
    } else {
        const std::optional<QUrl> url = localURL(attachment.localFileURL);
        if (!url)
            return {};
        image = downsampledImage(*url, pixelSize);
    }
    // Failures are not stored, so a later request tries again.
    if (!image.isNull())
        storeThumbnail(*key, image);
    return image;
}

QImage AttachmentThumbnailLoader::resized(const QImage &image, int pixelSize)
{
    const int w = image.width();
    const int h = image.height();
    if (w <= 0 || h <= 0 || pixelSize < 1)
        return {};
    // The longer side becomes pixelSize: 400 by 200 at 160 gives 160 by 80. The lower bound of 1
    // keeps a very thin image from rounding to nothing.
    const double scale = double(pixelSize) / double(w <= h ? h : w);
    const int width = std::max(1, int(std::lround(w * scale)));
    const int height = std::max(1, int(std::lround(h * scale)));
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<QUrl> AttachmentThumbnailLoader::localURL(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    if (text->startsWith(QLatin1String("file://"))) {
        const QUrl url(*text, QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
        return url;
    }
    // A plain path is not parsed as a URL, so characters such as # or % stay part of the file
    // name.
    return QUrl::fromLocalFile(*text);
}

QImage AttachmentThumbnailLoader::downsampledImage(const QUrl &url, int pixelSize)
{
    if (!url.isLocalFile())
        return {};
    QImageReader reader(url.toLocalFile());
    // The stored orientation is applied after scaling, while size() reports the sides before it.
    // The limit still holds, as a quarter turn only swaps them.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    // Only ever scaled down, and decoded at the reduced size where the format allows it.
    const int limit = std::max(pixelSize, minimumDecodeSize);
    const int longer = std::max(size.width(), size.height());
    if (longer > limit) {
        // 4000 by 3000 with a limit of 160 scales by 0.04 to 160 by 120; a request for 60 would
        // decode at 80.
        const double scale = double(limit) / longer;
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                   std::max(1, int(std::lround(size.height() * scale)))));
    }
    return reader.read();
}

std::optional<QImage> AttachmentThumbnailLoader::cachedThumbnail(const QString &key)
{
    ThumbnailCache &shared = cache();
    QMutexLocker lock(&shared.mutex);
    // Copied while the lock is held: the cache owns the pointer and may delete it on a later
    // insert. The copy shares the pixels.
    if (const QImage *image = shared.images.object(key))
        return *image;
    return std::nullopt;
}

void AttachmentThumbnailLoader::storeThumbnail(const QString &key, const QImage &image)
{
    if (image.isNull())
        return;
    ThumbnailCache &shared = cache();
    QMutexLocker lock(&shared.mutex);
    // The cache takes ownership and drops the least recently used entries to make room.
    shared.images.insert(key, new QImage(image), costOf(image));
}

void AttachmentThumbnailLoader::resetForTesting()
{
    ThumbnailCache &shared = cache();
    QMutexLocker lock(&shared.mutex);
    shared.images.clear();
}
