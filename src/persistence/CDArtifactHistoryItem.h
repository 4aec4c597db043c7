#pragma once

#include "StoreRow.h"

// Row of one artifact-tool run: id, createdAt (the sort key) and detailsJSON (the record as JSON,
// optional). The JSON is the source of truth for the record.
class CDArtifactHistoryItem : public StoreRow
{
public:
    static constexpr StoreEntity entity = StoreEntity::ArtifactHistoryItem;
    enum Attribute { IdAttribute, CreatedAtAttribute, DetailsJSONAttribute };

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
