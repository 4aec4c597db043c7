/*
 * Keeps rows of the store as shared states and tracks what changed in them until it is written. A
 * fetch reads the file and lays the pending changes over it, so callers see their own edits before
 * any save. Edits and removals are held per entity, changed rows by rowid and new ones in a list.
 * A save copies them into steps that run in one transaction, either here or through a background
 * writer, and finishWrite() then settles each state by comparing its version with the one written.
 * Pending changes are settled on the context's thread, not on the writer's.
 */
#include "ObjectContext.h"

#include "SqliteDatabase.h"
#include "StoreRowState.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <sqlite3.h>

namespace {

using Status = StoreRowState::Status;
using Type = StoreModel::AttributeType;

// Dates are kept in the file as seconds since 1 January 2001 UTC.
constexpr qint64 referenceDateMSecs = Q_INT64_C(978307200000);
// Pending inserts come after every row of the file in store order.
constexpr qint64 insertedOrderBase = Q_INT64_C(1) << 62;
// Beyond this many ids, a fetch by ids without large values reads every row's summary.
constexpr qsizetype manyIdsToLookUp = 200;

// Ids are compared as text in SQL, where case matters, so bound ids and the ids in JSON lists both
// go through this one upper-case form.
QByteArray uuidText(const QUuid &id)
{
    return id.toByteArray(QUuid::WithoutBraces).toUpper();
}

// A value that is not set is stored as NULL whatever its type. The texts and blobs are locals, so
// SQLITE_TRANSIENT makes SQLite copy them before they go away on return.
bool bindValue(sqlite3_stmt *stmt, int index, Type type, const QVariant &value)
{
    if (!value.isValid())
        return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    switch (type) {
    case Type::UUID: {
        const QByteArray text = uuidText(value.value<QUuid>());
        return sqlite3_bind_text(stmt, index, text.constData(), int(text.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case Type::Text: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(stmt, index, text.constData(), int(text.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case Type::Date:
        // In memory a date is milliseconds since 1970: 978307201500 is written as 1.5, one and a
        // half seconds after the reference date.
        return sqlite3_bind_double(stmt, index,
                                   double(value.toLongLong() - referenceDateMSecs) / 1000.0) ==
               SQLITE_OK;
    case Type::Binary: {
        const QByteArray data = value.toByteArray();
        return sqlite3_bind_blob64(stmt, index, data.constData(), sqlite3_uint64(data.size()),
                                   SQLITE_TRANSIENT) == SQLITE_OK;
    }
    }
    return false;
}

// The reverse of bindValue(). NULL gives an unset value, except for text, where it gives a null
// string in a variant that still counts as set; an id that cannot be parsed reads as unset.
QVariant columnValue(sqlite3_stmt *stmt, int column, Type type)
{
    const int kind = sqlite3_column_type(stmt, column);
    if (kind == SQLITE_NULL)
        return type == Type::Text ? QVariant(QString()) : QVariant();
    switch (type) {
    case Type::UUID: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        const QUuid id = QUuid::fromString(QLatin1String(text, sqlite3_column_bytes(stmt, column)));
        return id.isNull() ? QVariant() : QVariant::fromValue(id);
    }
    case Type::Text: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
    case Type::Date: {
        const double seconds = sqlite3_column_double(stmt, column);
        if (!std::isfinite(seconds))
            return {};
        // Rounded, not cut: a decimal fraction of a second is seldom exact in a double, and
        // cutting could lose a millisecond. 1.5 becomes 1500 plus the reference date.
        return QVariant(qint64(std::llround(seconds * 1000.0)) + referenceDateMSecs);
    }
    case Type::Binary: {
        const int size = sqlite3_column_bytes(stmt, column);
        const char *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        // SQLite returns a null pointer for a blob of no bytes, so the size decides; the empty
        // array made here is not null, unlike the unset value that NULL gave above.
        return QVariant(size > 0 ? QByteArray(data, size) : QByteArray(""));
    }
    }
    return {};
}

qint64 storeOrder(const StoreRowState &s)
{
    // A new row gets its rowid when a save is prepared and from then on sorts by it; until then
    // its insert number, added to a base far above real rowids, puts it last.
    return s.rowid > 0 ? s.rowid : insertedOrderBase + s.insertOrder;
}

QString columnList(const StoreModel::Entity &e, const QList<int> &attributes)
{
    QStringList names;
    for (int i : attributes)
        names.append(e.attributes.at(i).name);
    return names.join(QStringLiteral(", "));
}

QList<int> allAttributes(const StoreModel::Entity &e)
{
    QList<int> indices;
    for (int i = 0; i < e.attributes.size(); ++i)
        indices.append(i);
    return indices;
}

QList<int> attributesOfType(const StoreModel::Entity &e, bool binary)
{
    QList<int> indices;
    for (int i = 0; i < e.attributes.size(); ++i) {
        if ((e.attributes.at(i).type == Type::Binary) == binary)
            indices.append(i);
    }
    return indices;
}

quint64 nextSerial()
{
    // Counts from 1, which leaves 0 free to mean no context. Atomic because contexts may be made
    // on several threads.
    static std::atomic<quint64> serial{0};
    return ++serial;
}

} // namespace

ObjectContext::ObjectContext(SqliteDatabase *database, const StoreModel *model)
    : m_db(database), m_model(model), m_serial(nextSerial())
{
    // One thread writes background saves one after another, in the order they were handed over.
    m_writerPool.setMaxThreadCount(1);
}

ObjectContext::~ObjectContext()
{
    *m_alive = false;
    // Lets a write already started come to its end. Its queued call back does nothing later,
    // because the weak pointer it holds has expired by then.
    m_writerPool.waitForDone();
}

bool ObjectContext::injected(FaultPoint point, StoreEntity entity) const
{
    return m_faults && m_faults(point, entity);
}

bool ObjectContext::canFetch(StoreEntity entity) const
{
    return !injected(FaultPoint::Fetch, entity) && m_db && m_db->isOpen();
}

void ObjectContext::countChange(StoreEntity entity, int attribute)
{
    // An attribute of -1 stands for the row as a whole. Changes to binary values are not counted,
    // so a list built without them stays current when just a chat's conversation changes.
    if (attribute < 0 || m_model->entity(entity).attributes.at(attribute).type != Type::Binary)
        ++m_changeCounts[size_t(entity)];
}

// Works in two parts: rows are read from the file with SQL, then, if the entity has pending
// changes, the changed and new rows are matched in memory and merged in. No value means the fetch
// failed; an empty list means that no row matches.
std::optional<QList<ObjectContext::StatePtr>>
ObjectContext::fetchStates(StoreEntity kind, const FetchRequest &request)
{
    if (injected(FaultPoint::Fetch, kind) || !m_db || !m_db->isOpen())
        return std::nullopt;
    const StoreModel::Entity &entity = m_model->entity(kind);
    const int idIndex = entity.indexOf(QStringLiteral("id"));
    const int projectIndex = entity.indexOf(QStringLiteral("projectID"));
    const int dateIndex = entity.indexOf(QStringLiteral("createdAt"));

    const bool defer = request.defersBinaryValues();
    // With deferral the binary columns are left out of the query, and the states are marked so
    // that loadDeferredValues() can fetch them later.
    const QList<int> selected = defer ? attributesOfType(entity, false) : allAttributes(entity);
    QString sql =
        QStringLiteral("SELECT rowid, %1 FROM %2").arg(columnList(entity, selected), entity.name);
    switch (request.filter()) {
    case FetchRequest::Filter::All:
        break;
    case FetchRequest::Filter::IdEquals:
        sql += QStringLiteral(" WHERE id = ?1");
        break;
    case FetchRequest::Filter::ProjectIdEquals:
        if (projectIndex < 0)
            return std::nullopt; // no such attribute on this entity
        sql += QStringLiteral(" WHERE projectID = ?1");
        break;
    case FetchRequest::Filter::IdIn:
        // Looked up by id, each row found reads the row's own page, which holds the start of
        // its large values. Without those, many ids are taken in one pass over the index that
        // holds the other columns (the unary plus keeps SQLite from looking each id up).
        sql += defer && request.values().size() > manyIdsToLookUp
                   ? QStringLiteral(" WHERE +id IN (SELECT value FROM json_each(?1))")
                   : QStringLiteral(" WHERE id IN (SELECT value FROM json_each(?1))");
        break;
    case FetchRequest::Filter::IdNotIn:
        // In SQL a NULL id makes NOT IN neither true nor false, which would leave the row out, so
        // rows without an id are asked for by name.
        sql += QStringLiteral(" WHERE id IS NULL OR id NOT IN (SELECT value FROM json_each(?1))");
        break;
    }
    const QHash<qint64, StatePtr> &changed = m_changed[int(kind)];
    const QList<StatePtr> &inserted = m_inserted[int(kind)];
    const bool pending = !changed.isEmpty() || !inserted.isEmpty();
    // Without pending changes the file alone answers: SQLite orders by the creation-date
    // index (equal dates in store order, rows without one last) and stops at the limit.
    // Otherwise rows come in store order and are merged, sorted and cut below.
    const bool sqlOrder = request.sortsNewestFirst() && !pending;
    sql += sqlOrder ? QStringLiteral(" ORDER BY createdAt DESC, rowid")
                    : QStringLiteral(" ORDER BY rowid");
    // With pending changes the limit must wait for the merge. For a limit of 2 over rows A, B, C
    // with A removed in memory, SQL would return A and B, and C would be missing from the result.
    if (!pending)
        sql += QStringLiteral(" LIMIT ?9"); // negative: no limit

    sqlite3_stmt *stmt = m_db->statement(sql);
    if (!stmt)
        return std::nullopt;
    SqliteDatabase::Reset reset(stmt);
    if (!pending && sqlite3_bind_int64(stmt, 9, request.limit()) != SQLITE_OK)
        return std::nullopt;
    if (request.filter() == FetchRequest::Filter::IdEquals ||
        request.filter() == FetchRequest::Filter::ProjectIdEquals) {
        if (!bindValue(stmt, 1, Type::UUID, QVariant::fromValue(request.value())))
            return std::nullopt;
    } else if (request.filter() == FetchRequest::Filter::IdIn ||
               request.filter() == FetchRequest::Filter::IdNotIn) {
        // Written out directly: the texts need no escaping, and lists run to 10,000 ids.
        QByteArray json;
        // Room for 36 characters, two quotes and a comma per id, and the two brackets.
        json.reserve(request.values().size() * 39 + 2);
        json.append('[');
        for (const QUuid &id : request.values()) {
            if (json.size() > 1)
                json.append(',');
            json.append('"').append(uuidText(id)).append('"');
        }
        json.append(']');
        // An empty list is bound as [], so that IdIn finds no row and IdNotIn finds every row.
        if (sqlite3_bind_text(stmt, 1, json.constData(), int(json.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK)
            return std::nullopt;
    }

    // New rows being written may be in the file already: they are still told from below.
    QSet<qint64> writtenInserts;
    if (m_writing) {
        for (const StatePtr &s : inserted) {
            if (s->rowid > 0)
                writtenInserts.insert(s->rowid);
        }
    }
    QList<StatePtr> result;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            return std::nullopt;
        const qint64 rowid = sqlite3_column_int64(stmt, 0);
        // Skipped even when the file's values match: a pending edit may have moved the row out of
        // the filter, or the row may be removed. In reverse, an edited row that matches only now
        // is added from memory.
        if (changed.contains(rowid) || writtenInserts.contains(rowid))
            continue; // taken from the pending changes below
        auto state = std::make_shared<StoreRowState>();
        state->entity = kind;
        state->rowid = rowid;
        state->binaryDeferred = defer;
        for (int c = 0; c < selected.size(); ++c) {
            const int i = selected.at(c);
            // Column 0 is the rowid, so the selected attributes start at column 1.
            state->values[i] = columnValue(stmt, c + 1, entity.attributes.at(i).type);
        }
        result.append(std::move(state));
    }
    if (!pending)
        return result;

    // Repeats the SQL filters for rows in memory and must agree with them: a row without an id
    // matches IdNotIn, but neither IdEquals nor IdIn.
    const auto matches = [&](const StoreRowState &s) {
        switch (request.filter()) {
        case FetchRequest::Filter::All:
            return true;
        case FetchRequest::Filter::IdEquals:
            return s.values[idIndex].isValid() &&
                   s.values[idIndex].value<QUuid>() == request.value();
        case FetchRequest::Filter::ProjectIdEquals:
            return s.values[projectIndex].isValid() &&
                   s.values[projectIndex].value<QUuid>() == request.value();
        case FetchRequest::Filter::IdIn:
            return s.values[idIndex].isValid() &&
                   request.values().contains(s.values[idIndex].value<QUuid>());
        case FetchRequest::Filter::IdNotIn:
            return !s.values[idIndex].isValid() ||
                   !request.values().contains(s.values[idIndex].value<QUuid>());
        }
        return false;
    };
    for (const StatePtr &s : changed) {
        // Removed rows stay among the changed ones until their deletion is written, so they have
        // to be passed over here.
        if (s->status == Status::Updated && matches(*s))
            result.append(s);
    }
    for (const StatePtr &s : inserted) {
        if (matches(*s))
            result.append(s);
    }
    if (request.sortsNewestFirst()) {
        // Gives the same order as the SQL above: newest first, equal dates by store order, rows
        // without a date last. With dates 20, none, 30 and 20 the result is 30, the two 20s by
        // rowid, then none.
        std::stable_sort(result.begin(), result.end(),
                         [dateIndex](const StatePtr &a, const StatePtr &b) {
                             const QVariant &da = a->values[dateIndex];
                             const QVariant &db = b->values[dateIndex];
                             if (da.isValid() != db.isValid())
                                 return da.isValid(); // rows without a date last
                             if (da.isValid() && da.toLongLong() != db.toLongLong())
                                 return da.toLongLong() > db.toLongLong();
                             return storeOrder(*a) < storeOrder(*b);
                         });
    } else {
        std::stable_sort(result.begin(), result.end(), [](const StatePtr &a, const StatePtr &b) {
            return storeOrder(*a) < storeOrder(*b);
        });
    }
    if (request.limit() >= 0 && result.size() > request.limit())
        result.resize(request.limit());
    return result;
}

// The new row lives in memory only, with the model's default values. It has no rowid yet;
// pendingSteps() gives it one when it is first to be written.
ObjectContext::StatePtr ObjectContext::insertState(StoreEntity kind)
{
    const StoreModel::Entity &entity = m_model->entity(kind);
    auto state = std::make_shared<StoreRowState>();
    state->entity = kind;
    state->status = Status::Inserted;
    state->insertOrder = m_nextInsertOrder++;
    for (int i = 0; i < entity.attributes.size(); ++i)
        state->values[i] = entity.attributes.at(i).defaultValue;
    m_inserted[int(kind)].append(state);
    countChange(kind, -1);
    return state;
}

// What happens depends on the state: removed and discarded rows ignore the change, new and already
// changed rows take it directly, and a clean row first has to be entered among the pending
// changes.
void ObjectContext::setValue(const StatePtr &state, int attribute, const QVariant &value)
{
    switch (state->status) {
    case Status::Deleted:
    case Status::Discarded:
        return;
    case Status::Inserted:
        state->values[attribute] = value;
        // The version rises with each change, which is how finishWrite() notices that a row was
        // edited after its values were copied for writing.
        ++state->version;
        countChange(state->entity, attribute);
        return;
    case Status::Updated:
        state->values[attribute] = value;
        // One bit per attribute, so setting attribute 2 adds 4 to the mask. The mask decides which
        // columns an UPDATE writes.
        state->changedAttributes |= 1u << attribute;
        ++state->version;
        countChange(state->entity, attribute);
        return;
    case Status::Clean:
        break;
    }
    QHash<qint64, StatePtr> &changed = m_changed[int(state->entity)];
    const auto it = changed.constFind(state->rowid);
    if (it != changed.cend()) {
        // An older handle on a row that already has pending changes: change that row.
        const StatePtr &pending = *it;
        if (pending->status == Status::Deleted)
            return;
        pending->values[attribute] = value;
        pending->changedAttributes |= 1u << attribute;
        ++pending->version;
        // The older handle gets the value too, so that it reads back what was set through it; the
        // row to be written is the pending one.
        state->values[attribute] = value;
        countChange(state->entity, attribute);
        return;
    }
    // A deferred value that was not read yet cannot be compared with the new one, so setting it
    // counts as a change.
    const bool unread =
        state->binaryDeferred &&
        m_model->entity(state->entity).attributes.at(attribute).type == Type::Binary;
    // Setting a clean row to what it already holds makes nothing pending and leaves the change
    // count alone.
    if (!unread && state->values[attribute] == value)
        return; // no change
    state->values[attribute] = value;
    state->changedAttributes |= 1u << attribute;
    state->status = Status::Updated;
    ++state->version;
    // Keyed by rowid, so that fetches replace the file's row with this state and other handles on
    // the same row find it.
    changed.insert(state->rowid, state);
    countChange(state->entity, attribute);
}

void ObjectContext::loadDeferredValues(StoreRowState &state)
{
    if (!state.binaryDeferred)
        return;
    // Cleared before the read, so the file is asked at most once for each state.
    state.binaryDeferred = false;
    if (state.rowid <= 0 || !m_db || !m_db->isOpen())
        return;
    const StoreModel::Entity &entity = m_model->entity(state.entity);
    const QList<int> binary = attributesOfType(entity, true);
    if (binary.isEmpty())
        return;
    sqlite3_stmt *stmt = m_db->statement(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                                             .arg(columnList(entity, binary), entity.name));
    if (!stmt)
        return;
    SqliteDatabase::Reset reset(stmt);
    sqlite3_bind_int64(stmt, 1, state.rowid);
    if (sqlite3_step(stmt) != SQLITE_ROW)
        return;
    for (int c = 0; c < binary.size(); ++c) {
        const int i = binary.at(c);
        // Example: if attribute 2 was set before this read, bit 4 is in the mask and the file's
        // older value for it is left aside.
        if (!(state.changedAttributes & (1u << i))) // a pending value wins over the file's
            state.values[i] = columnValue(stmt, c, Type::Binary);
    }
}

void ObjectContext::remove(const StoreRow &row)
{
    const StatePtr &state = row.m_state;
    // Counted on the first removal only; removing the same row again is no change.
    if (state->status != Status::Deleted && state->status != Status::Discarded)
        countChange(state->entity, -1);
    switch (state->status) {
    case Status::Deleted:
    case Status::Discarded:
        return;
    case Status::Inserted:
        // A new row that is not being written has nothing in the file to delete, so it is simply
        // forgotten and its handles become inert.
        m_inserted[int(state->entity)].removeOne(state);
        ++state->version;
        if (state->writing) {
            // Its insert may land in the file any moment: delete it from there after.
            state->status = Status::Deleted;
            // The rowid was set when the write was prepared, so the deletion can already be
            // entered under it.
            m_changed[int(state->entity)].insert(state->rowid, state);
            return;
        }
        state->status = Status::Discarded;
        return;
    case Status::Updated:
        state->status = Status::Deleted;
        ++state->version;
        return;
    case Status::Clean: {
        QHash<qint64, StatePtr> &changed = m_changed[int(state->entity)];
        const auto it = changed.constFind(state->rowid);
        // Another handle holds this row's pending changes: that state becomes the deletion to
        // write, and this handle is marked below as well.
        if (it != changed.cend()) {
            (*it)->status = Status::Deleted;
            ++(*it)->version;
        } else {
            changed.insert(state->rowid, state);
        }
        state->status = Status::Deleted;
        ++state->version;
        return;
    }
    }
}

void ObjectContext::discardChanges()
{
    // A write under way cannot be taken back, so it is ended first. What it stored stays stored;
    // what is dropped here is what is still pending after it.
    finishBackgroundSave(false);
    for (int i = 0; i < storeEntityCount; ++i) {
        if (!m_inserted[i].isEmpty() || !m_changed[i].isEmpty())
            countChange(StoreEntity(i), -1);
        // Handles to discarded rows ignore later changes, so a row has to be fetched again before
        // it is edited.
        for (const StatePtr &s : std::as_const(m_inserted[i]))
            s->status = Status::Discarded;
        for (const StatePtr &s : std::as_const(m_changed[i]))
            s->status = Status::Discarded;
        m_inserted[i].clear();
        m_changed[i].clear();
    }
}

bool ObjectContext::hasChanges() const
{
    for (int i = 0; i < storeEntityCount; ++i) {
        if (!m_changed[i].isEmpty() || !m_inserted[i].isEmpty())
            return true;
    }
    return false;
}

bool ObjectContext::checkRequired(QString *error) const
{
    for (const StoreModel::Entity &entity : m_model->entities()) {
        const auto check = [&](const StoreRowState &s) {
            for (int i = 0; i < entity.attributes.size(); ++i) {
                const StoreModel::Attribute &a = entity.attributes.at(i);
                // A deferred value that was neither read nor set is still in the file, so its
                // absence from memory does not mean that it is missing.
                const bool unread = s.binaryDeferred && a.type == Type::Binary &&
                                    !(s.changedAttributes & (1u << i));
                if (!a.optional && !unread && !s.values[i].isValid()) {
                    *error = QStringLiteral("%1.%2 is a required value.").arg(entity.name, a.name);
                    return false;
                }
            }
            return true;
        };
        for (const StatePtr &s : m_inserted[int(entity.kind)]) {
            if (!check(*s))
                return false;
        }
        for (const StatePtr &s : m_changed[int(entity.kind)]) {
            if (s->status == Status::Updated && !check(*s))
                return false;
        }
    }
    return true;
}

// All checks come before any step is built, so a refused save leaves the rows as they were, with
// the reason in the last error.
bool ObjectContext::canWrite()
{
    QString error;
    if (!checkRequired(&error)) {
        m_lastSaveError = error;
        return false;
    }
    for (int i = 0; i < storeEntityCount; ++i) {
        if ((!m_changed[i].isEmpty() || !m_inserted[i].isEmpty()) &&
            injected(FaultPoint::Save, StoreEntity(i))) {
            m_lastSaveError = QStringLiteral("The save was made to fail.");
            return false;
        }
    }
    if (!m_db || !m_db->isOpen()) {
        m_lastSaveError = QStringLiteral("The store is not open.");
        return false;
    }
    return true;
}

bool ObjectContext::save()
{
    // The background write is settled first, so that rows it stored are not written twice. Rows
    // changed since then, or left over from a failed write, are written below before this returns.
    finishBackgroundSave(false);
    if (!hasChanges())
        return true;
    if (!canWrite())
        return false;
    QList<Written> written;
    const QList<WriteStep> steps = pendingSteps(&written);
    QString error;
    const bool ok = writeSteps(*m_db, *m_model, steps, &error);
    finishWrite(written, ok, error);
    return ok;
}

qint64 ObjectContext::nextRowid(StoreEntity kind)
{
    // Asks the file for its highest rowid once and counts on from there. With 41 as the highest it
    // gives 42, then 43; an empty table gives NULL, which reads as 0, so its first row gets 1.
    qint64 &next = m_nextRowid[int(kind)];
    if (next == 0) {
        next = 1;
        sqlite3_stmt *stmt = m_db->statement(
            QStringLiteral("SELECT max(rowid) FROM %1").arg(m_model->entity(kind).name));
        if (stmt) {
            SqliteDatabase::Reset reset(stmt);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                next = sqlite3_column_int64(stmt, 0) + 1;
        }
    }
    return next++;
}

// Copies values out of the states, so the steps can be written on another thread while the rows go
// on changing. The list beside them records the version each row had at that moment.
QList<ObjectContext::WriteStep> ObjectContext::pendingSteps(QList<Written> *written)
{
    QList<WriteStep> steps;
    for (const StoreModel::Entity &entity : m_model->entities()) {
        const int kind = int(entity.kind);
        for (const StatePtr &s : std::as_const(m_changed[kind])) {
            const bool isDelete = s->status == Status::Deleted;
            // An update with an empty mask would give an UPDATE without assignments, which is not
            // valid SQL.
            if (!isDelete && (s->status != Status::Updated || s->changedAttributes == 0))
                continue;
            WriteStep step;
            step.entity = entity.kind;
            step.kind = isDelete ? WriteStep::Kind::Delete : WriteStep::Kind::Update;
            step.rowid = s->rowid;
            step.mask = s->changedAttributes;
            if (!isDelete)
                step.values = s->values;
            steps.append(std::move(step));
            written->append({s, s->version, steps.last().kind});
        }
        // A new row's rowid is chosen here, so that the row is known by it before and after
        // the write, whichever thread writes it.
        for (const StatePtr &s : std::as_const(m_inserted[kind])) {
            // A rowid from an earlier save that failed is kept and used again.
            if (s->rowid <= 0)
                s->rowid = nextRowid(entity.kind);
            WriteStep step;
            step.entity = entity.kind;
            step.kind = WriteStep::Kind::Insert;
            step.rowid = s->rowid;
            step.mask = ~0u;
            step.values = s->values;
            steps.append(std::move(step));
            written->append({s, s->version, WriteStep::Kind::Insert});
        }
    }
    return steps;
}

// Works from its arguments alone, without the context's members. The steps go in together or not
// at all: any failure ends the transaction and returns false with the error.
bool ObjectContext::writeSteps(SqliteDatabase &db, const StoreModel &model,
                               const QList<WriteStep> &steps, QString *error)
{
    // Takes the write lock at once, so a file locked by another writer is reported before any step
    // has run.
    if (!db.exec(QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    const auto write = [&](const WriteStep &step) {
        const StoreModel::Entity &entity = model.entity(step.entity);
        const int n = int(entity.attributes.size());
        QString sql;
        switch (step.kind) {
        case WriteStep::Kind::Delete:
            // Parameter numbers follow the attributes, and the rowid comes after them: with three
            // attributes they are ?1 to ?3 and the rowid is ?4, in all three kinds of statement.
            sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?%2").arg(entity.name).arg(n + 1);
            break;
        case WriteStep::Kind::Update: {
            // An update writes only the attributes that changed.
            QStringList assignments;
            for (int i = 0; i < n; ++i) {
                // With three attributes and a mask of 5, the first and third are assigned from ?1
                // and ?3. Binding below skips ?2 by the same mask.
                if (step.mask & (1u << i))
                    assignments.append(
                        QStringLiteral("%1 = ?%2").arg(entity.attributes.at(i).name).arg(i + 1));
            }
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                      .arg(entity.name, assignments.join(QStringLiteral(", ")))
                      .arg(n + 1);
            break;
        }
        case WriteStep::Kind::Insert: {
            QStringList placeholders;
            for (int i = 0; i < n; ++i)
                placeholders.append(QStringLiteral("?%1").arg(i + 1));
            placeholders.append(QStringLiteral("?%1").arg(n + 1));
            sql = QStringLiteral("INSERT INTO %1 (%2, rowid) VALUES (%3)")
                      .arg(entity.name, columnList(entity, allAttributes(entity)),
                           placeholders.join(QStringLiteral(", ")));
            break;
        }
        }
        sqlite3_stmt *stmt = db.statement(sql, error);
        if (!stmt)
            return false;
        SqliteDatabase::Reset reset(stmt);
        if (step.kind != WriteStep::Kind::Delete) {
            for (int i = 0; i < n; ++i) {
                if ((step.mask & (1u << i)) &&
                    !bindValue(stmt, i + 1, entity.attributes.at(i).type, step.values[i])) {
                    *error = db.lastError();
                    return false;
                }
            }
        }
        sqlite3_bind_int64(stmt, n + 1, step.rowid);
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            *error = db.lastError();
            return false;
        }
        return true;
    };
    for (const WriteStep &step : steps) {
        if (!write(step)) {
            // SQLite ends the transaction by itself on some errors, such as a full disk; a
            // ROLLBACK is sent only while one is still open.
            if (!sqlite3_get_autocommit(db.handle()))
                db.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    // A COMMIT that fails, for instance because the file is busy, can leave the transaction open,
    // and the next BEGIN would then fail.
    if (!db.exec(QStringLiteral("COMMIT"), error)) {
        if (!sqlite3_get_autocommit(db.handle()))
            db.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

// Brings the states in line with the outcome of a write. After a failure they all stay pending for
// the next save; after a success each row is settled by whether its version is still the one
// written.
void ObjectContext::finishWrite(const QList<Written> &written, bool ok, const QString &error)
{
    for (const Written &w : written)
        w.state->writing = false;
    if (!ok) {
        m_lastSaveError = error; // everything stays pending
        return;
    }
    for (const Written &w : written) {
        StoreRowState &s = *w.state;
        QHash<qint64, StatePtr> &changed = m_changed[int(s.entity)];
        if (w.kind == WriteStep::Kind::Insert) {
            if (s.status == Status::Inserted) {
                m_inserted[int(s.entity)].removeOne(w.state);
                if (s.version == w.version) {
                    s.status = Status::Clean;
                } else {
                    // Changed since: now a row of the file, written again whole.
                    s.status = Status::Updated;
                    // Sets one bit for each attribute: for three, the shift by 29 leaves 7. This
                    // needs an entity of 1 to 32 attributes.
                    s.changedAttributes = ~0u >> (32 - m_model->entity(s.entity).attributes.size());
                    changed.insert(s.rowid, w.state);
                }
            }
            continue; // removed since: its deletion is pending
        }
        // The mask keeps the bits already written, so the next save writes those attributes again
        // along with the newer ones. A row removed meanwhile stays pending as a deletion.
        if (s.version != w.version)
            continue; // changed since: stays pending
        const auto it = changed.constFind(s.rowid);
        if (it != changed.cend() && *it == w.state)
            changed.erase(it);
        // A row whose deletion was written keeps its deleted status, so old handles to it go on
        // ignoring changes.
        if (s.status == Status::Updated) {
            s.status = Status::Clean;
            s.changedAttributes = 0;
        }
    }
    m_lastSaveError.clear();
    ++m_committedSaves;
}

void ObjectContext::setBackgroundWriter(BackgroundWriter writer, BackgroundDone done)
{
    // Ends a write started with the previous writer first, so that its outcome goes to the
    // previous callback.
    finishBackgroundSave(false);
    m_backgroundWriter = std::move(writer);
    m_backgroundDone = std::move(done);
}

bool ObjectContext::saveInBackground()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without a writer or an event loop to report back to, the save runs here and the result is
    // returned directly; the done callback is not called.
    if (!m_backgroundWriter || !app)
        return save();
    if (m_writing) {
        // However many saves are asked for during a write, one more run covers them, since it
        // takes everything pending by then. True here means accepted, not yet stored.
        m_writeAgain = true;
        return true;
    }
    if (!hasChanges())
        return true;
    if (!canWrite()) {
        if (m_backgroundDone)
            m_backgroundDone(false);
        return false;
    }
    m_writeStates.clear();
    const QList<WriteStep> steps = pendingSteps(&m_writeStates);
    // While this flag is set, remove() turns a new row into a pending deletion instead of
    // forgetting it, because its insert may still reach the file.
    for (const Written &w : std::as_const(m_writeStates))
        w.state->writing = true;
    m_writing = true;
    // Tells this write from later ones. If save() ends write 1 early and write 2 starts, the
    // queued call of write 1 still arrives, but its ticket no longer matches and it does nothing.
    const quint64 ticket = ++m_writeTicket;
    const std::weak_ptr<bool> alive = m_alive;
    QPointer<QCoreApplication> loop(app);
    m_write = QtConcurrent::run(
        &m_writerPool, [this, writer = m_backgroundWriter, steps, ticket, alive, loop] {
            WriteResult result;
            result.ok = writer(steps, &result.error);
            // Heard back on the context's thread; a write already waited for is not ended twice.
            if (loop) {
                QMetaObject::invokeMethod(
                    loop,
                    [this, ticket, alive] {
                        if (!alive.expired() && m_writing && ticket == m_writeTicket)
                            finishBackgroundSave(true);
                    },
                    Qt::QueuedConnection);
            }
            return result;
        });
    return true;
}

void ObjectContext::finishBackgroundSave(bool restart)
{
    if (!m_writing)
        return;
    // Blocks until the writer is done. When called from the queued report the wait is short, as
    // the worker has just its result left to return.
    m_write.waitForFinished();
    const WriteResult result = m_write.result();
    // Reset before the done callback runs, so the callback finds no write under way and may start
    // a save itself.
    m_writing = false;
    const QList<Written> written = std::exchange(m_writeStates, {});
    finishWrite(written, result.ok, result.error);
    // Cleared even when no restart follows: save() writes the remaining changes itself, and
    // discardChanges() drops them.
    const bool again = std::exchange(m_writeAgain, false);
    if (m_backgroundDone)
        m_backgroundDone(result.ok);
    if (restart && again)
        saveInBackground();
}
