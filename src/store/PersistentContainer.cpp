#include "PersistentContainer.h"

#include <QSet>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <sqlite3.h>
#include <utility>

PersistentContainer::PersistentContainer(const QString &name, StoreModel model)
    : m_name(name), m_model(std::move(model)), m_context(&m_db, &m_model)
{}

namespace {

std::function<void()> &openingWaitWatcher()
{
    static std::function<void()> watcher;
    return watcher;
}

// Waits out another connection's hold on the file, a step at a time, up to openingWaitMs.
int waitForTheFile(void *, int tries)
{
    constexpr int step = 10;
    if (tries * step >= PersistentContainer::openingWaitMs)
        return 0;
    if (const auto &watcher = openingWaitWatcher())
        watcher();
    sqlite3_sleep(step);
    return 1;
}

bool isDamage(int code)
{
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return true;
    default:
        return false;
    }
}

} // namespace

void PersistentContainer::setOpeningWaitWatcherForTesting(std::function<void()> watcher)
{
    openingWaitWatcher() = std::move(watcher);
}

PersistentContainer::OpeningFault
PersistentContainer::openingFaultOf(SqliteDatabase::Failure failure)
{
    switch (failure.code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return OpeningFault::InUse;
    case SQLITE_FULL:
        return OpeningFault::DiskFull;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        // A write that found no room fails as I/O (the shared index, the log).
        if (failure.systemErrno == ENOSPC || failure.systemErrno == EDQUOT)
            return OpeningFault::DiskFull;
        return OpeningFault::Unreadable;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return OpeningFault::Unreadable;
    default:
        return OpeningFault::Other;
    }
}

bool PersistentContainer::loadStore(QString *error, bool *damaged)
{
    bool isDamaged = false;
    if (damaged)
        *damaged = false;
    std::shared_ptr<StoreIntegrityCheck> ahead = std::exchange(m_checkedAhead, nullptr);
    m_openingFault = OpeningFault::Other;
    if (!m_db.open(m_location, error)) {
        m_openingFault = openingFaultOf(m_db.lastFailure());
        return false;
    }
    // Another connection to the file may hold it for a moment: the check ahead setting up its
    // shared index as both open it, or a read of the chat list taking that index down as it
    // closes. The opening waits for that instead of failing; a file held longer (by another
    // program) still fails. Once open, the connection waits for nothing again.
    sqlite3_busy_handler(m_db.handle(), waitForTheFile, nullptr);
    // The tables are read (and checked) before anything is written, so that a file that
    // does not fit is left exactly as it was.
    bool created = false;
    bool ok = checkTables(&created, error, &isDamaged);
    const bool wholeAhead =
        ok && !created && ahead && ahead->path() == m_location && ahead->foundWhole();
    // The check ahead has ended (or is stopped) before anything below writes to the file or
    // closes it.
    if (ahead)
        ahead->stop();
    if (ok && !created && m_location != inMemoryLocation() && !wholeAhead)
        ok = checkIntegrity(error, &isDamaged);
    if (ok && m_location != inMemoryLocation()) {
        sqlite3_stmt *stmt = m_db.statement(QStringLiteral("PRAGMA journal_mode=WAL"), error);
        if (!stmt) {
            ok = false;
        } else {
            SqliteDatabase::Reset reset(stmt);
            const int rc = sqlite3_step(stmt);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                *error = m_db.lastError();
                ok = false;
            }
        }
        // With the write-ahead log, NORMAL still commits each save whole or not at all, even
        // across a crash; it leaves the disk sync to checkpoints instead of every commit, so
        // the end-of-reply save does not wait for the disk on the main thread.
        ok = ok && m_db.exec(QStringLiteral("PRAGMA synchronous=NORMAL"), error);
        // The log is copied back into the file (and the file synced) off the main thread: a
        // save that happens to fill the log does not wait for that copy.
        if (ok)
            m_db.checkpointInBackground();
        // Mapped pages stay resident once touched (the integrity check above touches them
        // all): map only what list and chat reads need, the rest goes through the page cache.
        ok = ok && m_db.exec(QStringLiteral("PRAGMA mmap_size=%1").arg(mmapSize), error);
        ok = ok && m_db.exec(QStringLiteral("PRAGMA cache_size=-%1").arg(pageCacheKiB), error);
    }
    if (ok && created)
        ok = createTables(error);
    // The indexes only speed reads up: a store that cannot take them is read without.
    QString indexError;
    if (ok && !createIndexes(&indexError))
        std::fprintf(stderr, "The store's indexes could not be made: %s\n",
                     indexError.toLocal8Bit().constData());
    if (!ok) {
        if (!isDamaged && m_db.handle())
            isDamaged = isDamage(sqlite3_extended_errcode(m_db.handle()));
        m_openingFault = openingFaultOf(m_db.lastFailure());
        m_db.close();
    } else {
        sqlite3_busy_timeout(m_db.handle(), 0);
    }
    if (damaged)
        *damaged = isDamaged;
    return ok;
}

