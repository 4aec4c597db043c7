#pragma once

#include "StandinServer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

class QWebSocket;

// The chat socket at "/prod/": reads the envelope, decrypts the body with the stand-in's own
// code, records the request and streams a Markdown answer that quotes the last user message.
// Faults are scripted per connection or per request, by the control calls below or by a
// marker word ("#fault-…") in the last user message, so a person can try them by hand.
// "#long-answer" (or "#long-answer=<KB>") asks for a long Markdown answer with sources;
// "#flood-<shape>=<MB>[:<bytes an event>]" floods lines of a shape: "lines" (1 KiB), "line"
// (one endless line), "quotes", "bullets", "numbered", "nested-quotes", "quoted-items",
// "nested-lists", "table", "fence", "headings", "definitions", "deep-quotes", "deep-lists",
// "long-rows", "shapes", "inline".
// A prompt of the artifact tools is answered as a tool would answer (StandinArtifactAnswers).
class StandinChatBackend : public StandinModule {
    Q_OBJECT
public:
    static constexpr const char *path = "/prod/";
    static constexpr const char *action = "dudavaMessageNew";
    static constexpr const char *clientToken = "Rk3bTq8LmZ2dPw7vHs5NcYj4Ga1UeXo9Kf6Ei0Ml+Bn=";

    enum class Fault {
        None,
        RefuseHandshake,        // HTTP 403 to the upgrade
        StallHandshake,         // TCP accepted, the upgrade never answered
        CloseBeforeFirstChunk,  // close (1011) after the request (and "status"), before any chunk
        CloseMidStream,         // close (1011) after about half of the chunks
        UnreadableFrame,        // one text frame holding a JSON array, then nothing
        NonUtf8BinaryFrame,     // a binary frame of invalid UTF-8 first, then the normal answer
        BinaryFrames,           // the normal answer, every frame sent as binary UTF-8
        ErrorEvent,             // one "error" event with errorText(), then nothing
        RequestTooLarge,        // one "error" event with "request_too_large", then nothing
        SlowStream,             // the normal answer with slowChunkInterval() between frames
        UnknownEventType,       // an event of type "usage" first, then the normal answer
        NoReply,                // the request is recorded and never answered
        StatusThenClose,        // one "status" event, then close (1011)
        BlankComplete,          // "complete" whose content is only white space, no chunks
        CompleteWithoutContent, // the chunks, then "complete" without content
        ErrorMessageOnly,       // one "error" event with only "message" (errorText())
        ErrorWithoutText,       // one "error" event with neither "error" nor "message"
        StallOnce, // by marker: one chunk, then silence; the same text asked again is answered
    };
    Q_ENUM(Fault)

    // A request as it arrived, after the envelope check and decryption.
    struct Request {
        int connectionId = 0;
        QByteArray frame;       // the envelope text as received
        QByteArray payloadJson; // the decrypted body, byte for byte
        QJsonObject payload;
        QString lastUserText;      // text of the last "user" message (string or "text" items)
        Fault fault = Fault::None; // the fault this request was answered with
    };
    // A frame the stand-in could not take as a request (answered with an "error" event).
    struct RejectedFrame {
        int connectionId = 0;
        QByteArray frame;
        QString reason;
    };
    struct Connection {
        int id = 0;
        bool open = true;
        Fault fault = Fault::None;
        std::optional<int> closeCode; // the client's (1000 normal, 1006 a dropped link) or ours
        bool closedByServer = false;
        qint64 floodedBytes = 0; // frame bytes flood() has handed to the connection
    };

    StandinChatBackend();
    void install(StandinServer &server) override;

    // --- control calls for tests -------------------------------------------------------------
    // Fault order for a request: marker word, then queued request fault, then the
    // connection's fault, then the standing fault. For a handshake: queued connection fault,
    // then the standing fault (only the two handshake faults act there; any other becomes
    // the connection's fault).
    void queueConnectionFault(Fault fault); // the next connection opened takes it
    void queueRequestFault(Fault fault);    // the next request received takes it
    void setStandingFault(Fault fault);     // every connection and request, until None
    void setConnectionFault(int connectionId, Fault fault);
    void reset(); // clears faults, records and settings (open connections stay open)

