#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <thread>

// Reads every page of a store file once, on a thread of its own through a read-only
// connection, so that the check of the store opened at start runs beside the rest of the
// start rather than before it. Only an answer of "whole" is ever taken: any other, and the
// store is checked again as it opens, as without this.
class StoreIntegrityCheck {
public:
    // Starts at once; a file that does not exist is not checked. `ended` is called once the
    // check has ended, on its thread (at once, on this one, when there is nothing to check).
    explicit StoreIntegrityCheck(const QString &path, std::function<void()> ended = {});
    // Stops a check still under way.
    ~StoreIntegrityCheck() { stop(); }
    StoreIntegrityCheck(const StoreIntegrityCheck &) = delete;
    StoreIntegrityCheck &operator=(const StoreIntegrityCheck &) = delete;

    QString path() const { return m_path; }
    // Waits for the check's end: whether every page was read and found whole.
    bool foundWhole();
    // Stops the check if it is still under way (found not whole then) and waits for its
    // thread: its connection to the file has closed on return.
    void stop();

private:
    void run();
    void check();

    QString m_path;
    std::function<void()> m_ended;
    std::atomic<bool> m_stop{false};
    bool m_whole = false; // written by the thread, read once it has ended
    std::thread m_thread;
};
