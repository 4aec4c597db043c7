#pragma once

#include "chat/ChatMessageListModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

// The text of one turn of a ChatMessageListModel, kept up to date as it changes. A list
// delegate takes a long reply from here rather than as a role value: Qt 6.4 hands role values
// to delegates through the script engine, and a reply of 100 KB copied there at every chunk
// keeps its garbage collector busy. Main thread only.
class ChatMessageContent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        ChatMessageListModel *messages READ messages WRITE setMessages NOTIFY messagesChanged)
    // The turn's id (without braces).
    Q_PROPERTY(QString messageID READ messageID WRITE setMessageID NOTIFY messageIDChanged)
    // The turn's text; "" while the list has no such turn.
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)

public:
    explicit ChatMessageContent(QObject *parent = nullptr);

    ChatMessageListModel *messages() const { return m_messages; }
    void setMessages(ChatMessageListModel *messages);
    QString messageID() const { return m_messageID; }
    void setMessageID(const QString &id);
    QString content() const { return m_content; }

signals:
    void messagesChanged();
    void messageIDChanged();
    void contentChanged();

private:
    void findRow();
    void refresh();

    QPointer<ChatMessageListModel> m_messages;
    QString m_messageID;
    QUuid m_id;
    int m_row = -1; // where the turn was last found
    QString m_content;
};
