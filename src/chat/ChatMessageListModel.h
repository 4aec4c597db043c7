#pragma once

#include "core/ChatMessage.h"

#include <QAbstractListModel>
#include <QList>
#include <QUuid>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The turns of the open chat, oldest first, as the message list shows them. Owned and changed
// only by its chat session; every change names the rows it touches, so a growing reply
// refreshes its own row and nothing else. Main thread only.
class ChatMessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The chat session owns its messages.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // text of the UUID, without braces
        MessageRoleRole,           // "user" or "assistant"
        ContentRole,
        IsStreamingRole,
        AttachmentsRole, // list of {id, publicURL, fileName, mimeType, localFileURL, fileSize,
                         // isPDF, hasLocalImage, localImage (a QImage, null when none)}
        PastedTextsRole, // list of {id, title, content, characterCount, wordCount, lineCount}
        CitationsRole,   // list of {url, title, cited_text}; absent members are undefined
        IsCutOffRole,    // the reply's connection dropped after text had arrived
        IsTooLongRole,   // the reply was cut off at the length a reply may have
    };
    Q_ENUM(Role)

    explicit ChatMessageListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_messages.size()); }
    const QList<ChatMessage> &messages() const { return m_messages; }
    const ChatMessage &at(int row) const { return m_messages.at(row); }
    // The row of the turn with that id, or -1. `hint` is tried first.
    int indexOf(const QUuid &id, int hint = -1) const;

    // The row as the views read it: one entry per role name.
    Q_INVOKABLE QVariantMap get(int row) const;

    // Changes, each announced for exactly the rows it touches.
    void setMessages(const QList<ChatMessage> &messages);
    void insert(int row, const ChatMessage &message);
    void append(const ChatMessage &message) { insert(count(), message); }
    void removeAt(int row);
    void replace(int row, const ChatMessage &message);
    void appendContent(int row, const QString &text);
    void setContent(int row, const QString &text);
    void setStreaming(int row, bool streaming);
    void setCutOff(int row, bool cutOff, bool tooLong = false);
    // The end of a reply: text, citations and the streaming flag in one announcement.
    void finish(int row, const QString &text, const QList<WSCitation> &citations);

    static QVariantMap attachmentMap(const ChatAttachment &attachment);
    // The attachment back from its map, for the views' C++ helpers.
    static ChatAttachment attachmentFromMap(const QVariantMap &map);
    static QVariantMap pastedTextMap(const PastedTextAttachment &pasted);
    static QVariantMap citationMap(const WSCitation &citation);

signals:
    void countChanged();
    // Text was added to the end of the row's turn, after its first `from` characters (emitted
    // just before the row's dataChanged).
    void contentAppended(int row, qsizetype from);

private:
    void announce(int row, const QList<int> &roles);

    QList<ChatMessage> m_messages;
};
