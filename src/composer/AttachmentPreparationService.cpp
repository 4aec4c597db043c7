/*
 * Turns a chosen file into one ready for upload, or into the error that tells why not. The work
 * runs on the utility pool and its result comes back through a signal carrying the request's
 * token. It goes through fixed stages: the type is taken from the name, the file is copied to a
 * private folder, an image that is too large or of another format is converted to JPEG, and the
 * outcome is validated. The first stage that fails ends the work, and later stages read the
 * private copy, so changes to the chosen file no longer matter.
 */
#include "AttachmentPreparationService.h"

#include "composer/PdfPageCounter.h"
#include "platform/ImageFileReader.h"
#include "platform/UtilityQueue.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QPainter>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString pdfType = QStringLiteral("application/pdf");

QString upperUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// JPEG has no alpha: transparent areas go onto white rather than black.
QImage opaqueBitmap(const QImage &image)
{
    // A null image stays null, which makeJPEGData takes as the sign to stop.
    if (image.isNull())
        return {};
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage bitmap(image.size(), QImage::Format_RGB32);
    // QImage comes back null when its pixels cannot be allocated, and painting on it would fail.
    if (bitmap.isNull())
        return {};
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, image);
    return bitmap;
}

} // namespace

AttachmentPreparationService::AttachmentPreparationService(QObject *parent) : QObject(parent) {}

void AttachmentPreparationService::setFileWriter(std::shared_ptr<FileWriter> writer)
{
    // A null writer selects the standard one, because the worker dereferences the pointer without
    // checking it.
    m_writer = writer ? std::move(writer) : FileWriter::standard();
}

quint64 AttachmentPreparationService::prepareInBackground(const QUrl &chosenFile)
{
    // Each request has its own token, so a caller can tell the result it waits for from that of an
    // earlier request.
    const quint64 token = ++m_lastToken;
    // The worker shares ownership of this writer, so a later setFileWriter affects only later
    // requests and cannot pull the writer away from a running one.
    std::shared_ptr<FileWriter> writer = m_writer;
    // A watcher reports through the event loop even when the work is already done, so the
    // caller has always stored the token before its result arrives.
    auto *watcher = new QFutureWatcher<Result>(this);
    // Connected before the future is set, so that the finished signal cannot be missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, token] {
        watcher->deleteLater();
        emit prepared(token, watcher->future().result());
    });
    // The work captures no pointer to this object and may outlast it. The watcher is a child and
    // is destroyed with the service, so nothing is reported then.
    watcher->setFuture(QtConcurrent::run(
        &UtilityQueue::pool(), [chosenFile, writer] { return prepare(chosenFile, *writer); }));
    return token;
}

AttachmentPreparationService::Result AttachmentPreparationService::prepare(const QUrl &chosenFile,
                                                                           FileWriter &writer)
{
    // Settled before anything is copied, so a file of unknown type leaves nothing to clean up.
    const AttachmentResult<QString> mimeType = resolveMimeType(chosenFile);
    if (!mimeType.ok())
        return mimeType.error();
    const AttachmentResult<QUrl> copy = storeAttachmentFileLocally(chosenFile);
    if (!copy.ok())
        return copy.error();
    // The chosen file's own name is passed along because the private copy is named by a random id.
    const Result prepared = prepareFileForDudavaUpload(
        copy.value(), QFileInfo(chosenFile.toLocalFile()).fileName(), mimeType.value(), writer);
    // A refused file leaves nothing behind: its private copy and any converted image go.
    if (!prepared.ok()) {
        QFile::remove(copy.value().toLocalFile());
        return prepared;
    }
    // The check covers the file that would be sent, which after a conversion is the JPEG and not
    // the private copy.
    if (const AttachmentCheck invalid =
            validateAttachmentFile(prepared.value().fileURL, prepared.value().mimeType)) {
        QFile::remove(copy.value().toLocalFile());
        // The two differ only when the image was converted; the temporary JPEG then has to go as
        // well.
        if (prepared.value().fileURL != copy.value())
            QFile::remove(prepared.value().fileURL.toLocalFile());
        return *invalid;
    }
    return prepared;
}

// Gives the part after the last dot: "a.tar.gz" gives "gz". A name whose only dot comes first,
// such as ".profile", or one ending in a dot has no extension.
QString AttachmentPreparationService::extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1);
}

QString AttachmentPreparationService::deletingExtension(const QString &fileName)
{
    const QString extension = extensionOf(fileName);
    // The extra character removed is the dot: "a.b.png" has 7 characters, less 3 and 1 leaves
    // "a.b".
    return extension.isEmpty() ? fileName : fileName.left(fileName.size() - extension.size() - 1);
}

