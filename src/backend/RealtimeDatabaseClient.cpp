/*
 * Keeps live copies of database nodes over event streams and does one-shot reads. observeValue()
 * registers an Observer and connectStream() opens its GET; onStreamData() cuts the arriving bytes
 * into events, and handleEvent() applies them to the observer's tree and calls its handler. A
 * stream ends in one of two ways: dropStream() closes it with a reconnect to follow, stop() closes
 * it for good. Timer and reply callbacks carry the handle instead of a pointer and look it up with
 * find(), since the observer may have been removed meanwhile. read() leaves no state behind in the
 * client.
 */
#include "RealtimeDatabaseClient.h"

#include "RealtimeTree.h"
#include "ReplyLimits.h"
#include "platform/DeploymentSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>

namespace {

// Tells answers that would be the same next time from passing ones. 408 (request timeout) and 429
// (too many requests) are worth another try, so 404 gives true while 429, 503 and 0 give false.
bool refusal(int status)
{
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

// The database answers any JSON value at the top level, scalars and null included.
std::optional<QJsonValue> parseAnyJson(const QByteArray &body)
{
    QJsonParseError error{};
    // Wrapping the body in brackets lets a bare scalar parse as a document: 5 becomes [5] and
    // yields 5. An empty body gives an empty list and "1,2" gives two elements, so the size check
    // rejects both.
    const QJsonDocument doc = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first();
}

} // namespace

// What one observer keeps across reconnects. A null reply means that no stream is running, either
// between attempts or after stop(); stopped tells the two apart.
struct RealtimeDatabaseClient::Observer {
    Handle handle = 0;
    QString path;
    ValueHandler handler;
    QPointer<QNetworkReply> reply;
    std::unique_ptr<ClockTimers::Timer> reconnectTimer;
    std::unique_ptr<ClockTimers::Timer> idleTimer;
    RealtimeTree tree;
    QByteArray buffer;
    int attempt = 0; // failed connections since the last event that carried data
    bool everConnected = false;
    bool stopped = false;
};

RealtimeDatabaseClient::RealtimeDatabaseClient(const QUrl &databaseBase, QObject *parent,
                                               ClockTimers &clock)
    : QObject(parent), m_base(databaseBase), m_clock(clock),
      m_network(new QNetworkAccessManager(this))
{}

RealtimeDatabaseClient::~RealtimeDatabaseClient()
{
    for (auto &entry : m_observers)
        detachReply(entry.second.get());
    m_observers.clear();
    // Pending one-shot reads end without calling back into a half-destroyed owner.
    for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>()) {
        // abort() emits finished(), which would run the read's handler; cutting the connection
        // first prevents that.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

QUrl RealtimeDatabaseClient::urlFor(const QString &path) const
{
    // Empty segments are dropped, so "/config//flags/" becomes "config/flags.json", and an empty
    // path gives ".json", the root.
    QString clean = RealtimeTree::splitPath(path).join(QLatin1Char('/'));
    return DeploymentSettings::join(m_base, clean + QStringLiteral(".json"));
}

int RealtimeDatabaseClient::defaultBackoff(int attempt)
{
    // Attempt 1 waits 1000 ms, attempt 2 2000 and attempt 6 32000; from attempt 7 on, 64000 is cut
    // to 60000. The clamp also keeps the shift in range for zero, negative or very large attempts.
    const int exponent = std::clamp(attempt - 1, 0, 6);
    return std::min(1000 << exponent, 60000);
}

void RealtimeDatabaseClient::setBackoff(Backoff backoff)
{
    // An empty function restores the default, since calling an empty std::function throws.
    m_backoff = backoff ? std::move(backoff) : Backoff(&RealtimeDatabaseClient::defaultBackoff);
}

void RealtimeDatabaseClient::setStreamIdleTimeout(int milliseconds)
{
    // A negative value counts as 0, which turns the check off. Running streams start a fresh wait
    // with the new length; an observer between attempts picks it up in connectStream().
    m_idleTimeout = std::max(0, milliseconds);
    for (auto &entry : m_observers) {
        Observer *o = entry.second.get();
        if (m_idleTimeout == 0)
            o->idleTimer->stop();
        else if (o->reply)
            o->idleTimer->start(std::chrono::milliseconds(m_idleTimeout));
    }
}

void RealtimeDatabaseClient::setReadTimeout(int milliseconds)
{
    // Applies to reads started afterwards; zero and negative values become 1 ms.
    m_readTimeout = std::max(1, milliseconds);
}

RealtimeDatabaseClient::Observer *RealtimeDatabaseClient::find(Handle handle) const
{
    const auto it = m_observers.find(handle);
    return it == m_observers.end() ? nullptr : it->second.get();
}

RealtimeDatabaseClient::Handle RealtimeDatabaseClient::observeValue(const QString &path,
                                                                    ValueHandler handler)
{
    auto observer = std::make_unique<Observer>();
    observer->handle = m_nextHandle++;
    observer->path = path;
    observer->handler = std::move(handler);
    const Handle handle = observer->handle;

    // Both timers are made once and reused for every reconnect.
    observer->reconnectTimer = m_clock.makeTimer([this, handle] {
        if (Observer *o = find(handle); o && !o->stopped)
            connectStream(o);
    });
    observer->idleTimer = m_clock.makeTimer([this, handle] {
        if (Observer *o = find(handle); o && o->reply)
            dropStream(o);
    });

    // The map takes ownership, but the observer itself does not move, so the raw pointer stays
    // good. It is registered before connecting because the callbacks find it through the map.
    Observer *raw = observer.get();
    m_observers.emplace(handle, std::move(observer));
    connectStream(raw);
    return handle;
}

void RealtimeDatabaseClient::removeObserver(Handle handle)
{
    const auto it = m_observers.find(handle);
    if (it == m_observers.end())
        return;
    // Detaching before the erase closes the stream while the observer still exists, and no signal
    // is emitted for it.
    detachReply(it->second.get());
    m_observers.erase(it);
}

bool RealtimeDatabaseClient::isObserving(Handle handle) const
{
    const Observer *o = find(handle);
    // Stays true while the observer waits to reconnect; only stop() or removal makes it false.
    return o && !o->stopped;
}

bool RealtimeDatabaseClient::isStreamOpen(Handle handle) const
{
    const Observer *o = find(handle);
    return o && o->reply &&
           o->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

void RealtimeDatabaseClient::connectStream(Observer *observer)
{
    // Clears away the previous reply, its timers and any partial event, so an observer has one
    // stream at most.
    detachReply(observer);
    QNetworkRequest request(urlFor(observer->path));
    request.setRawHeader("Accept", "text/event-stream");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_network->get(request);
    const Handle handle = observer->handle;
    // The stream never ends; each of its events is bounded as it is read.
    ReplyLimits::limitBody(reply, ReplyLimits::noLimit, [this, handle](const QByteArray &bytes) {
        onStreamData(handle, bytes);
    });
    observer->reply = reply;
    observer->buffer.clear();
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, handle] {
        Observer *o = find(handle);
        if (!o || !o->reply)
            return;
        if (o->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200) {
            // Read before the flag is set, so the first successful connection reports false and
            // later ones true.
            const bool reconnect = o->everConnected;
            o->everConnected = true;
            emit streamConnected(handle, reconnect);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, handle] { onStreamFinished(handle); });
    // Started before any answer, so a server that accepts the connection and stays silent is
    // dropped too.
    if (m_idleTimeout > 0)
        observer->idleTimer->start(std::chrono::milliseconds(m_idleTimeout));
}

void RealtimeDatabaseClient::detachReply(Observer *observer)
{
    // Stopping both timers means a detached observer does nothing more by itself; a caller that
    // wants a reconnect must schedule it after this call.
    observer->reconnectTimer->stop();
    observer->idleTimer->stop();
    if (QNetworkReply *reply = observer->reply) {
        // The pointer is cleared and the signals cut before abort(), whose finished() would
        // otherwise reach onStreamFinished() and be taken for a lost connection.
        observer->reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    // Half an event left here would be glued to the first bytes of the next stream.
    observer->buffer.clear();
}

void RealtimeDatabaseClient::onStreamData(Handle handle, const QByteArray &bytes)
{
    Observer *observer = find(handle);
    if (!observer || !observer->reply)
        return;
    if (observer->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return; // an error body; the end of the reply decides what follows
    QByteArray chunk = bytes;
    // Lines may end in CR LF; with the CRs gone, a blank line is "\n\n" even when a pair was split
    // between two chunks.
    chunk.replace('\r', QByteArray());
    observer->buffer += chunk;

    qsizetype end;
    // Handles each complete event in the buffer; an unfinished tail waits for more bytes.
    while (observer && (end = observer->buffer.indexOf("\n\n")) >= 0) {
        const QByteArray block = observer->buffer.left(end);
        observer->buffer.remove(0, end + 2);
        // Only a whole event shows the stream alive: one trickled in a byte at a time has as
        // long as a silence to end.
        if (m_idleTimeout > 0)
            observer->idleTimer->start(std::chrono::milliseconds(m_idleTimeout));
        QByteArray event;
        QByteArray data;
        bool hasData = false;
        for (const QByteArray &line : block.split('\n')) {
            // A line that starts with a colon is a comment in the event-stream format.
            if (line.isEmpty() || line.startsWith(':'))
                continue;
            const qsizetype colon = line.indexOf(':');
            const QByteArray field = colon < 0 ? line : line.left(colon);
            QByteArray value = colon < 0 ? QByteArray() : line.mid(colon + 1);
            // The format strips one space after the colon: "event: put" gives the field "event"
            // and the value "put".
            if (value.startsWith(' '))
                value.remove(0, 1);
            if (field == "event") {
                event = value;
            } else if (field == "data") {
                // Several data lines form one value joined by newlines. hasData rather than
                // data.isEmpty() marks the first, so an empty first line still counts.
                data += hasData ? '\n' + value : value;
                hasData = true;
            }
        }
        if (event.isEmpty())
            continue;
        // After false the observer may be gone or its buffer cleared, so nothing here may touch it
        // again.
        if (!handleEvent(handle, event, data))
            return;
        observer = find(handle);
    }
    // An event that never ends is no event: drop the stream, which reconnects. What is held
    // stays within the limit and one read buffer.
    if (observer && observer->buffer.size() > maxAnswerBytes)
        dropStream(observer);
}

bool RealtimeDatabaseClient::handleEvent(Handle handle, const QByteArray &event,
                                         const QByteArray &data)
{
    Observer *observer = find(handle);
    if (event == "put" || event == "patch") {
        const auto parsed = parseAnyJson(data);
        const QJsonObject body = parsed && parsed->isObject() ? parsed->toObject() : QJsonObject();
        const QJsonValue path = body.value(QLatin1String("path"));
        // A missing "data" is undefined and makes the event unreadable, whereas an explicit null
        // is a deletion.
        const QJsonValue value = body.value(QLatin1String("data"));
        const bool readable = path.isString() && !value.isUndefined() &&
                              (event == "put" || value.isObject() || value.isNull());
        if (!readable) {
            // Our copy of the node can no longer be trusted; a new stream starts with
            // the whole value again.
            dropStream(observer);
            return false;
        }
        if (event == "put")
            observer->tree.put(path.toString(), value);
        else
            observer->tree.patch(path.toString(), value.toObject());
        // Reset by data and not by a mere connection, so a server that accepts streams and drops
        // them at once still meets growing delays.
        observer->attempt = 0;
        const ValueHandler handler = observer->handler; // the call may remove the observer
        handler(observer->tree.value());
        // The handler may have removed the observer, so the pointer is only compared until find()
        // confirms it.
        Observer *still = find(handle);
        return still == observer && still->reply;
    }
    if (event == "cancel") {
        stop(observer, StopReason::Cancelled);
        return false;
    }
    if (event == "auth_revoked") {
        stop(observer, StopReason::AuthRevoked);
        return false;
    }
    return true; // "keep-alive" and anything newer than this client
}

void RealtimeDatabaseClient::onStreamFinished(Handle handle)
{
    Observer *observer = find(handle);
    if (!observer || !observer->reply)
        return;
    const int status = observer->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any other ending, be it a 200 stream that closed, a 503 or no answer, leads to a reconnect.
    if (refusal(status)) {
        stop(observer, StopReason::Refused);
        return;
    }
    dropStream(observer);
}

// Common path for a silent stream, an ended reply, an unreadable event and an oversized one.
void RealtimeDatabaseClient::dropStream(Observer *observer)
{
    detachReply(observer);
    emit streamDropped(observer->handle);
    if (find(observer->handle) == observer && !observer->stopped)
        scheduleReconnect(observer);
}

void RealtimeDatabaseClient::scheduleReconnect(Observer *observer)
{
    // Counted before the delay is asked for, so the first drop passes 1 to the back-off function.
    // A negative delay is treated as none.
    ++observer->attempt;
    observer->reconnectTimer->start(
        std::chrono::milliseconds(std::max(0, m_backoff(observer->attempt))));
}

void RealtimeDatabaseClient::stop(Observer *observer, StopReason reason)
{
    detachReply(observer);
    // The observer stays registered with its last tree until removeObserver(). The signal comes
    // last, after which nothing here uses the observer.
    observer->stopped = true;
    emit observerStopped(observer->handle, reason);
}

void RealtimeDatabaseClient::read(const QString &path, QObject *context, ReadHandler handler)
{
    QNetworkRequest request(urlFor(path));
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_network->get(request);
    ReplyLimits::limitBody(reply, maxAnswerBytes);
    // The whole read, however slowly its answer trickles in.
    ReplyLimits::limitDuration(reply, std::chrono::milliseconds(m_readTimeout),
                               ReplyLimits::schedulerOn(m_clock));

    const QPointer<QObject> guard(context);
    // Once the context is destroyed the guard is null, just as if none had been given; this flag
    // tells the two cases apart.
    const bool hasContext = context != nullptr;
    connect(reply, &QNetworkReply::finished, this, [reply, guard, hasContext, handler] {
        reply->deleteLater();
        ReadResult result;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The time-out and size limit are tested first so that their own messages win over a
        // general network error or status.
        if (ReplyLimits::timedOut(reply)) {
            result.error = QStringLiteral("timed out");
        } else if (const QString tooLarge = ReplyLimits::bodyTooLarge(reply); !tooLarge.isEmpty()) {
            result.error = tooLarge;
        } else if (reply->error() != QNetworkReply::NoError && status == 0) {
            result.error = reply->errorString();
        } else if (status != 200) {
            result.error = QStringLiteral("HTTP %1").arg(status);
        } else if (const auto value = parseAnyJson(ReplyLimits::body(reply))) {
            result.ok = true;
            result.value = *value;
        } else {
            result.error = QStringLiteral("unreadable answer");
        }
        if (hasContext && !guard)
            return;
        handler(result);
    });
}
