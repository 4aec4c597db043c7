/*
 * Settles at startup whether this process passes its message to a running instance or serves the
 * socket itself. claimOrForward takes a lock file, tries to connect as a client, and listens only
 * when nobody answers and the lock is held. On the serving side acceptConnections feeds readFrom,
 * which gathers bytes in a property on each socket until a newline and emits messageReceived for a
 * line that isAcceptable passes.
 */
#include "SingleInstanceChannel.h"

#include "platform/AppConstants.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

QString SingleInstanceChannel::defaultSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') +
           QString::fromLatin1(AppConstants::bundleIdentifier) + QStringLiteral(".instance");
}

SingleInstanceChannel::SingleInstanceChannel(QString socketPath, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath)), m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this,
            &SingleInstanceChannel::acceptConnections);
}

SingleInstanceChannel::~SingleInstanceChannel()
{
    m_server->close();
}

bool SingleInstanceChannel::isListening() const
{
    return m_server->isListening();
}

void SingleInstanceChannel::stopListening()
{
    m_server->close();
}

SingleInstanceChannel::Role SingleInstanceChannel::claimOrForward(const QByteArray &message)
{
    if (m_socketPath.isEmpty() || !QDir().mkpath(QFileInfo(m_socketPath).absolutePath()))
        return Role::Standalone;
    // Two starts at the same moment must not both find no listener and both listen.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    // Without the lock the message is still offered, since a listener may be up already. Only
    // listening needs the lock: listen() removes the socket file it finds, which could be one
    // another start has just made.
    const bool locked = lock.tryLock(3000);
    if (forward(message))
        return Role::Forwarded;
    if (!locked)
        return Role::Standalone;
    return listen() ? Role::Primary : Role::Standalone;
}

bool SingleInstanceChannel::forward(const QByteArray &message) const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath, QIODevice::WriteOnly);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(message + '\n');
    socket.flush();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(1000)) {
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    return true;
}

bool SingleInstanceChannel::listen()
{
    // A socket file left by an instance that crashed answers no one; replace it.
    QLocalServer::removeServer(m_socketPath);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    return m_server->listen(m_socketPath);
}

void SingleInstanceChannel::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A connection that never finishes its line is not kept open.
        QTimer::singleShot(m_readTimeout, socket, [socket] { socket->abort(); });
        // Bytes that came in before readyRead was connected may bring no further signal, so they
        // are read here.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void SingleInstanceChannel::readFrom(QLocalSocket *socket)
{
    QByteArray buffer = socket->property("lanternfoxBuffer").toByteArray();
    // Asks for at most one byte past the limit: with 2000 bytes buffered it reads up to 49. A
    // 2048-byte message and its newline just fit, while 2049 bytes without a newline show that the
    // line is too long.
    buffer += socket->read(maxMessageBytes + 1 - buffer.size());
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0) {
        if (buffer.size() > maxMessageBytes)
            socket->abort(); // too long to be a message of ours
        else
            socket->setProperty("lanternfoxBuffer", buffer);
        return;
    }
    const QByteArray message = buffer.left(end);
    // Ends the readyRead calls but keeps the deleteLater connection, whose receiver is the socket
    // itself, so the socket is still freed once disconnected.
    socket->disconnect(this);
    socket->abort();
    if (isAcceptable(message))
        emit messageReceived(QString::fromUtf8(message));
}

bool SingleInstanceChannel::isAcceptable(const QByteArray &message)
{
    if (message == reopenMessage)
        return true;
    if (message.isEmpty() || message.size() > maxMessageBytes)
        return false;
    const QByteArray scheme = QByteArray(AppConstants::urlScheme) + ':';
    if (!message.toLower().startsWith(scheme.toLower()))
        return false;
    for (const char c : message) {
        // As a signed char, a UTF-8 lead byte such as 0xC3 would be -61 and count as a control
        // character below.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f)
            return false;
    }
    // Stateless makes a sequence cut off at the end an error instead of leaving it pending.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(message);
    return !decoder.hasError() && !text.isEmpty();
}
