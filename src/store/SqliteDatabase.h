#pragma once

#include "WalCheckpointer.h"

#include <QHash>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection with a cache of prepared statements, used by one thread (the main
// thread, except for the read-only connections of workers).
class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Opens (creating if needed) the file at path, or an in-memory database for ":memory:".
    bool open(const QString &path, QString *error);
    // Opens an existing file for reading only.
    bool openReadOnly(const QString &path, QString *error);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }

    bool exec(const QString &sql, QString *error = nullptr);
    // A prepared statement kept for reuse; reset and unbound. nullptr on failure.
    sqlite3_stmt *statement(const QString &sql, QString *error = nullptr);
    QString lastError() const;
    // The last failure's SQLite code (extended) and the system's error number behind it, also
    // of an opening that failed.
    struct Failure {
        int code = 0;
        int systemErrno = 0;
    };
    Failure lastFailure() const;
    // Commits leave the copy of the write-ahead log into the file to a thread of its own
    // (a file in WAL mode only). Until close.
    void checkpointInBackground();
    WalCheckpointer *checkpointer() const { return m_checkpointer.get(); }

    // Resets a cached statement when the scope ends, so it never holds a read open.
    class Reset {
    public:
        explicit Reset(sqlite3_stmt *stmt) : m_stmt(stmt) {}
        ~Reset();
        Reset(const Reset &) = delete;
        Reset &operator=(const Reset &) = delete;

    private:
        sqlite3_stmt *m_stmt;
    };

private:
    bool openWithFlags(const QString &path, int flags, QString *error);

    sqlite3 *m_db = nullptr;
    QString m_path;
    Failure m_openingFailure;
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    QHash<QString, sqlite3_stmt *> m_statements;
};
