/*
 * Gives one project row typed fields over the accessors of StoreRow, addressed by attribute
 * number.
 */
#pragma once

#include "StoreRow.h"

// Row of one project: id, name ("" by default) and createdAt.
class CDProject : public StoreRow {
public:
    static constexpr StoreEntity entity = StoreEntity::Project;
    // The order sets the numbers, from 0 for the id to 2 for the creation time.
    enum Attribute {
        IdAttribute,
        NameAttribute,
        CreatedAtAttribute
    };

    QUuid id() const { return uuidValue(IdAttribute); }
    void setId(const QUuid &value) { setUuidValue(IdAttribute, value); }
    QString name() const { return textValue(NameAttribute); }
    void setName(const QString &value) { setTextValue(NameAttribute, value); }
    QDateTime createdAt() const { return dateValue(CreatedAtAttribute); }
    void setCreatedAt(const QDateTime &value) { setDateValue(CreatedAtAttribute, value); }

private:
    // The context hands out the rows and needs the inherited constructors.
    friend class ObjectContext;
    using StoreRow::StoreRow;
};
