/*
 * Gives one chat row typed fields over the generic value accessors of StoreRow, each getter and
 * setter pair naming the same attribute.
 */
#pragma once

#include "StoreRow.h"

// Row of one stored chat: id, title ("" by default), createdAt, messagesJSON (the chat's
// messages as a JSON array, optional) and projectID (optional).
class CDChatSession : public StoreRow {
public:
    static constexpr StoreEntity entity = StoreEntity::ChatSession;
    // Numbered from 0 in this order, so an entry put in the middle renumbers those after it.
    enum Attribute {
        IdAttribute,
        TitleAttribute,
        CreatedAtAttribute,
        MessagesJSONAttribute,
        ProjectIDAttribute
    };

    QUuid id() const { return uuidValue(IdAttribute); }
    void setId(const QUuid &value) { setUuidValue(IdAttribute, value); }
    QString title() const { return textValue(TitleAttribute); }
    void setTitle(const QString &value) { setTextValue(TitleAttribute, value); }
    QDateTime createdAt() const { return dateValue(CreatedAtAttribute); }
    void setCreatedAt(const QDateTime &value) { setDateValue(CreatedAtAttribute, value); }
    // No value is nullopt, which differs from present but empty bytes.
    std::optional<QByteArray> messagesJSON() const { return binaryValue(MessagesJSONAttribute); }
    void setMessagesJSON(const std::optional<QByteArray> &value)
    {
        setBinaryValue(MessagesJSONAttribute, value);
    }
    std::optional<QUuid> projectID() const { return optionalUuidValue(ProjectIDAttribute); }
    void setProjectID(const std::optional<QUuid> &value)
    {
        setUuidValue(ProjectIDAttribute, value);
    }

private:
    // Lets the context, which hands out these rows, use the inherited constructors even where
    // StoreRow does not make them public.
    friend class ObjectContext;
    using StoreRow::StoreRow;
};
