#include "StoreRecovery.h"

#include "SqliteDatabase.h"
#include "core/Clock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QStringList>
#include <limits>
#include <optional>
#include <sqlite3.h>

Q_LOGGING_CATEGORY(lcStoreRecovery, "lanternfox.store.recovery")

namespace {

const QString companions[] = {QStringLiteral("-wal"), QStringLiteral("-shm")};

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

struct Statement {
    sqlite3_stmt *stmt = nullptr;
    Statement(sqlite3 *db, const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(stmt);
            stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
};

QStringList readableColumns(sqlite3 *db, const QString &table)
{
    QStringList columns;
    Statement info(db, QStringLiteral("SELECT name FROM pragma_table_info(%1)")
                           .arg(QLatin1Char('\'') +
                                QString(table).replace(QLatin1Char('\''), QStringLiteral("''")) +
                                QLatin1Char('\'')));
    if (!info.stmt)
        return columns;
    while (sqlite3_step(info.stmt) == SQLITE_ROW)
        columns.append(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.stmt, 0))));
    return columns;
}

// The rows above rowid `above` that an index of the table lists (each entry holds its row's
// rowid), read from the index alone; none when no index can be read to its end.
std::optional<qint64> rowsListedAbove(sqlite3 *db, const QString &table, sqlite3_int64 above)
{
    Statement indexes(db, QStringLiteral("SELECT name FROM pragma_index_list(%1) WHERE partial = 0")
                              .arg(QLatin1Char('\'') +
                                   QString(table).replace(QLatin1Char('\''), QStringLiteral("''")) +
                                   QLatin1Char('\'')));
    while (indexes.stmt && sqlite3_step(indexes.stmt) == SQLITE_ROW) {
        const QString index =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(indexes.stmt, 0)));
        Statement count(db, QStringLiteral("SELECT count(*) FROM %1 INDEXED BY %2 WHERE rowid > ?1")
                                .arg(quoted(table), quoted(index)));
        if (!count.stmt)
            continue;
        sqlite3_bind_int64(count.stmt, 1, above);
        if (sqlite3_step(count.stmt) == SQLITE_ROW)
            return sqlite3_column_int64(count.stmt, 0);
    }
    return std::nullopt;
}

// Copies the rows of one table. Rows are read upwards by rowid; where a read fails (a
// damaged page), the next rowid that can be reached is looked for at growing distances, and
// the rows between it and the damage are read downwards until that fails too, so that a bad
// page costs only the rows on it. *lost counts the rowids skipped between rows that were
// read (deleted rows leave gaps too, so this is at most what was lost). Past damage at the
// end of the table no rowid is left to count from: there an index of the table tells how
// many rows there were (the damaged page's rows were once counted as one), and only when
// none can be read is it one.
struct TableCopy {
    int copied = 0;
    int lost = 0;
};

