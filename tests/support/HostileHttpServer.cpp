#include "HostileHttpServer.h"

#include <QCryptographicHash>
#include <QTest>
#include <QtEndian>
#include <memory>

namespace TestSupport {

void HostileHttpServer::addOverLimitRows(qint64 limit, qint64 announcedTooMuch)
{
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<qint64>("body");
    QTest::newRow("one chunk over the limit") << qint64(-1) << limit + chunkBytes;
    QTest::newRow("one byte over the limit") << qint64(-1) << limit + 1;
    QTest::newRow("announcing too much") << announcedTooMuch << qint64(0);
}

namespace {
// Keeps the socket's own buffer small, so that the body goes out as the client reads it.
constexpr qint64 maxQueuedBytes = 64 * 1024;
} // namespace

HostileHttpServer::~HostileHttpServer()
{
    // Closed by the server's going, not by the client.
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->disconnect();
    }
}

void HostileHttpServer::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    socket->setSocketDescriptor(handle);
    m_sockets.append(socket);
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
        request->append(socket->readAll());
        if (request->contains("\r\n\r\n") && !socket->property("answered").toBool()) {
            socket->setProperty("answered", true);
            answer(socket, *request);
        }
    });
    connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { pump(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
        if (!socket->property("closing").toBool())
            ++m_closedByClient;
        socket->deleteLater();
    });
}

void HostileHttpServer::answer(QTcpSocket *socket, const QByteArray &request)
{
    ++m_requests;
    if (webSocket) {
        QByteArray key;
        for (const QByteArray &line : request.split('\n')) {
            if (line.toLower().startsWith("sec-websocket-key:"))
                key = line.mid(line.indexOf(':') + 1).trimmed();
        }
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                     QCryptographicHash::Sha1)
                .toBase64();
        socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                      accept + "\r\n\r\n");
        if (announcedLength) { // one binary frame, 64-bit length
            QByteArray header(10, '\0');
            header[0] = char(0x82);
            header[1] = char(127);
            qToBigEndian(quint64(*announcedLength), header.data() + 2);
            socket->write(header);
        }
        socket->setProperty("bodySent", qint64(0));
        pump(socket);
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Whatever\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    if (fixedBody) {
        head += "Content-Length: " + QByteArray::number(fixedBody->size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head + *fixedBody);
        socket->setProperty("closing", true);
        socket->disconnectFromHost();
        return;
    }
    if (announcedLength)
        head += "Content-Length: " + QByteArray::number(*announcedLength) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    socket->setProperty("bodySent", qint64(0));
    pump(socket);
}

void HostileHttpServer::pump(QTcpSocket *socket)
{
    if (trickleOnly || !socket->property("answered").toBool())
        return;
    qint64 sent = socket->property("bodySent").toLongLong();
    // Then nothing more: the connection stays open until the client closes it.
    while (socket->bytesToWrite() < maxQueuedBytes && sent < bodyBytes) {
        const qint64 n = qMin(chunkBytes, bodyBytes - sent);
        socket->write(chunk(socket, n));
        sent += n;
        m_sent += n;
    }
    socket->setProperty("bodySent", sent);
}

QByteArray HostileHttpServer::chunk(QTcpSocket *socket, qint64 bytes)
{
    if (!webSocket || announcedLength)
        return QByteArray(bytes, filler);
    // A fragment of a message that never ends: binary first, continuations after.
    const bool first = !socket->property("fragmented").toBool();
    socket->setProperty("fragmented", true);
    QByteArray header(4, '\0');
    header[0] = char(first ? 0x02 : 0x00);
    header[1] = char(126);
    qToBigEndian(quint16(bytes), header.data() + 2);
    return header + QByteArray(bytes, filler);
}

void HostileHttpServer::trickle()
{
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket && socket->property("answered").toBool() &&
            socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(QByteArray(1, filler));
            ++m_sent;
        }
    }
}

} // namespace TestSupport