AttachmentResult<QString> AttachmentPreparationService::resolveMimeType(const QUrl &fileURL)
{
    const QString name = QFileInfo(fileURL.toLocalFile()).fileName();
    const QString extension = extensionOf(name).toLower();
    if (!extension.isEmpty()) {
        // Matches by name alone, without opening the file; the contents of images are looked at
        // later, in sniffImageMimeType. The default type means that the database does not know the
        // extension.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault()) {
            const QString lower = type.name().toLower();
            if (lower == QLatin1String("image/heic") || lower == QLatin1String("image/heif"))
                return lower;
            return type.name();
        }
    }
    // Covers these extensions on a system whose MIME database lacks them. A name without an
    // extension finds nothing here either and is refused.
    static const QHash<QString, QString> known{
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("pdf"), pdfType},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")},
        {QStringLiteral("heif"), QStringLiteral("image/heif")},
    };
    const auto found = known.constFind(extension);
    if (found == known.constEnd())
        return AttachmentUploadError::Case::invalidFileType;
    return *found;
}

QString AttachmentPreparationService::attachmentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Brindle/Attachments");
}

AttachmentResult<QUrl> AttachmentPreparationService::storeAttachmentFileLocally(const QUrl &source)
{
    const QString folder = attachmentsFolder();
    if (!QDir().mkpath(folder))
        return AttachmentUploadError::systemError(
            QCoreApplication::translate("AttachmentPreparationService",
                                        "The folder “%1” could not be created.")
                .arg(folder));
    const QString sourcePath = source.toLocalFile();
    const QString extension = extensionOf(QFileInfo(sourcePath).fileName());
    // A random name lets files of the same name from different folders lie side by side.
    QString name = upperUuid();
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    const QString target = folder + QLatin1Char('/') + name;
    // QFile::copy does not overwrite, so a file already at the target has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return AttachmentUploadError::systemError(
            QCoreApplication::translate("AttachmentPreparationService",
                                        "The file “%1” could not be replaced.")
                .arg(name));
    QFile file(sourcePath);
    if (!file.copy(target))
        return AttachmentUploadError::systemError(file.errorString());
    return QUrl::fromLocalFile(target);
}

AttachmentPreparationService::Result AttachmentPreparationService::prepareFileForDudavaUpload(
    const QUrl &fileURL, const QString &originalFileName, const QString &mimeType,
    FileWriter &writer)
{
    // Only images are converted; a PDF or any other type goes on unchanged.
    if (mimeType == pdfType || !mimeType.startsWith(QLatin1String("image/")))
        return PreparedAttachmentFile{fileURL, mimeType, originalFileName};

    // The leading bytes win over the extension: a "photo.png" that holds a JPEG becomes image/jpeg
    // and is named "photo.jpeg". When they are not recognised, the type from the name stands.
    const QString effectiveType = sniffImageMimeType(fileURL).value_or(mimeType);
    const QString fileName =
        effectiveType == mimeType
            ? originalFileName
            : deletingExtension(originalFileName) + QLatin1Char('.') +
                  effectiveType.mid(effectiveType.lastIndexOf(QLatin1Char('/')) + 1);
    // False also when the pixel size cannot be read, so such a file is not held back here;
    // decoding or validation judges it later.
    const bool exceedsDimensions = imageExceedsDimensionLimit(fileURL);
    const QString path = fileURL.toLocalFile();

    static const QStringList passthrough{QStringLiteral("image/jpeg"), QStringLiteral("image/png"),
                                         QStringLiteral("image/gif"), QStringLiteral("image/webp")};
    // An image in one of these formats and within both limits is sent byte for byte, which avoids
    // a lossy second encoding. One with too many bytes goes on to the conversion below.
    if (!exceedsDimensions && passthrough.contains(effectiveType.toLower())) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.size() <= imageByteLimit)
            return PreparedAttachmentFile{fileURL, effectiveType, fileName};
    }

    QImage image = ImageFileReader::decodeFile(path);
    if (image.isNull()) {
        QFile file(path);
        // The first bytes let the reader say whether support for this format is missing, which is
        // reported instead of calling the file corrupted.
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(64) : QByteArray();
        if (const QString why = ImageFileReader::unavailableReason(head); !why.isEmpty())
            return AttachmentUploadError::systemError(why);
        return AttachmentUploadError::Case::corruptedFile;
    }
    if (exceedsDimensions) {
        // The smaller ratio makes both sides fit. If the limit were 1000, an image 4000 wide and
        // 2000 high would give min(0.5, 0.25) = 0.25 and become 1000 by 500.
        const double scale = std::min(double(imageDimensionLimit) / image.height(),
                                      double(imageDimensionLimit) / image.width());
        // The decoded image is never enlarged, and if resizing fails it goes on at its full size.
        if (scale < 1) {
            const QImage smaller = resizedImage(image, scale);
            if (!smaller.isNull())
                image = smaller;
        }
    }
    const std::optional<QByteArray> jpeg = makeJPEGData(image, imageByteLimit);
    // makeJPEGData returns its smallest attempt even when that is above the limit, so the size has
    // to be checked again here.
    if (!jpeg || jpeg->size() > imageByteLimit)
        return AttachmentUploadError::Case::fileTooLarge;
    if (jpeg->isEmpty())
        return AttachmentUploadError::Case::unsupportedImageFormat;

    // The random part keeps conversions from overwriting each other in the shared temporary
    // folder. The user sees the original name instead, with its extension changed to .jpg.
    const QString convertedName = deletingExtension(QFileInfo(path).fileName()) + QLatin1Char('-') +
                                  upperUuid().left(8) + QStringLiteral("-converted.jpg");
    const QString convertedPath = QDir::tempPath() + QLatin1Char('/') + convertedName;
    QString writeError;
    if (!writer.writeFileExplaining(convertedPath, *jpeg, writeError))
        return AttachmentUploadError::systemError(writeError);
    return PreparedAttachmentFile{QUrl::fromLocalFile(convertedPath), QStringLiteral("image/jpeg"),
                                  deletingExtension(originalFileName) + QStringLiteral(".jpg"),
                                  true};
}

