// The stand-in chat socket, driven by a bare QWebSocket and the stand-in's own crypto, so
// nothing of the client's protocol code takes part.
#include "StandinChatBackend.h"
#include "StandinCrypto.h"
#include "StandinServer.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

using Fault = StandinChatBackend::Fault;
// The tables of faultsShapeTheReply and handshakeFaults hold a Fault in each row. QTest moves such
// cells about by meta type, which this declares for addColumn and QFETCH.
Q_DECLARE_METATYPE(StandinChatBackend::Fault)

namespace {

// The history holds an earlier question and its reply before the prompt, so a backend that took
// the first user message would record "earlier" as lastUserText and fail the test that compares
// it.
QByteArray payloadJson(const QString &prompt, bool webSearch = false)
{
    const QJsonObject payload{
        {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"content", "earlier"}},
                                QJsonObject{{"role", "assistant"}, {"content", "reply"}},
                                QJsonObject{{"role", "user"}, {"content", prompt}}}},
        {"model", "dudava-sonnet-4-6"},
        {"web_search", webSearch},
        {"user_id", "USER-1"},
        {"device_name", "Test Machine"},
        {"encoded_string", StandinChatBackend::clientToken}};
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

// Encrypts the payload and puts its base64 text under "body". The payload is not checked here,
// which lets the rejection rows send "[1]" or a changed object through the same path; the action
// can be replaced for the same reason.
QString envelope(const QByteArray &payload, const QString &action = "dudavaMessageNew")
{
    const QJsonObject e{{"action", action},
                        {"body", QString::fromLatin1(StandinCrypto::encryptToBase64(payload))}};
    return QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact));
}

// A client that writes down every frame it gets as a short token: the event type for a
// readable event ("chunk", "status", "complete", "error", "usage"), "bin:" before one that
// came as a binary frame, "bad-binary" for non-UTF-8 bytes, "unreadable" for JSON that is
// no object, and "closed:<code>" at the end.
struct Client {
    // Indexes in this list and in events do not match: "bad-binary", "unreadable" and "closed:"
    // add a token but no event. A test that clears the tokens still has the events of its earlier
    // requests.
    QStringList tokens;
    QList<QJsonObject> events;
    // Stays true once set. It is also set when a handshake fails, so it does not prove that a
    // connection was ever open.
    bool disconnected = false;
    QWebSocket socket; // last, so it goes first: its final signals still find the lists

    // The three handlers hold the address of this object, so a Client has to stay where it was
    // built. Connecting them before the socket is opened means that no early frame is missed.
    Client()
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString &t) { take(t.toUtf8(), false); });
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray &b) { take(b, true); });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] {
            disconnected = true;
            tokens << QStringLiteral("closed:%1").arg(int(socket.closeCode()));
        });
    }
    // Text and binary frames share this path, so both are judged by the same steps: first the
    // bytes as UTF-8, then the JSON, then the event type. The first step that fails gives the
    // token and ends the work on that frame.
    void take(const QByteArray &bytes, bool binary)
    {
        // The decoder does its work only when its result is turned into a QString, so the
        // conversion must come before hasError is asked. The text itself is dropped, since only
        // the error state matters.
        auto decoder = QStringDecoder(QStringDecoder::Utf8);
        (void)QString(decoder(bytes));
        if (decoder.hasError()) {
            tokens << "bad-binary";
            return;
        }
        // Broken JSON gives a null document and an array gives a document that is no object, so
        // the one isObject test catches both "hello" and "[1,2]".
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        if (!doc.isObject()) {
            tokens << "unreadable";
            return;
        }
        events << doc.object();
        tokens << (binary ? "bin:" : "") + doc.object().value("type").toString();
    }
    // Returns false if the connection does not stand within five seconds. The wait runs the event
    // loop, which the socket needs to get through its handshake.
    bool open(const StandinServer &server)
    {
        socket.open(QUrl(server.webSocketBase().toString() + "/prod/"));
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; },
                               5000);
    }
    // Tokens with runs of "chunk" folded into "chunk*".
    QStringList folded() const
    {
        // Frames chunk, chunk, chunk, complete become "chunk*", "complete", so a test can name the
        // shape of a reply without knowing how many chunks the answer is cut into. A single chunk
        // also becomes "chunk*".
        QStringList out;
        for (const QString &t : tokens) {
            const bool chunk = t == "chunk" || t == "bin:chunk";
            // The last entry must be the same token with its star, so text and binary runs stay
            // apart: chunk, bin:chunk gives "chunk*", "bin:chunk*" and not one run.
            if (chunk && !out.isEmpty() && out.last() == t + "*")
                continue;
            out << (chunk ? t + "*" : t);
        }
        return out;
    }
    // "bad-binary" does not count as an end, because the reply with that fault goes on to a
    // complete event. The whole list is searched, so an old "complete" keeps this true until the
    // tokens are cleared.
    bool finished() const
    {
        return disconnected || tokens.contains("complete") || tokens.contains("bin:complete") ||
               tokens.contains("error") || tokens.contains("unreadable");
    }
};

} // namespace

