/*
 * Turns error cases into text for the user. Cases with a fixed meaning have an English sentence
 * that is localized when it is asked for, while the others carry their own text in m_text.
 */
#include "ImageGenerationError.h"

#include "core/Graphemes.h"
#include "shell/LanguageHandler.h"

ImageGenerationError ImageGenerationError::serverMessage(const QString &text)
{
    QString plain = text;
    for (QChar &c : plain) {
        // Control characters that are not whitespace would survive simplified(), so they become
        // spaces first: "Bad", a bell character and "request" end as "Bad request".
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    plain = plain.simplified();
    // Counted and cut by grapheme, so that an emoji or accented letter is not split. A shortened
    // text has the ellipsis on top of the limit.
    if (Graphemes::count(plain) > maxServerMessageLength)
        plain = Graphemes::left(plain, maxServerMessageLength) + QChar(0x2026);
    return ImageGenerationError(Case::serverMessage, plain);
}

QString ImageGenerationError::englishText(Case errorCase)
{
    switch (errorCase) {
    case Case::imageTooLarge:
        return QStringLiteral("Each reference image must be 20 MB or smaller.");
    case Case::unsupportedImage:
        return QStringLiteral("Only image files are supported.");
    case Case::unreadableImage:
        return QStringLiteral("Unable to read the selected image.");
    case Case::uploadFailed:
        return QStringLiteral("Image upload failed. Please try again.");
    case Case::downloadFailed:
        return QStringLiteral("Image download failed. Please try again.");
    case Case::encryptionFailed:
        return QStringLiteral("Unable to encrypt the generation request.");
    case Case::invalidResponse:
        return QStringLiteral("The generation service returned an invalid response.");
    case Case::timedOut:
        return QStringLiteral("Image generation is still processing. Please try again shortly.");
    case Case::serverMessage:
    case Case::other:
    case Case::cancelled:
        break;
    }
    // These three cases have no fixed sentence; localizedDescription() returns their m_text before
    // it would get here.
    return {};
}

QString ImageGenerationError::localizedDescription() const
{
    if (m_case == Case::serverMessage || m_case == Case::other || m_case == Case::cancelled)
        return m_text;
    return LanguageHandler::localized(englishText(m_case));
}
