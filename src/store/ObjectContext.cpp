#include "ObjectContext.h"

#include "SqliteDatabase.h"
#include "StoreRowState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>

namespace {

using Status = StoreRowState::Status;
using Type = StoreModel::AttributeType;

// Dates are kept in the file as seconds since 1 January 2001 UTC.
constexpr qint64 referenceDateMSecs = Q_INT64_C(978307200000);
// Pending inserts come after every row of the file in store order.
constexpr qint64 insertedOrderBase = Q_INT64_C(1) << 62;

QByteArray uuidText(const QUuid &id)
{
    return id.toByteArray(QUuid::WithoutBraces).toUpper();
}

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
        return QVariant(qint64(std::llround(seconds * 1000.0)) + referenceDateMSecs);
    }
    case Type::Binary: {
        const int size = sqlite3_column_bytes(stmt, column);
        const char *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QVariant(size > 0 ? QByteArray(data, size) : QByteArray(""));
    }
    }
    return {};
}

qint64 storeOrder(const StoreRowState &s)
{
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

} // namespace

ObjectContext::ObjectContext(SqliteDatabase *database, const StoreModel *model)
    : m_db(database), m_model(model)
{}

ObjectContext::~ObjectContext() = default;

bool ObjectContext::injected(FaultPoint point, StoreEntity entity) const
{
    return m_faults && m_faults(point, entity);
}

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
        sql += QStringLiteral(" WHERE id IN (SELECT value FROM json_each(?1))");
        break;
    case FetchRequest::Filter::IdNotIn:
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
        QJsonArray ids;
        for (const QUuid &id : request.values())
            ids.append(QString::fromLatin1(uuidText(id)));
        const QByteArray json = QJsonDocument(ids).toJson(QJsonDocument::Compact);
        if (sqlite3_bind_text(stmt, 1, json.constData(), int(json.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK)
            return std::nullopt;
    }

    QList<StatePtr> result;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            return std::nullopt;
        const qint64 rowid = sqlite3_column_int64(stmt, 0);
        if (changed.contains(rowid))
            continue; // taken from the pending changes below
        auto state = std::make_shared<StoreRowState>();
        state->entity = kind;
        state->rowid = rowid;
        state->binaryDeferred = defer;
        for (int c = 0; c < selected.size(); ++c) {
            const int i = selected.at(c);
            state->values[i] = columnValue(stmt, c + 1, entity.attributes.at(i).type);
        }
        result.append(std::move(state));
    }
    if (!pending)
        return result;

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
        if (s->status == Status::Updated && matches(*s))
            result.append(s);
    }
    for (const StatePtr &s : inserted) {
        if (matches(*s))
            result.append(s);
    }
    if (request.sortsNewestFirst()) {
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
    return state;
}

void ObjectContext::setValue(const StatePtr &state, int attribute, const QVariant &value)
{
    switch (state->status) {
    case Status::Deleted:
    case Status::Discarded:
        return;
    case Status::Inserted:
        state->values[attribute] = value;
        return;
    case Status::Updated:
        state->values[attribute] = value;
        state->changedAttributes |= 1u << attribute;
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
        state->values[attribute] = value;
        return;
    }
    const bool unread =
        state->binaryDeferred &&
        m_model->entity(state->entity).attributes.at(attribute).type == Type::Binary;
    if (!unread && state->values[attribute] == value)
        return; // no change
    state->values[attribute] = value;
    state->changedAttributes |= 1u << attribute;
    state->status = Status::Updated;
    changed.insert(state->rowid, state);
}

void ObjectContext::loadDeferredValues(StoreRowState &state)
{
    if (!state.binaryDeferred)
        return;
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
        if (!(state.changedAttributes & (1u << i))) // a pending value wins over the file's
            state.values[i] = columnValue(stmt, c, Type::Binary);
    }
}

void ObjectContext::remove(const StoreRow &row)
{
    const StatePtr &state = row.m_state;
    switch (state->status) {
    case Status::Deleted:
    case Status::Discarded:
        return;
    case Status::Inserted:
        m_inserted[int(state->entity)].removeOne(state);
        state->status = Status::Discarded;
        return;
    case Status::Updated:
        state->status = Status::Deleted;
        return;
    case Status::Clean: {
        QHash<qint64, StatePtr> &changed = m_changed[int(state->entity)];
        const auto it = changed.constFind(state->rowid);
        if (it != changed.cend())
            (*it)->status = Status::Deleted;
        else
            changed.insert(state->rowid, state);
        state->status = Status::Deleted;
        return;
    }
    }
}

