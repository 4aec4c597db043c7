#include "HostileHttpServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>
#include <QtEndian>
#include <fcntl.h>
#include <linux/sockios.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

void HostileHttpServer::addOverLimitRows(qint64 limit, qint64 announcedTooMuch)
{
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<qint64>("body");
    QTest::newRow("one chunk over the limit") << qint64(-1) << limit + chunkBytes;
    QTest::newRow("one byte over the limit") << qint64(-1) << limit + 1;
    QTest::newRow("announcing too much") << announcedTooMuch << qint64(0);
}

void HostileHttpServer::addEndlessRow()
{
    QTest::newRow("an endless chunked answer") << qint64(-1) << endlessBody;
}

namespace {
// Keeps the socket's own buffer small, so that the body goes out as the client reads it.
constexpr qint64 maxQueuedBytes = 64 * 1024;
// The endless pusher's send buffer, fixed (the system doubles it for its bookkeeping).
constexpr int pusherSendBufferBytes = 64 * 1024;

// The most a TCP receive buffer grows to by itself: the third of tcp_rmem's values.
qint64 receiveBufferBound()
{
    QFile file(QStringLiteral("/proc/sys/net/ipv4/tcp_rmem"));
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> values = file.readAll().simplified().split(' ');
        if (values.size() == 3 && values[2].toLongLong() > 0)
            return values[2].toLongLong();
    }
    return qint64(32) * 1024 * 1024;
}

// Whether the peer's receive window stays closed: bytes wait to be sent while none are on the
// way, and the system has already had to probe the window (which it does only once it has
// stayed closed for a while), so a reader that is merely behind for a moment does not count.
bool windowStaysClosed(int descriptor)
{
    int queued = 0;
    int unsent = 0;
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::ioctl(descriptor, SIOCOUTQ, &queued) != 0 ||
        ::ioctl(descriptor, SIOCOUTQNSD, &unsent) != 0 ||
        ::getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return false;
    return unsent > 0 && queued == unsent && (info.tcpi_backoff > 0 || info.tcpi_probes > 0);
}
} // namespace

qint64 HostileHttpServer::mostBytesPushed(qint64 limit, qint64 readBufferBytes)
{
    return limit + readBufferBytes + 2 * receiveBufferBound() + 2 * pusherSendBufferBytes +
           chunkBytes;
}

HostileHttpServer::~HostileHttpServer()
{
    // Closed by the server's going, not by the client.
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->disconnect();
    }
    m_stopping = true;
    for (Pusher &pusher : m_pushers) {
        ::shutdown(pusher.descriptor, SHUT_RDWR);
        pusher.thread.join();
        ::close(pusher.descriptor);
    }
}

void HostileHttpServer::incomingConnection(qintptr handle)
{
    if (endless) {
        const int descriptor = int(handle);
        m_pushers.push_back(
            {descriptor, std::thread([this, descriptor] { pushEndlessly(descriptor); })});
        return;
    }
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
    if (redirectTo) {
        socket->write("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + redirectTo->toEncoded() +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->setProperty("closing", true);
        socket->disconnectFromHost();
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

void HostileHttpServer::pushEndlessly(int descriptor)
{
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &pusherSendBufferBytes,
                 sizeof pusherSendBufferBytes);
    QByteArray request;
    char buffer[4096];
    while (!request.contains("\r\n\r\n")) {
        const ssize_t n = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, n);
    }
    ++m_requests;
    const QByteArray head = "HTTP/1.1 " + QByteArray::number(status) +
                            " Whatever\r\nContent-Type: " + contentType +
                            "\r\nTransfer-Encoding: chunked\r\n\r\n";
    const QByteArray piece =
        QByteArray::number(chunkBytes, 16) + "\r\n" + QByteArray(chunkBytes, filler) + "\r\n";
    if (::send(descriptor, head.constData(), size_t(head.size()), MSG_NOSIGNAL) != head.size())
        return;
    // Non-blocking from here, so that a closed window is seen while the client holds.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    qint64 offset = 0;
    for (;;) {
        const ssize_t n = ::send(descriptor, piece.constData() + offset,
                                 size_t(piece.size() - offset), MSG_NOSIGNAL);
        if (n > 0) {
            m_sent += n;
            offset = (offset + n) % piece.size();
            m_pushed.notify_all();
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            break; // the client has closed, or the server is going
        if (windowStaysClosed(descriptor)) {
            {
                const std::lock_guard lock(m_pushMutex);
                m_clientHolds = true;
            }
            m_pushed.notify_all();
        }
        // Looks again now and then: a closed window opens without a sign on this end.
        pollfd writable{descriptor, POLLOUT, 0};
        ::poll(&writable, 1, 10);
    }
    if (!m_stopping) {
        const std::lock_guard lock(m_pushMutex);
        ++m_closedByClient;
    }
    m_pushed.notify_all();
}

bool HostileHttpServer::waitUntilTheClientHolds(qint64 most)
{
    std::unique_lock lock(m_pushMutex);
    m_pushed.wait(lock,
                  [this, most] { return m_clientHolds || m_sent > most || m_closedByClient > 0; });
    return m_clientHolds;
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
