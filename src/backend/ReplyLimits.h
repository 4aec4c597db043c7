#pragma once

#include <QString>
#include <chrono>
#include <functional>

class QNetworkReply;
class QObject;

// Bounds on one network reply, since whatever answers may be hostile: its body (an announced
// length is checked before reading, the bytes while reading) and its whole duration, which a
// per-transfer time-out does not bound when the answer trickles in. A bound that is passed
// aborts the reply; the reply's owner asks afterwards why it ended.
class ReplyLimits {
public:
    // Starts a single-shot wait that calls fire after delay, unless context is gone by then.
    using Scheduler = std::function<void(QObject *context, std::chrono::milliseconds delay,
                                         std::function<void()> fire)>;
    // QTimer-backed.
    static Scheduler systemScheduler();

    // Aborts the reply once it announces or delivers more than maxBytes of body.
    static void limitBody(QNetworkReply *reply, qint64 maxBytes);
    // Aborts the reply when it has not finished within duration (on the scheduler's clock).
    static void limitDuration(QNetworkReply *reply, std::chrono::milliseconds duration,
                              const Scheduler &scheduler);

    // Why a limit ended the reply, in English for the log and the error's detail; empty when
    // none did.
    static QString bodyTooLarge(const QNetworkReply *reply);
    static bool timedOut(const QNetworkReply *reply);
};
