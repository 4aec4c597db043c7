#include "StandinCrypto.h"
#include "StandinServer.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>

namespace {

// Hands back the same reply whether or not it finished within ten seconds. The timeout isn't
// reported here; it shows in the caller's comparisons. Ownership stays with the caller, which
// wraps the reply in a unique_ptr.
QNetworkReply *waitFor(QNetworkReply *reply)
{
    (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000);
    return reply;
}

} // namespace

class TestStandinServer : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void routesByLongestPrefixAndAnswers404()
    {
        StandinServer server;
        QVERIFY(server.listen());
        server.addRoute("GET", "/a", [](const StandinHttpRequest &, StandinHttpResponder *r) {
            r->respond(200, "text/plain", "short");
        });
        server.addRoute("POST", "/a/b", [](const StandinHttpRequest &req, StandinHttpResponder *r) {
            r->respondJson(201, req.body);
        });
        QNetworkAccessManager nam;
        // The longer prefix /a/b is registered for POST alone, so this GET falls back to /a and
        // gets "short". The method has to match before the length of the prefix counts.
        QNetworkRequest get(server.httpBase().resolved(QUrl("/a/b?x=1")));
        std::unique_ptr<QNetworkReply> r1(waitFor(nam.get(get)));
        QCOMPARE(r1->readAll(), QByteArray("short"));
        QNetworkRequest post(server.httpBase().resolved(QUrl("/a/b")));
        post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> r2(waitFor(nam.post(post, QByteArray("{\"k\":1}"))));
        QCOMPARE(r2->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(r2->readAll(), QByteArray("{\"k\":1}"));
        std::unique_ptr<QNetworkReply> r3(
            waitFor(nam.get(QNetworkRequest(server.httpBase().resolved(QUrl("/zzz"))))));
        QCOMPARE(r3->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        // The log keeps the order of arrival, drops the query (?x=1 is gone) and includes the
        // request that no route took.
        QCOMPARE(server.requestLog(), (QStringList{"GET /a/b", "POST /a/b", "GET /zzz"}));
    }

    void streamsUntilClosed()
    {
        StandinServer server;
        QVERIFY(server.listen());
        // The responder is used after its handler has returned. The QPointer turns null if the
        // responder is deleted, and doesn't own it.
        QPointer<StandinHttpResponder> stream;
        server.addRoute("GET", "/s", [&](const StandinHttpRequest &, StandinHttpResponder *r) {
            r->startStream(200, "text/event-stream");
            r->write("event: put\ndata: 1\n\n");
            stream = r;
        });
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> reply(
            nam.get(QNetworkRequest(server.httpBase().resolved(QUrl("/s")))));
        QByteArray got;
        connect(reply.get(), &QNetworkReply::readyRead, [&] { got += reply->readAll(); });
        // The first event must arrive while the response is still open, which shows that a write
        // isn't held back until close.
        QTRY_COMPARE(got, QByteArray("event: put\ndata: 1\n\n"));
        QVERIFY(!reply->isFinished());
        stream->write("event: patch\ndata: 2\n\n");
        stream->close();
        QTRY_VERIFY(reply->isFinished());
        // Picks up whatever the readyRead handler has not yet taken when the reply finishes.
        got += reply->readAll();
        QVERIFY(got.endsWith("event: patch\ndata: 2\n\n"));
    }

    void webSocketUpgradeIsAcceptedRefusedOrStalled_data()
    {
        QTest::addColumn<int>("decision");
        // The column holds the enum as an int, and the test casts it back both for the server's
        // decision and for its own switch.
        QTest::newRow("accept") << int(StandinServer::UpgradeDecision::Accept);
        QTest::newRow("refuse") << int(StandinServer::UpgradeDecision::Refuse);
        QTest::newRow("stall") << int(StandinServer::UpgradeDecision::Stall);
    }

    void webSocketUpgradeIsAcceptedRefusedOrStalled()
    {
        QFETCH(int, decision);
        StandinServer server;
        QVERIFY(server.listen());
        QString echoedPath;
        server.addWebSocketRoute(
            "/echo/",
            [&](QWebSocket *socket, const StandinHttpRequest &request) {
                echoedPath = request.path;
                // With the socket as context object, the connection ends together with the socket.
                connect(socket, &QWebSocket::textMessageReceived, socket,
                        [socket](const QString &m) { socket->sendTextMessage(m.toUpper()); });
            },
            [&](const StandinHttpRequest &) { return StandinServer::UpgradeDecision(decision); });
        QWebSocket client;
        QStringList received;
        bool failed = false;
        connect(&client, &QWebSocket::textMessageReceived,
                [&](const QString &m) { received << m; });
        // A refused upgrade reaches the client as a disconnect, though it was never connected.
        connect(&client, &QWebSocket::disconnected, [&] { failed = true; });
        client.open(QUrl(server.webSocketBase().toString() + "/echo/"));
        switch (StandinServer::UpgradeDecision(decision)) {
        case StandinServer::UpgradeDecision::Accept:
            QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);
            client.sendTextMessage("hello");
            QTRY_COMPARE(received, QStringList{"HELLO"});
            QCOMPARE(echoedPath, QStringLiteral("/echo/"));
            break;
        case StandinServer::UpgradeDecision::Refuse:
            QTRY_VERIFY(failed);
            break;
        case StandinServer::UpgradeDecision::Stall:
            TestSupport::processPendingEvents();
            // After the pending events have run, the client is still connecting: the server has
            // neither accepted nor refused.
            QCOMPARE(client.state(), QAbstractSocket::ConnectingState);
            QVERIFY(!failed);
            client.abort();
            break;
        }
    }

    void cryptoRoundTrip()
    {
        const QByteArray plain = "{\"messages\":[]}";
        QCOMPARE(StandinCrypto::decryptBase64(StandinCrypto::encryptToBase64(plain)).value(),
                 plain);
        // The space and the exclamation mark are outside the Base64 alphabet, so the result is an
        // empty optional.
        QVERIFY(!StandinCrypto::decryptBase64("not base64!").has_value());
    }
};

LANTERNFOX_TEST_MAIN(TestStandinServer)
#include "tst_StandinServer.moc"
