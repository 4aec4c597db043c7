/*
 * Opens one SQLite connection, runs SQL on it and caches prepared statements by their SQL text.
 * Both ways of opening go through openWithFlags, which first closes whatever was open. exec and
 * statement fail with a message while no database is open, and lastFailure then still tells why an
 * opening failed. A checkpointer can be attached to an open connection and goes with it on close.
 */
#include "SqliteDatabase.h"

#include <QFile>
#include <sqlite3.h>

SqliteDatabase::~SqliteDatabase()
{
    close();
}

bool SqliteDatabase::open(const QString &path, QString *error)
{
    return openWithFlags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
}

bool SqliteDatabase::openReadOnly(const QString &path, QString *error)
{
    return openWithFlags(path, SQLITE_OPEN_READONLY, error);
}

bool SqliteDatabase::openWithFlags(const QString &path, int flags, QString *error)
{
    close();
    const QByteArray name =
        path == QLatin1String(":memory:") ? QByteArray(":memory:") : QFile::encodeName(path);
    sqlite3 *db = nullptr;
    // NOMUTEX leaves out SQLite's own lock on the connection, so two threads must not use it at
    // the same time.
    const int rc = sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error =
                db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // Taken before sqlite3_close, because the codes live in the handle. m_db stays null after
        // a failed opening, so they are kept here for lastFailure.
        m_openingFailure =
            db ? Failure{sqlite3_extended_errcode(db), sqlite3_system_errno(db)} : Failure{rc, 0};
        sqlite3_close(db);
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    m_db = db;
    m_path = path;
    return true;
}

void SqliteDatabase::close()
{
    m_checkpointer.reset(); // after the copy under way, if any
    // Statements are finalized before the connection: sqlite3_close refuses with SQLITE_BUSY while
    // any prepared statement is left.
    for (sqlite3_stmt *stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    m_statements.clear();
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

bool SqliteDatabase::exec(const QString &sql, QString *error)
{
    if (!m_db) {
        if (error)
            *error = QStringLiteral("database is not open");
        return false;
    }
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        if (error)
            *error = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        return false;
    }
    return true;
}

sqlite3_stmt *SqliteDatabase::statement(const QString &sql, QString *error)
{
    if (!m_db) {
        if (error)
            *error = QStringLiteral("database is not open");
        return nullptr;
    }
    if (sqlite3_stmt *cached = m_statements.value(sql)) {
        // The same SQL text gives the same statement, so asking again while an earlier user is
        // still stepping through its rows restarts it and drops its bindings.
        sqlite3_reset(cached);
        sqlite3_clear_bindings(cached);
        return cached;
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(m_db, text.constData(), int(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    m_statements.insert(sql, stmt);
    return stmt;
}

void SqliteDatabase::checkpointInBackground()
{
    // An in-memory database has no file to copy a log into, and a second call keeps the
    // checkpointer already attached.
    if (!m_db || m_checkpointer || m_path == QLatin1String(":memory:"))
        return;
    m_checkpointer = std::make_unique<WalCheckpointer>(m_path);
    m_checkpointer->attach(m_db);
}

QString SqliteDatabase::lastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

SqliteDatabase::Failure SqliteDatabase::lastFailure() const
{
    return m_db ? Failure{sqlite3_extended_errcode(m_db), sqlite3_system_errno(m_db)}
                : m_openingFailure;
}

SqliteDatabase::Reset::~Reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}
