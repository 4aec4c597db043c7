/*
 * Collects each connection's bytes until the blank line that ends a request's head, then logs the
 * path and looks it up in the response table. The reply is written and the connection closed, or
 * the socket and path are queued until release(). Requests are handled in socket signals, so the
 * test has to keep its event loop running while it waits for an answer.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace TestSupport {

// A minimal HTTP/1.1 server on 127.0.0.1 for tests that fetch files: fixed responses per
// path, a count of the requests it got, and responses that can be held back to observe
// a loading state. Unknown paths get 404.
class TinyHttpServer {
public:
    struct Response {
        int status = 200;
        QByteArray contentType = "application/octet-stream";
        QByteArray body;
        bool hold = false; // answered only by release()
    };

    TinyHttpServer()
    {
        // Port 0 lets the system pick a free port, which url() then reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { onReadyRead(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket,
                                 &QObject::deleteLater);
            }
        });
    }

    bool isListening() const { return m_server.isListening(); }
    QString url(const QString &path) const
    {
        // The path follows the port directly, so it must begin with a slash.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    void setResponse(const QString &path, const Response &response) { m_responses[path] = response; }
    int requestCount() const { return int(m_requests.size()); }
    int requestCount(const QString &path) const { return int(m_requests.count(path)); }

    // Sends the responses held back so far.
    void release()
    {
        // The list is taken over and emptied before anything is sent, so each held request is
        // answered once.
        const auto held = std::move(m_held);
        m_held.clear();
        for (const auto &[socket, path] : held) {
            // The QPointer is null if the client's socket was deleted while its answer was held.
            if (socket)
                respond(socket, m_responses.value(path), false);
        }
    }

private:
    void onReadyRead(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // A head may arrive in several reads; what has come so far stays in the buffer until the
        // rest follows.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.remove(0, end + 4);
        // "GET /a?x=1 HTTP/1.1" gives "/a?x=1": a query is part of the key.
        const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
        m_requests.append(path);
        if (!m_responses.contains(path)) {
            Response missing;
            missing.status = 404;
            missing.contentType = "text/plain";
            missing.body = "not found";
            respond(socket, missing, true);
            return;
        }
        respond(socket, m_responses.value(path), true);
        if (m_responses.value(path).hold)
            m_held.append({QPointer<QTcpSocket>(socket), path});
    }

    void respond(QTcpSocket *socket, const Response &r, bool mayHold)
    {
        if (mayHold && r.hold)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) +
                          (r.status == 200 ? " OK" : " Error") + "\r\nContent-Type: " +
                          r.contentType + "\r\nContent-Length: " + QByteArray::number(r.body.size()) +
                          "\r\nConnection: close\r\n\r\n";
        socket->write(head + r.body);
        // Qt closes the socket only after the pending bytes are written.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Response> m_responses;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QStringList m_requests;
    QList<std::pair<QPointer<QTcpSocket>, QString>> m_held;
};

} // namespace TestSupport
