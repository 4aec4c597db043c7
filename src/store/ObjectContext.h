#pragma once

#include "FetchRequest.h"
#include "StoreEntity.h"
#include "StoreModel.h"
#include "StoreRow.h"

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class SqliteDatabase;
struct StoreRowState;

// The one main-thread context through which every fetch, insert, change, delete and save
// goes. Changes stay pending in memory until save(), which writes all of them in one
// transaction or none; a failed save keeps them pending, and fetches see them meanwhile.
//
//   auto rows = context.fetch<CDChatSession>(FetchRequest::idEquals(id));
//   if (rows && !rows->isEmpty()) { rows->first().setTitle(title); controller.save(); }
class ObjectContext {
public:
    enum class FaultPoint {
        Fetch,
        Save
    };
    // Tests: return true to make that fetch (of that entity) or that save fail.
    using FaultInjector = std::function<bool(FaultPoint point, StoreEntity entity)>;

    ObjectContext(SqliteDatabase *database, const StoreModel *model);
    ~ObjectContext();
    ObjectContext(const ObjectContext &) = delete;
    ObjectContext &operator=(const ObjectContext &) = delete;

    // The matching rows, pending changes included, or nullopt when the fetch fails.
    template <class Row> std::optional<QList<Row>> fetch(const FetchRequest &request = {})
    {
        auto states = fetchStates(Row::entity, request);
        if (!states)
            return std::nullopt;
        QList<Row> rows;
        rows.reserve(states->size());
        for (auto &state : *states)
            rows.append(Row(this, std::move(state)));
        return rows;
    }

    // A new row with its attributes at their defaults (empty text for title and name,
    // nothing for the rest), pending until saved.
    template <class Row> Row insert() { return Row(this, insertState(Row::entity)); }

    // Deletes the row; pending until saved. Deleting a pending insert just drops it.
    void remove(const StoreRow &row);

    // Whether inserts, changes or deletions are pending.
    bool hasChanges() const;

    // Writes every pending change in one transaction. Refused as a whole when a pending
    // row lacks a required attribute. On failure nothing is written and every change
    // stays pending. Returns true when there was nothing to write.
    bool save();
    // Drops every pending change: reads see the file again, and handles on pending rows
    // change nothing any more.
    void discardChanges();
    // Why the last save failed; empty after a successful one.
    QString lastSaveError() const { return m_lastSaveError; }
    // Saves that wrote to the file.
    qint64 committedSaveCount() const { return m_committedSaves; }

    void setFaultInjectorForTesting(FaultInjector injector) { m_faults = std::move(injector); }

private:
    friend class StoreRow;
    using StatePtr = std::shared_ptr<StoreRowState>;

    std::optional<QList<StatePtr>> fetchStates(StoreEntity entity, const FetchRequest &request);
    StatePtr insertState(StoreEntity entity);
    void setValue(const StatePtr &state, int attribute, const QVariant &value);
    void loadDeferredValues(StoreRowState &state);
    bool checkRequired(QString *error) const;
    // Inside the open transaction; the rowids of new rows count only once it commits.
    bool writePending(QList<std::pair<StatePtr, qint64>> *newRowids, QString *error);
    bool injected(FaultPoint point, StoreEntity entity) const;

    SqliteDatabase *m_db;
    const StoreModel *m_model;
    // Per entity: rows in the file with pending changes or deletions, by rowid ...
    std::array<QHash<qint64, StatePtr>, storeEntityCount> m_changed;
    // ... and rows inserted since the last successful save, in insertion order.
    std::array<QList<StatePtr>, storeEntityCount> m_inserted;
    qint64 m_nextInsertOrder = 1;
    qint64 m_committedSaves = 0;
    QString m_lastSaveError;
    FaultInjector m_faults;
};
