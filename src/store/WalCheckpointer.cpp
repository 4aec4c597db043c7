#include "WalCheckpointer.h"

#include <QFile>
#include <sqlite3.h>

namespace {

int onCommit(void *checkpointer, sqlite3 *db, const char *, int pages)
{
    static_cast<WalCheckpointer *>(checkpointer)->logGrew(db, pages);
    return SQLITE_OK;
}

} // namespace

WalCheckpointer::WalCheckpointer(const QString &path) : m_path(QFile::encodeName(path))
{
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(5000);
}

WalCheckpointer::~WalCheckpointer()
{
    m_pool.waitForDone();
}

void WalCheckpointer::attach(sqlite3 *db)
{
    // Replaces the connection's automatic copy at commit.
    sqlite3_wal_hook(db, &onCommit, this);
    const QByteArray limit = "PRAGMA journal_size_limit=" + QByteArray::number(logBytesKept);
    sqlite3_exec(db, limit.constData(), nullptr, nullptr, nullptr);
}

void WalCheckpointer::logGrew(sqlite3 *db, int pages)
{
    if (pages >= pagesBeforeOwnCopy) {
        // After the copy under way, if any, this connection copies what is left; with no
        // commit between, its next write starts the log over.
        m_pool.waitForDone();
        if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) ==
            SQLITE_OK)
            ++m_ownCopies;
        return;
    }
    if (pages < pagesBeforeCopy || m_pending.exchange(true))
        return;
    m_pool.start([this] { copy(); });
}

void WalCheckpointer::waitForIdle()
{
    m_pool.waitForDone();
}

void WalCheckpointer::copy()
{
    m_pending = false;
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(m_path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    // Off the main thread it may wait: a read that meets the main connection's commit under
    // way would otherwise fail and leave the copy to the next commit.
    if (rc == SQLITE_OK)
        sqlite3_busy_timeout(db, busyWaitMs);
    // A new connection finds the log once it has read the file.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    // Passive: copies what no reader still needs and never waits for the main connection.
    int logPages = -1;
    if (rc == SQLITE_OK)
        rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, nullptr);
    sqlite3_close(db);
    (rc == SQLITE_OK && logPages >= 0 ? m_copies : m_failures)++;
}