std::optional<QString> AttachmentPreparationService::sniffImageMimeType(const QUrl &fileURL)
{
    QFile file(fileURL.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(headerSize);
    if (head.size() < 4)
        return std::nullopt;
    if (head.startsWith("\x89PNG"))
        return QStringLiteral("image/png");
    if (head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (head.startsWith("GIF8"))
        return QStringLiteral("image/gif");
    // A WebP file is a RIFF container: four bytes "RIFF", four of length, then "WEBP", hence the
    // minimum of 12 bytes.
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    return std::nullopt;
}

bool AttachmentPreparationService::imageExceedsDimensionLimit(const QUrl &fileURL)
{
    const std::optional<QSize> size = ImageFileReader::pixelSize(fileURL.toLocalFile());
    return size && (size->width() > imageDimensionLimit || size->height() > imageDimensionLimit);
}

QImage AttachmentPreparationService::resizedImage(const QImage &image, double scale)
{
    if (scale <= 0 || image.isNull())
        return {};
    // Each side keeps at least one pixel: 3000 by 2 at a scale of 0.25 gives 750 by 1, where the
    // height would otherwise be 0.5. Both sides are already scaled, so the aspect ratio need not
    // be enforced again.
    const QSize size(qRound(std::max(scale * image.width(), 1.0)),
                     qRound(std::max(scale * image.height(), 1.0)));
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Tries each quality at the current size, then shrinks the image and tries again, up to jpegPasses
// times. The result may exceed maxBytes, and is none only if no attempt could be encoded.
std::optional<QByteArray> AttachmentPreparationService::makeJPEGData(const QImage &image,
                                                                     qint64 maxBytes)
{
    std::optional<QByteArray> best;
    QImage working = image;
    for (int pass = 0; pass < jpegPasses; ++pass) {
        const QImage bitmap = opaqueBitmap(working);
        if (bitmap.isNull())
            return best;
        for (const int quality : jpegQualities) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(quality);
            // A failed attempt is skipped, as another quality or a smaller size may still work.
            if (!writer.write(bitmap) || bytes.isEmpty())
                continue;
            if (!best || bytes.size() < best->size())
                best = std::move(bytes);
            // The first attempt that fits ends the search, so the order of jpegQualities decides
            // which quality is preferred.
            if (best->size() <= maxBytes)
                return best;
        }
        if (pass + 1 < jpegPasses) {
            // Shrinks the image of the previous pass, so the scales multiply: at 0.8, a width of
            // 1000 would go to 800 and then 640.
            working = resizedImage(working, jpegPassScale);
            if (working.isNull())
                return best;
        }
    }
    return best;
}

AttachmentCheck AttachmentPreparationService::validateAttachmentFile(const QUrl &fileURL,
                                                                     const QString &mimeType)
{
    QFile file(fileURL.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return AttachmentUploadError::systemError(file.errorString());
    const qint64 limit = mimeType == pdfType ? pdfByteLimit : imageByteLimit;
    // The size is known before reading; a huge file is refused without loading it.
    if (file.size() > limit)
        return AttachmentUploadError::Case::fileTooLarge;
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so a partly read file is only noticed by
    // asking for the error.
    if (file.error() != QFileDevice::NoError)
        return AttachmentUploadError::systemError(file.errorString());
    // Checked again on the bytes read, as the file may have grown since its size was taken.
    if (bytes.size() > limit)
        return AttachmentUploadError::Case::fileTooLarge;

    if (mimeType.startsWith(QLatin1String("image/"))) {
        // The whole image is decoded just to learn that it can be; the pixels are dropped.
        if (ImageFileReader::decodeData(bytes).isNull()) {
            if (const QString why = ImageFileReader::unavailableReason(bytes.left(64));
                !why.isEmpty())
                return AttachmentUploadError::systemError(why);
            return AttachmentUploadError::Case::corruptedFile;
        }
    } else if (mimeType == pdfType) {
        // Without the PDF reader every file would look damaged: say what is missing instead.
        if (const QString why = PdfPageCounter::unavailableReason(); !why.isEmpty())
            return AttachmentUploadError::systemError(why);
        const int pages = PdfPageCounter::pageCount(bytes);
        if (pages < 1)
            return AttachmentUploadError::Case::corruptedFile;
        if (pages > pdfPageLimit)
            return AttachmentUploadError::Case::pdfTooManyPages;
    }
    // No error means that the file is accepted.
    return std::nullopt;
}
