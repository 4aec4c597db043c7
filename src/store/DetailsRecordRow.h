#pragma once

#include "StoreRow.h"

// Row of an entity that keeps one record as JSON: id, createdAt (the sort key) and detailsJSON
// (optional). The JSON is the source of truth for the record.
template <StoreEntity Entity> class DetailsRecordRow : public StoreRow {
public:
    static constexpr StoreEntity entity = Entity;
    enum Attribute {
        IdAttribute,
        CreatedAtAttribute,
        DetailsJSONAttribute
    };

    QUuid id() const { return uuidValue(IdAttribute); }
    void setId(const QUuid &value) { setUuidValue(IdAttribute, value); }
    QDateTime createdAt() const { return dateValue(CreatedAtAttribute); }
    void setCreatedAt(const QDateTime &value) { setDateValue(CreatedAtAttribute, value); }
    std::optional<QByteArray> detailsJSON() const { return binaryValue(DetailsJSONAttribute); }
    void setDetailsJSON(const std::optional<QByteArray> &value)
    {
        setBinaryValue(DetailsJSONAttribute, value);
    }

private:
    friend class ObjectContext;
    using StoreRow::StoreRow;
};
