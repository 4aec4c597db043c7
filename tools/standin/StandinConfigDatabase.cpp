/*
 * Serves a JSON tree over HTTP and mirrors its changes to open event streams. A request passes the
 * path and auth checks, then reads the tree, writes it, or is kept as a stream. HTTP writes and
 * direct calls meet in the same put and patch, which first rebuild m_tree and then tell the
 * streams, so a stream that needs a fresh value reads the finished tree. Stored addresses stay as
 * loaded and are rewritten only on the way out. Entries of closed streams are swept out when a
 * responder reports its end and before events are sent.
 */
#include "StandinConfigDatabase.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

STANDIN_MODULE(StandinConfigDatabase);

namespace {

// Empty parts are skipped, so "/a//b/" and "a/b" give the same two segments and the root gives
// none.
QStringList segmentsOf(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Walks down one segment at a time. A missing member, a bad index or a step into a scalar ends in
// Null, so callers never see Undefined.
QJsonValue valueIn(const QJsonValue &node, const QStringList &segments)
{
    QJsonValue current = node;
    for (const QString &key : segments) {
        if (current.isObject()) {
            current = current.toObject().value(key);
        } else if (current.isArray()) {
            bool ok = false;
            const int index = key.toInt(&ok);
            // A negative or non-numeric key becomes Null here; an index past the end yields
            // Undefined, which the check below turns into Null.
            current = ok && index >= 0 ? current.toArray().at(index) : QJsonValue();
        } else {
            return QJsonValue::Null;
        }
        if (current.isUndefined())
            return QJsonValue::Null;
    }
    return current;
}

// The database keeps no null members and no empty containers.
QJsonValue pruned(const QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it) {
            // Children are pruned first, so emptiness travels upwards: {"a":{"b":null},"c":1}
            // becomes {"c":1}, as "a" is already Null when it is looked at.
            const QJsonValue child = pruned(it.value());
            if (!child.isNull())
                out.insert(it.key(), child);
        }
        return out.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(out);
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &element : value.toArray())
            out.append(pruned(element));
        // Only trailing nulls go, since removing an inner one would shift the indexes after it:
        // [1,null,3,null] becomes [1,null,3].
        while (!out.isEmpty() && out.last().isNull())
            out.removeLast();
        return out.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(out);
    }
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

// Returns a copy of node with data placed at segments[i...]; the caller stores the result as the
// new tree. The recursion rebuilds the containers along the path, and a Null result tells the
// level above to drop the member. Deleting the last member of an object therefore removes the
// object too.
QJsonValue withValue(const QJsonValue &node, const QStringList &segments, qsizetype i,
                     const QJsonValue &data)
{
    if (i == segments.size())
        return data;
    const QString &key = segments.at(i);
    if (node.isArray()) {
        bool ok = false;
        const int index = key.toInt(&ok);
        QJsonArray list = node.toArray();
        // Only an existing element is replaced in place. With [10,20,30], writing Null to index 1
        // gives [10,null,30], and to index 2 gives [10,20].
        if (ok && index >= 0 && index < list.size()) {
            // Deleting an element leaves a hole, as the real service shows it.
            list.replace(index, withValue(list.at(index), segments, i + 1, data));
            return pruned(list);
        }
    }
    // Any other key needs an object. An array is turned into one keyed by its indexes: writing 40
    // to index 3 of [10,20,30] gives {"0":10,"1":20,"2":30,"3":40}. Holes are left out, and a
    // scalar in the way contributes nothing.
    QJsonObject object;
    if (node.isObject()) {
        object = node.toObject();
    } else if (node.isArray()) {
        const QJsonArray list = node.toArray();
        for (qsizetype n = 0; n < list.size(); ++n)
            if (!list.at(n).isNull())
                object.insert(QString::number(n), list.at(n));
    }
    const QJsonValue child = withValue(object.value(key), segments, i + 1, data);
    if (child.isNull())
        object.remove(key);
    else
        object.insert(key, child);
    return object.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(object);
}

QByteArray compact(const QJsonValue &value)
{
    // QJsonDocument holds only objects and arrays; wrap, then cut the brackets off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Wrapping the body in brackets lets a bare scalar such as 5 or "x" parse as well. The size check
// then refuses an empty body, which becomes [], and one like 1,2, which would hold two values.
std::optional<QJsonValue> parseBody(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first();
}

} // namespace

StandinConfigDatabase::StandinConfigDatabase() : m_tree(loadDefaultTree())
{
    connect(&m_keepAlive, &QTimer::timeout, this, &StandinConfigDatabase::sendKeepAlive);
    m_keepAlive.start(30000);
}

