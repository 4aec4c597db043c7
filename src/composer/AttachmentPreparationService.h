#pragma once

#include "composer/AttachmentUploadError.h"
#include "composer/PreparedAttachmentFile.h"
#include "core/InputLimits.h"
#include "platform/FileWriter.h"

#include <QImage>
#include <QObject>
#include <QUrl>
#include <array>
#include <memory>
#include <optional>

// Turns a picked file into exactly the bytes the backend accepts: its MIME type from the
// file name, a private copy, images in one of four formats within 7999 px and 10 MiB
// (re-encoded as JPEG otherwise), size, decodability and PDF page checks.
//
// The steps are static and share nothing, so they run on any thread. prepareInBackground()
// runs them on a low-priority worker and hands the result back on this object's thread,
// tagged with the token it returned.
class AttachmentPreparationService : public QObject {
    Q_OBJECT
public:
    using Result = AttachmentResult<PreparedAttachmentFile>;

    static constexpr int imageDimensionLimit = InputLimits::imageDimension;
    static constexpr qint64 imageByteLimit = InputLimits::imageBytes;
    static constexpr qint64 pdfByteLimit = InputLimits::pdfBytes;
    static constexpr int pdfPageLimit = InputLimits::pdfPages;
    static constexpr std::array<int, 4> jpegQualities{82, 72, 62, 52};
    static constexpr int jpegPasses = 4;
    static constexpr double jpegPassScale = 0.78;
    static constexpr int headerSize = 16;

    explicit AttachmentPreparationService(QObject *parent = nullptr);

    // Where converted JPEGs are written (tests make writes fail through it).
    void setFileWriter(std::shared_ptr<FileWriter> writer);

    // Tokens start at 1 and never repeat within this object.
    quint64 prepareInBackground(const QUrl &chosenFile);

    // The whole preparation: type, private copy, conversion, validation.
    static Result prepare(const QUrl &chosenFile, FileWriter &writer);

    static AttachmentResult<QString> resolveMimeType(const QUrl &fileURL);
    // A copy named <UUID>.<extension> in attachmentsFolder(); never deleted by the app.
    static AttachmentResult<QUrl> storeAttachmentFileLocally(const QUrl &source);
    static Result prepareFileForDudavaUpload(const QUrl &fileURL, const QString &originalFileName,
                                             const QString &mimeType, FileWriter &writer);
    // PNG, JPEG, GIF or WebP by the first bytes; nothing for anything else or a short file.
    static std::optional<QString> sniffImageMimeType(const QUrl &fileURL);
    // From the header only; false when the size cannot be read.
    static bool imageExceedsDimensionLimit(const QUrl &fileURL);
    // Null for a scale of 0 or less; each side at least 1 px.
    static QImage resizedImage(const QImage &image, double scale);
    // The first encoding within maxBytes, else the smallest one made, else nothing.
    static std::optional<QByteArray> makeJPEGData(const QImage &image, qint64 maxBytes);
    static AttachmentCheck validateAttachmentFile(const QUrl &fileURL, const QString &mimeType);

    // "<XDG data>/Brindle/Attachments"
    static QString attachmentsFolder();
    // The extension after the last dot of a file name; none for ".name" or "name.".
    static QString extensionOf(const QString &fileName);
    static QString deletingExtension(const QString &fileName);

signals:
    void prepared(quint64 token, const AttachmentPreparationService::Result &result);

private:
    std::shared_ptr<FileWriter> m_writer = FileWriter::standard();
    quint64 m_lastToken = 0;
};
