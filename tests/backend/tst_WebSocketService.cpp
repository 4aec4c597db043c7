// WebSocketService over real sockets against the in-process stand-in backend.
#include "BurstingStandin.h"
#include "HostileHttpServer.h"
#include "StandinChatBackend.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "TestEnvironment.h"

#include "backend/WebSocketService.h"
#include "platform/ComputerName.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

using Fault = StandinChatBackend::Fault;

namespace {

// An owner that writes down everything the service tells it.
struct Owner {
    // The callbacks set in the constructor capture this Owner by address, so an Owner has to stay
    // where it was built for as long as its service lives.
    WebSocketService service;
    QList<WSIncomingEvent> events;
    int connected = 0;
    int disconnected = 0;
    // Sticky: each callback ORs its own check in, so one call from another thread keeps it true to
    // the end of the test.
    bool offMainThread = false;
    // Runs inside onEvent after the event is written down, once.
    std::function<void()> afterFirstEvent;

    // The callbacks are in place before connect() can be called, so nothing the service reports
    // goes uncounted.
    Owner()
    {
        service.onEvent = [this](const WSIncomingEvent &e) {
            offMainThread |= QThread::currentThread() != qApp->thread();
            events << e;
            if (auto step = std::exchange(afterFirstEvent, nullptr))
                step();
        };
        service.onConnected = [this] {
            offMainThread |= QThread::currentThread() != qApp->thread();
            ++connected;
        };
        service.onDisconnected = [this] {
            offMainThread |= QThread::currentThread() != qApp->thread();
            ++disconnected;
        };
    }
    // In order of arrival, one entry per event, with repeats kept.
    QStringList types() const
    {
        QStringList out;
        for (const WSIncomingEvent &e : events)
            out << e.type;
        return out;
    }
    // Event types with runs of "chunk" folded into one "chunk*".
    QStringList foldedTypes() const
    {
        // How many chunks an answer is cut into doesn't matter to the tests, only their place
        // among the other events. For chunk, chunk, complete the first chunk adds "chunk*", the
        // second finds it last in the list and is skipped, and complete is added: "chunk*",
        // "complete". Chunks on both sides of another event would give two "chunk*" entries.
        QStringList out;
        for (const QString &t : types())
            if (t != "chunk" || out.isEmpty() || out.last() != "chunk*")
                out << (t == "chunk" ? "chunk*" : t);
        return out;
    }
    // Looks at the last event alone, and is false while nothing has arrived. A "complete" left
    // over from an earlier answer would satisfy it at once, so a test that waits for a second
    // answer has to clear the events first.
    bool ended() const
    {
        return !events.isEmpty() &&
               (events.last().type == "complete" || events.last().type == "error");
    }
};

// A conversation with both forms of content: a list of items (a file and a text) and plain
// strings. The prompt goes last, as the message to be answered.
WSRequestPayload samplePayload(const QString &prompt, bool webSearch = false)
{
    WSRequestMessage withFile;
    withFile.role = "user";
    withFile.itemsContent =
        QList<WSContentItem>{WSContentItem::forMedia("https://files.example.com/a.png"),
                             WSContentItem::forText("look at this")};
    return WSRequestPayload::make({withFile,
                                   WSRequestMessage{"assistant", QString("It is a fox."), {}},
                                   WSRequestMessage::userText(prompt)},
                                  "dudava-opus-4-7", webSearch, "8C1D-USER");
}

// Waits on the count kept by onConnected, which never goes down, so this is good only for an Owner
// that has not connected before. On one that has, it would return true before the new connection
// is open. Gives false if nothing opens within five seconds.
bool openOwner(Owner &owner, const BurstingStandin &backend)
{
    owner.service.connect(backend.address());
    return QTest::qWaitFor([&] { return owner.connected > 0; }, 5000);
}

} // namespace

