#pragma once

#include "chatexport/ChatExportService.h"
#include "core/RecentChat.h"

#include <QList>
#include <QString>

// The plain-text backup of every stored chat: a header, then one block per chat with its
// messages, in a fixed English layout. Only the dates follow the locale.
namespace AllChatsExport {

inline const QString suggestedFileName = QStringLiteral("all-chats-export.txt");

// The chats oldest first; chats created at the same instant keep their order.
QList<RecentChat> oldestFirst(QList<RecentChat> chats);

// The locale's medium date and medium time of moment in the date's zone (ICU's medium
// styles, e.g. "May 17, 2024, 10:00:00 AM" in en_US); Qt's short form where ICU fails.
QString mediumDate(const QDateTime &moment, const ChatExportService::ExportDate &date);

// The whole file for chats in the given order, each line ended by a line feed. date.moment
// is the export time; the same locale and zone serve for every chat's creation time.
QString buildStructuredChatText(const QList<RecentChat> &chats,
                                const ChatExportService::ExportDate &date);

// The same file in pieces, to be written one after the other: the header for chatCount
// chats, then each chat's block with its number (from 1); each piece but the last ends with
// a line feed.
QString headerPiece(qsizetype chatCount, const ChatExportService::ExportDate &date);
QString chatPiece(const RecentChat &chat, int chatNumber, bool last,
                  const ChatExportService::ExportDate &date);

} // namespace AllChatsExport
