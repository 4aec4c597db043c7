#include "StoreRecovery.h"

#include "SqliteDatabase.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QStringList>
#include <limits>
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

// Copies the rows of one table: upwards from the start until a read fails, then downwards
// from the end until it meets them, so that one bad page costs only the rows on it.
int copyTable(sqlite3 *source, sqlite3 *target, const QString &table, const QStringList &columns)
{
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
    if (!insert.stmt)
        return 0;
    int copied = 0;
    sqlite3_int64 lastUp = std::numeric_limits<sqlite3_int64>::min();
    bool upFailed = false;
    for (const bool up : {true, false}) {
        if (!up && !upFailed)
            break;
        Statement read(
            source,
            QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ?1 ORDER BY rowid %3")
                .arg(list, quoted(table), up ? QStringLiteral("ASC") : QStringLiteral("DESC")));
        if (!read.stmt) {
            upFailed = true;
            continue;
        }
        sqlite3_bind_int64(read.stmt, 1, lastUp);
        int rc;
        while ((rc = sqlite3_step(read.stmt)) == SQLITE_ROW) {
            const sqlite3_int64 rowid = sqlite3_column_int64(read.stmt, 0);
            if (up)
                lastUp = rowid;
            for (int i = 0; i <= columns.size(); ++i)
                sqlite3_bind_value(insert.stmt, i + 1, sqlite3_column_value(read.stmt, i));
            if (sqlite3_step(insert.stmt) == SQLITE_DONE)
                copied += sqlite3_changes(target);
            sqlite3_reset(insert.stmt);
            sqlite3_clear_bindings(insert.stmt);
        }
        if (rc != SQLITE_DONE) {
            qCInfo(lcStoreRecovery) << "reading" << table << "stopped:" << sqlite3_errstr(rc);
            upFailed = true;
        }
    }
    return copied;
}

} // namespace

QString StoreRecovery::setAside(const QString &path, QString *error)
{
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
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
        if (!columns.isEmpty())
            result.rowCount += copyTable(source, db, entity.name, columns);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(source);

    Statement count(db, QStringLiteral("SELECT count(*) FROM %1")
                            .arg(quoted(model.entity(StoreEntity::ChatSession).name)));
    if (count.stmt && sqlite3_step(count.stmt) == SQLITE_ROW)
        result.chatCount = sqlite3_column_int(count.stmt, 0);
    return result;
}
