#pragma once

#include <QDateTime>
#include <QString>

// The age line of a chat row: "Last message just now" under a minute, then whole minutes,
// hours or days, in the interface language. A creation time in the future counts as now.
namespace RelativeTime {

QString lastMessageText(const QDateTime &createdAt, const QDateTime &now);

} // namespace RelativeTime