class TestStandinChatBackend : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this before each test function and again before each data row, so the warning
    // check is set anew for all of them.
    void init() { TestSupport::failOnAnyWarning(); }

    void recordsTheDecryptedRequestAndStreamsAReflectingAnswer()
    {
        // The server is declared before the client here and in the other cases, so the client is
        // destroyed first and its socket closes while the server still exists.
        StandinServer server;
        QVERIFY(server.listen());
        auto *chat = server.module<StandinChatBackend>();
        QVERIFY(chat);
        chat->setChunkInterval(0);
        Client client;
        QVERIFY(client.open(server));
        const QByteArray payload = payloadJson("First line\nsecond line with ünïcödé 🦊");
        client.socket.sendTextMessage(envelope(payload));
        QTRY_VERIFY(client.finished());

        QCOMPARE(chat->requests().size(), 1);
        // Compared byte for byte, so the backend has to keep the decrypted text itself; an object
        // parsed and written again could differ in order or spacing.
        QCOMPARE(chat->requests().first().payloadJson, payload);
        QCOMPARE(chat->requests().first().lastUserText,
                 QString("First line\nsecond line with ünïcödé 🦊"));
        QCOMPARE(client.folded(), (QStringList{"chunk*", "complete"}));

        QString streamed;
        for (const QJsonObject &e : std::as_const(client.events))
            if (e.value("type") == "chunk") {
                // A missing "done" reads as true through the default and fails the check, so each
                // chunk must say outright that it is not the last.
                QCOMPARE(e.value("done").toBool(true), false);
                streamed += e.value("content").toString();
            }
        // The complete event repeats the whole answer, so its content must equal the joined
        // chunks. A client may use either one and end with the same text.
        const QJsonObject complete = client.events.last();
        QCOMPARE(complete.value("content").toString(), streamed);
        QCOMPARE(complete.value("done").toBool(), true);
        QVERIFY(!complete.contains("citations"));
        // Markdown that quotes the prompt and has every block kind the viewer draws.
        for (const char *piece : {"> First line\n> second line with ünïcödé 🦊\n", "## ",
                                  "\n- Model: `dudava-sonnet-4-6`", "\n1. ", "\n```cpp\n",
                                  "\n| Field | Value |\n|---|---|\n", "](https://"})
            QVERIFY2(streamed.contains(QString::fromUtf8(piece)), piece);
    }

    void webSearchAddsStatusFirstAndCitationsOnComplete()
    {
        StandinServer server;
        QVERIFY(server.listen());
        auto *chat = server.module<StandinChatBackend>();
        chat->setChunkInterval(1);
        Client client;
        QVERIFY(client.open(server));
        client.socket.sendTextMessage(envelope(payloadJson("search this", true)));
        QTRY_VERIFY(client.finished());
        QCOMPARE(client.folded(), (QStringList{"status", "chunk*", "complete"}));
        // folded() has shown that the status token comes first, so the first event is the status
        // and the last one is the complete event that carries the citations.
        QCOMPARE(client.events.first().value("status").toString(), QString("searching"));
        const QJsonArray citations = client.events.last().value("citations").toArray();
        QCOMPARE(citations.size(), 2);
        QVERIFY(citations.at(0).toObject().value("url").toString().startsWith("https://"));
        QVERIFY(citations.at(0).toObject().value("cited_text").toString().contains("search this"));
    }

    // Each of the nine faults gives two rows, one queued through the backend's own call and one
    // asked for by a marker in the prompt, which makes 18. Both ways must give the same frames.
    void faultsShapeTheReply_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("byMarker");
        QTest::addColumn<QStringList>("expected");
        // The client writes the close code into its last token, so these rows check the code 1011
        // as well as the fact that the connection ended.
        const QStringList closed{"closed:1011"};
        const struct {
            const char *name;
            Fault fault;
            QStringList expected;
        } rows[] = {
            {"close before chunk", Fault::CloseBeforeFirstChunk, closed},
            {"close mid-stream", Fault::CloseMidStream, QStringList{"chunk*"} + closed},
            {"unreadable frame", Fault::UnreadableFrame, {"unreadable"}},
            {"binary non-utf8", Fault::NonUtf8BinaryFrame, {"bad-binary", "chunk*", "complete"}},
            {"binary frames", Fault::BinaryFrames, {"bin:chunk*", "bin:complete"}},
            {"error event", Fault::ErrorEvent, {"error"}},
            {"too large", Fault::RequestTooLarge, {"error"}},
            {"slow stream", Fault::SlowStream, {"chunk*", "complete"}},
            {"unknown event", Fault::UnknownEventType, {"usage", "chunk*", "complete"}},
        };
        for (const auto &row : rows) {
            QTest::addRow("%s by control", row.name) << row.fault << false << row.expected;
            QTest::addRow("%s by marker", row.name) << row.fault << true << row.expected;
        }
    }

    void faultsShapeTheReply()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, byMarker);
        QFETCH(QStringList, expected);
        StandinServer server;
        QVERIFY(server.listen());
        auto *chat = server.module<StandinChatBackend>();
        chat->setChunkInterval(0);
        chat->setSlowChunkInterval(2);
        chat->setErrorText("model overloaded");
        // The queue must be filled before the request is sent, since the fault goes to the next
        // request that arrives. In the marker rows nothing is queued and the prompt alone has to
        // bring it about.
        if (!byMarker)
            chat->queueRequestFault(fault);
        Client client;
        QVERIFY(client.open(server));
        // The marker stands between other words, so the row passes only if it is found inside a
        // longer text.
        const QString prompt =
            byMarker ? "please " + StandinChatBackend::markerFor(fault) + " now" : "plain";
        client.socket.sendTextMessage(envelope(payloadJson(prompt)));
        QTRY_VERIFY(client.finished());
        TestSupport::processPendingEvents(); // nothing may follow the end
        QCOMPARE(client.folded(), expected);
        QCOMPARE(chat->requests().size(), 1);
        QCOMPARE(chat->requests().first().fault, fault);
        // The text set with setErrorText belongs to ErrorEvent alone. RequestTooLarge must answer
        // with its own fixed "request_too_large" although the other text was set above.
        if (fault == Fault::ErrorEvent || fault == Fault::RequestTooLarge)
            QCOMPARE(client.events.first().value("error").toString(),
                     fault == Fault::ErrorEvent ? QString("model overloaded")
                                                : QString("request_too_large"));

        // The queued fault was used up: the next request is answered normally.
        if (!client.disconnected && fault != Fault::UnreadableFrame) {
            // Without this the "complete" of the first reply would end the wait at once. The wait
            // is for "complete" and not "bin:complete", so after the BinaryFrames row the reply
            // must also be back to text frames.
            client.tokens.clear();
            client.socket.sendTextMessage(envelope(payloadJson("plain again")));
            QTRY_VERIFY(client.tokens.endsWith("complete"));
            QCOMPARE(chat->requests().last().fault, Fault::None);
        }
    }

    void slowStreamSpacesItsFrames()
    {
        StandinServer server;
        QVERIFY(server.listen());
        auto *chat = server.module<StandinChatBackend>();
        // The gap has to be long enough for the test to look between two frames: the wait ends at
        // the first token, and the size is read well before the second is due.
        chat->setSlowChunkInterval(200);
        chat->setStandingFault(Fault::SlowStream);
        Client client;
        QVERIFY(client.open(server));
        client.socket.sendTextMessage(envelope(payloadJson("slowly")));
        QTRY_VERIFY(!client.tokens.isEmpty());
        // An answer of dozens of frames 200 ms apart cannot be complete yet.
        QCOMPARE(client.tokens.size(), 1);
        // Shows that one token really means an unfinished reply. If the answer were a single
        // chunk, the size of 1 above would prove nothing about the spacing.
        QVERIFY(StandinChatBackend::chunksOf(
                    StandinChatBackend::answerFor(chat->requests().first().payload))
                    .size() > 10);
    }

    void noReplyLeavesTheConnectionOpenAndSilent()
    {
        StandinServer server;
        QVERIFY(server.listen());
        auto *chat = server.module<StandinChatBackend>();
        Client client;
        QVERIFY(client.open(server));
        client.socket.sendTextMessage(
            envelope(payloadJson("hello " + StandinChatBackend::markerFor(Fault::NoReply))));
        // Waiting for the recorded request comes first, because an empty token list before the
        // request has arrived would look just like the silence being tested.
        QTRY_COMPARE(chat->requests().size(), 1);
        TestSupport::processPendingEvents();
        QVERIFY(client.tokens.isEmpty());
        QCOMPARE(chat->openConnectionCount(), 1);
    }

    // A person tries a time-out's retry by hand: the first asking gets a chunk the answer does
    // not begin with and then silence on an open connection; the same text asked again (on a
    // new connection, as a retry is) is answered whole, and another text stalls once too.
    void aStallOnceMarkerStallsOnlyTheFirstAsking()
    {
        StandinServer server;
        QVERIFY(server.listen());
        auto *chat = server.module<StandinChatBackend>();
        chat->setChunkInterval(0);
        const QString prompt = "run this " + StandinChatBackend::markerFor(Fault::StallOnce);
        Client first;
        QVERIFY(first.open(server));
        first.socket.sendTextMessage(envelope(payloadJson(prompt)));
        // The list is compared twice: the first time waits for the chunk to arrive, the second,
        // after pending events have run, shows that neither another chunk nor a close followed it.
        QTRY_COMPARE(first.tokens, QStringList{"chunk"});
        TestSupport::processPendingEvents();
        QCOMPARE(first.tokens, QStringList{"chunk"});
        QCOMPARE(chat->openConnectionCount(), 1);
        const QString stalled = first.events.first().value("content").toString();

        // The first client stays connected while the retry opens its own connection, so the stall
        // must be remembered by the backend and not by the connection it happened on.
        Client retry;
        QVERIFY(retry.open(server));
        retry.socket.sendTextMessage(envelope(payloadJson(prompt)));
        QTRY_VERIFY(retry.finished());
        QCOMPARE(retry.folded(), (QStringList{"chunk*", "complete"}));
        const QString answer = retry.events.last().value("content").toString();
        QVERIFY(!answer.startsWith(stalled));
        QCOMPARE(chat->requests().last().fault, Fault::None);

        retry.tokens.clear();
        // The marker is the same but the text is longer, so this stalls again. What has been asked
        // is remembered by the whole prompt and not by the marker.
        retry.socket.sendTextMessage(envelope(payloadJson(prompt + " again")));
        QTRY_COMPARE(retry.tokens, QStringList{"chunk"});
        QCOMPARE(chat->requests().last().fault, Fault::StallOnce);
    }

    // A person tries a flood by hand with a marker: the asked megabytes arrive as chunks of
    // the asked shape, and no complete event ends them.
    void aFloodMarkerFloodsTheAskedShapeAndNeverCompletes_data()
    {
        // The marker asks for the flood, lead is the content of a first chunk that is sent once,
        // and piece is the content of each chunk after it. An empty lead means that the first
        // chunk is already a piece.
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("piece");
        // This line has 60 characters and a line end, 61 in all. The rows rely on that: "1. "
        // makes it 64, so 1024 / 64 gives 16 whole items in an event of exactly 1 KiB.
        const QString words = "a line of a flood that goes on and on, some sixty characters\n";
        QTest::newRow("1 KiB lines") << "#flood-lines=1"
                                     << "" << QString(1023, 'x') + '\n';
        QTest::newRow("one endless line") << "#FLOOD-LINE=1"
                                          << "" << QString(1024, 'x');
        // The number after the colon is a size for the event, but lines are expected whole: 60
        // still gives one quoted line of 63 characters, and 200 in the fence row gives three
        // lines, 183 characters, as a fourth would make 244.
        QTest::newRow("quoted lines, an event each") << "#flood-quotes=1:60"
                                                     << ""
                                                     << "> " + words;
        QTest::newRow("numbered items, 1 KiB events")
            << "#flood-numbered=1"
            << "" << ("1. " + words).repeated(1024 / (3 + words.size()));
        QTest::newRow("list items in a quote") << "#flood-quoted-items=1:60"
                                               << ""
                                               << "> - " + words;
        QTest::newRow("lines of an unclosed fence") << "#flood-fence=1:200"
                                                    << "```\n"
                                                    << words.repeated(3);
        QTest::newRow("quoted 50 deep") << "#flood-deep-quotes=1:60"
                                        << "" << QString("> ").repeated(50) + words;
        // The loop writes levels 0 to 48, two spaces more for each, and the piece is indented by
        // 49 steps, so it is the fiftieth level. The ladder must come first, or the deep indent
        // would have no parent items.
        QString ladder;
        for (int level = 0; level < 49; ++level)
            ladder += QString("  ").repeated(level) + "- " + words;
        QTest::newRow("list items indented 50 levels")
            << "#flood-deep-lists=1:60" << ladder << QString("  ").repeated(49) + "- " + words;
        // 68 copies of the 61 characters give 4148, the first count that passes 4096. The line
        // ends become spaces because a table row has to stay on one line.
        QTest::newRow("4 KiB table rows")
            << "#flood-long-rows=1:60"
            << "| Line | Count |\n|---|---|\n"
            << "| " + QString(words).replace('\n', ' ').repeated(68) + "| 1 |\n";
        const QString line = QString(words).chopped(1);
        QTest::newRow("shapes that change every few lines")
            << "#flood-shapes=1:60"
            << ""
            << "A paragraph line, " + line + "\n\n- " + line + "\n- " + line + "\n\n> " + line +
                   "\n\n| Shape | Line |\n|---|---|\n| table | " + line + " |\n\n## " + line +
                   "\n\n";
        QTest::newRow("inline markup over line ends")
            << "#flood-inline=1:60"
            << ""
            << "Some **strong words\nover a line end** and *emphasis\nover a line end* and "
               "`code\nspans` and [a link\nover lines](https://example.com/flood) go on,\n";
    }
    void aFloodMarkerFloodsTheAskedShapeAndNeverCompletes()
    {
        QFETCH(QString, marker);
        QFETCH(QString, lead);
        QFETCH(QString, piece);
        StandinServer server;
        QVERIFY(server.listen());
        auto *chat = server.module<StandinChatBackend>();
        Client client;
        QVERIFY(client.open(server));
        client.socket.sendTextMessage(envelope(payloadJson("offer " + marker)));
        // The flood is measured in bytes of whole frames, so the expected frame is built here as
        // compact JSON. Escapes count too: the line end in a piece takes two bytes on the wire.
        const int frameBytes =
            int(QJsonDocument(QJsonObject{{"type", "chunk"}, {"content", piece}, {"done", false}})
                    .toJson(QJsonDocument::Compact)
                    .size());
        // The division rounds down, so the flood stops before it would pass 1 MiB. With 1 KiB
        // lines a frame is 12 + 1025 + 30 = 1067 bytes, and 1048576 / 1067 gives 982 frames. A
        // lead adds one more.
        const int frames = 1024 * 1024 / frameBytes + (lead.isEmpty() ? 0 : 1);
        QTRY_COMPARE(client.tokens.size(), frames);
        // Connection ids start at 1 on a new server. The lead is not counted as flooded bytes, so
        // one frame is taken off when there is one.
        QCOMPARE(chat->connection(1)->floodedBytes,
                 qint64(lead.isEmpty() ? frames : frames - 1) * frameBytes);
        QCOMPARE(client.folded(), QStringList{"chunk*"});
        if (!lead.isEmpty())
            QCOMPARE(client.events.first().value("content").toString(), lead);
        QCOMPARE(client.events.last().value("content").toString(), piece);
        TestSupport::processPendingEvents();
        QCOMPARE(client.tokens.size(), frames);
    }

    void connectionFaultsHoldForEveryRequestOfThatConnection()
    {
        StandinServer server;
        QVERIFY(server.listen());
        auto *chat = server.module<StandinChatBackend>();
        chat->setChunkInterval(0);
        // The fault goes to the next connection that opens, so first has to be opened before
        // second, or the wrong client would get the errors.
        chat->queueConnectionFault(Fault::ErrorEvent);
        Client first;
        QVERIFY(first.open(server));
        Client second;
        QVERIFY(second.open(server));
        // Two requests are needed to tell the kinds of fault apart: a request fault would be used
        // up by the first, while this one must spoil both.
        for (int i = 0; i < 2; ++i)
            first.socket.sendTextMessage(envelope(payloadJson("again")));
        second.socket.sendTextMessage(envelope(payloadJson("fine")));
        QTRY_COMPARE(first.tokens, (QStringList{"error", "error"}));
        QTRY_VERIFY(second.tokens.endsWith("complete"));

        // A connection's fault can also be set once it is open.
        chat->setConnectionFault(chat->connections().last().id, Fault::UnknownEventType);
        second.tokens.clear();
        second.socket.sendTextMessage(envelope(payloadJson("fine")));
        QTRY_VERIFY(second.tokens.endsWith("complete"));
        QCOMPARE(second.tokens.first(), QString("usage"));
    }

    void handshakeFaults_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("byMarker");
        QTest::newRow("refuse by control") << Fault::RefuseHandshake << false;
        QTest::newRow("refuse by marker") << Fault::RefuseHandshake << true;
        QTest::newRow("stall by control") << Fault::StallHandshake << false;
        QTest::newRow("stall by marker") << Fault::StallHandshake << true;
    }

    void handshakeFaults()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, byMarker);
        // Held by pointer so that the stall rows can destroy the server while the client is still
        // waiting. After that chat points to nothing and must not be used.
        auto server = std::make_unique<StandinServer>();
        QVERIFY(server->listen());
        auto *chat = server->module<StandinChatBackend>();
        if (byMarker) {
            // The prompt ends its own connection and spoils the next handshake.
            Client asking;
            QVERIFY(asking.open(*server));
            asking.socket.sendTextMessage(
                envelope(payloadJson(StandinChatBackend::markerFor(fault))));
            QTRY_COMPARE(asking.tokens, QStringList{"closed:1011"});
        } else {
            chat->queueConnectionFault(fault);
        }
        Client client;
        // Client::open is not used here, because it waits for a connected state that neither fault
        // lets the socket reach.
        client.socket.open(QUrl(server->webSocketBase().toString() + "/prod/"));
        if (fault == Fault::RefuseHandshake) {
            QTRY_VERIFY(client.disconnected);
            QCOMPARE(chat->refusedHandshakes(), 1);
        } else {
            QTRY_COMPARE(chat->stalledHandshakes(), 1);
            TestSupport::processPendingEvents();
            QCOMPARE(client.socket.state(), QAbstractSocket::ConnectingState);
            server.reset(); // the held socket goes with the server
            QTRY_VERIFY(client.disconnected);
        }
        // Only the one handshake was spoilt.
        if (server) {
            // In the stall rows the server is already gone, so this last check runs for the refuse
            // rows only.
            Client next;
            QVERIFY(next.open(*server));
        }
    }

    void recordsConnectionsAndTheirCloseCodes()
    {
        StandinServer server;
        QVERIFY(server.listen());
        auto *chat = server.module<StandinChatBackend>();
        // The spies must be in place before the clients connect, because the ids of both
        // connections are later taken from the signals: a's from the first close, b's from the
        // last opening.
        QSignalSpy opened(chat, &StandinChatBackend::connectionOpened);
        QSignalSpy closed(chat, &StandinChatBackend::connectionClosed);
        Client a;
        Client b;
        QVERIFY(a.open(server));
        QVERIFY(b.open(server));
        QCOMPARE(chat->openConnectionCount(), 2);
        a.socket.close(QWebSocketProtocol::CloseCodeNormal);
        QTRY_COMPARE(closed.size(), 1);
        const int aId = closed.first().first().toInt();
        QCOMPARE(chat->connection(aId)->open, false);
        QCOMPARE(chat->connection(aId)->closeCode, std::optional<int>(1000));
        QCOMPARE(chat->connection(aId)->closedByServer, false);

        const int bId = opened.last().first().toInt();
        // These calls send exactly what they are given, with no event built around it, so even an
        // array goes out and the client notes it as "unreadable".
        QVERIFY(chat->sendText(bId, "[1,2]"));
        QVERIFY(chat->sendBinary(bId, QByteArray("{\"type\":\"chunk\",\"content\":\"x\"}")));
        QVERIFY(chat->closeConnection(bId, 1001));
        QTRY_VERIFY(b.disconnected);
        QCOMPARE(b.tokens, (QStringList{"unreadable", "bin:chunk", "closed:1001"}));
        QCOMPARE(chat->connection(bId)->closedByServer, true);
        QCOMPARE(chat->openConnectionCount(), 0);
        QVERIFY(!chat->sendText(bId, "gone"));
    }

    // Each row gets one step further than the row before it: JSON, action, decryption, payload
    // object, token, members. A row must be sound in all earlier steps, or it would be rejected
    // for another reason.
    void rejectsWhatIsNotARequest_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not json") << "hello"
                                  << "envelope is not a JSON object";
        QTest::newRow("wrong action")
            << envelope(payloadJson("x"), "sendMessage") << "wrong action";
        QTest::newRow("body not base64") << "{\"action\":\"dudavaMessageNew\",\"body\":\"%%%\"}"
                                         << "body does not decrypt";
        QTest::newRow("body not a payload") << envelope("[1]") << "payload is not a JSON object";
        // Starts from a valid payload and changes one member, so the token is the only thing left
        // to reject.
        QJsonObject noToken = QJsonDocument::fromJson(payloadJson("x")).object();
        noToken.insert("encoded_string", "other");
        QTest::newRow("wrong token")
            << envelope(QJsonDocument(noToken).toJson(QJsonDocument::Compact))
            << "wrong client token";
        QJsonObject noModel = QJsonDocument::fromJson(payloadJson("x")).object();
        noModel.remove("model");
        QTest::newRow("missing model")
            << envelope(QJsonDocument(noModel).toJson(QJsonDocument::Compact))
            << "member model missing or of the wrong type";
    }

    void rejectsWhatIsNotARequest()
    {
        QFETCH(QString, frame);
        QFETCH(QString, reason);
        StandinServer server;
        QVERIFY(server.listen());
        auto *chat = server.module<StandinChatBackend>();
        Client client;
        QVERIFY(client.open(server));
        client.socket.sendTextMessage(frame);
        // The whole list is compared, so the reply is one error event and the connection is not
        // closed after it.
        QTRY_COMPARE(client.tokens, QStringList{"error"});
        QVERIFY(chat->requests().isEmpty());
        QCOMPARE(chat->rejectedFrames().size(), 1);
        QCOMPARE(chat->rejectedFrames().first().reason, reason);
        QCOMPARE(chat->rejectedFrames().first().frame, frame.toUtf8());
    }

    void chunksNeverSplitASurrogatePair()
    {
        // The fox takes two UTF-16 units, at positions 23 and 24. A cut after 24 units would part
        // them, so the first chunk must run to 25 units. With size 20 the cut falls among the
        // letters and leaves 3 + 2 + 4 = 9 units for the second.
        const QString answer = QString(23, 'a') + QString::fromUtf8("🦊") + "tail";
        const QStringList chunks = StandinChatBackend::chunksOf(answer);
        QCOMPARE(chunks.join(QString()), answer);
        QCOMPARE(chunks.first(), QString(23, 'a') + QString::fromUtf8("🦊"));
        // A smaller size cuts the same way, pairs kept whole.
        const QStringList small = StandinChatBackend::chunksOf(answer, 20);
        QCOMPARE(small.join(QString()), answer);
        QCOMPARE(small.first(), QString(20, 'a'));
        QCOMPARE(small.at(1), QString(3, 'a') + QString::fromUtf8("🦊") + "tail");
    }

    void chunkSizeCutsTheStreamedAnswer()
    {
        StandinServer server;
        QVERIFY(server.listen());
        auto *chat = server.module<StandinChatBackend>();
        chat->setChunkInterval(0);
        chat->setChunkSize(20);
        Client client;
        QVERIFY(client.open(server));
        client.socket.sendTextMessage(envelope(payloadJson("in small pieces")));
        QTRY_VERIFY(client.finished());
        QString streamed;
        int chunks = 0;
        // The complete event is passed over because it carries the whole answer again and would
        // double the joined text.
        for (const QJsonObject &event : std::as_const(client.events)) {
            if (event.value("type").toString() != "chunk")
                continue;
            const QString piece = event.value("content").toString();
            QVERIFY(piece.size() <= 20);
            streamed += piece;
            ++chunks;
        }
        // The answer can be worked out again from the recorded payload, so the same request gives
        // the same text, and the chunk count can be checked against a cut made here.
        const QString answer = StandinChatBackend::answerFor(chat->requests().first().payload);
        QCOMPARE(streamed, answer);
        QCOMPARE(chunks, int(StandinChatBackend::chunksOf(answer, 20).size()));
        chat->reset();
        QCOMPARE(chat->chunkSize(), StandinChatBackend::defaultChunkSize);
    }
};

LANTERNFOX_TEST_MAIN(TestStandinChatBackend)
#include "tst_StandinChatBackend.moc"
