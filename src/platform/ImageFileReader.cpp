#include "ImageFileReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <libheif/heif.h>
#include <memory>
#include <mutex>

namespace {

bool looksLikeHeif(const QByteArray &head)
{
    if (head.size() < 12)
        return false;
    // Once, before the first use from any worker thread.
    static std::once_flag initialised;
    std::call_once(initialised, [] { heif_init(nullptr); });
    const heif_filetype_result kind =
        heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size()));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_maybe;
}

QByteArray headOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64);
}

struct HeifContext {
    heif_context *context = heif_context_alloc();
    heif_image_handle *handle = nullptr;
    QByteArray data; // kept alive: libheif reads it without copying

    ~HeifContext()
    {
        if (handle)
            heif_image_handle_release(handle);
        heif_context_free(context);
    }
    bool openPrimary()
    {
        return heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok;
    }
};

std::unique_ptr<HeifContext> openHeifData(const QByteArray &data)
{
    auto heif = std::make_unique<HeifContext>();
    heif->data = data;
    if (!heif->context ||
        heif_context_read_from_memory_without_copy(heif->context, heif->data.constData(),
                                                   size_t(heif->data.size()), nullptr)
                .code != heif_error_Ok ||
        !heif->openPrimary())
        return nullptr;
    return heif;
}

std::unique_ptr<HeifContext> openHeifFile(const QString &path)
{
    auto heif = std::make_unique<HeifContext>();
    if (!heif->context ||
        heif_context_read_from_file(heif->context, QFile::encodeName(path).constData(), nullptr)
                .code != heif_error_Ok ||
        !heif->openPrimary())
        return nullptr;
    return heif;
}

QImage decodeHeif(HeifContext &heif)
{
    const qint64 width = heif_image_handle_get_width(heif.handle);
    const qint64 height = heif_image_handle_get_height(heif.handle);
    if (width <= 0 || height <= 0 ||
        width * height * 4 > qint64(ImageFileReader::allocationLimitMB) * 1024 * 1024)
        return {};
    heif_image *image = nullptr;
    if (heif_decode_image(heif.handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          nullptr)
            .code != heif_error_Ok)
        return {};
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image, heif_channel_interleaved);
    const int h = heif_image_get_height(image, heif_channel_interleaved);
    QImage result;
    if (plane && w > 0 && h > 0) {
        result = QImage(w, h, QImage::Format_RGBA8888);
        if (!result.isNull()) {
            for (int y = 0; y < h; ++y)
                memcpy(result.scanLine(y), plane + qsizetype(y) * stride, size_t(w) * 4);
        }
    }
    heif_image_release(image);
    return result;
}

QImage readWithQt(QImageReader &reader)
{
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(ImageFileReader::allocationLimitMB);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

namespace ImageFileReader {

std::optional<QSize> pixelSize(const QString &path)
{
    {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        const QSize size = reader.size();
        if (size.isValid())
            return size;
    }
    if (!looksLikeHeif(headOf(path)))
        return std::nullopt;
    const auto heif = openHeifFile(path);
    if (!heif)
        return std::nullopt;
    const QSize size(heif_image_handle_get_width(heif->handle),
                     heif_image_handle_get_height(heif->handle));
    return size.isValid() ? std::optional<QSize>(size) : std::nullopt;
}

QImage decodeFile(const QString &path)
{
    QImageReader reader(path);
    QImage image = readWithQt(reader);
    if (!image.isNull() || !looksLikeHeif(headOf(path)))
        return image;
    const auto heif = openHeifFile(path);
    return heif ? decodeHeif(*heif) : QImage();
}

QImage decodeFile(const QString &path, const QSize &bound)
{
    const auto fitted = [&bound](const QImage &image) {
        return image.width() > bound.width() || image.height() > bound.height()
                   ? image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                   : image;
    };
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize stored = reader.size();
    if (stored.isValid()) {
        // The bound is for the picture as shown: a quarter turn swaps what the file stores.
        const bool turned =
            reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        const QSize box = turned ? bound.transposed() : bound;
        if (stored.width() > box.width() || stored.height() > box.height())
            reader.setScaledSize(stored.scaled(box, Qt::KeepAspectRatio));
    }
    QImage image = readWithQt(reader);
    if (!image.isNull())
        return fitted(image);
    if (!looksLikeHeif(headOf(path)))
        return image;
    const auto heif = openHeifFile(path);
    return heif ? fitted(decodeHeif(*heif)) : QImage();
}

QImage decodeData(const QByteArray &data)
{
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = readWithQt(reader);
    if (!image.isNull() || !looksLikeHeif(data.left(64)))
        return image;
    const auto heif = openHeifData(data);
    return heif ? decodeHeif(*heif) : QImage();
}

} // namespace ImageFileReader
