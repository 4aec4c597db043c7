/*
 * Accepts local TCP connections, parses one HTTP request from each and either routes it to a
 * handler or passes it on as a WebSocket upgrade. Modules register factories during static
 * initialisation; the constructor creates them and lets them add their routes before listen() is
 * called. Request bytes are only peeked at until the request is complete, because an accepted
 * upgrade goes to QWebSocketServer, which reads the handshake itself. That server never listens on
 * its own; finished handshakes come back through its newConnection signal and are matched to a
 * route by path.
 */
#include "StandinServer.h"

#include <QWebSocket>
#include <QWebSocketServer>

namespace {

std::vector<std::function<StandinModule *()>> &moduleFactories()
{
    // A function-local static is built on first use, so registration works whatever order the
    // static initialisers of the module files run in.
    static std::vector<std::function<StandinModule *()>> factories;
    return factories;
}

// Checked only while the blank line ending the head has not arrived: 65536 bytes without one still
// wait for more, 65537 are malformed.
constexpr qsizetype maxHeadSize = 64 * 1024;

} // namespace

void standinRegisterModule(std::function<StandinModule *()> factory)
{
    moduleFactories().push_back(std::move(factory));
}

bool standinParseRequest(const QByteArray &raw, StandinHttpRequest *request, qsizetype *consumed,
                         bool *bad)
{
    *bad = false;
    // False with *bad unset means "call again with more bytes". *request and *consumed are written
    // only on success. For "GET /media/a.png HTTP/1.1" and a blank line, headEnd is 25, the body
    // starts at 29 and *consumed is 29.
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        *bad = raw.size() > maxHeadSize;
        return false;
    }
    const QList<QByteArray> lines = raw.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
        *bad = true;
        return false;
    }
    StandinHttpRequest r;
    r.method = requestLine[0];
    const QUrl target(QString::fromLatin1(requestLine[1]));
    // QUrl::path() decodes percent escapes, so routes and modules compare decoded text:
    // "/media/a%20b.png" becomes "/media/a b.png".
    r.path = target.path();
    r.query = QUrlQuery(target.query());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Skips lines without a colon or with nothing before it; they do not make the request
        // malformed.
        if (colon <= 0)
            continue;
        r.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    bool ok = true;
    const qsizetype length = r.headers.contains("content-length")
                                 ? r.headers.value("content-length").toLongLong(&ok)
                                 : 0;
    if (!ok || length < 0) {
        *bad = true;
        return false;
    }
    const qsizetype bodyStart = headEnd + 4;
    // The head is complete but the body is not yet, so the caller waits.
    if (raw.size() - bodyStart < length)
        return false;
    r.body = raw.mid(bodyStart, length);
    *request = r;
    *consumed = bodyStart + length;
    return true;
}

StandinServer::StandinServer(QObject *parent)
    : QObject(parent), m_ws(std::make_unique<QWebSocketServer>(QStringLiteral("standin"),
                                                               QWebSocketServer::NonSecureMode))
{
    connect(&m_tcp, &QTcpServer::newConnection, this, &StandinServer::onNewConnection);
    connect(m_ws.get(), &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *socket = m_ws->nextPendingConnection()) {
            socket->setParent(this);
            // Takes the oldest request queued by onReadyRead(), so the handler also sees the
            // headers of the upgrade.
            const StandinHttpRequest request =
                m_upgradeQueue.isEmpty() ? StandinHttpRequest{} : m_upgradeQueue.takeFirst();
            const QString path = socket->requestUrl().path();
            if (const WsRoute *route = findWebSocketRoute(path))
                route->handler(socket, request);
            else
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        }
    });
    // Runs before any port is open, so install() may add routes but cannot yet use port() or the
    // base URLs.
    for (const auto &factory : moduleFactories()) {
        StandinModule *module = factory();
        module->setParent(this);
        m_modules.append(module);
        module->install(*this);
    }
}

