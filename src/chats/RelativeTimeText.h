#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The relative-time line of chat rows for QML ("Last message 5 minutes ago"), the same
// function for the chats screen, the project pages and the archived chats.
class RelativeTimeText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static RelativeTimeText *create(QQmlEngine *, QJSEngine *);

    // In the interface language, against the current time.
    Q_INVOKABLE static QString lastMessage(const QDateTime &createdAt);
};
