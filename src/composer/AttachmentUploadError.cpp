/*
 * Builds the two kinds of error that carry a text of their own and gives every other case a fixed
 * English sentence. Errors made from a case alone hold an empty text, so comparing two of them
 * comes down to comparing their cases.
 */
#include "AttachmentUploadError.h"

AttachmentUploadError AttachmentUploadError::presignRequestFailed(const QString &text)
{
    return AttachmentUploadError(Case::presignRequestFailed, text);
}

AttachmentUploadError AttachmentUploadError::systemError(const QString &description)
{
    return AttachmentUploadError(Case::systemError, description);
}

// In English; the composer's alert looks the text up in the interface language. QT_TR_NOOP
// marks each for the table check.
QString AttachmentUploadError::localizedDescription() const
{
    switch (m_case) {
    case Case::presignRequestFailed:
    // Passed on exactly as given, so an empty description produces an empty message.
    case Case::systemError:
        return m_text;
    case Case::invalidFileType:
        return QString::fromUtf8(QT_TR_NOOP("Unsupported file type."));
    case Case::invalidPresignedURL:
        return QString::fromUtf8(QT_TR_NOOP("Unable to upload file."));
    case Case::uploadFailed:
        return QString::fromUtf8(QT_TR_NOOP("File upload failed. Please try again."));
    case Case::fileTooLarge:
        return QString::fromUtf8(QT_TR_NOOP("File is too large for upload."));
    case Case::corruptedFile:
        return QString::fromUtf8(QT_TR_NOOP("The selected file appears to be corrupted."));
    case Case::unsupportedImageFormat:
        return QString::fromUtf8(QT_TR_NOOP("Unsupported image format."));
    case Case::pdfTooManyPages:
        return QString::fromUtf8(QT_TR_NOOP("A maximum of 600 PDF pages may be provided."));
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets
    // compilers warn when a new case lacks its text.
    return {};
}
