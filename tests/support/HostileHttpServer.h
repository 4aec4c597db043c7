#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace TestSupport {

// A local HTTP server on 127.0.0.1 that answers every request with a status, an announced
// length of its choosing (or none) and bodyBytes of body, sent in chunks as fast as the client
// reads; then it holds the connection open without a word more and never closes it itself.
// A client with a body limit must see the bytes past its limit and close the connection: a
// test sends its limit and one chunk, waits for the client to fail and for closedByClient(),
// and knows the client took in no more than that, whatever the machine's speed.
// An endless body is the one case the server does not pace: see `endless`.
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
    // The body never ends: it is sent chunked, from a thread of the server's own that writes as
    // fast as the client's sockets take it, so neither the client's main thread nor the test
    // paces it. Only what the client's reading lets into its sockets goes out; a client that
    // holds no more than its limit and a read buffer lets no more than mostBytesPushed() in.
    bool endless = false;
    // The row value of "body" for an endless body.
    static constexpr qint64 endlessBody = -1;
    // The byte the body repeats.
    char filler = 'x';
    // Sent as the whole body instead (with its length announced, and the connection closed),
    // for an ordinary answer.
    std::optional<QByteArray> fixedBody;
    // Answers with a redirect there instead (307, so a request keeps its body), and closes.
    std::optional<QUrl> redirectTo;
    // The body is held back: each trickle() sends one byte.
    bool trickleOnly = false;
    // Accepts a WebSocket handshake instead, then sends one binary message: as one frame
    // whose header announces announcedLength, or (without one) as 16 KiB fragments that never
    // end it; either way bodyBytes of payload.
    bool webSocket = false;

    // The rows of an over-limit table, columns "announced" (-1: none) and "body": a body one
    // chunk past the limit, one a byte past it, and an announced length past it with no body.
    static void addOverLimitRows(qint64 limit, qint64 announcedTooMuch);
    // One more row for that table: an endless chunked body.
    static void addEndlessRow();
    // Answers as a row of that table says.
    void answerAs(qint64 announced, qint64 body)
    {
        if (announced >= 0)
            announcedLength = announced;
        endless = body == endlessBody;
        bodyBytes = endless ? 0 : body;
    }
    // The most body bytes an endless answer may push past a client that keeps no more than
    // limit and one read buffer (readBufferBytes): what the two ends' socket buffers hold
    // (the client's receive buffer grows up to the system's bound, read here) and one such
    // buffer more, which Qt's HTTP reader may take off its socket at a time.
    static qint64 mostBytesPushed(qint64 limit, qint64 readBufferBytes);
    // For a test that stops its client's thread right after the headers came in: blocks until
    // the client's side takes no more of an endless body (its receive window stays closed, as
    // it does once what Qt holds for the reply is full) and returns true; or, at the latest,
    // until more than `most` bytes went out and returns false. One of the two always happens.
    bool waitUntilTheClientHolds(qint64 most);

    bool listenLocally() { return listen(QHostAddress::LocalHost, 0); }
    QUrl url(const QString &path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(webSocket ? QStringLiteral("ws") : QStringLiteral("http"))
                        .arg(serverPort())
                        .arg(path));
    }
    // Of an endless body, the chunks' framing counts too.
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
    void pushEndlessly(int descriptor);

    QList<QPointer<QTcpSocket>> m_sockets;
    struct Pusher {
        int descriptor;
        std::thread thread;
    };
    std::vector<Pusher> m_pushers;
    std::atomic<bool> m_stopping = false;
    std::mutex m_pushMutex;
    std::condition_variable m_pushed;
    bool m_clientHolds = false;
    std::atomic<qint64> m_sent = 0;
    std::atomic<int> m_requests = 0;
    std::atomic<int> m_closedByClient = 0;
};

} // namespace TestSupport