void ObjectContext::discardChanges()
{
    for (int i = 0; i < storeEntityCount; ++i) {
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

bool ObjectContext::save()
{
    if (!hasChanges())
        return true;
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
    if (!m_db->exec(QStringLiteral("BEGIN IMMEDIATE"), &error)) {
        m_lastSaveError = error;
        return false;
    }
    QList<std::pair<StatePtr, qint64>> newRowids;
    if (!writePending(&newRowids, &error) || !m_db->exec(QStringLiteral("COMMIT"), &error)) {
        if (!sqlite3_get_autocommit(m_db->handle()))
            m_db->exec(QStringLiteral("ROLLBACK"));
        m_lastSaveError = error;
        return false;
    }
    // Written: the pending rows are now plain rows of the file.
    for (const auto &[state, rowid] : std::as_const(newRowids)) {
        state->rowid = rowid;
        state->status = Status::Clean;
    }
    for (int i = 0; i < storeEntityCount; ++i) {
        for (const StatePtr &s : std::as_const(m_changed[i])) {
            s->changedAttributes = 0;
            if (s->status == Status::Updated)
                s->status = Status::Clean;
        }
        m_inserted[i].clear();
        m_changed[i].clear();
    }
    m_lastSaveError.clear();
    ++m_committedSaves;
    return true;
}

bool ObjectContext::writePending(QList<std::pair<StatePtr, qint64>> *newRowids, QString *error)
{
    for (const StoreModel::Entity &entity : m_model->entities()) {
        const int kind = int(entity.kind);
        const int n = int(entity.attributes.size());
        if (m_changed[kind].isEmpty() && m_inserted[kind].isEmpty())
            continue;
        QStringList placeholders;
        for (int i = 0; i < n; ++i)
            placeholders.append(QStringLiteral("?%1").arg(i + 1));
        const QString deleteSql =
            QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(entity.name);
        // An update writes only the attributes that changed.
        const auto updateSql = [&](quint32 mask) {
            QStringList assignments;
            for (int i = 0; i < n; ++i) {
                if (mask & (1u << i))
                    assignments.append(
                        QStringLiteral("%1 = ?%2").arg(entity.attributes.at(i).name).arg(i + 1));
            }
            return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                .arg(entity.name, assignments.join(QStringLiteral(", ")))
                .arg(n + 1);
        };
        const QString insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(entity.name, columnList(entity, allAttributes(entity)),
                                           placeholders.join(QStringLiteral(", ")));

        const auto run = [&](sqlite3_stmt *stmt) {
            if (sqlite3_step(stmt) != SQLITE_DONE) {
                *error = m_db->lastError();
                return false;
            }
            return true;
        };
        const auto bindAll = [&](sqlite3_stmt *stmt, const StoreRowState &s, quint32 mask) {
            for (int i = 0; i < n; ++i) {
                if (!(mask & (1u << i)))
                    continue;
                if (!bindValue(stmt, i + 1, entity.attributes.at(i).type, s.values[i])) {
                    *error = m_db->lastError();
                    return false;
                }
            }
            return true;
        };

        for (const StatePtr &s : std::as_const(m_changed[kind])) {
            const bool isDelete = s->status == Status::Deleted;
            if (!isDelete && s->changedAttributes == 0)
                continue;
            sqlite3_stmt *stmt =
                m_db->statement(isDelete ? deleteSql : updateSql(s->changedAttributes), error);
            if (!stmt)
                return false;
            SqliteDatabase::Reset reset(stmt);
            if (!isDelete && !bindAll(stmt, *s, s->changedAttributes))
                return false;
            sqlite3_bind_int64(stmt, isDelete ? 1 : n + 1, s->rowid);
            if (!run(stmt))
                return false;
        }
        for (const StatePtr &s : std::as_const(m_inserted[kind])) {
            sqlite3_stmt *stmt = m_db->statement(insertSql, error);
            if (!stmt)
                return false;
            SqliteDatabase::Reset reset(stmt);
            if (!bindAll(stmt, *s, ~0u) || !run(stmt))
                return false;
            newRowids->append({s, sqlite3_last_insert_rowid(m_db->handle())});
        }
    }
    return true;
}
