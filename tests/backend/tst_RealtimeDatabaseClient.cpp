#include "HostileHttpServer.h"
#include "JsonLiteral.h"
#include "ManualClock.h"
#include "StandinConfigDatabase.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "TestEnvironment.h"

#include "backend/RealtimeDatabaseClient.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSignalSpy>

namespace {

using TestSupport::json;

using namespace std::chrono_literals;

// A stand-in on a free port with a small tree, and a client of it that never waits to
// reconnect (its waits run on the given clock).
struct Fixture {
    // Declared before the client and so destroyed after it: the client never sees its server
    // vanish at the end of a test.
    StandinServer server;
    StandinConfigDatabase *db = nullptr;
    std::unique_ptr<RealtimeDatabaseClient> client;
    // The attempt numbers the client passed to the backoff function, in order. An empty list means
    // that it never planned a reconnection.
    QList<int> attempts;

    // The client keeps using the clock, so a test that passes its own has to declare it before the
    // fixture.
    explicit Fixture(const QString &query = QString(), ClockTimers &clock = ClockTimers::system())
    {
        if (!server.listen())
            qFatal("stand-in cannot listen");
        db = server.module<StandinConfigDatabase>();
        db->setTree(json("{'Web':{'Node':{'a':1,'b':{'c':2}},'Other':{'k':'v'}}}"));
        QUrl base = TestSupport::StandinEnvironment::configDatabase(server);
        // The query belongs to the base address and has to be set before the client is built from
        // it.
        base.setQuery(query);
        client = std::make_unique<RealtimeDatabaseClient>(base, nullptr, clock);
        client->setBackoff([this](int attempt) {
            attempts.append(attempt);
            return 0;
        });
    }
};

// Collects every value an observer delivers.
struct Values {
    QList<QJsonValue> seen;
    RealtimeDatabaseClient::ValueHandler handler()
    {
        // The handler holds a pointer to this object, which must stay in place as long as values
        // can be delivered.
        return [this](const QJsonValue &v) { seen.append(v); };
    }
    QJsonValue last() const
    {
        // Undefined stands for "nothing delivered yet". Returning null would let a check for a
        // missing node pass before any value had arrived.
        return seen.isEmpty() ? QJsonValue(QJsonValue::Undefined) : seen.last();
    }
};

} // namespace

