#pragma once

#include "core/RecentChat.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <initializer_list>

// Chats named by small numbers, so that a test's expectations read as lists of numbers: chat n
// has the id ending in n.
namespace NumberedChats {

inline QUuid uuid(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The id as the program writes it in settings.
inline QString idText(int n)
{
    return uuid(n).toString(QUuid::WithoutBraces).toUpper();
}

inline RecentChat chat(int n, qint64 createdSecs, const QString &title = QString())
{
    RecentChat c;
    c.id = uuid(n);
    c.title = title.isEmpty() ? QStringLiteral("Chat %1").arg(n) : title;
    c.createdAt = QDateTime::fromSecsSinceEpoch(1700000000 + createdSecs);
    return c;
}

inline QList<int> numbers(const QList<RecentChat> &chats)
{
    QList<int> out;
    for (const RecentChat &c : chats)
        out.append(int(c.id.toString(QUuid::WithoutBraces).right(12).toLongLong()));
    return out;
}

inline QSet<QUuid> ids(std::initializer_list<int> list)
{
    QSet<QUuid> set;
    for (int n : list)
        set.insert(uuid(n));
    return set;
}

} // namespace NumberedChats
