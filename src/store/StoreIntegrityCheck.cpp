#include "StoreIntegrityCheck.h"

#include "SqliteDatabase.h"

#include <QFileInfo>
#include <QThread>
#include <sqlite3.h>

StoreIntegrityCheck::StoreIntegrityCheck(const QString &path, std::function<void()> ended)
    : m_path(path), m_ended(std::move(ended))
{
    // Opening a missing file read-only fails anyway; a new store has nothing to check.
    if (QFileInfo(path).isFile()) {
        // Qt takes the first thread that asks for its thread data as the program's main
        // thread: ask from here, before the reader can.
        QThread::currentThread();
        m_thread = std::thread([this] { run(); });
    } else if (m_ended) {
        m_ended();
    }
}

void StoreIntegrityCheck::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool StoreIntegrityCheck::foundWhole()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_whole;
}

void StoreIntegrityCheck::run()
{
    check();
    if (m_ended)
        m_ended();
}

void StoreIntegrityCheck::check()
{
    SqliteDatabase db;
    if (!db.openReadOnly(m_path, nullptr))
        return;
    // The store's own opening may be setting up the file's shared index: wait for it, unless
    // stopped.
    sqlite3_busy_handler(
        db.handle(),
        [](void *stop, int tries) {
            if (static_cast<std::atomic<bool> *>(stop)->load() || tries >= 5000)
                return 0;
            sqlite3_sleep(1);
            return 1;
        },
        &m_stop);
    sqlite3_progress_handler(
        db.handle(), 1000,
        [](void *stop) { return static_cast<std::atomic<bool> *>(stop)->load() ? 1 : 0; }, &m_stop);
    sqlite3_stmt *stmt = db.statement(QStringLiteral("PRAGMA quick_check(1)"));
    if (!stmt)
        return;
    SqliteDatabase::Reset reset(stmt);
    if (sqlite3_step(stmt) != SQLITE_ROW)
        return;
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
    m_whole = text && qstrcmp(text, "ok") == 0;
}
