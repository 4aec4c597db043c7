#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Turns the signals that ask a program to end (SIGTERM at logout, shutdown or a service stop;
// SIGINT from a terminal's Ctrl+C; SIGHUP when its terminal goes) into a call on the main
// thread, so that the program can end as its own quit does. The handler only writes the
// signal's number into a pipe the event loop watches. Every signal is told, a repeat too: a
// session's end sends SIGTERM and SIGHUP together. A signal ignored when the program started
// (nohup) stays ignored. One instance at a time.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void(int signal)> received,
                                QObject *parent = nullptr);
    // Puts back the handling there was before.
    ~TerminationSignals() override;

    // False when the pipe could not be made: the signals then end the program as before.
    bool isWatching() const { return m_notifier != nullptr; }

private:
    void readPipe();

    std::function<void(int)> m_received;
    QSocketNotifier *m_notifier = nullptr;
};