// Reads every page once, so a damaged or cut-off file is found at start rather than at the
// first read of a chat.
bool PersistentContainer::checkIntegrity(QString *error, bool *damaged)
{
    sqlite3_stmt *stmt = m_db.statement(QStringLiteral("PRAGMA quick_check(1)"), error);
    if (!stmt)
        return false;
    SqliteDatabase::Reset reset(stmt);
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        *error = m_db.lastError();
        return false;
    }
    const QString result =
        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    if (result == QLatin1String("ok"))
        return true;
    *error = QStringLiteral("The store file is damaged: %1").arg(result);
    *damaged = true;
    return false;
}

bool PersistentContainer::createTables(QString *error)
{
    QString statements = QStringLiteral("BEGIN;");
    for (const StoreModel::Entity &entity : m_model.entities())
        statements += entity.createTableStatement() + QLatin1Char(';');
    statements += QStringLiteral("COMMIT;");
    if (!m_db.exec(statements, error)) {
        m_db.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

bool PersistentContainer::createIndexes(QString *error)
{
    QString statements = QStringLiteral("BEGIN;");
    for (const StoreModel::Entity &entity : m_model.entities())
        statements += entity.createIndexStatements().join(QLatin1Char(';')) + QLatin1Char(';');
    statements += QStringLiteral("COMMIT;");
    if (!m_db.exec(statements, error)) {
        m_db.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

bool PersistentContainer::checkTables(bool *isEmpty, QString *error, bool *damaged)
{
    QStringList tables;
    {
        sqlite3_stmt *stmt = m_db.statement(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                           "LIKE 'sqlite\\_%' ESCAPE '\\'"),
            error);
        if (!stmt)
            return false;
        SqliteDatabase::Reset reset(stmt);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            tables.append(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
        if (rc != SQLITE_DONE) {
            *error = m_db.lastError();
            return false;
        }
    }

    *isEmpty = tables.isEmpty();
    if (tables.isEmpty())
        return true;

    // An existing file must hold every entity's table with exactly its attributes.
    for (const StoreModel::Entity &entity : m_model.entities()) {
        if (!tables.contains(entity.name)) {
            *error = QStringLiteral("The store does not fit the model: it has no table %1.")
                         .arg(entity.name);
            *damaged = true;
            return false;
        }
        sqlite3_stmt *stmt =
            m_db.statement(QStringLiteral("SELECT name FROM pragma_table_info(?1)"), error);
        if (!stmt)
            return false;
        SqliteDatabase::Reset reset(stmt);
        const QByteArray name = entity.name.toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        QSet<QString> columns;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            columns.insert(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
        if (rc != SQLITE_DONE) {
            *error = m_db.lastError();
            return false;
        }
        QSet<QString> expected;
        for (const StoreModel::Attribute &a : entity.attributes)
            expected.insert(a.name);
        if (columns != expected) {
            *error = QStringLiteral("The store does not fit the model: table %1 has other "
                                    "columns than its attributes.")
                         .arg(entity.name);
            *damaged = true;
            return false;
        }
    }
    return true;
}
