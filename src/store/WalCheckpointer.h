#pragma once

#include <QByteArray>
#include <QThreadPool>

#include <atomic>

struct sqlite3;

// Copies a database file's write-ahead log back into the file on a thread of its own, through
// a connection of its own, so that a commit on the main thread never waits for that copy and
// the disk sync that ends it. Asked after each commit with the log's length; one copy at a
// time, and none while the log is short.
class WalCheckpointer {
public:
    // The log's length in pages from which it is copied back (SQLite's own default).
    static constexpr int pagesBeforeCopy = 1000;

    explicit WalCheckpointer(const QString &path);
    ~WalCheckpointer(); // waits for a copy under way
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Takes over the copying from the connection's own commits.
    void attach(sqlite3 *db);
    // A commit left the log `pages` long.
    void logGrew(int pages);
    void waitForIdle();
    // Copies made so far, and copies that failed (the next commit asks again).
    int copies() const { return m_copies.load(); }
    int failures() const { return m_failures.load(); }

private:
    void copy();

    QByteArray m_path;
    QThreadPool m_pool;
    std::atomic_bool m_pending{false};
    std::atomic_int m_copies{0};
    std::atomic_int m_failures{0};
};