TableCopy copyTable(sqlite3 *source, sqlite3 *target, const QString &table,
                    const QStringList &columns)
{
    TableCopy result;
    const QString list = [&] {
        QStringList q;
        for (const QString &c : columns)
            q.append(quoted(c));
        return q.join(QStringLiteral(", "));
    }();
    QStringList marks;
    for (qsizetype i = 0; i <= columns.size(); ++i)
        marks.append(QLatin1Char('?') + QString::number(i + 1));
    Statement insert(target, QStringLiteral("INSERT OR IGNORE INTO %1 (rowid, %2) VALUES (%3)")
                                 .arg(quoted(table), list, marks.join(QStringLiteral(", "))));
    Statement up(source, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid >= ?1 ORDER BY rowid")
                             .arg(list, quoted(table)));
    Statement down(source,
                   QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid < ?1 AND rowid > ?2 "
                                  "ORDER BY rowid DESC")
                       .arg(list, quoted(table)));
    if (!insert.stmt || !up.stmt || !down.stmt)
        return result;
    const auto copyRow = [&](sqlite3_stmt *read) {
        for (int i = 0; i <= columns.size(); ++i)
            sqlite3_bind_value(insert.stmt, i + 1, sqlite3_column_value(read, i));
        if (sqlite3_step(insert.stmt) == SQLITE_DONE)
            result.copied += sqlite3_changes(target);
        sqlite3_reset(insert.stmt);
        sqlite3_clear_bindings(insert.stmt);
    };
    Statement one(
        source,
        QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid = ?1").arg(list, quoted(table)));
    // Rows below `below` and above `above`, downwards until a read fails; how many were read.
    // A read that fails before reaching `above` may have passed over rows between two damaged
    // places that no read from either side reaches: a short gap left is read row by row.
    constexpr sqlite3_int64 rowByRowGap = 4096;
    const auto readDown = [&](sqlite3_int64 below, sqlite3_int64 above) {
        sqlite3_reset(down.stmt);
        sqlite3_bind_int64(down.stmt, 1, below);
        sqlite3_bind_int64(down.stmt, 2, above);
        qint64 read = 0;
        sqlite3_int64 lowest = below;
        int rc;
        while ((rc = sqlite3_step(down.stmt)) == SQLITE_ROW) {
            lowest = sqlite3_column_int64(down.stmt, 0);
            copyRow(down.stmt);
            ++read;
        }
        if (rc != SQLITE_DONE && one.stmt && lowest - above - 1 <= rowByRowGap) {
            for (sqlite3_int64 rowid = above + 1; rowid < lowest; ++rowid) {
                sqlite3_reset(one.stmt);
                sqlite3_bind_int64(one.stmt, 1, rowid);
                if (sqlite3_step(one.stmt) == SQLITE_ROW) {
                    copyRow(one.stmt);
                    ++read;
                }
            }
            sqlite3_reset(one.stmt);
        }
        return read;
    };

    constexpr sqlite3_int64 highest = std::numeric_limits<sqlite3_int64>::max();
    sqlite3_int64 from = std::numeric_limits<sqlite3_int64>::min();
    sqlite3_int64 lastRead = from; // the highest rowid read so far
    bool seenRow = false;
    for (;;) {
        sqlite3_reset(up.stmt);
        sqlite3_bind_int64(up.stmt, 1, from);
        int rc;
        while ((rc = sqlite3_step(up.stmt)) == SQLITE_ROW) {
            lastRead = sqlite3_column_int64(up.stmt, 0);
            seenRow = true;
            copyRow(up.stmt);
        }
        if (rc == SQLITE_DONE)
            break;
        qCInfo(lcStoreRecovery) << "reading" << table << "failed after rowid" << lastRead << ":"
                                << sqlite3_errstr(rc);
        // Damage after lastRead: find the next row a read can reach.
        const sqlite3_int64 base = seenRow ? lastRead : 0;
        bool resumed = false;
        qint64 readAbove = 0; // rows above the damage read when nothing lies past the probes
        for (sqlite3_int64 step = 1; step > 0 && base <= highest - step; step *= 2) {
            const sqlite3_int64 probe = base + step;
            sqlite3_reset(up.stmt);
            sqlite3_bind_int64(up.stmt, 1, probe);
            const int first = sqlite3_step(up.stmt);
            if (first == SQLITE_ROW) {
                const sqlite3_int64 next = sqlite3_column_int64(up.stmt, 0);
                const qint64 below = readDown(next, base);
                const qint64 gap = qint64(next - base - 1);
                result.lost += int(qMin<qint64>(std::numeric_limits<int>::max() - result.lost,
                                                qMax<qint64>(1, gap - below)));
                from = next;
                lastRead = next;
                seenRow = true;
                resumed = true;
                break;
            }
            if (first == SQLITE_DONE) {
                // Nothing at or above probe: what is left lies between the damage and it.
                readAbove = readDown(probe, base);
                break;
            }
        }
        if (!resumed) {
            // The damage reaches the end: the rows above base that were not read are lost.
            const std::optional<qint64> listed = rowsListedAbove(source, table, base);
            const qint64 lostAtEnd = listed ? qMax<qint64>(0, *listed - readAbove) : 1;
            result.lost +=
                int(qMin<qint64>(std::numeric_limits<int>::max() - result.lost, lostAtEnd));
            break;
        }
    }
    sqlite3_reset(up.stmt);
    sqlite3_reset(down.stmt);
    return result;
}

} // namespace

QString StoreRecovery::setAside(const QString &path, QString *error)
{
    const QFileInfo info(path);
    const QString stamp = Clock::system().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside;
    for (int n = 0;; ++n) {
        aside = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                QStringLiteral(".damaged-") + stamp +
                (n ? QLatin1Char('-') + QString::number(n) : QString()) + QLatin1Char('.') +
                info.suffix();
        if (!QFileInfo::exists(aside))
            break;
    }
    if (!QFile::rename(path, aside)) {
        if (error)
            *error = QStringLiteral("the damaged store could not be moved aside");
        return {};
    }
    for (const QString &suffix : companions) {
        if (QFileInfo::exists(path + suffix))
            QFile::rename(path + suffix, aside + suffix);
    }
    return aside;
}

StoreRecovery::Result StoreRecovery::copyReadableRows(const QString &damagedPath,
                                                      SqliteDatabase &target,
                                                      const StoreModel &model)
{
    Result result;
    result.damagedPath = damagedPath;
    sqlite3 *source = nullptr;
    const QByteArray name = QFile::encodeName(damagedPath);
    if (sqlite3_open_v2(name.constData(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(source);
        return result;
    }
    // Lets SQLite read a file that is shorter than its header says (cut off) or whose schema
    // does not parse, as far as its pages allow.
    sqlite3_exec(source, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    sqlite3 *db = target.handle();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const StoreModel::Entity &entity : model.entities()) {
        QSet<QString> wanted;
        for (const StoreModel::Attribute &a : entity.attributes)
            wanted.insert(a.name);
        QStringList columns;
        for (const QString &c : readableColumns(source, entity.name)) {
            if (wanted.contains(c))
                columns.append(c);
        }
        if (columns.isEmpty())
            continue;
        const TableCopy copy = copyTable(source, db, entity.name, columns);
        result.rowCount += copy.copied;
        result.lostRowCount += copy.lost;
        if (entity.kind == StoreEntity::ChatSession)
            result.lostChatCount += copy.lost;
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(source);

    Statement count(db, QStringLiteral("SELECT count(*) FROM %1")
                            .arg(quoted(model.entity(StoreEntity::ChatSession).name)));
    if (count.stmt && sqlite3_step(count.stmt) == SQLITE_ROW)
        result.chatCount = sqlite3_column_int(count.stmt, 0);
    return result;
}
