/*
 * Writes chats as plain text, either as one string or piece by piece, with the same result.
 * headerLines() and appendChatLines() produce the lines for both ways, so a change of layout
 * belongs there. Dates go through ICU for the medium style, with Qt's short format as the
 * fallback. The chats are numbered in the order given, so a caller who wants them by age runs
 * oldestFirst() before.
 */
#include "AllChatsExport.h"

#include <QStringList>

#include <algorithm>
#include <unicode/udat.h>
#include <unicode/uloc.h>

namespace AllChatsExport {

namespace {

const QString chatRule = QString(60, QLatin1Char('='));
const QString messageRule = QString(60, QLatin1Char('-'));

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString qtDate(const QDateTime &moment, const ChatExportService::ExportDate &date)
{
    // Without a valid zone the machine's local time is used, matching ICU's default zone in
    // mediumDate().
    const QDateTime local =
        date.timeZone.isValid() ? moment.toTimeZone(date.timeZone) : moment.toLocalTime();
    return date.locale.toString(local, QLocale::ShortFormat);
}

} // namespace

QList<RecentChat> oldestFirst(QList<RecentChat> chats)
{
    // The list came by value, so the caller's own order is untouched.
    std::stable_sort(chats.begin(), chats.end(), [](const RecentChat &a, const RecentChat &b) {
        return a.createdAt < b.createdAt;
    });
    return chats;
}

QString mediumDate(const QDateTime &moment, const ChatExportService::ExportDate &date)
{
    UErrorCode status = U_ZERO_ERROR;
    char localeId[ULOC_FULLNAME_CAPACITY] = {};
    // ICU wants its own form of the locale name, so the tag "en-US" becomes "en_US" here.
    uloc_forLanguageTag(date.locale.bcp47Name().toLatin1().constData(), localeId, sizeof localeId,
                        nullptr, &status);
    if (U_FAILURE(status))
        return qtDate(moment, date);
    // Held in a variable because udat_open() below receives a pointer into its characters. Empty
    // means ICU's default zone.
    const QString zone =
        date.timeZone.isValid() ? QString::fromLatin1(date.timeZone.id()) : QString();
    UDateFormat *format =
        udat_open(UDAT_MEDIUM, UDAT_MEDIUM, localeId,
                  zone.isEmpty() ? nullptr : reinterpret_cast<const UChar *>(zone.utf16()),
                  zone.isEmpty() ? 0 : int32_t(zone.size()), nullptr, 0, &status);
    if (U_FAILURE(status)) {
        udat_close(format);
        return qtDate(moment, date);
    }
    // UDate also counts milliseconds since 1970 in UTC, so no conversion is needed.
    const UDate when = UDate(moment.toMSecsSinceEpoch());
    QString text(64, Qt::Uninitialized);
    int32_t length = udat_format(format, when, reinterpret_cast<UChar *>(text.data()),
                                 int32_t(text.size()), nullptr, &status);
    // On overflow ICU returns the length it needs. The status must be cleared before the second
    // try, since ICU functions return at once when handed a failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        text.resize(length);
        length = udat_format(format, when, reinterpret_cast<UChar *>(text.data()),
                             int32_t(text.size()), nullptr, &status);
    }
    udat_close(format);
    if (U_FAILURE(status))
        return qtDate(moment, date);
    // Cuts off the unused, uninitialized rest: "May 17, 2024, 10:00:00 AM" keeps 25 of the 64
    // characters.
    text.truncate(length);
    return text;
}

namespace {

QStringList headerLines(qsizetype chatCount, const ChatExportService::ExportDate &date)
{
    // The empty last entry becomes the blank line between the header and the first chat.
    return {QStringLiteral("Mirelo CHAT EXPORT"),
            QStringLiteral("Exported At: ") + mediumDate(date.moment, date),
            QStringLiteral("Total Chats: ") + QString::number(chatCount), QString()};
}

void appendChatLines(QStringList &lines, const RecentChat &chat, int chatNumber,
                     const ChatExportService::ExportDate &date)
{
    lines << chatRule << QStringLiteral("CHAT ") + QString::number(chatNumber)
          << QStringLiteral("ID: ") + idText(chat.id)
          << QStringLiteral("Title: ") +
                 (chat.title.isEmpty() ? QStringLiteral("Untitled Chat") : chat.title)
          << QStringLiteral("Created At: ") + mediumDate(chat.createdAt, date)
          << QStringLiteral("Project ID: ") +
                 (chat.projectID ? idText(*chat.projectID) : QStringLiteral("None"))
          << QStringLiteral("Messages: ") + QString::number(chat.messages.size()) << messageRule;
    // Message numbers start again at 1 in each chat.
    int messageNumber = 0;
    for (const ChatMessage &message : chat.messages) {
        // Any role other than user is written as ASSISTANT.
        const bool fromUser = message.role == ChatMessage::MessageRole::user;
        // Both values go in with a single arg() call, so neither is searched for placeholders.
        lines << QStringLiteral("[%1] %2").arg(QString::number(++messageNumber),
                                               fromUser ? QStringLiteral("USER")
                                                        : QStringLiteral("ASSISTANT"))
              << QStringLiteral("ID: ") + idText(message.id)
              << QStringLiteral("Streaming: ") +
                     (message.isStreaming ? QStringLiteral("true") : QStringLiteral("false"))
              << QStringLiteral("Content:")
              << (message.content.isEmpty() ? QStringLiteral("(empty)") : message.content)
              << messageRule;
    }
    // Joined, this entry ends the block with a line feed after the last rule. The feed before the
    // next chat then makes a blank line.
    lines << QString();
}

} // namespace

QString buildStructuredChatText(const QList<RecentChat> &chats,
                                const ChatExportService::ExportDate &date)
{
    QStringList lines = headerLines(chats.size(), date);
    int chatNumber = 0;
    for (const RecentChat &chat : chats)
        appendChatLines(lines, chat, ++chatNumber, date);
    return lines.join(QLatin1Char('\n'));
}

// The whole text is its lines joined by line feeds: a piece is its own lines joined so,
// plus the feed that joins it to the next piece.
QString headerPiece(qsizetype chatCount, const ChatExportService::ExportDate &date)
{
    const QString text = headerLines(chatCount, date).join(QLatin1Char('\n'));
    // With no chats the header is the whole file, and no joining feed may follow it.
    return chatCount > 0 ? text + QLatin1Char('\n') : text;
}

QString chatPiece(const RecentChat &chat, int chatNumber, bool last,
                  const ChatExportService::ExportDate &date)
{
    QStringList lines;
    appendChatLines(lines, chat, chatNumber, date);
    const QString text = lines.join(QLatin1Char('\n'));
    // last must be true for the final chat alone. Otherwise the pieces differ from
    // buildStructuredChatText() by a line feed.
    return last ? text : text + QLatin1Char('\n');
}

} // namespace AllChatsExport
