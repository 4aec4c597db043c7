/*
 * Gives every QML engine the same object, kept under C++ ownership so that no engine deletes it,
 * and words times against the system clock.
 */
#include "RelativeTimeText.h"

#include "chats/ChatListRules.h"
#include "core/Clock.h"

#include <QQmlEngine>

RelativeTimeText *RelativeTimeText::create(QQmlEngine *, QJSEngine *)
{
    static RelativeTimeText *instance = new RelativeTimeText;
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

QString RelativeTimeText::lastMessage(const QDateTime &createdAt)
{
    return ChatListRules::relativeTimeString(createdAt, Clock::system().now());
}
