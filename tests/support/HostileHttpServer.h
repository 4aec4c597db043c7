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
// length of its choosing (or none) and bodyBytes of body, sent in chunks as fast as the client
// reads; then it holds the connection open without a word more and never closes it itself.
// A client with a body limit must see the bytes past its limit and close the connection: a
// test sends its limit and one chunk, waits for the client to fail and for closedByClient(),
// and knows the client took in no more than that, whatever the machine's speed.
class HostileHttpServer : public QTcpServer {
    Q_OBJECT
public:
    // The piece the body is sent in: a test's "one chunk over the limit".
    static constexpr qint64 chunkBytes = 16 * 1024;
    ~HostileHttpServer() override;

    int status = 200;
    QByteArray contentType = "application/octet-stream";
    std::optional<qint64> announcedLength;
    qint64 bodyBytes = 0;
    // The byte the body repeats.
    char filler = 'x';
    // Sent as the whole body instead (with its length announced, and the connection closed),
    // for an ordinary answer.
    std::optional<QByteArray> fixedBody;
    // The body is held back: each trickle() sends one byte.
    bool trickleOnly = false;
    // Accepts a WebSocket handshake instead, then sends one binary message: as one frame
    // whose header announces announcedLength, or (without one) as 16 KiB fragments that never
    // end it; either way bodyBytes of payload.
    bool webSocket = false;

    // The rows of an over-limit table, columns "announced" (-1: none) and "body": a body one
    // chunk past the limit, one a byte past it, and an announced length past it with no body.
    static void addOverLimitRows(qint64 limit, qint64 announcedTooMuch);
    // Answers as a row of that table says.
    void answerAs(qint64 announced, qint64 body)
    {
        if (announced >= 0)
            announcedLength = announced;
        bodyBytes = body;
    }

    bool listenLocally() { return listen(QHostAddress::LocalHost, 0); }
    QUrl url(const QString &path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(webSocket ? QStringLiteral("ws") : QStringLiteral("http"))
                        .arg(serverPort())
                        .arg(path));
    }
    qint64 bodyBytesSent() const { return m_sent; }
    int requestCount() const { return m_requests; }
    // Connections the client closed (the server closes none but a fixedBody's).
    int closedByClient() const { return m_closedByClient; }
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
    int m_closedByClient = 0;
};

} // namespace TestSupport
