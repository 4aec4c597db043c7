#pragma once

#include "StoreEntity.h"

#include <QVariant>
#include <array>

// What the context knows of one row: its place in the file and its attribute values.
// Values are QUuid (UUID), QString (text), qint64 milliseconds since 1970 (date) or
// QByteArray (binary); an invalid QVariant means the attribute holds nothing.
struct StoreRowState {
    enum class Status {
        Clean,     // as in the file
        Inserted,  // new, not yet in the file
        Updated,   // in the file, with changes pending
        Deleted,   // in the file, deletion pending (or done)
        Discarded, // inserted and deleted again before any save
    };

    static constexpr int maxAttributes = 5;

    StoreEntity entity = StoreEntity::ChatSession;
    qint64 rowid = 0;       // 0 while the row is not in the file
    qint64 insertOrder = 0; // order among pending inserts
    Status status = Status::Clean;
    bool binaryDeferred = false;   // binary values not read from the file yet
    quint32 changedAttributes = 0; // bit per attribute changed since the last save
    quint64 version = 0;           // counts changes, so a write knows what changed meanwhile
    bool writing = false;          // part of the write under way on the writer thread
    std::array<QVariant, maxAttributes> values{};
};
