#pragma once

#include "FetchRequest.h"
#include "StoreEntity.h"
#include "StoreModel.h"
#include "StoreRow.h"
#include "StoreRowState.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QThreadPool>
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
    // Whether a fetch of the entity can be made now: the store is open and no fault is
    // injected.
    bool canFetch(StoreEntity entity) const;

    // Counts the changes that can change the rows fetches of the entity give, binary values
    // aside: inserts, changes of other values, deletions, discarded changes. A copy of rows
    // read while it stood still is what a fetch would give.
    quint64 changeCount(StoreEntity entity) const { return m_changeCounts[size_t(entity)]; }
    // Tells this context from any other, one made at the same address later included.
    quint64 serial() const { return m_serial; }

    // One pending change as a write carries it: the values copied, no row handles, so that
    // another thread can write it.
    struct WriteStep {
        enum class Kind {
            Insert,
            Update,
            Delete
        };
        StoreEntity entity = StoreEntity::ChatSession;
        Kind kind = Kind::Update;
        qint64 rowid = 0; // chosen before the write, for inserts too
        quint32 mask = 0; // the attributes an update writes
        std::array<QVariant, StoreRowState::maxAttributes> values{};
    };
    // Writes the steps through db in one transaction, or nothing. Any thread that owns db.
    static bool writeSteps(SqliteDatabase &db, const StoreModel &model,
                           const QList<WriteStep> &steps, QString *error);

    // Writes steps on the writer thread (a connection of its own); false with a reason.
    using BackgroundWriter = std::function<bool(const QList<WriteStep> &steps, QString *error)>;
    // Called on this thread when a background write has ended.
    using BackgroundDone = std::function<void(bool written)>;
    void setBackgroundWriter(BackgroundWriter writer, BackgroundDone done);
    bool hasBackgroundWriter() const { return bool(m_backgroundWriter); }
    // Hands a copy of the pending changes to the writer thread and returns at once. The
    // changes stay pending, and fetches see them, until the write has ended; a failed write
    // leaves them pending for the next save. One write at a time: a call meanwhile writes
    // what is pending once it ends, so writes land in the order asked. save() waits for a
    // write under way first. Without a writer (or an event loop to hear back on), save().
    bool saveInBackground();
    bool isSavingInBackground() const { return m_writing; }

private:
    friend class StoreRow;
    using StatePtr = std::shared_ptr<StoreRowState>;

    std::optional<QList<StatePtr>> fetchStates(StoreEntity entity, const FetchRequest &request);
    StatePtr insertState(StoreEntity entity);
    void setValue(const StatePtr &state, int attribute, const QVariant &value);
    void loadDeferredValues(StoreRowState &state);
    bool checkRequired(QString *error) const;
    // A state in a write, with the version written.
    struct Written {
        StatePtr state;
        quint64 version = 0;
        WriteStep::Kind kind = WriteStep::Kind::Update;
    };
    // Checks that the pending changes may be written; false with m_lastSaveError set.
    bool canWrite();
    QList<WriteStep> pendingSteps(QList<Written> *written);
    qint64 nextRowid(StoreEntity entity);
    // Makes the written states plain rows of the file, unless they changed meanwhile.
    void finishWrite(const QList<Written> &written, bool ok, const QString &error);
    // Ends the write under way, waiting for it when it still runs; restart: write what was
    // asked meanwhile.
    void finishBackgroundSave(bool restart);
    bool injected(FaultPoint point, StoreEntity entity) const;
    // A value of that attribute changed (binary ones do not count).
    void countChange(StoreEntity entity, int attribute);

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
    std::array<qint64, storeEntityCount> m_nextRowid{}; // 0: not read from the file yet
    std::array<quint64, storeEntityCount> m_changeCounts{};
    quint64 m_serial;

    struct WriteResult {
        bool ok = false;
        QString error;
    };
    BackgroundWriter m_backgroundWriter;
    BackgroundDone m_backgroundDone;
    QThreadPool m_writerPool;
    QFuture<WriteResult> m_write;
    QList<Written> m_writeStates;
    bool m_writing = false;
    bool m_writeAgain = false;
    quint64 m_writeTicket = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
