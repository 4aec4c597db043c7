/*
 * Decodes HEIF images into QImage through libheif and hands one decoder object to the
 * feature-module macro. The file path and the in-memory path each open a fresh HeifContext with
 * its primary image, then share decodeHeif, which checks the size against the caller's byte limit
 * before decoding. A failed open gives a null pointer, which the public methods turn into an empty
 * size or image. Calls share no state beyond the one-time library initialisation.
 */
#include "HeifDecoder.h"
#include "platform/FeatureModuleEntry.h"

#include <QFile>
#include <libheif/heif.h>
#include <memory>
#include <mutex>

namespace {

// Owns the libheif context and the primary image's handle for one call. Pass it by pointer or
// reference: a copy would release both a second time.
struct HeifContext {
    heif_context *context = heif_context_alloc();
    heif_image_handle *handle = nullptr;
    QByteArray data; // kept alive: libheif reads it without copying

    // The body runs before data is destroyed, so the context goes while the bytes it points into
    // still exist.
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

void initialise()
{
    // Once, before the first use from any worker thread.
    static std::once_flag initialised;
    std::call_once(initialised, [] { heif_init(nullptr); });
}

std::unique_ptr<HeifContext> openHeifData(const QByteArray &data)
{
    initialise();
    auto heif = std::make_unique<HeifContext>();
    heif->data = data;
    // The order of the tests matters: the context must exist before it reads, and the primary
    // image can be looked up only after a successful read. On failure the unique_ptr frees
    // whatever was opened.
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
    initialise();
    auto heif = std::make_unique<HeifContext>();
    if (!heif->context ||
        heif_context_read_from_file(heif->context, QFile::encodeName(path).constData(), nullptr)
                .code != heif_error_Ok ||
        !heif->openPrimary())
        return nullptr;
    return heif;
}

QImage decodeHeif(HeifContext &heif, qint64 maxBytes)
{
    const qint64 width = heif_image_handle_get_width(heif.handle);
    const qint64 height = heif_image_handle_get_height(heif.handle);
    // Four bytes per RGBA pixel, multiplied in 64 bits: 30000 by 30000 needs 3,600,000,000 bytes,
    // which would overflow an int.
    if (width <= 0 || height <= 0 || width * height * 4 > maxBytes)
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
            // Copied row by row because the plane's stride may be wider than its pixels: with w =
            // 100 and a stride of 416, each row copies 400 bytes and row 2 starts at byte 832.
            for (int y = 0; y < h; ++y)
                memcpy(result.scanLine(y), plane + qsizetype(y) * stride, size_t(w) * 4);
        }
    }
    heif_image_release(image);
    return result;
}

class LibheifDecoder : public HeifDecoder {
public:
    bool looksLikeHeif(const QByteArray &head) override
    {
        // The brand in the leading file type box ends at byte 12, so a shorter head can't be
        // judged.
        if (head.size() < 12)
            return false;
        initialise();
        const heif_filetype_result kind = heif_check_filetype(
            reinterpret_cast<const uint8_t *>(head.constData()), int(head.size()));
        return kind == heif_filetype_yes_supported || kind == heif_filetype_maybe;
    }

    QSize pixelSize(const QString &path) override
    {
        const auto heif = openHeifFile(path);
        if (!heif)
            return {};
        return QSize(heif_image_handle_get_width(heif->handle),
                     heif_image_handle_get_height(heif->handle));
    }

    QImage decodeFile(const QString &path, qint64 maxBytes) override
    {
        const auto heif = openHeifFile(path);
        return heif ? decodeHeif(*heif, maxBytes) : QImage();
    }

    QImage decodeData(const QByteArray &data, qint64 maxBytes) override
    {
        const auto heif = openHeifData(data);
        return heif ? decodeHeif(*heif, maxBytes) : QImage();
    }
};

LibheifDecoder decoder;

} // namespace

LANTERNFOX_FEATURE_MODULE(HeifDecoder::interfaceName, decoder)
