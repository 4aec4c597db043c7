// A streamed answer on a connection its owner keeps, over real sockets against the in-process
// stand-in backend: the connection outlives the answers, and each answer ends by its rules.
#include "BurstingStandin.h"
#include "ManualClock.h"
#include "TestEnvironment.h"

#include "backend/StreamedAnswer.h"
#include "backend/WebSocketService.h"

#include <QTest>

using namespace std::chrono_literals;
using End = StreamedAnswer::End;
using Fault = StandinChatBackend::Fault;

namespace {

// The chat reply's rules.
StreamedAnswer::Rules replyRules()
{
    StreamedAnswer::Rules rules;
    rules.maxCharacters = 512 * 1024;
    rules.timeout = 60s;
    rules.eventsRestartTimeout = true;
    rules.connectionWait = 5s;
    rules.resendsBeforeText = 2;
    rules.trimsFinalAnswer = false;
    return rules;
}

// An owner with its kept connection and everything the answer tells it.
struct Owner {
    ManualClock clock;
    WebSocketService connection;
    StreamedAnswer answer;
    QList<StreamedAnswer::Ending> endings;
    QString text;
    QList<qsizetype> handedFrom;
    int retries = 0;

    // Without a kept connection each answer opens one of its own.
    explicit Owner(const StreamedAnswer::Rules &rules, bool keepsConnection = true) : answer(rules)
    {
        answer.setClock(&clock);
        if (keepsConnection)
            answer.keepConnection(&connection);
        answer.request = [] {
            return WSRequestPayload::make({WSRequestMessage::userText("Tell me about foxes")},
                                          "dudava-opus-4-7", false, "8C1D-USER");
        };
        // Kept as a user keeping the text keeps it.
        answer.onText = [this](QStringView answer, qsizetype from) {
            handedFrom << from;
            text.truncate(from);
            text += answer.sliced(from);
        };
        answer.onRetry = [this] { ++retries; };
        answer.onEnd = [this](const StreamedAnswer::Ending &ending) { endings << ending; };
    }
    bool open(const BurstingStandin &backend)
    {
        connection.connect(backend.address());
        return QTest::qWaitFor([&] { return connection.isConnected(); });
    }
    bool ended(int count = 1)
    {
        return QTest::qWaitFor([&] { return endings.size() >= count; });
    }
};

} // namespace

