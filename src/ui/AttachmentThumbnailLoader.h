#pragma once

#include "core/ChatAttachment.h"

#include <QImage>
#include <QString>
#include <QUrl>
#include <optional>

// Small previews of attached images for the message list and the composer: one process-wide
// memory cache, keyed by the attachment's location and the pixel size, resizing of the
// in-memory preview and downsampling of the local copy. Every function may be called from
// any thread.
class AttachmentThumbnailLoader {
public:
    AttachmentThumbnailLoader() = delete;

    // Upper bound of the cache in bytes of image data; the least recently used entries go
    // first. A 160-pixel thumbnail takes about 100 KiB, so hundreds fit.
    static constexpr qint64 cacheLimitBytes = 64 * 1024 * 1024;

    // "<local file URL or else public URL>-<pixelSize>"; none without either.
    static std::optional<QString> cacheKey(const ChatAttachment &attachment, int pixelSize);
    // From the cache, else from the in-memory preview, else from the local copy; the result
    // is cached. Null when the attachment has no key or nothing can be decoded.
    static QImage generateThumbnail(const ChatAttachment &attachment, int pixelSize);
    // The image scaled smoothly so that its longer side is exactly pixelSize (smaller images
    // are enlarged). Null for an empty image or a pixel size below 1.
    static QImage resized(const QImage &image, int pixelSize);
    // A text beginning with "file://" is parsed as a URL, any other text is a file path.
    // None for an empty text or a URL that does not parse.
    static std::optional<QUrl> localURL(const std::optional<QString> &text);
    // The image file decoded at most max(pixelSize, 80) pixels on its longer side, with its
    // stored orientation applied. Null when the file is missing or not an image.
    static QImage downsampledImage(const QUrl &url, int pixelSize);

    static std::optional<QImage> cachedThumbnail(const QString &key);
    static void storeThumbnail(const QString &key, const QImage &image);

    // Tests: empty the cache.
    static void resetForTesting();
};
