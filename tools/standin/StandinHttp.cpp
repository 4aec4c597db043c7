/*
 * Writes HTTP/1.1 answers straight to a socket, either whole with a length or as a stream that
 * lasts until the connection ends. Every write and every end first asks isOpen(), so calls after
 * the end do nothing. m_done is shared by the ways a connection can end and keeps closed() to one
 * emission.
 */
#include "StandinHttp.h"

StandinHttpResponder::StandinHttpResponder(QTcpSocket *socket, QObject *parent)
    : QObject(parent), m_socket(socket)
{
    // Covers a peer that hangs up first.
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        if (!m_done) {
            m_done = true;
            emit closed();
        }
    });
}

QByteArray standinReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

void StandinHttpResponder::respond(int status, const QByteArray &contentType,
                                   const QByteArray &body,
                                   const QList<QPair<QByteArray, QByteArray>> &extraHeaders)
{
    if (!isOpen())
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + standinReasonPhrase(status) +
                      "\r\nContent-Type: " + contentType +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n";
    for (const auto &h : extraHeaders)
        head += h.first + ": " + h.second + "\r\n";
    m_socket->write(head + "\r\n" + body);
    // One connection carries one answer, so a whole answer also emits closed().
    close();
}

void StandinHttpResponder::startStream(int status, const QByteArray &contentType)
{
    if (!isOpen())
        return;
    m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + standinReasonPhrase(status) +
                    "\r\nContent-Type: " + contentType +
                    "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n");
    m_socket->flush();
}

void StandinHttpResponder::write(const QByteArray &data)
{
    if (!isOpen())
        return;
    m_socket->write(data);
    // Pushes the event out now rather than when the event loop next runs.
    m_socket->flush();
}

void StandinHttpResponder::close()
{
    if (!isOpen())
        return;
    // Set before disconnecting, since the socket may report disconnected during the call and
    // closed() would then be emitted twice.
    m_done = true;
    m_socket->disconnectFromHost();
    emit closed();
}

void StandinHttpResponder::abort()
{
    if (!isOpen())
        return;
    m_done = true;
    // Unlike disconnectFromHost(), this discards data still waiting to be written.
    m_socket->abort();
    emit closed();
}

bool StandinHttpResponder::isOpen() const
{
    // m_socket is a QPointer and turns null once the socket is deleted.
    return !m_done && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}
