#pragma once

#include <QString>

// The one error of the image screen. Fixed cases are looked up by their English text when the
// description is read; serverMessage and other carry a text shown unchanged (other: a file,
// network or decoding failure's own description). cancelled is never shown.
class ImageGenerationError {
public:
    enum class Case {
        serverMessage,
        imageTooLarge,
        unsupportedImage,
        unreadableImage,
        uploadFailed,
        downloadFailed,
        encryptionFailed,
        invalidResponse,
        timedOut,
        other,
        cancelled,
    };

    ImageGenerationError(Case errorCase = Case::invalidResponse) : m_case(errorCase) {}
    // The server's own words, as plain text: control characters become spaces, and a text
    // longer than maxServerMessageLength is cut there.
    static ImageGenerationError serverMessage(const QString &text);
    static constexpr qsizetype maxServerMessageLength = 500;
    static ImageGenerationError other(const QString &description)
    {
        return ImageGenerationError(Case::other, description);
    }

    Case errorCase() const { return m_case; }
    bool isCancellation() const { return m_case == Case::cancelled; }
    QString text() const { return m_text; }
    // The English text of a fixed case, before lookup.
    static QString englishText(Case errorCase);
    QString localizedDescription() const;

    bool operator==(const ImageGenerationError &other) const = default;

private:
    ImageGenerationError(Case errorCase, const QString &text) : m_case(errorCase), m_text(text) {}

    Case m_case;
    QString m_text;
};

#include <variant>

// A value or the error that stopped it.
template <typename T> using ImageGenerationOutcome = std::variant<T, ImageGenerationError>;
