/*
 * Maps each export format to its menu text and file extension, and menu text back to its format.
 */
#include "ChatExportFormat.h"

QList<ChatExportFormat> allChatExportFormats()
{
    return {ChatExportFormat::markdown, ChatExportFormat::pdf, ChatExportFormat::plainText};
}

QString rawValue(ChatExportFormat format)
{
    switch (format) {
    case ChatExportFormat::markdown:
        return QStringLiteral("Markdown");
    case ChatExportFormat::pdf:
        return QStringLiteral("PDF");
    case ChatExportFormat::plainText:
        return QStringLiteral("Plain Text");
    }
    // Reached only by a value outside the enum.
    return {};
}

QString fileExtension(ChatExportFormat format)
{
    switch (format) {
    case ChatExportFormat::markdown:
        return QStringLiteral("md");
    case ChatExportFormat::pdf:
        return QStringLiteral("pdf");
    case ChatExportFormat::plainText:
        return QStringLiteral("txt");
    }
    return {};
}

std::optional<ChatExportFormat> chatExportFormatFromRawValue(const QString &raw)
{
    // Searching through rawValue() keeps both directions in step, but a new format is found only
    // once allChatExportFormats() lists it.
    for (const ChatExportFormat format : allChatExportFormats()) {
        if (rawValue(format) == raw)
            return format;
    }
    return std::nullopt;
}