QJsonValue StandinConfigDatabase::loadDefaultTree()
{
    QFile file(QStringLiteral(STANDIN_DATA_DIR "/config-tree.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonValue::Null;
    return parseBody(file.readAll()).value_or(QJsonValue::Null);
}

// The server is kept as a bare pointer for served(), so it has to outlive the requests and events
// handled here. One route is enough because handle() tells the methods apart itself.
void StandinConfigDatabase::install(StandinServer &server)
{
    m_server = &server;
    server.addRoute(QByteArray(), pathPrefix + QLatin1Char('/'),
                    [this](const StandinHttpRequest &request, StandinHttpResponder *responder) {
                        handle(request, responder);
                    });
}

QString StandinConfigDatabase::normalisedPath(const QString &path)
{
    return segmentsOf(path).join(QLatin1Char('/'));
}

// Both paths must be normalised. The slash added to the ancestor keeps "users2" from counting as
// below "users", and the empty root is an ancestor of everything.
bool StandinConfigDatabase::isAtOrBelow(const QString &path, const QString &ancestor)
{
    return ancestor.isEmpty() || path == ancestor || path.startsWith(ancestor + QLatin1Char('/'));
}

// Gives the value as stored; served() is applied later, when it is written to a client.
QJsonValue StandinConfigDatabase::valueAt(const QString &path) const
{
    return valueIn(m_tree, segmentsOf(path));
}

void StandinConfigDatabase::handle(const StandinHttpRequest &request,
                                   StandinHttpResponder *responder)
{
    QString path = request.path.mid(pathPrefix.size());
    if (!path.endsWith(QLatin1String(".json"))) {
        responder->respondJson(400, "{\"error\":\"Invalid path: paths end in .json\"}");
        return;
    }
    // Five characters are the length of ".json": "/configdb/a/b.json" ends up as "a/b", and
    // "/configdb/.json" as the empty root path.
    path = normalisedPath(path.chopped(5));
    if (!m_requiredAuth.isEmpty() &&
        request.query.queryItemValue(QStringLiteral("auth")) != m_requiredAuth) {
        responder->respondJson(401, "{\"error\":\"Permission denied\"}");
        return;
    }
    if (request.method == "GET") {
        if (request.header("accept").contains("text/event-stream")) {
            // Logged before the fault check, so streamRequestCount() also counts the attempts that
            // were answered with a fault.
            m_streamRequests.append(path);
            if (m_failStreamsCount > 0) {
                --m_failStreamsCount;
                responder->respondJson(m_failStreamsStatus, "{\"error\":\"stand-in fault\"}");
                return;
            }
            openStream(path, responder);
            return;
        }
        m_readRequests.append(path);
        // A hang takes precedence over a failure. With both armed, the hanging reads are used up
        // first and the failure count stays untouched meanwhile.
        if (m_hangReadsCount > 0) {
            --m_hangReadsCount;
            m_hungReads.append(responder);
            return;
        }
        if (m_failReadsCount > 0) {
            --m_failReadsCount;
            responder->respondJson(m_failReadsStatus, "{\"error\":\"stand-in fault\"}");
            return;
        }
        responder->respondJson(200, compact(served(valueAt(path))));
        return;
    }
    if (request.method == "DELETE") {
        // A delete is a put of Null, so it prunes emptied parents and reaches the streams in the
        // same way.
        put(path, QJsonValue::Null);
        responder->respondJson(200, "null");
        return;
    }
    if (request.method == "PUT" || request.method == "PATCH") {
        const auto body = parseBody(request.body);
        // PATCH merges members and so needs an object, while PUT takes any single JSON value.
        if (!body || (request.method == "PATCH" && !body->isObject())) {
            responder->respondJson(400,
                                   "{\"error\":\"Invalid data; couldn't parse JSON object.\"}");
            return;
        }
        if (request.method == "PUT")
            put(path, *body);
        else
            patch(path, body->toObject());
        // The answer repeats the parsed body, nulls included, and is written after the streams
        // have been told.
        responder->respondJson(200, compact(*body));
        return;
    }
    responder->respondJson(405, "{\"error\":\"Method not allowed\"}");
}

void StandinConfigDatabase::openStream(const QString &path, StandinHttpResponder *responder)
{
    responder->startStream(200, "text/event-stream");
    // Whether a stream is held is settled once, as it opens; one matching prefix is enough.
    bool held = false;
    for (const QString &prefix : std::as_const(m_heldPrefixes))
        held = held || isAtOrBelow(path, prefix);
    m_streams.append(Stream{responder, path, held});
    // The responder is already marked done when it emits closed, so prune() finds and removes this
    // entry before streamClosed goes out.
    connect(responder, &StandinHttpResponder::closed, this, [this, path] {
        prune();
        emit streamClosed(path);
    });
    // A held stream gets its first value from releaseHeldStreams() instead.
    if (!held)
        writeEvent(responder, "put", putEvent(QStringLiteral("/"), valueAt(path)));
    emit streamOpened(path);
}

QByteArray StandinConfigDatabase::putEvent(const QString &path, const QJsonValue &data) const
{
    // The path goes through compact() to be quoted and escaped as a JSON string. The same payload
    // shape serves "patch" events too.
    return "{\"path\":" + compact(QJsonValue(path)) + ",\"data\":" + compact(served(data)) + '}';
}

// Copies the value, descending into objects and arrays, and swaps the base of strings that begin
// with the default local address. Before install() there is no server to name, so strings pass
// unchanged.
QJsonValue StandinConfigDatabase::served(const QJsonValue &value) const
{
    // A stand-in started on any free port must not hand out whatever else listens on the
    // default one.
    static const QString written =
        QStringLiteral("http://127.0.0.1:%1/").arg(StandinServer::defaultPort);
    if (value.isString()) {
        const QString text = value.toString();
        if (!m_server || !text.startsWith(written))
            return value;
        // The cut starts one character early to keep the slash that ends the matched prefix, so
        // the rest is appended as "/...".
        return m_server->httpBase().toString() + text.mid(written.size() - 1);
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            *it = served(*it);
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = served(*it);
        return array;
    }
    return value;
}

void StandinConfigDatabase::writeEvent(StandinHttpResponder *responder, const QByteArray &event,
                                       const QByteArray &data)
{
    if (responder && responder->isOpen())
        responder->write("event: " + event + "\ndata: " + data + "\n\n");
}

void StandinConfigDatabase::prune()
{
    m_streams.removeIf([](const Stream &s) { return !s.responder || !s.responder->isOpen(); });
}

void StandinConfigDatabase::setTree(const QJsonValue &tree)
{
    m_tree = pruned(tree);
    // The empty path is the root. A root stream gets the tree itself, and a deeper one gets its
    // own new value because the touched root lies above it.
    notifyStreams(QString(), "put", m_tree, {QString()});
}

// Null deletes. Streams receive the pruned data, so what they are told matches what was stored.
void StandinConfigDatabase::put(const QString &path, const QJsonValue &data)
{
    const QString p = normalisedPath(path);
    m_tree = withValue(m_tree, segmentsOf(p), 0, pruned(data));
    notifyStreams(p, "put", pruned(data), {p});
}

void StandinConfigDatabase::patch(const QString &path, const QJsonObject &data)
{
    const QString p = normalisedPath(path);
    QStringList touched;
    for (auto it = data.begin(); it != data.end(); ++it) {
        // A key may itself be a path: patching "a" with "b/c" writes a/b/c and leaves the other
        // members of a/b alone.
        m_tree = withValue(m_tree, segmentsOf(p) + segmentsOf(it.key()), 0, pruned(it.value()));
        touched.append(normalisedPath(p + QLatin1Char('/') + it.key()));
    }
    // Streams are told once, after the last member is written, so none sees a half-applied patch.
    // The data is passed on unpruned, so its nulls still tell a listener which members went away.
    notifyStreams(p, "patch", data, touched);
}

void StandinConfigDatabase::notifyStreams(const QString &changedPath, const QByteArray &event,
                                          const QJsonValue &data, const QStringList &touched)
{
    prune();
    for (const Stream &stream : std::as_const(m_streams)) {
        if (stream.held)
            continue;
        // The stream sits at the change or above it and gets the event with a relative path. For a
        // stream at "a" and a change at "a/b/c" that is "/b/c"; for a change at "a" itself it is
        // "/".
        if (isAtOrBelow(changedPath, stream.path)) {
            const QString relative =
                QLatin1Char('/') + normalisedPath(changedPath.mid(stream.path.size()));
            writeEvent(stream.responder, event, putEvent(relative, data));
            continue;
        }
        // A write above the stream: its new value, when the write reached it.
        const bool reached = std::any_of(touched.begin(), touched.end(), [&](const QString &t) {
            return isAtOrBelow(stream.path, t) || isAtOrBelow(t, stream.path);
        });
        if (reached)
            writeEvent(stream.responder, "put",
                       putEvent(QStringLiteral("/"), valueAt(stream.path)));
    }
}

void StandinConfigDatabase::sendEvent(const QString &path, const QByteArray &event,
                                      const QByteArray &data)
{
    prune();
    const QString p = normalisedPath(path);
    for (const Stream &stream : std::as_const(m_streams))
        if (path.isEmpty() || stream.path == p)
            writeEvent(stream.responder, event, data);
}

void StandinConfigDatabase::sendKeepAlive()
{
    sendEvent(QString(), "keep-alive", "null");
}

void StandinConfigDatabase::setKeepAliveInterval(int milliseconds)
{
    // A QTimer with interval 0 would fire on every pass of the event loop, so zero has to stop it.
    if (milliseconds > 0)
        m_keepAlive.start(milliseconds);
    else
        m_keepAlive.stop();
}

// Common end of the four stream faults. A cut aborts the connection, an empty event name closes it
// quietly, and otherwise the event is written before the close.
void StandinConfigDatabase::endStreams(const QString &path, const QByteArray &event, bool cut)
{
    prune();
    const QString p = normalisedPath(path);
    // Works on a copy, because ending a responder emits closed, whose handler prunes m_streams
    // during this loop.
    const QList<Stream> streams = m_streams;
    for (const Stream &stream : streams) {
        if (!isAtOrBelow(stream.path, p) || !stream.responder)
            continue;
        if (cut) {
            stream.responder->abort();
        } else if (event.isEmpty()) {
            stream.responder->close();
        } else {
            writeEvent(stream.responder, event,
                       event == "cancel" ? "\"Permission denied\""
                                         : "\"credential is no longer valid\"");
            stream.responder->close();
        }
    }
    prune();
}

void StandinConfigDatabase::cancelStreams(const QString &path)
{
    endStreams(path, "cancel", false);
}

void StandinConfigDatabase::revokeAuth(const QString &path)
{
    endStreams(path, "auth_revoked", false);
}

void StandinConfigDatabase::dropStreams(const QString &path)
{
    endStreams(path, QByteArray(), true);
}

void StandinConfigDatabase::closeStreams(const QString &path)
{
    endStreams(path, QByteArray(), false);
}

// Affects streams opened from now on; those already open keep running. Prefixes add up until they
// are released together.
void StandinConfigDatabase::holdStreams(const QString &path)
{
    m_heldPrefixes.append(normalisedPath(path));
}

void StandinConfigDatabase::releaseHeldStreams()
{
    // Cleared first, so later streams open normally. Each held one then gets a single "put" of the
    // current value, not a replay of the writes it missed.
    m_heldPrefixes.clear();
    prune();
    for (Stream &stream : m_streams) {
        if (!stream.held)
            continue;
        stream.held = false;
        writeEvent(stream.responder, "put", putEvent(QStringLiteral("/"), valueAt(stream.path)));
    }
}

// Sets the count rather than adding to it, so a second call replaces what is left of the first,
// and 0 disarms the fault.
void StandinConfigDatabase::failNextStreams(int status, int count)
{
    m_failStreamsStatus = status;
    m_failStreamsCount = count;
}

void StandinConfigDatabase::failNextReads(int status, int count)
{
    m_failReadsStatus = status;
    m_failReadsCount = count;
}

void StandinConfigDatabase::hangNextReads(int count)
{
    m_hangReadsCount = count;
}

void StandinConfigDatabase::setRequiredAuth(const QString &token)
{
    m_requiredAuth = token;
}

// Being const, this cannot prune, so it checks each responder itself.
int StandinConfigDatabase::openStreamCount(const QString &path) const
{
    const QString p = normalisedPath(path);
    int n = 0;
    for (const Stream &stream : m_streams)
        if (stream.responder && stream.responder->isOpen() && isAtOrBelow(stream.path, p))
            ++n;
    return n;
}

int StandinConfigDatabase::streamRequestCount(const QString &path) const
{
    const QString p = normalisedPath(path);
    return int(std::count_if(m_streamRequests.begin(), m_streamRequests.end(),
                             [&](const QString &s) { return isAtOrBelow(s, p); }));
}

int StandinConfigDatabase::readRequestCount(const QString &path) const
{
    const QString p = normalisedPath(path);
    return int(std::count_if(m_readRequests.begin(), m_readRequests.end(),
                             [&](const QString &s) { return isAtOrBelow(s, p); }));
}
