/*
 * Reads image sizes and pixels with QImageReader first and turns to the HEIF module only when that
 * gives nothing. The fallback reads the first 64 bytes, lets the decoder judge them and then hands
 * it the whole file or data. Both ways work under the same memory limit, and a failure of both
 * yields a null image or no size.
 */
#include "ImageFileReader.h"

#include "FeatureModule.h"
#include "HeifDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

FeatureModule &heifModule()
{
    static FeatureModule heifDecoderModule("lanternfox-heif", HeifDecoder::interfaceName);
    return heifDecoderModule;
}

// 1024 MB gives 1,073,741,824 bytes; multiplying as qint64 keeps a limit of 2048 or more from
// overflowing int.
constexpr qint64 maxDecodedBytes = qint64(ImageFileReader::allocationLimitMB) * 1024 * 1024;

QByteArray headOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64);
}

// The HEIF decoder when the bytes are a HEIF file's; its module loads only once Qt could not read
// a file.
HeifDecoder *heifDecoderFor(const QByteArray &head)
{
    // Too short to judge, as is the empty head of a file that did not open; the module is not
    // loaded for it.
    if (head.size() < 12)
        return nullptr;
    HeifDecoder *decoder = heifModule().entryAs<HeifDecoder>();
    return decoder && decoder->looksLikeHeif(head) ? decoder : nullptr;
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
    HeifDecoder *heif = heifDecoderFor(headOf(path));
    if (!heif)
        return std::nullopt;
    const QSize size = heif->pixelSize(path);
    return size.isValid() ? std::optional<QSize>(size) : std::nullopt;
}

QImage decodeFile(const QString &path)
{
    QImageReader reader(path);
    QImage image = readWithQt(reader);
    if (!image.isNull())
        return image;
    HeifDecoder *heif = heifDecoderFor(headOf(path));
    return heif ? heif->decodeFile(path, maxDecodedBytes) : QImage();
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
        // The scaled size applies before the rotation. For a bound of 100×200 and a stored
        // 4000×3000 with a quarter turn, the box is 200×100, the picture is read at 133×100 and
        // comes out as 100×133, within the bound.
        const QSize box = turned ? bound.transposed() : bound;
        if (stored.width() > box.width() || stored.height() > box.height())
            reader.setScaledSize(stored.scaled(box, Qt::KeepAspectRatio));
    }
    QImage image = readWithQt(reader);
    if (!image.isNull())
        return fitted(image);
    HeifDecoder *heif = heifDecoderFor(headOf(path));
    // The decoder takes no bound, so a HEIF picture is decoded at full size and scaled down
    // afterwards.
    return heif ? fitted(heif->decodeFile(path, maxDecodedBytes)) : QImage();
}

QImage decodeData(const QByteArray &data)
{
    // QBuffer needs a pointer to a non-const array that outlives it; this copy shares the bytes of
    // data.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = readWithQt(reader);
    if (!image.isNull())
        return image;
    HeifDecoder *heif = heifDecoderFor(data.left(64));
    return heif ? heif->decodeData(data, maxDecodedBytes) : QImage();
}

QString unavailableReason(const QByteArray &head)
{
    // An ISO media file ("ftyp" box first), which only the HEIF module can tell apart.
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return {};
    // Asking for the error loads the module if that was not tried yet. Other ISO media, such as
    // MP4, pass the check above too, so a reason here does not prove that the bytes are HEIF.
    const QString error = heifModule().error();
    return error.isEmpty() ? QString()
                           : QStringLiteral("HEIF images cannot be read here: %1").arg(error);
}

} // namespace ImageFileReader
