/*
 * Encodes a QImage in memory with libheif: the pixels are copied into a libheif image, compressed
 * as HEVC and written through a callback into a byte array.
 */
#pragma once

// HEIC files for the tests that read them, written with libheif (link PkgConfig::LIBHEIF).
#include <QByteArray>
#include <QImage>
#include <cstring>
#include <libheif/heif.h>

namespace TestSupport {

// The image as a HEIC file; a quality from 0 to 100 sets the encoder's, -1 keeps its default.
// Empty when this libheif cannot encode.
inline QByteArray heicOf(const QImage &source, int quality = -1)
{
    // Three bytes per pixel without alpha, to match the interleaved RGB image made below.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    QByteArray out;
    // Without an HEVC encoder the array stays empty, and only the context is left to free.
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
        heif_error_Ok) {
        heif_image *heifImage = nullptr;
        heif_image_create(image.width(), image.height(), heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &heifImage);
        heif_image_add_plane(heifImage, heif_channel_interleaved, image.width(), image.height(), 8);
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(heifImage, heif_channel_interleaved, &stride);
        // Copied row by row because the two row lengths may differ: QImage pads rows to four
        // bytes, so 5 pixels are 15 bytes in a row of 16, while libheif reports its own stride.
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(plane + y * stride, image.constScanLine(y), size_t(image.width()) * 3);
        if (quality >= 0)
            heif_encoder_set_lossy_quality(encoder, quality);
        if (heif_context_encode_image(context, heifImage, encoder, nullptr, nullptr).code ==
            heif_error_Ok) {
            // The callback holds no state of its own; the array to append to arrives as target,
            // the last argument of heif_context_write.
            heif_writer writer{1, [](heif_context *, const void *data, size_t size, void *target) {
                                   static_cast<QByteArray *>(target)->append(
                                       static_cast<const char *>(data), qsizetype(size));
                                   return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                               }};
            heif_context_write(context, &writer, &out);
        }
        heif_image_release(heifImage);
        heif_encoder_release(encoder);
    }
    heif_context_free(context);
    return out;
}

} // namespace TestSupport
