#pragma once

#include "core/ChatAttachment.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Which form the tile of one attachment takes (a user turn's or a waiting file's in the
// composer): the thumbnail when the file is not a PDF and there is local data, else the
// downloaded image when it is not a PDF and its public address parses, else a placeholder
// saying "PDF", or "FILE" (a turn's) or the start of the file name (the composer's).
class AttachmentPreviewChoice : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // A map as the message list's attachments role gives it.
    Q_PROPERTY(
        QVariantMap attachment READ attachmentMap WRITE setAttachment NOTIFY attachmentChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY attachmentChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText NOTIFY attachmentChanged)
    Q_PROPERTY(QString shortName READ shortName NOTIFY attachmentChanged)

public:
    enum Kind {
        Thumbnail,
        Remote,
        Placeholder
    };
    Q_ENUM(Kind)

    explicit AttachmentPreviewChoice(QObject *parent = nullptr);

    static Kind kindOf(const ChatAttachment &attachment);
    // "PDF" for a PDF, else "FILE"; the platform's own words, not the language table's.
    static QString placeholderTextOf(const ChatAttachment &attachment);
    // "PDF" for a PDF, else the first 4 characters of the file name in upper case.
    static QString shortNameOf(const ChatAttachment &attachment);

    QVariantMap attachmentMap() const { return m_map; }
    void setAttachment(const QVariantMap &map);
    Kind kind() const { return kindOf(m_attachment); }
    QString placeholderText() const { return placeholderTextOf(m_attachment); }
    QString shortName() const { return shortNameOf(m_attachment); }

signals:
    void attachmentChanged();

private:
    QVariantMap m_map;
    ChatAttachment m_attachment;
};