StandinServer::~StandinServer()
{
    // Stalled handshakes are still open by design; entries are null for sockets that have already
    // gone.
    for (const auto &socket : m_stalled)
        if (socket)
            socket->abort();
}

bool StandinServer::listen(quint16 port)
{
    return m_tcp.listen(QHostAddress::LocalHost, port);
}

quint16 StandinServer::port() const
{
    return m_tcp.serverPort();
}

QUrl StandinServer::httpBase() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

QUrl StandinServer::webSocketBase() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port()));
}

void StandinServer::addRoute(const QByteArray &method, const QString &pathPrefix,
                             HttpHandler handler)
{
    m_routes.append(Route{method, pathPrefix, std::move(handler)});
}

void StandinServer::addWebSocketRoute(const QString &path, WebSocketHandler handler,
                                      UpgradeFilter filter)
{
    m_wsRoutes.append(WsRoute{path, std::move(handler), std::move(filter)});
}

int StandinServer::openConnectionCount() const
{
    // A closed socket still counts until its deleteLater() has run in the event loop.
    return int(findChildren<QTcpSocket *>().size());
}

const StandinServer::WsRoute *StandinServer::findWebSocketRoute(const QString &path) const
{
    // Paths must match exactly, unlike the prefixes of plain routes. The result points into
    // m_wsRoutes, so it must not be kept across addWebSocketRoute().
    for (const WsRoute &route : m_wsRoutes)
        if (route.path == path)
            return &route;
    return nullptr;
}

void StandinServer::onNewConnection()
{
    while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void StandinServer::onReadyRead(QTcpSocket *socket)
{
    // Peek: a WebSocket upgrade must reach QWebSocketServer with its bytes unread.
    const QByteArray raw = socket->peek(socket->bytesAvailable());
    StandinHttpRequest request;
    qsizetype consumed = 0;
    bool bad = false;
    if (!standinParseRequest(raw, &request, &consumed, &bad)) {
        if (bad) {
            socket->write(
                "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        }
        return;
    }
    // One request is handled per connection; bytes that come later no longer reach this method.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    m_requestLog.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    emit requestReceived(request);

    if (request.header("upgrade").toLower() == "websocket") {
        const WsRoute *route = findWebSocketRoute(request.path);
        // No route means refusal, and a route without a filter accepts.
        const UpgradeDecision decision =
            !route ? UpgradeDecision::Refuse
                   : (route->filter ? route->filter(request) : UpgradeDecision::Accept);
        switch (decision) {
        case UpgradeDecision::Refuse:
            socket->read(consumed);
            socket->write(
                "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        case UpgradeDecision::Stall:
            // Neither answered nor closed: the client sees a handshake that hangs until it gives
            // up or the server is destroyed.
            m_stalled.append(socket);
            return;
        case UpgradeDecision::Accept:
            m_upgradeQueue.append(request);
            // QWebSocketServer takes the socket over, so both the parent and the automatic
            // deletion set in onNewConnection() must be undone first.
            socket->setParent(nullptr);
            disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            m_ws->handleConnection(socket);
            return;
        }
    }
    socket->read(consumed);
    dispatch(socket, request);
}

void StandinServer::dispatch(QTcpSocket *socket, const StandinHttpRequest &request)
{
    const Route *best = nullptr;
    for (const Route &route : m_routes) {
        if (!route.method.isEmpty() && route.method != request.method)
            continue;
        if (!request.path.startsWith(route.prefix))
            continue;
        // With prefixes of 16 and 23 characters both matching, the longer wins; on equal length
        // the route added first stays.
        if (!best || route.prefix.size() > best->prefix.size())
            best = &route;
    }
    // A handler may keep the responder and answer later, as StandinMediaHost does while holding.
    auto *responder = new StandinHttpResponder(socket, socket);
    if (!best) {
        responder->respond(404, "text/plain", "no route");
        return;
    }
    best->handler(request, responder);
}
