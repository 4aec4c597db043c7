#include "AttachmentUploadError.h"

AttachmentUploadError AttachmentUploadError::presignRequestFailed(const QString &text)
{
    return AttachmentUploadError(Case::presignRequestFailed, text);
}

AttachmentUploadError AttachmentUploadError::systemError(const QString &description)
{
    return AttachmentUploadError(Case::systemError, description);
}

QString AttachmentUploadError::localizedDescription() const
{
    switch (m_case) {
    case Case::presignRequestFailed:
    case Case::systemError:
        return m_text;
    case Case::invalidFileType:
        return QStringLiteral("Unsupported file type.");
    case Case::invalidPresignedURL:
        return QStringLiteral("Unable to upload file.");
    case Case::uploadFailed:
        return QStringLiteral("File upload failed. Please try again.");
    case Case::fileTooLarge:
        return QStringLiteral("File is too large for upload.");
    case Case::corruptedFile:
        return QStringLiteral("The selected file appears to be corrupted.");
    case Case::unsupportedImageFormat:
        return QStringLiteral("Unsupported image format.");
    case Case::pdfTooManyPages:
        return QStringLiteral("A maximum of 600 PDF pages may be provided.");
    }
    return {};
}
