#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <limits>

class ClockTimers;
class QNetworkReply;
class QObject;

// Bounds on one network reply, since whatever answers may be hostile: its body (an announced
// length is checked before reading, the bytes as they arrive) and its whole duration, which a
// per-transfer time-out does not bound when the answer trickles in. A bound that is passed
// aborts the reply; the reply's owner asks afterwards why it ended.
class ReplyLimits {
public:
    // What Qt may hold of a limited reply's body before it is read: it takes nothing more from
    // the socket until that is read, so a server that pushes faster than the reply is read
    // gets no further than the limit and this much.
    static constexpr qint64 readBufferBytes = qint64(256) * 1024;
    // For a stream whose whole length is unbounded (each of its parts is bounded by its reader).
    static constexpr qint64 noLimit = std::numeric_limits<qint64>::max();
    // Takes each piece of a body as it arrives.
    using Sink = std::function<void(const QByteArray &bytes)>;

    // Starts a single-shot wait that calls fire after delay, unless context is gone by then.
    using Scheduler = std::function<void(QObject *context, std::chrono::milliseconds delay,
                                         std::function<void()> fire)>;
    // QTimer-backed.
    static Scheduler systemScheduler();
    // On the clock's timers (which must outlive the waits).
    static Scheduler schedulerOn(ClockTimers &clock);

    // Reads the reply's body as it arrives (under a read buffer of readBufferBytes), into
    // sink when there is one, else kept for body(); aborts the reply once it announces or
    // delivers more than maxBytes. Call right after get(), post(), put() or
    // sendCustomRequest(), before the event loop runs and before anything else connects to the
    // reply's readyRead. A request's body is best given as bytes or a file: the answer to one
    // read from a sequential device is bounded only from its headers on.
    static void limitBody(QNetworkReply *reply, qint64 maxBytes, Sink sink = {});
    // The body limitBody kept (all of it once the reply has finished).
    static QByteArray body(QNetworkReply *reply);
    // Aborts the reply when it has not finished within duration (on the scheduler's clock).
    static void limitDuration(QNetworkReply *reply, std::chrono::milliseconds duration,
                              const Scheduler &scheduler);

    // Whether the reply's headers are those of a redirect on the way: its announced length and
    // body say nothing of the answer at its end, which alone is judged.
    static bool isRedirect(const QNetworkReply *reply);

    // Why a limit ended the reply, in English for the log and the error's detail; empty when
    // none did.
    static QString bodyTooLarge(const QNetworkReply *reply);
    static bool timedOut(const QNetworkReply *reply);
};
