#pragma once

#include <QByteArray>
#include <QThreadPool>

#include <atomic>

struct sqlite3;

// Copies a database file's write-ahead log back into the file on a thread of its own, through
// a connection of its own, so that a commit on the main thread never waits for that copy and
// the disk sync that ends it. Asked after each commit with the log's length; one copy at a
// time, and none while the log is short.
//
// The log starts over (and is cut back to logBytesKept) only at a write that finds it copied
// whole; a long run of commits never leaves it so while copies run beside them, and saving
// 2,000 chats in a row grew it to three times the store. Past pagesBeforeOwnCopy, the
// committing connection copies the log itself (waiting for a copy under way), so the log
// stays near that length whatever the run; only such a run waits for a copy.
class WalCheckpointer {
public:
    // The log's length in pages from which it is copied back (SQLite's own default).
    static constexpr int pagesBeforeCopy = 1000;
    static constexpr int pagesBeforeOwnCopy = 2 * pagesBeforeCopy;
    // What a log that starts over keeps of its file, so that it does not hold disk space that
    // the longest run once took.
    static constexpr qint64 logBytesKept = 4 * 1024 * 1024;
    // How long the copying connection waits for a lock the main connection holds.
    static constexpr int busyWaitMs = 2000;

    explicit WalCheckpointer(const QString &path);
    ~WalCheckpointer(); // waits for a copy under way
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Takes over the copying from the connection's own commits.
    void attach(sqlite3 *db);
    // A commit through db left the log `pages` long.
    void logGrew(sqlite3 *db, int pages);
    void waitForIdle();
    // Copies made so far, and copies that failed (the next commit asks again); the copies
    // the committing connection made itself.
    int copies() const { return m_copies.load(); }
    int failures() const { return m_failures.load(); }
    int ownCopies() const { return m_ownCopies.load(); }

private:
    void copy();

    QByteArray m_path;
    QThreadPool m_pool;
    std::atomic_bool m_pending{false};
    std::atomic_int m_copies{0};
    std::atomic_int m_failures{0};
    std::atomic_int m_ownCopies{0};
};