    // Pause between frames of an answer; 0 sends a whole answer in one burst.
    void setChunkInterval(int ms) { m_chunkInterval = ms; }
    int chunkInterval() const { return m_chunkInterval; }
    // Characters per "chunk" event (a pair that would be split goes whole); at least 1.
    void setChunkSize(int characters) { m_chunkSize = qMax(1, characters); }
    int chunkSize() const { return m_chunkSize; }
    static constexpr int defaultChunkSize = 24;
    void setSlowChunkInterval(int ms) { m_slowChunkInterval = ms; }
    int slowChunkInterval() const { return m_slowChunkInterval; }
    void setErrorText(const QString &text) { m_errorText = text; }
    QString errorText() const { return m_errorText; }

    // Frames pushed by a test straight onto a connection, and a close from the server side.
    bool sendText(int connectionId, const QString &text);
    bool sendBinary(int connectionId, const QByteArray &bytes);
    bool closeConnection(int connectionId, int code = 1011);
    // Sends the frame again and again, as fast as the client reads (a small send queue, so
    // what is counted is what the client was offered), up to totalBytes of frames or until the
    // connection closes; Connection::floodedBytes counts them.
    bool flood(int connectionId, const QString &frame, qint64 totalBytes);

    // --- what tests assert on ----------------------------------------------------------------
    const QList<Request> &requests() const { return m_requests; }
    const QList<RejectedFrame> &rejectedFrames() const { return m_rejected; }
    const QList<Connection> &connections() const { return m_connections; }
    std::optional<Connection> connection(int id) const;
    int openConnectionCount() const;
    int refusedHandshakes() const { return m_refused; }
    int stalledHandshakes() const { return m_stalled; }

    // The answer the stand-in streams for a payload, and how it cuts it into "chunk" pieces.
    static QString answerFor(const QJsonObject &payload);
    static QStringList chunksOf(const QString &answer, int chunkSize = defaultChunkSize);
    static QList<QJsonObject> citationsFor(const QJsonObject &payload);
    static QString markerFor(Fault fault); // "#fault-…", empty for None
    static std::optional<Fault> faultInText(const QString &text);
    static bool isHandshakeFault(Fault fault);

signals:
    void connectionOpened(int connectionId);
    void connectionClosed(int connectionId);
    void requestReceived(int index);
    void frameRejected(int index);

private:
    struct Live {
        QPointer<QWebSocket> socket;
    };

    StandinServer::UpgradeDecision decideUpgrade();
    void onConnection(QWebSocket *socket);
    void onFrame(int connectionId, const QByteArray &frame, bool binary);
    void answer(int connectionId, const Request &request, Fault fault);
    void sendFrames(int connectionId, QList<QPair<QByteArray, bool>> frames, int interval,
                    bool closeAtEnd);
    Connection *connectionRecord(int id);
    QWebSocket *socketOf(int id) const;
    void closeFromServer(int connectionId, int code);
    static QString lastUserText(const QJsonObject &payload);

    QList<Fault> m_connectionQueue;
    QList<Fault> m_requestQueue;
    QList<Fault> m_acceptedFaults; // chosen at the handshake, taken when the socket arrives
    Fault m_standing = Fault::None;
    int m_chunkInterval = 20;
    int m_chunkSize = defaultChunkSize;
    int m_slowChunkInterval = 400;
    QString m_errorText;

    QList<Request> m_requests;
    QList<RejectedFrame> m_rejected;
    QList<Connection> m_connections;
    QHash<int, Live> m_live;
    int m_nextId = 1;
    int m_refused = 0;
    int m_stalled = 0;
    QSet<QString> m_stalledTexts; // asked with the stall-once marker, stalled already
};