class TestStreamedAnswer : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // Answers go out on the owner's open connection and leave it open for the next; one that
    // finds it closed reopens it, waits for it and goes out once it is open.
    void aKeptConnectionOutlivesItsAnswers()
    {
        BurstingStandin backend;
        QVERIFY(backend.chat);
        Owner owner(replyRules());
        QVERIFY(owner.open(backend));

        for (int n = 1; n <= 2; ++n) {
            QVERIFY(owner.answer.start());
            QVERIFY(!owner.answer.isWaiting());
            QVERIFY(owner.ended(n));
            const StreamedAnswer::Ending &ending = owner.endings.last();
            QCOMPARE(ending.end, End::Completed);
            const QJsonObject payload = backend.chat->requests().last().payload;
            QCOMPARE(ending.text, StandinChatBackend::answerFor(payload));
            QCOMPARE(ending.citations.size(), StandinChatBackend::citationsFor(payload).size());
            QVERIFY(owner.connection.isConnected());
        }
        QCOMPARE(backend.chat->connections().size(), 1);
        QCOMPARE(backend.chat->requests().at(1).connectionId,
                 backend.chat->requests().at(0).connectionId);

        owner.connection.disconnect();
        QVERIFY(owner.answer.start());
        QVERIFY(owner.answer.isWaiting());
        QVERIFY(owner.ended(3));
        QCOMPARE(owner.endings.last().end, End::Completed);
        QVERIFY(!owner.answer.isWaiting());
        QCOMPARE(backend.chat->connections().size(), 2);
        QCOMPARE(backend.chat->requests().size(), 3);
        QCOMPARE(backend.chat->requests().last().connectionId,
                 backend.chat->connections().last().id);
        QVERIFY(owner.connection.isConnected());
        QCOMPARE(owner.retries, 0);
    }

    // How an answer ends under the backend's faults (each request takes the next one), and
    // whether its connection is left open for the next answer.
    void endsByItsRules_data()
    {
        QTest::addColumn<QList<Fault>>("faults");
        QTest::addColumn<int>("maxCharacters");
        QTest::addColumn<End>("end");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("keptOpen");

        const int whole = replyRules().maxCharacters;
        using F = QList<Fault>;
        QTest::newRow("complete") << F{} << whole << End::Completed << 1 << true;
        QTest::newRow("error") << F{Fault::ErrorEvent} << whole << End::Failed << 1 << true;
        QTest::newRow("dropped before any text: sent again")
            << F{Fault::CloseBeforeFirstChunk} << whole << End::Completed << 2 << true;
        QTest::newRow("dropped before any text every time: two re-sends, then given up")
            << F{Fault::CloseBeforeFirstChunk, Fault::CloseBeforeFirstChunk,
                 Fault::CloseBeforeFirstChunk}
            << whole << End::Dropped << 3 << false;
        QTest::newRow("dropped after text: given up at once")
            << F{Fault::CloseMidStream} << whole << End::Dropped << 1 << false;
        QTest::newRow("past the limit: cut there and closed")
            << F{} << 10 << End::TooLong << 1 << false;
    }
    void endsByItsRules()
    {
        QFETCH(QList<Fault>, faults);
        QFETCH(int, maxCharacters);
        QFETCH(End, end);
        QFETCH(int, requests);
        QFETCH(bool, keptOpen);

        BurstingStandin backend;
        QVERIFY(backend.chat);
        for (Fault fault : std::as_const(faults))
            backend.chat->queueRequestFault(fault);
        StreamedAnswer::Rules rules = replyRules();
        rules.maxCharacters = maxCharacters;
        Owner owner(rules);
        QVERIFY(owner.open(backend));
        QVERIFY(owner.answer.start());
        QVERIFY(owner.ended());

        const StreamedAnswer::Ending &ending = owner.endings.first();
        QCOMPARE(ending.end, end);
        QCOMPARE(backend.chat->requests().size(), requests);
        QCOMPARE(owner.answer.retryCount(), requests - 1);
        QCOMPARE(owner.retries, requests - 1);
        const QString answer =
            StandinChatBackend::answerFor(backend.chat->requests().last().payload);
        if (end == End::Completed)
            QCOMPARE(ending.text, answer);
        if (end == End::Failed)
            QCOMPARE(ending.detail.value_or(QString()), backend.chat->errorText());
        if (end == End::TooLong)
            QCOMPARE(ending.text, answer.left(maxCharacters));
        if (end == End::Dropped) // what came stays
            QVERIFY(answer.startsWith(ending.text));
        QCOMPARE(ending.text.isEmpty(), end == End::Failed || faults.size() == 3);
        QCOMPARE(owner.connection.isConnected(), keptOpen);
        QVERIFY(!owner.answer.isRunning());
    }

    // A backend that takes the request and says nothing: the connection is closed at the
    // silence limit, and the request goes out again while no text came, if the rules allow.
    void aSilentBackendIsClosedAtTheLimit_data()
    {
        QTest::addColumn<int>("resends");
        QTest::addColumn<End>("end");
        QTest::addColumn<int>("requests");
        QTest::newRow("no re-sends: timed out") << 0 << End::TimedOut << 1;
        QTest::newRow("re-sent on the reopened connection") << 2 << End::Completed << 2;
    }
    void aSilentBackendIsClosedAtTheLimit()
    {
        QFETCH(int, resends);
        QFETCH(End, end);
        QFETCH(int, requests);

        BurstingStandin backend;
        QVERIFY(backend.chat);
        backend.chat->queueRequestFault(Fault::NoReply);
        StreamedAnswer::Rules rules = replyRules();
        rules.resendsBeforeText = resends;
        Owner owner(rules);
        QVERIFY(owner.open(backend));
        QVERIFY(owner.answer.start());
        QTRY_COMPARE(backend.chat->requests().size(), 1);
        const int connection = backend.chat->requests().first().connectionId;

        owner.clock.advance(rules.timeout - 1ms);
        QVERIFY(owner.connection.isConnected());
        owner.clock.advance(1ms);
        QTRY_VERIFY(!backend.chat->connection(connection)->open);
        QVERIFY(owner.ended());
        QCOMPARE(owner.endings.first().end, end);
        QCOMPARE(backend.chat->requests().size(), requests);
        QCOMPARE(owner.connection.isConnected(), end == End::Completed);
    }

    // Time-outs on connections of their own, against a backend that takes every request and
    // says nothing: the answer is asked again or ends as its rules say. (Each user's own rules
    // are tested on that user.)
    void aSilentBackendIsWaitedOnAsTheRulesSay_data()
    {
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("endsAfterMs");
        QTest::addColumn<int>("requests");
        QTest::newRow("asked again once, then timed out") << 30'000 << 1 << 60'000 << 2;
        QTest::newRow("no retry: timed out") << 60'000 << 0 << 60'000 << 1;
    }
    void aSilentBackendIsWaitedOnAsTheRulesSay()
    {
        QFETCH(int, timeoutMs);
        QFETCH(int, retries);
        QFETCH(int, endsAfterMs);
        QFETCH(int, requests);

        BurstingStandin backend;
        QVERIFY(backend.chat);
        backend.chat->setStandingFault(Fault::NoReply);
        StreamedAnswer::Rules rules;
        rules.maxCharacters = StreamedAnswer::longestAnswer;
        rules.timeout = std::chrono::milliseconds(timeoutMs);
        rules.eventsRestartTimeout = true;
        rules.retriesAfterTimeout = retries;
        Owner owner(rules, false);
        QVERIFY(owner.answer.start(backend.address()));
        QTRY_COMPARE(backend.chat->requests().size(), 1);

        owner.clock.advance(1ms * endsAfterMs - 1ms);
        QTRY_COMPARE(backend.chat->requests().size(), requests);
        owner.clock.advance(1ms);
        QVERIFY(owner.ended());
        QCOMPARE(owner.endings.first().end, End::TimedOut);
        QCOMPARE(backend.chat->requests().size(), requests);
        QCOMPARE(owner.retries, requests - 1);
        QTRY_COMPARE(backend.chat->openConnectionCount(), 0);
    }

    // A fresh attempt after chunks: what the first one handed over stands until the fresh
    // one's first chunk replaces it, though that chunk is longer; the answer ends with the
    // fresh attempt's text.
    void aFreshAttemptReplacesTheTextHandedOver()
    {
        BurstingStandin backend;
        QVERIFY(backend.chat);
        backend.chat->setStandingFault(Fault::NoReply);
        StreamedAnswer::Rules rules;
        rules.maxCharacters = StreamedAnswer::longestAnswer;
        rules.timeout = 30s;
        rules.eventsRestartTimeout = true;
        rules.retriesAfterTimeout = 1;
        Owner owner(rules, false);
        const auto chunk = [&](const QString &text) {
            return backend.chat->sendText(
                backend.chat->requests().last().connectionId,
                QStringLiteral(R"({"type":"chunk","content":"%1"})").arg(text));
        };
        QVERIFY(owner.answer.start(backend.address()));
        QTRY_COMPARE(backend.chat->requests().size(), 1);
        QVERIFY(chunk("First try, "));
        QTRY_COMPARE(owner.text, QString("First try, "));

        owner.clock.advance(rules.timeout);
        QTRY_COMPARE(backend.chat->requests().size(), 2);
        QCOMPARE(owner.retries, 1);
        QCOMPARE(owner.text, QString("First try, "));
        QVERIFY(chunk("The second try"));
        QVERIFY(chunk(" goes on"));
        QTRY_COMPARE(owner.text, QString("The second try goes on"));
        QCOMPARE(owner.handedFrom, (QList<qsizetype>{0, 0, 14}));

        QVERIFY(backend.chat->sendText(backend.chat->requests().last().connectionId,
                                       R"({"type":"error","error":"overloaded"})"));
        QVERIFY(owner.ended());
        QCOMPARE(owner.endings.first().end, End::Failed);
        QCOMPARE(owner.endings.first().text, QString("The second try goes on"));
    }

    // Stopping closes the kept connection, so nothing more of the answer comes in, and the
    // answer reports no end.
    void stoppingClosesTheKeptConnection()
    {
        BurstingStandin backend;
        QVERIFY(backend.chat);
        backend.chat->queueRequestFault(Fault::SlowStream);
        Owner owner(replyRules());
        QVERIFY(owner.open(backend));
        QVERIFY(owner.answer.start());
        QTRY_VERIFY(!owner.text.isEmpty());
        const QString shown = owner.text;

        owner.answer.stop();
        QVERIFY(!owner.answer.isRunning());
        QVERIFY(!owner.connection.isConnected());
        const int connection = backend.chat->requests().first().connectionId;
        QTRY_VERIFY(!backend.chat->connection(connection)->open);
        QCOMPARE(backend.chat->connection(connection)->closeCode, 1000);
        QVERIFY(owner.endings.isEmpty());
        QCOMPARE(owner.text, shown);
    }
};

LANTERNFOX_TEST_MAIN(TestStreamedAnswer)
#include "tst_StreamedAnswer.moc"
