#pragma once

#include "StoreEntity.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class ObjectContext;
struct StoreRowState;

// A handle on one row of the context. Reads see the context's pending changes; writes
// become pending changes of the context until its next successful save. Copies refer to
// the same row. Keep a handle only for the operation that fetched or inserted it.
class StoreRow {
public:
    StoreEntity entityKind() const;
    // Pending insert, not yet in the file.
    bool isInserted() const;
    // Deleted from the context (the deletion may still be pending).
    bool isDeleted() const;

protected:
    StoreRow(ObjectContext *context, std::shared_ptr<StoreRowState> state);

    QUuid uuidValue(int attribute) const;
    std::optional<QUuid> optionalUuidValue(int attribute) const;
    QString textValue(int attribute) const;
    // The instant, in UTC; where it is shown, the viewer converts it to its zone.
    QDateTime dateValue(int attribute) const;
    std::optional<QByteArray> binaryValue(int attribute) const;

    // A null QUuid or an invalid date sets nothing.
    void setUuidValue(int attribute, const std::optional<QUuid> &value);
    void setTextValue(int attribute, const QString &value);
    void setDateValue(int attribute, const QDateTime &value);
    void setBinaryValue(int attribute, const std::optional<QByteArray> &value);

private:
    friend class ObjectContext;
    ObjectContext *m_context;
    std::shared_ptr<StoreRowState> m_state;
};
