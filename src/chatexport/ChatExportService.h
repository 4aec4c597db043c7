#pragma once

#include "chatexport/ChatExportFormat.h"
#include "chatexport/ExportResult.h"
#include "core/RecentChat.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <memory>

class FileWriter;

// Export of one chat to Markdown, plain text or PDF. Stateless functions for the main thread;
// the exported texts are English whatever the interface language, only the date line follows
// the user's locale and time zone.
namespace ChatExportService {

// When and where an export is made; the date line of the text formats shows it.
struct ExportDate {
    QDateTime moment;
    QLocale locale;
    QTimeZone timeZone;

    // Now, in the user's time locale (LC_TIME) and the system time zone.
    static ExportDate current();
};

// Asks for the file in the shared save dialog, then renders the chat in format and writes it
// atomically. Blocks while the dialog is open. Cancelled when the user dismisses the dialog
// (nothing is rendered), failure when the file cannot be made or written (nothing is left
// behind), else success with the chosen file name.
ExportResult exportChat(const RecentChat &chat, ChatExportFormat format);

// The name the dialog proposes: the title with "/" and ":" as "-", trimmed, cut to 60
// user-perceived characters, trimmed again, then "." and the extension.
QString suggestedFileName(const QString &title, ChatExportFormat format);

QString exportAsMarkdown(const RecentChat &chat, const ExportDate &date = ExportDate::current());
QString exportAsPlainText(const RecentChat &chat, const ExportDate &date = ExportDate::current());
// A US Letter PDF of the chat; empty when the PDF cannot be made.
QByteArray exportAsPDF(const RecentChat &chat);

// The long date and short time of date.moment in its locale and time zone,
// e.g. "January 5, 2025 at 4:34 AM".
QString formattedDate(const ExportDate &date);

// Seams for tests; resetForTesting() restores the standard ones.
void setFileWriterForTesting(std::shared_ptr<FileWriter> writer);
void setPdfRendererForTesting(std::function<QByteArray(const RecentChat &)> renderer);
void resetForTesting();

} // namespace ChatExportService
