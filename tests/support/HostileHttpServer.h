#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <optional>

namespace TestSupport {

// A local HTTP server on 127.0.0.1 that answers every request with a status, an announced
// length of its choosing (or none) and a body that may never end: sent in chunks as fast as
// the client reads (endless or up to bodyBytes), or one byte per trickle() call. Counts what
// it sent, so a test can tell where the client stopped reading.
class HostileHttpServer : public QTcpServer {
    Q_OBJECT
public:
    int status = 200;
    QByteArray contentType = "application/octet-stream";
    std::optional<qint64> announcedLength;
    // Bytes of body to send; nullopt: endless.
    std::optional<qint64> bodyBytes;
    // The byte the body repeats.
    char filler = 'x';
    // Sent as the whole body instead (with its length announced), for an ordinary answer.
    std::optional<QByteArray> fixedBody;
    // The body is held back: each trickle() sends one byte.
    bool trickleOnly = false;
    // Accepts a WebSocket handshake instead, then sends one binary message: as one frame
    // whose header announces announcedLength, or (without one) as endless 16 KiB fragments.
    bool webSocket = false;

    bool listenLocally() { return listen(QHostAddress::LocalHost, 0); }
    QUrl url(const QString &path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(webSocket ? QStringLiteral("ws") : QStringLiteral("http"))
                        .arg(serverPort())
                        .arg(path));
    }
    // What the sockets and Qt's network thread may take in before a client's abort lands: a
    // read that stopped sent less than its limit plus this; an endless one sends gigabytes.
    static constexpr qint64 inFlightBytes = 64LL * 1024 * 1024;
    qint64 bodyBytesSent() const { return m_sent; }
    int requestCount() const { return m_requests; }
    // Sends one body byte to every open connection.
    void trickle();

protected:
    void incomingConnection(qintptr handle) override;

private:
    void answer(QTcpSocket *socket, const QByteArray &request);
    QByteArray chunk(QTcpSocket *socket, qint64 bytes);
    void pump(QTcpSocket *socket);

    QList<QPointer<QTcpSocket>> m_sockets;
    qint64 m_sent = 0;
    int m_requests = 0;
};

} // namespace TestSupport
