#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>

// Why an attachment could not be prepared or uploaded, with the English text the composer
// shows (it looks the text up itself). systemError carries a file or network error's own
// description.
class AttachmentUploadError {
public:
    enum class Case {
        presignRequestFailed,
        invalidFileType,
        invalidPresignedURL,
        uploadFailed,
        fileTooLarge,
        corruptedFile,
        unsupportedImageFormat,
        pdfTooManyPages,
        systemError,
    };

    // For the cases without a text of their own.
    AttachmentUploadError(Case errorCase) : m_case(errorCase) {}
    static AttachmentUploadError presignRequestFailed(const QString &text);
    static AttachmentUploadError systemError(const QString &description);

    Case errorCase() const { return m_case; }
    QString localizedDescription() const;

    bool operator==(const AttachmentUploadError &other) const = default;

private:
    AttachmentUploadError(Case errorCase, const QString &text) : m_case(errorCase), m_text(text) {}

    Case m_case;
    QString m_text;
};

// A value or the error that stopped it.
template <typename T> class AttachmentResult {
public:
    AttachmentResult(T value) : m_state(std::move(value)) {}
    AttachmentResult(AttachmentUploadError error) : m_state(std::move(error)) {}
    AttachmentResult(AttachmentUploadError::Case errorCase)
        : m_state(AttachmentUploadError(errorCase))
    {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    const T &value() const { return std::get<T>(m_state); }
    const AttachmentUploadError &error() const { return std::get<AttachmentUploadError>(m_state); }

private:
    std::variant<T, AttachmentUploadError> m_state;
};

// No error means success.
using AttachmentCheck = std::optional<AttachmentUploadError>;