class TestRealtimeDatabaseClient : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void deliversTheWholeNodeAfterEveryEvent()
    {
        Fixture f;
        Values values;
        const auto handle = f.client->observeValue(QStringLiteral("Web/Node"), values.handler());
        // Handles count from 1, which leaves 0 free to mean none.
        QCOMPARE(handle, RealtimeDatabaseClient::Handle(1));
        QVERIFY(values.seen.isEmpty()); // never from inside observeValue()
        QTRY_COMPARE(values.last(), json("{'a':1,'b':{'c':2}}"));
        QCOMPARE(f.server.requestLog(), QStringList{"GET /configdb/Web/Node.json"});

        // A patch merges: c changes and d is added under b, while a, which the event doesn't
        // mention, has to survive in the delivered value.
        f.db->patch(QStringLiteral("Web/Node/b"), json("{'c':3,'d':4}").toObject());
        QTRY_COMPARE(values.last(), json("{'a':1,'b':{'c':3,'d':4}}"));
        // Writing null deletes the key, so a must be gone from the value and not be present as
        // null.
        f.db->put(QStringLiteral("Web/Node/a"), QJsonValue::Null);
        QTRY_COMPARE(values.last(), json("{'b':{'c':3,'d':4}}"));
        f.db->put(QStringLiteral("Web/Node"), json("{'z':true}"));
        QTRY_COMPARE(values.last(), json("{'z':true}"));
        // A write above the node reaches it as its new whole value.
        f.db->put(QStringLiteral("Web"), json("{'Node':[{'n':1},null,{'n':3}]}"));
        QTRY_COMPARE(values.last(), json("[{'n':1},null,{'n':3}]"));
        // The node is an array by now, so the path part "1" has to be taken as an index. It
        // replaces the null in the middle and must not turn the array into an object with the key
        // "1".
        f.db->put(QStringLiteral("Web/Node/1"), json("{'n':2}"));
        QTRY_COMPARE(values.last(), json("[{'n':1},{'n':2},{'n':3}]"));
        const int count = int(values.seen.size());

        // A write beside the node is not its business; the same value again still arrives.
        f.db->put(QStringLiteral("Web/Other/k"), json("'w'"));
        f.db->put(QStringLiteral("Web/Node/1"), json("{'n':2}"));
        // Exactly one more value: the write to Web/Other came first, so had it been delivered, the
        // count would be two higher.
        QTRY_COMPARE(values.seen.size(), count + 1);
        QCOMPARE(values.last(), json("[{'n':1},{'n':2},{'n':3}]"));
        // All the changes above came through the one stream opened at the start, without a
        // reconnection.
        QCOMPARE(f.db->streamRequestCount(), 1);
        QVERIFY(f.client->isStreamOpen(handle));
    }

    void aMissingNodeIsNull()
    {
        Fixture f;
        Values values;
        // A path that doesn't exist still delivers a first value, so an observer can tell an empty
        // node from one that has not been answered.
        f.client->observeValue(QStringLiteral("Web/Nothing"), values.handler());
        QTRY_COMPARE(values.seen.size(), 1);
        QVERIFY(values.last().isNull());
        f.db->put(QStringLiteral("Web/Nothing/x"), json("1"));
        QTRY_COMPARE(values.last(), json("{'x':1}"));
    }

    void aDroppedStreamReconnectsAndCatchesUp()
    {
        Fixture f;
        Values values;
        const auto handle = f.client->observeValue(QStringLiteral("Web/Node"), values.handler());
        QSignalSpy connected(f.client.get(), &RealtimeDatabaseClient::streamConnected);
        QTRY_COMPARE(values.seen.size(), 1);
        QCOMPARE(connected.size(), 1);
        // The second argument tells a reconnection from the first connection: false here, true
        // after the drop below.
        QCOMPARE(connected.first().at(1).toBool(), false);

        f.db->dropStreams();
        f.db->put(QStringLiteral("Web/Node/a"), json("42")); // while no stream is open
        // The write happened with no stream to carry it. The client learns of it because a new
        // stream begins with the whole node.
        QTRY_COMPARE(values.last(), json("{'a':42,'b':{'c':2}}"));
        QCOMPARE(f.db->streamRequestCount(QStringLiteral("Web/Node")), 2);
        QCOMPARE(f.attempts, QList<int>{1});
        QCOMPARE(connected.size(), 2);
        QCOMPARE(connected.last().at(1).toBool(), true);
        QVERIFY(f.client->isObserving(handle));

        // The server ending the stream cleanly is a drop too.
        f.db->closeStreams();
        QTRY_COMPARE(f.db->streamRequestCount(), 3);
        // The node has not changed since the second value, yet the new stream's first event is
        // delivered as a third.
        QTRY_COMPARE(values.seen.size(), 3);
    }

    void backoffGrowsUntilAValueArrives()
    {
        Fixture f;
        // Three streams in a row are answered with 503, which is worth another try, unlike the 401
        // that stops an observer for good. The fourth request succeeds, hence attempts 1, 2, 3 and
        // four requests.
        f.db->failNextStreams(503, 3);
        Values values;
        f.client->observeValue(QStringLiteral("Web/Node"), values.handler());
        QTRY_COMPARE(values.seen.size(), 1);
        QCOMPARE(f.attempts, (QList<int>{1, 2, 3}));
        QCOMPARE(f.db->streamRequestCount(), 4);

        f.db->dropStreams();
        QTRY_COMPARE(values.seen.size(), 2);
        QCOMPARE(f.attempts, (QList<int>{1, 2, 3, 1})); // counting starts again after a value

        QCOMPARE(RealtimeDatabaseClient::defaultBackoff(1), 1000);
        QCOMPARE(RealtimeDatabaseClient::defaultBackoff(2), 2000);
        // The delay is capped at 60000. Attempt 50 also shows that a high count can't overflow:
        // doubling 1000 that often would go far beyond an int.
        QCOMPARE(RealtimeDatabaseClient::defaultBackoff(50), 60000);
    }

    void stoppedObserversKeepTheirLastValue_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("valuesBefore");
        QTest::newRow("cancel") << "cancel" << int(RealtimeDatabaseClient::StopReason::Cancelled)
                                << 1;
        QTest::newRow("auth_revoked")
            << "auth_revoked" << int(RealtimeDatabaseClient::StopReason::AuthRevoked) << 1;
        // The refusal comes in place of the stream, so no value arrives beforehand.
        QTest::newRow("refused") << "401" << int(RealtimeDatabaseClient::StopReason::Refused) << 0;
    }

    void stoppedObserversKeepTheirLastValue()
    {
        QFETCH(QString, fault);
        QFETCH(int, reason);
        QFETCH(int, valuesBefore);
        Fixture f;
        // Has to be set before observing, since it concerns the very first stream request. The
        // other two faults need an open stream and follow after the first value.
        if (fault == QLatin1String("401"))
            f.db->failNextStreams(401);
        Values values;
        QSignalSpy stopped(f.client.get(), &RealtimeDatabaseClient::observerStopped);
        const auto handle = f.client->observeValue(QStringLiteral("Web/Node"), values.handler());
        if (valuesBefore > 0) {
            QTRY_COMPARE(values.seen.size(), valuesBefore);
            if (fault == QLatin1String("cancel"))
                f.db->cancelStreams();
            else
                f.db->revokeAuth();
        }
        QTRY_COMPARE(stopped.size(), 1);
        QCOMPARE(stopped.first().at(0).value<RealtimeDatabaseClient::Handle>(), handle);
        QCOMPARE(int(stopped.first().at(1).value<RealtimeDatabaseClient::StopReason>()), reason);
        QVERIFY(!f.client->isObserving(handle));
        QTRY_COMPARE(f.db->openStreamCount(), 0); // nowhere for a change to go

        // A write after the stop must not be delivered. Running the pending events gives a wrong
        // delivery the chance to show before the counts are checked.
        f.db->put(QStringLiteral("Web/Node/a"), json("7"));
        TestSupport::processPendingEvents();
        QCOMPARE(values.seen.size(), valuesBefore);
        // One request in all and no call for a backoff: a stopped observer is given up, not
        // reconnected.
        QCOMPARE(f.db->streamRequestCount(), 1);
        QVERIFY(f.attempts.isEmpty());
        f.client->removeObserver(handle); // still fine afterwards
    }

    void unreadableEventsRestartTheStream_data()
    {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QByteArray>("data");
        // Three ways to be unreadable: data that doesn't parse, a missing path, and a patch whose
        // data has no keys to merge.
        QTest::newRow("put not JSON") << QByteArray("put") << QByteArray("{not json");
        QTest::newRow("put without path") << QByteArray("put") << QByteArray("{\"data\":1}");
        QTest::newRow("patch with a scalar")
            << QByteArray("patch") << QByteArray("{\"path\":\"/\",\"data\":5}");
    }

    void unreadableEventsRestartTheStream()
    {
        QFETCH(QByteArray, event);
        QFETCH(QByteArray, data);
        Fixture f;
        Values values;
        f.client->observeValue(QStringLiteral("Web/Node"), values.handler());
        QTRY_COMPARE(values.seen.size(), 1);
        // A keep-alive and an unknown kind of event are passed over; only the broken event after
        // them may cost the stream.
        f.db->sendEvent(QStringLiteral("Web/Node"), "keep-alive", "null");
        f.db->sendEvent(QStringLiteral("Web/Node"), "something-new", "{}");
        f.db->sendEvent(QStringLiteral("Web/Node"), event, data);
        QTRY_COMPARE(f.db->streamRequestCount(), 2);
        // The client can't know what the broken event would have changed, so it fetches the whole
        // node again through a new stream and delivers that.
        QTRY_COMPARE(values.seen.size(), 2);
        QCOMPARE(values.last(), json("{'a':1,'b':{'c':2}}"));
    }

    void keepAlivesHoldAQuietStreamOpen()
    {
        ManualClock clock;
        Fixture f(QString(), clock);
        f.client->setStreamIdleTimeout(400);
        // The server's own keep-alives would come in real time and restart the wait at moments the
        // test doesn't control.
        f.db->setKeepAliveInterval(0); // sent by hand below
        Values values;
        f.client->observeValue(QStringLiteral("Web/Node"), values.handler());
        QTRY_COMPARE(values.seen.size(), 1);
        // Reads how long the client's next timer still has to run. With no timer waiting it gives
        // -1, which none of the checks expects.
        const auto idleWaitLeft = [&clock] {
            return int(clock.nextDueIn().value_or(-1ms).count());
        };
        QCOMPARE(idleWaitLeft(), 400);
        // Each keep-alive starts the idle wait over: well past the limit in all, it stays open.
        for (int i = 0; i < 3; ++i) {
            // Three rounds of 300 ms make 900 ms, more than twice the limit of 400. Each round
            // leaves 100 ms, and the keep-alive sets the wait back to 400.
            clock.advance(300ms);
            QCOMPARE(idleWaitLeft(), 100);
            f.db->sendEvent(QStringLiteral("Web/Node"), "keep-alive", "null");
            // The keep-alive travels over a real socket, so the clock must not move on until it
            // has arrived; another 300 ms would otherwise exceed the 100 left.
            QTRY_COMPARE(idleWaitLeft(), 400);
        }
        QCOMPARE(f.db->streamRequestCount(), 1);

        clock.advance(400ms); // a silent, half-open connection
        QTRY_COMPARE(f.db->streamRequestCount(), 2);
        QTRY_COMPARE(values.seen.size(), 2);
    }

    // An event trickled in a byte at a time is no sign of life: with no whole event within the
    // idle wait the stream is dropped, as a silent one is, however many bytes came.
    void aTricklingEventDoesNotHoldTheStream()
    {
        TestSupport::HostileHttpServer server;
        QVERIFY(server.listenLocally());
        server.contentType = "text/event-stream";
        server.trickleOnly = true;
        // The announced event is far longer than the few trickled pieces, so it can't be completed
        // during the test.
        server.bodyBytes = RealtimeDatabaseClient::maxAnswerBytes;
        ManualClock clock;
        RealtimeDatabaseClient client(server.url(QStringLiteral("/configdb")), nullptr, clock);
        client.setStreamIdleTimeout(400);
        // An hour on the manual clock, which never gets that far, so the drop isn't followed by a
        // second connection.
        client.setBackoff([](int) { return 3'600'000; });
        QSignalSpy connected(&client, &RealtimeDatabaseClient::streamConnected);
        QSignalSpy dropped(&client, &RealtimeDatabaseClient::streamDropped);
        Values values;
        client.observeValue(QStringLiteral("Web"), values.handler());
        QTRY_COMPARE(connected.size(), 1);
        // Three steps bring the clock to 300 of 400 ms, with the stream still open. The fourth
        // reaches the limit although more of the event arrived just before it.
        for (int i = 0; i < 3; ++i) {
            server.trickle();
            // Lets the client take in the new bytes before the time moves, so that a wait wrongly
            // restarted by them would be noticed.
            TestSupport::processPendingEvents();
            clock.advance(100ms);
        }
        QCOMPARE(dropped.size(), 0);
        server.trickle();
        TestSupport::processPendingEvents();
        clock.advance(100ms);
        // Needs no waiting, because the idle timer fires inside advance(). The server sees the
        // closed connection only through the socket, hence the QTRY check after it.
        QCOMPARE(dropped.size(), 1);
        QTRY_COMPARE(server.closedByClient(), 1);
        QVERIFY(values.seen.isEmpty());
    }

    void theBaseQueryIsKept()
    {
        Fixture f(QStringLiteral("auth=secret-token"));
        f.db->setRequiredAuth(QStringLiteral("secret-token"));
        // Leading, doubled and trailing slashes fall away, and the .json suffix goes on the path,
        // before the query.
        QCOMPARE(f.client->urlFor(QStringLiteral("/Web//Node/")).toString(),
                 f.server.httpBase().toString() +
                     QStringLiteral("/configdb/Web/Node.json?auth=secret-token"));
        Values values;
        f.client->observeValue(QStringLiteral("Web/Node"), values.handler());
        QTRY_COMPARE(values.seen.size(), 1);
        bool read = false;
        // A QVERIFY that fails inside the lambda only leaves the lambda. The flag is set last, so
        // the test then fails at the QTRY check too.
        f.client->read(QStringLiteral("Web/Other"), nullptr,
                       [&](const RealtimeDatabaseClient::ReadResult &r) {
                           QVERIFY(r.ok);
                           QCOMPARE(r.value, json("{'k':'v'}"));
                           read = true;
                       });
        QTRY_VERIFY(read);

        // The open stream is not affected by the new value. Only the reconnection after the drop
        // presents the old one again, and its refusal ends the observer without further tries.
        f.db->setRequiredAuth(QStringLiteral("rotated"));
        QSignalSpy stopped(f.client.get(), &RealtimeDatabaseClient::observerStopped);
        f.db->dropStreams();
        QTRY_COMPARE(stopped.size(), 1);
        QCOMPARE(stopped.first().at(1).value<RealtimeDatabaseClient::StopReason>(),
                 RealtimeDatabaseClient::StopReason::Refused);
    }

    void aHandlerMayRemoveObservers()
    {
        Fixture f;
        int calls = 0;
        // Declared ahead of the call so that the handler can capture it. It holds the real handle
        // by the time the handler runs, since observeValue() never calls back from inside.
        RealtimeDatabaseClient::Handle self = 0;
        Values other;
        const auto otherHandle =
            f.client->observeValue(QStringLiteral("Web/Other"), other.handler());
        // The other observer must be live before it is removed, otherwise the removal would prove
        // nothing about an open stream.
        QTRY_COMPARE(other.seen.size(), 1);
        // The handler removes its own observer while the client is still calling it, and another
        // one as well. The client must survive both and go on to close both streams.
        self = f.client->observeValue(QStringLiteral("Web/Node"), [&](const QJsonValue &) {
            ++calls;
            f.client->removeObserver(self);
            f.client->removeObserver(otherHandle);
        });
        QTRY_COMPARE(calls, 1);
        QTRY_COMPARE(f.db->openStreamCount(), 0);
        // One write above both nodes would reach either observer if it were still registered.
        f.db->put(QStringLiteral("Web"), json("{'Node':1,'Other':2}"));
        TestSupport::processPendingEvents();
        QCOMPARE(calls, 1);
        QCOMPARE(other.seen.size(), 1);
        QVERIFY(!f.client->isObserving(self));
    }

    void oneShotReadsAlwaysFinish_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("success") << "" << true << json("{'k':'v'}") << "";
        // A missing node is a successful read of null, not an error.
        QTest::newRow("missing node") << "missing" << true << json("null") << "";
        QTest::newRow("server error") << "500" << false << json("null") << "HTTP 500";
        QTest::newRow("refused") << "401" << false << json("null") << "HTTP 401";
        QTest::newRow("time-out") << "hang" << false << json("null") << "timed out";
        // The message for a failed connection comes from the network layer, so the empty text here
        // means only that some error must be given.
        QTest::newRow("nobody listening") << "down" << false << json("null") << "";
    }

    void oneShotReadsAlwaysFinish()
    {
        QFETCH(QString, fault);
        QFETCH(bool, ok);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        ManualClock clock;
        Fixture f(QString(), clock);
        // Runs on the manual clock, so only the time-out row, which moves the clock by exactly 200
        // ms, can reach it before a result is in.
        f.client->setReadTimeout(200);
        QString path = QStringLiteral("Web/Other");
        if (fault == QLatin1String("missing"))
            path = QStringLiteral("Web/Nothing");
        else if (fault == QLatin1String("hang"))
            f.db->hangNextReads();
        else if (fault == QLatin1String("down"))
            f.client = std::make_unique<RealtimeDatabaseClient>(
                QUrl(QStringLiteral("http://127.0.0.1:1/configdb")), nullptr, clock);
        else if (!fault.isEmpty())
            f.db->failNextReads(fault.toInt());

        QList<RealtimeDatabaseClient::ReadResult> results;
        f.client->read(path, this,
                       [&](const RealtimeDatabaseClient::ReadResult &r) { results.append(r); });
        QVERIFY(results.isEmpty()); // never from inside read()
        // The time-out starts with read() itself, so it can expire before the event loop has even
        // sent the request.
        if (fault == QLatin1String("hang"))
            clock.advance(200ms);
        QTRY_COMPARE(results.size(), 1);
        QCOMPARE(results.first().ok, ok);
        if (ok)
            QCOMPARE(results.first().value, value);
        else if (!error.isEmpty())
            QCOMPARE(results.first().error, error);
        else
            QVERIFY(!results.first().error.isEmpty());
        // Once only, also when the time-out passes afterwards.
        clock.advance(1h);
        // A time-out left running after the answer would have fired in that hour and added a
        // second result.
        TestSupport::processPendingEvents();
        QCOMPARE(results.size(), 1);
    }

    void answersStopAtTheLimit_data()
    {
        const qint64 limit = RealtimeDatabaseClient::maxAnswerBytes;
        const qint64 overByAChunk = limit + TestSupport::HostileHttpServer::chunkBytes;
        QTest::addColumn<bool>("stream");
        QTest::addColumn<qint64>("announced"); // -1: none
        QTest::addColumn<qint64>("body");
        QTest::addColumn<QString>("error");
        // The expected text tells the two ways of stopping apart: "announces" is a refusal on the
        // header alone, "more than the" one that counted the bytes as they came.
        QTest::newRow("a read one chunk over")
            << false << qint64(-1) << overByAChunk << "more than the";
        QTest::newRow("a read one byte over")
            << false << qint64(-1) << limit + 1 << "more than the";
        QTest::newRow("a read announcing a terabyte")
            << false << (qint64(1) << 40) << qint64(0) << "announces";
        QTest::newRow("a read announcing just too much")
            << false << limit + 1 << qint64(0) << "announces";
        // For a stream the limit shows when a single event grows past it. There is no result to
        // carry a message, so the row expects none.
        QTest::newRow("a stream event one chunk over") << true << qint64(-1) << overByAChunk << "";
        QTest::newRow("a stream event one byte over") << true << qint64(-1) << limit + 1 << "";
    }

    void answersStopAtTheLimit()
    {
        QFETCH(bool, stream);
        QFETCH(qint64, announced);
        QFETCH(qint64, body);
        QFETCH(QString, error);
        TestSupport::HostileHttpServer server;
        QVERIFY(server.listenLocally());
        // Left unset for -1, so that the answer carries no length and the client has to count.
        if (announced >= 0)
            server.announcedLength = announced;
        server.bodyBytes = body;
        ManualClock clock; // no time-out, no reconnection: only the limit ends the answer
        RealtimeDatabaseClient client(server.url(QStringLiteral("/configdb")), nullptr, clock);
        // The server sends the body and holds the connection open; the client closes it.
        if (stream) {
            server.contentType = "text/event-stream";
            QSignalSpy dropped(&client, &RealtimeDatabaseClient::streamDropped);
            Values values;
            client.observeValue(QStringLiteral("Web"), values.handler());
            QTRY_COMPARE_WITH_TIMEOUT(dropped.size(), 1, 20000);
            // No part of the oversized event may reach the observer as a value.
            QVERIFY(values.seen.isEmpty());
        } else {
            QList<RealtimeDatabaseClient::ReadResult> results;
            client.read(QStringLiteral("Web"), this,
                        [&](const RealtimeDatabaseClient::ReadResult &r) { results.append(r); });
            QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
            QVERIFY(!results.first().ok);
            QVERIFY2(results.first().error.contains(error), qPrintable(results.first().error));
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.closedByClient(), 1, 20000);
        // For a stream this also shows that no reconnection took place: its delay is on the manual
        // clock, which stands still here.
        QCOMPARE(server.requestCount(), 1);
        // The server got rid of the entire body, so it was the client and not a short answer that
        // ended things.
        QCOMPARE(server.bodyBytesSent(), body);
    }

    void aReadForAGoneContextIsDropped()
    {
        ManualClock clock;
        Fixture f(QString(), clock);
        auto *context = new QObject;
        bool called = false;
        f.db->hangNextReads();
        f.client->setReadTimeout(100);
        f.client->read(QStringLiteral("Web/Other"), context, [&](const auto &) { called = true; });
        // The context goes while the read is still held by the server, so the callback is dropped
        // before there is a result.
        delete context;
        clock.advance(100ms); // the read times out
        // Waits until the reply object is gone. Without this, an uncalled callback could simply
        // mean that the read was still running.
        QTRY_VERIFY(f.client->findChildren<QNetworkReply *>().isEmpty());
        QVERIFY(!called);
    }

    void destroyingTheClientCallsNothingBack()
    {
        Fixture f;
        bool called = false;
        f.client->observeValue(QStringLiteral("Web/Node"),
                               [&](const QJsonValue &) { called = true; });
        QTRY_VERIFY(called);
        f.db->hangNextReads();
        f.client->read(QStringLiteral("Web/Other"), nullptr, [&](const auto &) { called = true; });
        // The read has to be in progress at the server before the client is destroyed, or nothing
        // would be there to call back.
        QTRY_COMPARE(f.db->readRequestCount(), 1);
        // The observer has set the flag already, so it is cleared to catch only calls made during
        // or after the destruction.
        called = false;
        f.client.reset();
        // The server sees the observer's stream close, so the client took its connections with it.
        QTRY_COMPARE(f.db->openStreamCount(), 0);
        TestSupport::processPendingEvents();
        QVERIFY(!called);
    }
};

LANTERNFOX_TEST_MAIN(TestRealtimeDatabaseClient)
#include "tst_RealtimeDatabaseClient.moc"
