#pragma once

#include <QList>
#include <QString>
#include <optional>

// A file format one chat can be exported to. Menus list allChatExportFormats() in order and
// identify a format by its raw value.
enum class ChatExportFormat {
    markdown,
    pdf,
    plainText
};

QList<ChatExportFormat> allChatExportFormats();
// "Markdown", "PDF" or "Plain Text".
QString rawValue(ChatExportFormat format);
// File name extension without the dot: "md", "pdf" or "txt".
QString fileExtension(ChatExportFormat format);
// None for a text that is not one of the raw values.
std::optional<ChatExportFormat> chatExportFormatFromRawValue(const QString &raw);
