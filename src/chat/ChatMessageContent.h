#pragma once

#include "chat/ChatMessageListModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include "markdown/MarkdownDocument.h"

// The text of one turn, for a bubble: the turn's text in a ChatMessageListModel, kept up to
// date as it changes, or (without a model) a text set here. A reply is not copied: Qt 6.4
// hands property values to QML through the script engine, and a string held anywhere while
// the reply grows would make every chunk copy the whole reply. So the text is read from the
// list when asked for, a growing reply is held nowhere here, and a reply's document is fed
// by this object directly: each chunk is appended to it, and a reply that has ended is shown
// looked up whole in the language table (a stored fixed text shows translated). Main thread
// only.
class ChatMessageContent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        ChatMessageListModel *messages READ messages WRITE setMessages NOTIFY messagesChanged)
    // The turn's id (without braces).
    Q_PROPERTY(QString messageID READ messageID WRITE setMessageID NOTIFY messageIDChanged)
    // The turn's text ("" while the list has no such turn), or the text set without a list.
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY hasContentChanged)
    // Shows the text (localized when not streaming); null for none.
    Q_PROPERTY(MarkdownDocument *document READ document WRITE setDocument NOTIFY documentChanged)

public:
    explicit ChatMessageContent(QObject *parent = nullptr);

    ChatMessageListModel *messages() const { return m_messages; }
    void setMessages(ChatMessageListModel *messages);
    QString messageID() const { return m_messageID; }
    void setMessageID(const QString &id);
    QString content() const { return current(); }
    // Only without a list; with one the list's text wins.
    void setContent(const QString &text);
    bool hasContent() const { return m_length > 0; }
    MarkdownDocument *document() const { return m_document; }
    void setDocument(MarkdownDocument *document);

signals:
    void messagesChanged();
    void messageIDChanged();
    void contentChanged();
    void hasContentChanged();
    void documentChanged();

private:
    const QString &current() const;
    bool streaming() const;
    void findRow();
    void refresh();
    void feed(bool whole);

    QPointer<ChatMessageListModel> m_messages;
    QString m_messageID;
    QUuid m_id;
    int m_row = -1; // where the turn was last found
    QString m_own;  // the text set without a list
    // The text as last seen: held only while it is not growing; its length always.
    QString m_held;
    bool m_holding = true;
    qsizetype m_length = 0;
    QPointer<MarkdownDocument> m_document;
    qsizetype m_fedLength = -1; // the document's text is the turn's first m_fedLength characters
    qsizetype m_grewFrom = -1;  // the list appended to the turn from there since the last feed
    // Another turn than the one fed (a delegate the list reused): its views start over.
    bool m_anotherTurn = false;
};
