/*
 * Turns an attachment into its stored form and JSON, and back. Saving runs from and then
 * toJsonObject; loading runs fromJsonObject and then toChatAttachment.
 */
#include "StorableAttachment.h"

#include "core/StrictJsonReader.h"

StorableAttachment StorableAttachment::from(const ChatAttachment &attachment)
{
    // Filled by position, so the order must follow the struct's fields: two swapped strings would
    // still compile.
    return {attachment.publicURL, attachment.fileName, attachment.mimeType, attachment.localFileURL,
            attachment.fileSize};
}

ChatAttachment StorableAttachment::toChatAttachment() const
{
    ChatAttachment attachment;
    // The stored form has no identifier, so loading the same attachment twice gives two different
    // ones.
    attachment.id = QUuid::createUuid();
    attachment.publicURL = publicURL;
    attachment.fileName = fileName;
    attachment.mimeType = mimeType;
    attachment.localFileURL = localFileURL;
    attachment.fileSize = fileSize;
    return attachment;
}

QJsonObject StorableAttachment::toJsonObject() const
{
    QJsonObject o{{QStringLiteral("publicURL"), publicURL},
                  {QStringLiteral("fileName"), fileName},
                  {QStringLiteral("fileSize"), fileSize}};
    // Without a value the key is left out, not written as null.
    if (mimeType)
        o.insert(QStringLiteral("mimeType"), *mimeType);
    if (localFileURL)
        o.insert(QStringLiteral("localFileURL"), *localFileURL);
    return o;
}

std::optional<StorableAttachment> StorableAttachment::fromJsonObject(const QJsonObject &object)
{
    StrictJsonReader r(object);
    StorableAttachment a;
    a.publicURL = r.string(QStringLiteral("publicURL"));
    a.fileName = r.string(QStringLiteral("fileName"));
    a.mimeType = r.optionalString(QStringLiteral("mimeType"));
    a.localFileURL = r.optionalString(QStringLiteral("localFileURL"));
    a.fileSize = r.int64(QStringLiteral("fileSize"));
    // Checked once after all the reads, so one bad field discards the whole attachment.
    if (!r.ok())
        return std::nullopt;
    return a;
}