// Qt Test runs a slot ending in _data first and then the slot of the same name once per row. Each
// run builds its own Owner and its own server, so no connection or queued fault carries over from
// one row to the next.
class TestWebSocketService : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and again before each data row, so the
    // warning check is set up anew for every run.
    void init() { TestSupport::failOnAnyWarning(); }

    void sendsTheSerializedPayloadAndDeliversTheStreamInOrder_data()
    {
        QTest::addColumn<bool>("webSearch");
        QTest::newRow("plain") << false;
        QTest::newRow("web search") << true;
    }

    // Follows one request the whole way: sent from the connected callback, compared as the backend
    // received it, then the events of the answer compared with the text the backend makes from
    // that same request.
    void sendsTheSerializedPayloadAndDeliversTheStreamInOrder()
    {
        QFETCH(bool, webSearch);
        BurstingStandin backend;
        QVERIFY(backend.chat);
        Owner owner;
        const WSRequestPayload payload =
            samplePayload("Ünïcödé 🦊 \"quoted\" / slash\nsecond line", webSearch);
        // Sending from onConnected, and swapping the callback from inside itself, as the chat
        // engine does when it puts its previous handler back.
        const auto previous = owner.service.onConnected;
        // The captured payload and previous handler live inside the very function object that the
        // first statement replaces, and both are used after that. The service therefore has to
        // keep the callable alive until the call returns, for instance by calling a copy.
        owner.service.onConnected = [&owner, previous, payload] {
            owner.service.onConnected = previous;
            // The state must already be open when onConnected runs, or a request sent from the
            // callback would be dropped.
            QVERIFY(owner.service.isConnected());
            owner.service.send(payload);
            previous();
        };
        owner.service.connect(backend.address());
        // connect() returns before the handshake is done. The result comes later through a
        // callback, so the state here is Opening and isConnected() is still false.
        QCOMPARE(owner.service.state(), WebSocketService::State::Opening);
        QVERIFY(!owner.service.isConnected());
        QCOMPARE(owner.service.webSocketURL(), backend.address());
        QTRY_VERIFY(owner.ended());

        QCOMPARE(backend.chat->requests().size(), 1);
        const StandinChatBackend::Request &request = backend.chat->requests().first();
        // The service names the computer the request comes from.
        WSRequestPayload named = payload;
        // The service fills in the name itself while sending, so the expected JSON is made from a
        // copy with the name set; the plain payload would not match.
        named.device_name = ComputerName::current();
        QCOMPARE(request.payloadJson, named.toJson());
        const QJsonObject envelope = QJsonDocument::fromJson(request.frame).object();
        // QJsonObject returns its keys sorted, so this checks which keys the envelope has and that
        // there are no others, not their order in the frame.
        QCOMPARE(envelope.keys(), (QStringList{"action", "body"}));
        QCOMPARE(envelope.value("action").toString(), QString("dudavaMessageNew"));
        QVERIFY(backend.chat->rejectedFrames().isEmpty());

        const QStringList expected = webSearch ? QStringList{"status", "chunk*", "complete"}
                                               : QStringList{"chunk*", "complete"};
        QCOMPARE(owner.foldedTypes(), expected);
        // The replacement handler calls the previous one by hand, and that call is what brings the
        // count to 1.
        QCOMPARE(owner.connected, 1);
        QCOMPARE(owner.disconnected, 0);
        QVERIFY(!owner.offMainThread);
        QString streamed;
        for (const WSIncomingEvent &e : std::as_const(owner.events))
            if (e.type == "chunk")
                streamed += e.content.value();
        const WSIncomingEvent &complete = owner.events.last();
        // The closing event repeats the whole text, so the joined chunks must equal it: a lost,
        // doubled or reordered chunk would show here.
        QCOMPARE(complete.content.value(), streamed);
        QCOMPARE(streamed, StandinChatBackend::answerFor(request.payload));
        // The answer quotes the prompt with "> " before each line. Finding the second line quoted
        // on its own shows that the line break came through as a real one, along with the accents,
        // the emoji and the quotation marks.
        QVERIFY(streamed.contains("> Ünïcödé 🦊 \"quoted\" / slash\n> second line"));
        if (webSearch) {
            QCOMPARE(owner.events.first().status, std::optional<QString>("searching"));
            QCOMPARE(complete.citations.value().size(), 2);
            QVERIFY(complete.citations->first().url.startsWith("https://"));
        } else {
            // Without a search the citations are absent altogether, which is different from an
            // empty list.
            QVERIFY(!complete.citations.has_value());
        }
    }

    void framesBecomeEvents_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("binary frames with valid events")
            << Fault::BinaryFrames << QStringList{"chunk*", "complete"};
        // Only the bad frame is lost: the answer around it still arrives and completes.
        QTest::newRow("binary frame that is not UTF-8 is dropped")
            << Fault::NonUtf8BinaryFrame << QStringList{"chunk*", "complete"};
        QTest::newRow("JSON array becomes the error event")
            << Fault::UnreadableFrame << QStringList{"error"};
        // A type the service does not know is passed on for the owner to judge, and does not end
        // the answer.
        QTest::newRow("unknown type is delivered")
            << Fault::UnknownEventType << QStringList{"usage", "chunk*", "complete"};
        QTest::newRow("backend error") << Fault::ErrorEvent << QStringList{"error"};
    }

    void framesBecomeEvents()
    {
        QFETCH(Fault, fault);
        QFETCH(QStringList, expected);
        BurstingStandin backend;
        // Queued before the request goes out, because a fault is taken by the next request to
        // arrive.
        backend.chat->queueRequestFault(fault);
        Owner owner;
        QVERIFY(openOwner(owner, backend));
        owner.service.send(samplePayload("frames"));
        QTRY_VERIFY(owner.ended());
        QCOMPARE(owner.foldedTypes(), expected);
        if (fault == Fault::UnreadableFrame) {
            const WSIncomingEvent &e = owner.events.first();
            QCOMPARE(e.error, std::optional<QString>("Unexpected response from server."));
            // The error event is made by the service, so nothing from the unreadable frame may
            // show up in its other fields.
            QVERIFY(!e.content && !e.done && !e.status && !e.message && !e.citations);
        }
        if (fault == Fault::BinaryFrames)
            QCOMPARE(owner.events.last().content.value(),
                     StandinChatBackend::answerFor(backend.chat->requests().first().payload));
    }

    void framesPushedOneByOne()
    {
        // The same rules for single frames, without any answer around them.
        BurstingStandin backend;
        Owner owner;
        QVERIFY(openOwner(owner, backend));
        const int id = backend.lastConnectionId();
        // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is a plain "(" and can't continue it.
        QVERIFY(backend.chat->sendBinary(id, QByteArray("\xc3\x28", 2))); // not UTF-8: dropped
        QVERIFY(backend.chat->sendBinary(
            id, "{\"type\":\"chunk\",\"content\":\"é\"}"));            // UTF-8: delivered
        QVERIFY(backend.chat->sendText(id, "[{\"type\":\"chunk\"}]")); // array: error event
        QVERIFY(backend.chat->sendText(
            id, "{\"type\":\"complete\",\"done\":\"yes\"}")); // wrong type: error event
        // A null content counts as no content, and the extra requestId key is ignored; neither
        // turns the frame into an error.
        QVERIFY(
            backend.chat->sendText(id, "{\"type\":\"complete\",\"content\":null,\"requestId\":7}"));
        // Five frames give four events, since the first is dropped without a word. Frames on one
        // connection arrive in order, so that frame has been dealt with by the time the later ones
        // are counted.
        QTRY_COMPARE(owner.events.size(), 4);
        QCOMPARE(owner.types(), (QStringList{"chunk", "error", "error", "complete"}));
        QCOMPARE(owner.events.at(0).content, std::optional<QString>(QString::fromUtf8("é")));
        QCOMPARE(owner.events.at(2).error,
                 std::optional<QString>("Unexpected response from server."));
        QVERIFY(!owner.events.at(3).content.has_value());
    }

    void replacedOrClosedConnectionsSayNothingMore_data()
    {
        QTest::addColumn<bool>("viaReconnect");
        QTest::newRow("reconnect while open") << true;
        QTest::newRow("disconnect right after a frame") << false;
    }

    // Closing or replacing a connection on purpose silences it at once: frames that have already
    // arrived are not delivered, and the owner is not told of a loss.
    void replacedOrClosedConnectionsSayNothingMore()
    {
        QFETCH(bool, viaReconnect);
        BurstingStandin backend;
        Owner owner;
        QVERIFY(openOwner(owner, backend));
        const int oldId = backend.lastConnectionId();
        // A burst of frames: the first event closes or replaces the connection while the
        // rest have already arrived.
        owner.afterFirstEvent = [&] {
            if (viaReconnect)
                owner.service.reconnect();
            else
                owner.service.disconnect();
            // False on both paths: after disconnect() the service is closed, and after reconnect()
            // the new connection is still opening.
            QVERIFY(!owner.service.isConnected());
        };
        owner.service.send(samplePayload("burst"));
        QTRY_COMPARE(backend.chat->connection(oldId)->open, false);
        // 1000 is the WebSocket code for a normal closure, so the backend sees a proper goodbye
        // and not a broken socket.
        QCOMPARE(backend.chat->connection(oldId)->closeCode, std::optional<int>(1000));
        if (viaReconnect) {
            // The first of the two came from openOwner(), the second from the replacement.
            QTRY_COMPARE(owner.connected, 2);
            QVERIFY(backend.lastConnectionId() != oldId);
            QCOMPARE(backend.chat->openConnectionCount(), 1);
            QVERIFY(owner.service.isConnected());
        } else {
            QCOMPARE(owner.service.state(), WebSocketService::State::Closed);
        }
        // The checks that follow are about things that must not happen, so whatever is still
        // queued gets its chance to be delivered first.
        TestSupport::processPendingEvents();
        QCOMPARE(owner.events.size(), 1);
        QCOMPARE(owner.disconnected, 0);
        QCOMPARE(owner.connected, viaReconnect ? 2 : 1);

        if (viaReconnect) {
            // The new connection carries requests as before.
            owner.events.clear();
            // The hook was emptied when it ran, so the first event of this answer does not close
            // the connection again.
            owner.service.send(samplePayload("after"));
            QTRY_VERIFY(owner.ended());
            QCOMPARE(backend.chat->requests().last().connectionId, backend.lastConnectionId());
        }
    }

    void serverSideLossIsReportedOnce_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("server closes while idle") << Fault::None;
        QTest::newRow("close before first chunk") << Fault::CloseBeforeFirstChunk;
        QTest::newRow("close mid-stream") << Fault::CloseMidStream;
    }

    void serverSideLossIsReportedOnce()
    {
        QFETCH(Fault, fault);
        BurstingStandin backend;
        Owner owner;
        QVERIFY(openOwner(owner, backend));
        if (fault == Fault::None) {
            // 1001 is the WebSocket code for an endpoint that is going away. No request is open in
            // this row, so the loss has to be noticed without one.
            QVERIFY(backend.chat->closeConnection(backend.lastConnectionId(), 1001));
        } else {
            backend.chat->queueRequestFault(fault);
            owner.service.send(samplePayload("drop me"));
        }
        QTRY_COMPARE(owner.disconnected, 1);
        QVERIFY(!owner.service.isConnected());
        // Failed marks a connection that was lost or never opened; one the owner closed itself
        // ends as Closed.
        QCOMPARE(owner.service.state(), WebSocketService::State::Failed);
        TestSupport::processPendingEvents();
        // Checked a second time after the pending events, since the wait above would also pass
        // just before a second report.
        QCOMPARE(owner.disconnected, 1);
        // Chunks that came before the loss stay delivered, and no error event is made up for it:
        // onDisconnected is the only sign the owner gets.
        const QStringList expected =
            fault == Fault::CloseMidStream ? QStringList{"chunk*"} : QStringList{};
        QCOMPARE(owner.foldedTypes(), expected);

        // reconnect() after a loss opens a fresh connection to the remembered address.
        owner.service.reconnect();
        QTRY_COMPARE(owner.connected, 2);
        QCOMPARE(backend.chat->openConnectionCount(), 1);
    }

    void connectionsThatNeverOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("handshake refused") << "refuse";
        QTest::newRow("nothing listening") << "closed port";
    }

    // onDisconnected also reports a connection that never opened, so an owner can't count on an
    // onConnected before it.
    void connectionsThatNeverOpen()
    {
        QFETCH(QString, kind);
        BurstingStandin backend;
        QString address = backend.address();
        if (kind == "refuse") {
            backend.chat->queueConnectionFault(Fault::RefuseHandshake);
        } else {
            // Listening without a port number makes the system pick a free one. The probe is
            // destroyed at the end of this block, which leaves an address where nothing is
            // listening.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            address = QString("ws://127.0.0.1:%1/prod/").arg(probe.serverPort());
        }
        Owner owner;
        owner.service.connect(address);
        QCOMPARE(owner.disconnected, 0); // never from inside connect()
        QTRY_COMPARE(owner.disconnected, 1);
        TestSupport::processPendingEvents();
        QCOMPARE(owner.disconnected, 1);
        QCOMPARE(owner.connected, 0);
        QVERIFY(!owner.service.isConnected());
        QCOMPARE(owner.service.state(), WebSocketService::State::Failed);
        if (kind == "refuse")
            QCOMPARE(backend.chat->refusedHandshakes(), 1);
    }

    void unfinishedHandshakeWaitsForTheOwner()
    {
        // Held by pointer so that the test can destroy the backend while the handshake is still
        // pending.
        auto backend = std::make_unique<BurstingStandin>();
        // One stall for each of the two attempts below, the connect() and the later reconnect().
        backend->chat->queueConnectionFault(Fault::StallHandshake);
        backend->chat->queueConnectionFault(Fault::StallHandshake);
        Owner owner;
        // Longer than the test: the owner gives up first.
        owner.service.setOpeningWait(std::chrono::minutes(10));
        owner.service.connect(backend->address());
        QTRY_COMPARE(backend->chat->stalledHandshakes(), 1);
        TestSupport::processPendingEvents();
        QCOMPARE(owner.service.state(), WebSocketService::State::Opening);
        QCOMPARE(owner.connected + owner.disconnected, 0);
        // Sending now drops the request; the stand-in is not even reached.
        owner.service.send(samplePayload("too early"));

        // The owner's time-out gives up: nothing is reported.
        owner.service.disconnect();
        QCOMPARE(owner.service.state(), WebSocketService::State::Closed);

        // Held again; this time the server goes away and the socket fails.
        owner.service.reconnect();
        // The count runs over the whole test, so 2 means the second attempt is being held as well.
        QTRY_COMPARE(backend->chat->stalledHandshakes(), 2);
        TestSupport::processPendingEvents();
        QCOMPARE(owner.connected + owner.disconnected, 0);
        backend.reset();
        // Exactly one report in total: the owner's own disconnect() added none, and the failed
        // socket adds this one.
        QTRY_COMPARE(owner.disconnected, 1);
        QCOMPARE(owner.connected, 0);
        QVERIFY(owner.events.isEmpty());
    }

    // A stalled handshake is reported once, as a refused one, when the opening wait has
    // passed; the socket is dropped and the next connection opens normally.
    void stalledHandshakeFailsAfterTheOpeningWait()
    {
        BurstingStandin backend;
        backend.chat->queueConnectionFault(Fault::StallHandshake);
        Owner owner;
        // Short enough to run out well within the time QTRY_COMPARE waits by default.
        owner.service.setOpeningWait(std::chrono::milliseconds(200));
        owner.service.connect(backend.address());
        QCOMPARE(owner.service.state(), WebSocketService::State::Opening);
        QTRY_COMPARE(owner.disconnected, 1);
        QCOMPARE(owner.connected, 0);
        QCOMPARE(owner.service.state(), WebSocketService::State::Failed);
        QCOMPARE(backend.chat->stalledHandshakes(), 1);
        // The backend must see the socket go too; a service that only changed its state would
        // leave the stalled connection open there.
        QTRY_COMPARE(backend.chat->openConnectionCount(), 0);

        // Only one stall was queued, so this attempt gets a normal handshake.
        owner.service.reconnect();
        QTRY_COMPARE(owner.connected, 1);
        QCOMPARE(owner.disconnected, 1);
        QCOMPARE(owner.service.state(), WebSocketService::State::Open);
    }

    void malformedAddressesLeaveTheServiceClosed_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "";
        QTest::newRow("relative") << "/prod/";
        QTest::newRow("bare word") << "prod";
        QTest::newRow("http") << "http://127.0.0.1:1/prod/";
        QTest::newRow("https") << "https://127.0.0.1:1/prod/";
        QTest::newRow("no host") << "ws:///prod/";
        QTest::newRow("space in host") << "ws://exa mple.com/prod/";
        // The scheme is right, but without the slashes the rest is read as a path and the address
        // has no host.
        QTest::newRow("missing slashes") << "wss:example.com/prod/";
    }

    void malformedAddressesLeaveTheServiceClosed()
    {
        QFETCH(QString, address);
        BurstingStandin backend;
        Owner owner;
        QVERIFY(openOwner(owner, backend));
        const int openId = backend.lastConnectionId();
        // An unusable address still ends the open connection: the service closes it first and does
        // not go on using the old address.
        owner.service.connect(address);
        // The address is remembered even though it can't be used, so the reconnect() below has
        // nothing to open.
        QCOMPARE(owner.service.webSocketURL(), address);
        QCOMPARE(owner.service.state(), WebSocketService::State::Closed);
        QVERIFY(!owner.service.isConnected());
        QTRY_COMPARE(backend.chat->connection(openId)->open, false);
        QCOMPARE(backend.chat->connection(openId)->closeCode, std::optional<int>(1000));
        owner.service.reconnect();
        owner.service.send(samplePayload("nowhere"));
        TestSupport::processPendingEvents();
        QCOMPARE(owner.service.state(), WebSocketService::State::Closed);
        QCOMPARE(owner.connected, 1);
        // Nothing is reported for a malformed address, neither a connection nor a failure. The
        // owner learns of it from the state, or beforehand from isUsableAddress().
        QCOMPARE(owner.disconnected, 0);
        QCOMPARE(backend.chat->connections().size(), 1);
        QVERIFY(backend.chat->requests().isEmpty());
        QVERIFY(!WebSocketService::isUsableAddress(address));
    }

    void chatEndpointFollowsTheDeploymentSetting()
    {
        const TestSupport::BuiltInDeployment builtIn;
        BurstingStandin backend;
        // The environment object lives only inside this lambda. The address is worked out before
        // the object is destroyed, so it is the one in force while the setting pointed at the
        // backend.
        const QString address = [&] {
            const TestSupport::StandinEnvironment environment(
                backend.server, TestSupport::StandinEnvironment::ChatSocket);
            return WebSocketService::chatEndpointAddress();
        }();
        QCOMPARE(address, backend.address());
        Owner owner;
        owner.service.connect(address);
        QTRY_COMPARE(owner.connected, 1);
        // Asked again once the environment object is gone: the answer must follow the setting that
        // holds now and not repeat the first one.
        QVERIFY(WebSocketService::chatEndpointAddress().endsWith(":18400/prod/"));
    }

    void sendWithoutAConnectionDoesNothing()
    {
        Owner owner;
        owner.service.send(samplePayload("before connect"));
        owner.service.disconnect();
        owner.service.reconnect(); // no address yet
        QCOMPARE(owner.service.state(), WebSocketService::State::Closed);

        BurstingStandin backend;
        QVERIFY(openOwner(owner, backend));
        owner.service.disconnect();
        owner.service.send(samplePayload("after disconnect"));
        TestSupport::processPendingEvents();
        QVERIFY(backend.chat->requests().isEmpty());
        // Not even a malformed frame may have gone out, so the rejected frames are checked as well
        // as the requests.
        QVERIFY(backend.chat->rejectedFrames().isEmpty());
        QCOMPARE(owner.disconnected, 0);
    }

    void ownerMayDropTheServiceFromACallback()
    {
        BurstingStandin backend;
        backend.chat->queueRequestFault(Fault::CloseBeforeFirstChunk);
        // QPointer turns null when the object is destroyed, which is how the last line sees that
        // the deletion really took place.
        QPointer<WebSocketService> service = new WebSocketService;
        bool lost = false;
        // Sending is what sets off the loss: the queued fault closes the connection on this
        // request, and that leads to onDisconnected.
        service->onConnected = [&] { service->send(samplePayload("bye")); };
        service->onDisconnected = [&] {
            lost = true;
            // The service's own code is still running further up the stack. deleteLater() puts the
            // deletion off until control is back in the event loop, where a plain delete would
            // pull the object away under it.
            service->deleteLater();
        };
        service->connect(backend.address());
        QTRY_VERIFY(lost);
        QTRY_VERIFY(service.isNull());
    }

    void certificatesAreCheckedForWss()
    {
        // A TLS server with a self-signed certificate the system does not trust.
        QFile certFile(TestSupport::testSourceFile("backend/data/selfsigned-cert.pem"));
        QFile keyFile(TestSupport::testSourceFile("backend/data/selfsigned-key.pem"));
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        // This concerns the server alone, which asks the client for no certificate. The client's
        // check of the server's certificate is untouched, and that is the one under test.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        QWebSocketServer server("tls", QWebSocketServer::SecureMode);
        server.setSslConfiguration(tls);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int accepted = 0;
        // This is QObject::connect. The signal comes only after a finished WebSocket handshake, so
        // a client that turns down the certificate never raises the count.
        connect(&server, &QWebSocketServer::newConnection, [&] {
            while (QWebSocket *socket = server.nextPendingConnection()) {
                socket->deleteLater();
                ++accepted;
            }
        });
        Owner owner;
        owner.service.connect(QString("wss://127.0.0.1:%1/prod/").arg(server.serverPort()));
        // A refused certificate reaches the owner like any other connection that never opened,
        // through a single onDisconnected.
        QTRY_COMPARE(owner.disconnected, 1);
        QCOMPARE(owner.connected, 0);
        QCOMPARE(accepted, 0);
    }

    void oversizedMessagesCloseTheConnectionUnread_data()
    {
        const qint64 limit = qint64(WebSocketService::maxIncomingMessageBytes);
        QTest::addColumn<qint64>("announced"); // -1: fragments that never end the message
        QTest::addColumn<qint64>("body");
        // 2 to the power of 40 bytes are announced and none sent, so the client has to refuse on
        // the announced length alone. The inner brackets keep the shift from being read as two
        // column values, and the qint64 is needed because a shift by 40 does not fit an int.
        QTest::newRow("a frame announcing a terabyte") << (qint64(1) << 40) << qint64(0);
        QTest::newRow("a frame just over the limit") << limit + 1 << qint64(0);
        // No length is announced for the whole message here, so the limit can only be noticed by
        // adding up the fragments as they come.
        QTest::newRow("fragments one chunk over the limit")
            << qint64(-1) << limit + TestSupport::HostileHttpServer::chunkBytes;
    }

    void oversizedMessagesCloseTheConnectionUnread()
    {
        QFETCH(qint64, announced);
        QFETCH(qint64, body);
        TestSupport::HostileHttpServer server;
        server.webSocket = true;
        // With -1 the field keeps its default, which selects the endless fragments.
        if (announced >= 0)
            server.announcedLength = announced;
        server.bodyBytes = body;
        QVERIFY(server.listenLocally());
        Owner owner;
        owner.service.connect(server.url("/prod/").toString());
        // The server sends the payload and holds the connection open; the client closes it.
        QTRY_COMPARE_WITH_TIMEOUT(owner.disconnected, 1, 20000);
        // The handshake itself succeeds; it is the message after it that ends the connection.
        QCOMPARE(owner.connected, 1);
        // An oversized message gives no event at all, not even the error event that an unreadable
        // frame gives.
        QVERIFY(owner.events.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(server.closedByClient(), 1, 20000);
        // Shows that the server did send all it was meant to: nothing in the rows that only
        // announce a length, and the limit plus one chunk in the fragments row.
        QCOMPARE(server.bodyBytesSent(), body);
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included
// after the class for the test to link.
LANTERNFOX_TEST_MAIN(TestWebSocketService)
#include "tst_WebSocketService.moc"
