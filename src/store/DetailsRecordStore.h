#pragma once

#include "FetchRequest.h"
#include "PersistenceController.h"

#include <QList>
#include <QSet>
#include <QUuid>

// The store operations shared by the services whose records live as JSON in a DetailsRecordRow:
// Record has id, createdAt, toJson() and a static fromJson() giving an optional. Failures are
// absorbed, as the services promise.
template <typename Row, typename Record> struct DetailsRecordStore {
    static void save(const Record &record)
    {
        // A row without an id or a valid date could never be saved.
        if (record.id.isNull() || !record.createdAt.isValid())
            return;
        PersistenceController &store = PersistenceController::shared();
        ObjectContext &context = store.viewContext();
        const auto rows = context.fetch<Row>(FetchRequest::idEquals(record.id));
        Row row = rows && !rows->isEmpty() ? rows->first() : context.insert<Row>();
        row.setId(record.id);
        row.setCreatedAt(record.createdAt);
        row.setDetailsJSON(record.toJson());
        store.save();
    }

    static QList<Record> loadAll()
    {
        ObjectContext &context = PersistenceController::shared().viewContext();
        const auto rows = context.fetch<Row>(FetchRequest::all().newestFirst());
        QList<Record> records;
        if (!rows)
            return records;
        records.reserve(rows->size());
        for (const Row &row : *rows) {
            const auto json = row.detailsJSON();
            if (!json)
                continue;
            if (auto record = Record::fromJson(*json))
                records.append(std::move(*record));
        }
        return records;
    }

    static void remove(const FetchRequest &request)
    {
        PersistenceController &store = PersistenceController::shared();
        ObjectContext &context = store.viewContext();
        const auto rows = context.fetch<Row>(request);
        if (!rows)
            return;
        for (const Row &row : *rows)
            context.remove(row);
        store.save();
    }

    static void deleteRecords(const QSet<QUuid> &ids)
    {
        if (!ids.isEmpty())
            remove(FetchRequest::idIn(ids.values()));
    }
};
