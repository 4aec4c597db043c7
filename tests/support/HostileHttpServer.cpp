#include "HostileHttpServer.h"

namespace TestSupport {

namespace {
constexpr qint64 chunkBytes = 16 * 1024;
// Keeps the socket's own buffer small, so that what was sent is what the client read.
constexpr qint64 maxQueuedBytes = 64 * 1024;
} // namespace

void HostileHttpServer::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    socket->setSocketDescriptor(handle);
    m_sockets.append(socket);
    auto *request = new QByteArray;
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
        request->append(socket->readAll());
        if (request->contains("\r\n\r\n") && !socket->property("answered").toBool()) {
            socket->setProperty("answered", true);
            answer(socket);
        }
    });
    connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { pump(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, [socket, request] {
        delete request;
        socket->deleteLater();
    });
}

void HostileHttpServer::answer(QTcpSocket *socket)
{
    ++m_requests;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Whatever\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    if (fixedBody) {
        head += "Content-Length: " + QByteArray::number(fixedBody->size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head + *fixedBody);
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
    while (socket->bytesToWrite() < maxQueuedBytes && (!bodyBytes || sent < *bodyBytes)) {
        const qint64 n = bodyBytes ? qMin(chunkBytes, *bodyBytes - sent) : chunkBytes;
        socket->write(QByteArray(n, filler));
        sent += n;
        m_sent += n;
    }
    socket->setProperty("bodySent", sent);
    if (bodyBytes && sent >= *bodyBytes && socket->bytesToWrite() == 0)
        socket->disconnectFromHost();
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
