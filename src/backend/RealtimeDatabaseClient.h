#pragma once

#include "platform/ClockTimers.h"

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// A client of the configuration database's REST protocol.
//
// A value observer is a streaming GET of "<base>/<path>.json" with
// "Accept: text/event-stream". The server sends the node's whole value ("put" at "/"),
// then each change as "put" or "patch" at a path below the node, "keep-alive" now and
// then, and "cancel" or "auth_revoked" when it stops serving the stream. The client keeps
// the node's tree and hands the whole value to the handler after every put or patch.
// A stream that drops or fails is opened again after a back-off delay; a stream that
// is cancelled, whose credential is revoked or that the server refuses (a 4xx answer)
// stays stopped, and its handler keeps the last value it was given.
//
// A one-shot read is a plain GET with a time-out on the whole request; its handler always runs
// exactly once (unless its context object is gone), with a failure when the answer does not
// come, or trickles in too slowly.
//
// The base URL may carry a query (such as an auth parameter); every request keeps it.
// Everything runs on the thread that owns the client; handlers are never called from
// inside observeValue() or read(). Its waits (back-off, idle stream, read time-out) run on
// the clock it is given, which must outlive it.
class RealtimeDatabaseClient : public QObject {
    Q_OBJECT
public:
    // The largest answer or stream event taken in; configuration values are small JSON.
    static constexpr qint64 maxAnswerBytes = qint64(4) * 1024 * 1024;
    using Handle = quint64;
    // The node's whole current value; null when the node does not exist.
    using ValueHandler = std::function<void(const QJsonValue &value)>;
    struct ReadResult {
        bool ok = false;
        QJsonValue value; // null when the node does not exist
        QString error;    // why it failed, for logs and tests
    };
    using ReadHandler = std::function<void(const ReadResult &result)>;
    // Milliseconds to wait before reconnect attempt `attempt` (1, 2, …) after a drop.
    using Backoff = std::function<int(int attempt)>;

    enum class StopReason {
        Cancelled,
        AuthRevoked,
        Refused
    };
    Q_ENUM(StopReason)

    explicit RealtimeDatabaseClient(const QUrl &databaseBase, QObject *parent = nullptr,
                                    ClockTimers &clock = ClockTimers::system());
    ~RealtimeDatabaseClient() override;

    QUrl databaseBase() const { return m_base; }
    // "<base>/<path>.json", keeping the base's query.
    QUrl urlFor(const QString &path) const;

    // Handles start at 1 and are never reused.
    Handle observeValue(const QString &path, ValueHandler handler);
    void removeObserver(Handle handle);
    bool isObserving(Handle handle) const;
    // Whether the observer's stream is open right now (for tests and diagnostics).
    bool isStreamOpen(Handle handle) const;

    void read(const QString &path, QObject *context, ReadHandler handler);

    // Defaults: 1 s doubling up to 60 s; 90 s without a whole event (keep-alives come every
    // 30 s) counts as a dead stream; a one-shot read gives up 15 s after it started.
    void setBackoff(Backoff backoff);
    void setStreamIdleTimeout(int milliseconds); // 0: never
    void setReadTimeout(int milliseconds);
    static int defaultBackoff(int attempt);

signals:
    void observerStopped(RealtimeDatabaseClient::Handle handle,
                         RealtimeDatabaseClient::StopReason reason);
    // A stream opened; `reconnect` is true when it replaces one that dropped.
    void streamConnected(RealtimeDatabaseClient::Handle handle, bool reconnect);
    void streamDropped(RealtimeDatabaseClient::Handle handle);

private:
    struct Observer;

    void connectStream(Observer *observer);
    void onStreamData(Handle handle, const QByteArray &bytes);
    void onStreamFinished(Handle handle);
    void scheduleReconnect(Observer *observer);
    void dropStream(Observer *observer);
    void stop(Observer *observer, StopReason reason);
    // Returns false when the observer went away while the event was handled.
    bool handleEvent(Handle handle, const QByteArray &event, const QByteArray &data);
    void detachReply(Observer *observer);
    Observer *find(Handle handle) const;

    QUrl m_base;
    ClockTimers &m_clock;
    QNetworkAccessManager *m_network;
    std::map<Handle, std::unique_ptr<Observer>> m_observers;
    Handle m_nextHandle = 1;
    Backoff m_backoff = &RealtimeDatabaseClient::defaultBackoff;
    int m_idleTimeout = 90000;
    int m_readTimeout = 15000;
};
