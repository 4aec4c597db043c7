// PromptEnhancer over real sockets against the in-process stand-in chat backend.
#include "ManualClock.h"
#include "StandinChatBackend.h"
#include "StandinServer.h"
#include "TestEnvironment.h"
#include "backend/AnalyticsManager.h"
#include "backend/WebSocketService.h"
#include "composer/PromptEnhancer.h"
#include "platform/ComputerName.h"
#include "platform/DeploymentSettings.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using Fault = StandinChatBackend::Fault;
using namespace std::chrono_literals;

// init() gives each test a fresh server, backend and enhancer. A test that scripts the answer
// itself queues Fault::NoReply before enhance(), takes the connection from awaitRequest(), pushes
// its frames by hand and compares m_results once waitUntilEnded() returns true.
class TestPromptEnhancer : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;
    // Owned by m_server, so it may be used only between init() and cleanup().
    StandinChatBackend *m_backend = nullptr;
    ManualClock m_clock; // outlives every enhancer that waits on it
    std::unique_ptr<PromptEnhancer> m_enhancer;
    // One entry for each promptEnhanced signal since init(). An empty list therefore means that no
    // signal came, not that an empty text was handed over.
    QStringList m_results;

    // Runs the event loop for up to 10 s of real time and returns false if the enhancement is
    // still running then. It is also true when nothing was started, so callers check the result of
    // enhance() first.
    bool waitUntilEnded() const
    {
        return QTest::qWaitFor([this] { return !m_enhancer->isEnhancingPrompt(); }, 10000);
    }
    // The connection of the one request that arrived.
    int awaitRequest() const
    {
        // The count must be exactly one. With a second request in the same test this would wait
        // the full 10 s and return 0, so such a test has to watch requests() itself.
        if (!QTest::qWaitFor([this] { return m_backend->requests().size() == 1; }, 10000))
            return 0;
        return m_backend->requests().first().connectionId;
    }
    bool push(int connection, const QString &frame)
    {
        return m_backend->sendText(connection, frame);
    }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        m_server = std::make_unique<StandinServer>();
        QVERIFY(m_server->listen());
        m_backend = m_server->module<StandinChatBackend>();
        m_enhancer = std::make_unique<PromptEnhancer>();
        // The address is taken from a server that is already listening, so listen() has to come
        // before this.
        m_enhancer->setSocketURL(
            DeploymentSettings::join(m_server->webSocketBase(), QStringLiteral("/prod/"))
                .toString());
        m_enhancer->setModelProvider([] { return QStringLiteral("dudava-haiku-4-5"); });
        // The same test object serves all test functions, so results of the previous one would
        // otherwise still be here.
        m_results.clear();
        // A failing QVERIFY in the lambda returns from the lambda only, before the text is stored,
        // so the test then also misses its result. The connection ends with the enhancer, which is
        // why init() has to make it anew.
        connect(m_enhancer.get(), &PromptEnhancer::promptEnhanced, this,
                [this](const QString &text) {
                    // The text is handed over while the enhancement still counts as running.
                    QVERIFY(m_enhancer->isEnhancingPrompt());
                    m_results << text;
                });
    }
    void cleanup()
    {
        // The enhancer goes before the server, so a test that ends with an enhancement still
        // running does not see its connection break from the other side.
        m_enhancer.reset();
        m_server.reset();
    }

    void defaultsToTheChatEndpoint()
    {
        // Looks at a new enhancer because init() has already replaced the address of m_enhancer.
        QCOMPARE(PromptEnhancer().socketURL(), WebSocketService::chatEndpointAddress());
    }

    // An enhancement ends after a minute without any event: each event starts the minute
    // again, so an answer still coming is never cut, and a silent connection ends it.
    void endsAfterAMinuteOfSilence()
    {
        // The clock is set before enhance(), so the time-out of this enhancement is measured on it
        // and the minutes pass without real waiting.
        m_enhancer->setClock(&m_clock);
        m_backend->queueRequestFault(Fault::NoReply);
        QVERIFY(m_enhancer->enhance(QStringLiteral("prompt")));
        const int live = awaitRequest();
        QVERIFY(live != 0);
        // One millisecond short of the limit. The events are processed next so that an end that
        // came too early would show.
        m_clock.advance(59'999ms);
        TestSupport::processPendingEvents();
        QVERIFY(m_enhancer->isEnhancingPrompt());
        QVERIFY(push(live, "{\"type\":\"status\",\"status\":\"thinking\"}"));
        // The frame travels over a real socket, so the clock may move on only after the enhancer
        // has read it. Until then the next due time is 1 ms away (60'000 - 59'999); once the frame
        // counts, it is 60'000 ms again. Advancing too early would end the enhancement.
        QTRY_COMPARE(m_clock.nextDueIn(), std::optional(60'000ms));
        m_clock.advance(59'999ms);
        QVERIFY(push(live, "{\"type\":\"chunk\",\"content\":\"Better \"}"));
        QTRY_COMPARE(m_clock.nextDueIn(), std::optional(60'000ms));
        m_clock.advance(59'999ms);
        // By now 3 x 59'999 = 179'997 ms have passed since the start, nearly three times the
        // limit, but no single gap reached a minute.
        QVERIFY(m_enhancer->isEnhancingPrompt());
        QVERIFY(push(live, "{\"type\":\"complete\",\"content\":\"Better prompt\"}"));
        QVERIFY(waitUntilEnded());
        QCOMPARE(m_results, QStringList{QStringLiteral("Better prompt")});

        m_backend->queueRequestFault(Fault::NoReply);
        QVERIFY(m_enhancer->enhance(QStringLiteral("again")));
        // awaitRequest() cannot be used here, since the backend still lists the first request and
        // the count goes to 2.
        QTRY_COMPARE(m_backend->requests().size(), 2);
        m_clock.advance(59'999ms);
        TestSupport::processPendingEvents();
        QVERIFY(m_enhancer->isEnhancingPrompt());
        m_clock.advance(1ms);
        // Checked with no turn of the event loop in between: the time-out ends the enhancement
        // inside advance().
        QVERIFY(!m_enhancer->isEnhancingPrompt());
        // Still only the result of the first enhancement; the time-out added none.
        QCOMPARE(m_results.size(), 1);
        // The flag drops at once, but the backend learns of the close over the socket, so this has
        // to be waited for.
        QTRY_COMPARE(m_backend->openConnectionCount(), 0);
    }

    // An answer that grows past the cap ends the enhancement without a result; one of just
    // the cap is taken whole.
    void answersUpToTheCap_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<bool>("taken");
        QTest::newRow("at the cap") << PromptEnhancer::maxAnswerCharacters << true;
        QTest::newRow("one past it") << PromptEnhancer::maxAnswerCharacters + 1 << false;
    }
    void answersUpToTheCap()
    {
        QFETCH(qsizetype, length);
        QFETCH(bool, taken);
        m_backend->queueRequestFault(Fault::NoReply);
        QVERIFY(m_enhancer->enhance(QStringLiteral("prompt")));
        const int live = awaitRequest();
        QVERIFY(live != 0);
        // In chunks of 64 Ki, as a stream brings a long answer.
        const QString answer = QString(length, QLatin1Char('x'));
        // mid() shortens the last piece to what is left: a length of 65'537 would go out as one
        // chunk of 65'536 characters and one of 1. In the row past the cap only the last chunk
        // crosses it, so the pushes before it all meet an enhancement that is still running.
        for (qsizetype at = 0; at < length; at += 64 * 1024) {
            const QJsonObject chunk{{"type", "chunk"}, {"content", answer.mid(at, 64 * 1024)}};
            QVERIFY(
                push(live, QString::fromUtf8(QJsonDocument(chunk).toJson(QJsonDocument::Compact))));
        }
        // Past the cap no closing frame is sent, so the end can only come from the answer's
        // length. At the cap the frame carries no content, and the collected chunks become the
        // result.
        if (taken)
            QVERIFY(push(live, "{\"type\":\"complete\",\"done\":true}"));
        QVERIFY(waitUntilEnded());
        QCOMPARE(m_results, taken ? QStringList{answer} : QStringList{});
        QTRY_COMPARE(m_backend->openConnectionCount(), 0);
    }

    void rewritesThePromptOnItsOwnConnection()
    {
        QSignalSpy running(m_enhancer.get(), &PromptEnhancer::isEnhancingPromptChanged);
        // The blanks around the text are there to be removed: the content expected below has the
        // instruction followed directly by the trimmed prompt.
        QVERIFY(m_enhancer->enhance(QStringLiteral("  \n Plan a trip to Lisbon\t\n")));
        QVERIFY(m_enhancer->isEnhancingPrompt());
        QVERIFY(m_enhancer->promptEnhanceSocket());
        QVERIFY(waitUntilEnded());
        // One change to running and one back. A further signal in between would raise the count.
        QCOMPARE(running.count(), 2);
        QVERIFY(!m_enhancer->promptEnhanceSocket());

        QCOMPARE(m_backend->requests().size(), 1);
        const QJsonObject payload = m_backend->requests().first().payload;
        const QJsonArray messages = payload.value("messages").toArray();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).toObject().value("role").toString(), QStringLiteral("user"));
        QCOMPARE(messages.at(0).toObject().value("content").toString(),
                 QString::fromLatin1(PromptEnhancer::instruction) + "Plan a trip to Lisbon");
        QCOMPARE(payload.value("model").toString(), QStringLiteral("dudava-haiku-4-5"));
        // The default of true makes a missing key fail too: web_search has to be present and
        // false.
        QCOMPARE(payload.value("web_search").toBool(true), false);
        QCOMPARE(payload.value("user_id").toString(),
                 AnalyticsManager::shared().stableDistinctID());
        QCOMPARE(payload.value("device_name").toString(), ComputerName::current());

        // The backend's answer can be computed from the payload, so the expected text is derived
        // from what was really sent. It is trimmed because the enhancer hands over trimmed text.
        QCOMPARE(m_results, QStringList{StandinChatBackend::answerFor(payload).trimmed()});
        // The connection is closed normally once the answer is in.
        QTRY_COMPARE(m_backend->openConnectionCount(), 0);
        // 1000 is the WebSocket code for a normal closure. The closed connection stays in
        // connections(), so its code can still be read.
        QCOMPARE(m_backend->connections().first().closeCode, std::optional<int>(1000));
    }

    void answers_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QStringList>("results");
        // The chunks join to " Better prompt\n" and are trimmed only then. Trimming each chunk by
        // itself would lose the inner space and give "Betterprompt". The status frame between them
        // adds nothing to the text.
        QTest::newRow("chunks, then complete without content")
            << QStringList{"{\"type\":\"chunk\",\"content\":\" Better \"}",
                           "{\"type\":\"status\",\"status\":\"searching\"}",
                           "{\"type\":\"chunk\",\"content\":\"prompt\\n\"}",
                           "{\"type\":\"complete\",\"done\":true}"}
            << QStringList{"Better prompt"};
        QTest::newRow("complete content wins over chunks")
            << QStringList{"{\"type\":\"chunk\",\"content\":\"draft\"}",
                           "{\"type\":\"complete\",\"content\":\"\\n\\nFinal prompt\\n\"}"}
            << QStringList{"Final prompt"};
        // Only white space is left, which trims to nothing, so no signal is sent at all and the
        // user's own text stays.
        QTest::newRow("blank answer changes nothing")
            << QStringList{"{\"type\":\"chunk\",\"content\":\"  \\n\"}",
                           "{\"type\":\"complete\",\"content\":\"\"}"}
            << QStringList{};
        QTest::newRow("error after chunks")
            << QStringList{"{\"type\":\"chunk\",\"content\":\"half\"}",
                           "{\"type\":\"error\",\"error\":\"overloaded\"}"}
            << QStringList{};
        // Valid JSON but an array instead of an object. It ends the enhancement, so the
        // well-formed answer behind it no longer counts.
        QTest::newRow("unreadable frame")
            << QStringList{"[1,2]", "{\"type\":\"complete\",\"content\":\"late\"}"}
            << QStringList{};
    }
    void answers()
    {
        QFETCH(QStringList, frames);
        QFETCH(QStringList, results);
        m_backend->queueRequestFault(Fault::NoReply);
        QVERIFY(m_enhancer->enhance(QStringLiteral("prompt")));
        const int connection = awaitRequest();
        QVERIFY(connection > 0);
        // The frames go out one after another without waiting for the enhancer to react, so frames
        // behind one that ends the enhancement are sent as well.
        for (const QString &frame : frames)
            QVERIFY(push(connection, frame));
        QVERIFY(waitUntilEnded());
        QCOMPARE(m_results, results);
        QTRY_COMPARE(m_backend->openConnectionCount(), 0);
    }

    void statusAloneChangesNothing()
    {
        m_backend->queueRequestFault(Fault::NoReply);
        QVERIFY(m_enhancer->enhance(QStringLiteral("prompt")));
        const int connection = awaitRequest();
        QVERIFY(push(connection, "{\"type\":\"status\",\"status\":\"searching\"}"));
        // The answer after it on the same connection still counts: the status ended nothing.
        QVERIFY(push(connection, "{\"type\":\"complete\",\"content\":\"better\"}"));
        QVERIFY(waitUntilEnded());
        QCOMPARE(m_results, QStringList{QStringLiteral("better")});
    }

    void endsWithoutAnAnswer_data()
    {
        // The fault travels as an int and is cast back to Fault in the test.
        QTest::addColumn<int>("fault");
        QTest::newRow("closed before any event") << int(Fault::CloseBeforeFirstChunk);
        QTest::newRow("handshake refused") << int(Fault::RefuseHandshake);
    }
    void endsWithoutAnAnswer()
    {
        QFETCH(int, fault);
        // A handshake fault has to be queued for the connection, because no request gets through
        // to trigger it. Either kind is queued before enhance(), which starts connecting.
        if (StandinChatBackend::isHandshakeFault(Fault(fault)))
            m_backend->queueConnectionFault(Fault(fault));
        else
            m_backend->queueRequestFault(Fault(fault));
        QVERIFY(m_enhancer->enhance(QStringLiteral("prompt")));
        // No manual clock is set here, and the default limit of a minute is longer than the 10 s
        // wait. The end therefore comes from the fault and not from the time-out.
        QVERIFY(waitUntilEnded());
        QVERIFY(m_results.isEmpty());
        QVERIFY(!m_enhancer->promptEnhanceSocket());
    }

    void timesOutLikeAFailure_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("no answer") << int(Fault::NoReply);
        QTest::newRow("handshake never finishes") << int(Fault::StallHandshake);
    }
    void timesOutLikeAFailure()
    {
        QFETCH(int, fault);
        if (StandinChatBackend::isHandshakeFault(Fault(fault)))
            m_backend->queueConnectionFault(Fault(fault));
        else
            m_backend->queueRequestFault(Fault(fault));
        ManualClock &clock = m_clock;
        m_enhancer->setClock(&clock);
        m_enhancer->setTimeout(1000ms);
        QVERIFY(m_enhancer->enhance(QStringLiteral("prompt")));
        // The clock may move only once the backend has seen the attempt. A stalled handshake
        // brings no request, so that row waits for the stall itself.
        if (StandinChatBackend::isHandshakeFault(Fault(fault)))
            QTRY_COMPARE(m_backend->stalledHandshakes(), 1);
        else
            QVERIFY(awaitRequest() != 0);
        clock.advance(999ms);
        TestSupport::processPendingEvents();
        QVERIFY(m_enhancer->isEnhancingPrompt()); // nothing else ends it
        // Reaches exactly 1000 ms. The limit itself already counts as timed out.
        clock.advance(1ms);
        QVERIFY(!m_enhancer->isEnhancingPrompt());
        QVERIFY(m_results.isEmpty());
        QTRY_COMPARE(m_backend->openConnectionCount(), 0);
    }

    // A stalled handshake ends the enhancement at the connection wait, long before the
    // enhancement's own time-out, as a connection that could not open does.
    void stalledHandshakeEndsAtTheConnectionWait()
    {
        m_backend->queueConnectionFault(Fault::StallHandshake);
        // Far beyond the 10 s of waitUntilEnded(), so the test can pass only through the
        // connection wait, which runs here in real time.
        m_enhancer->setTimeout(std::chrono::minutes(10));
        m_enhancer->setConnectionWait(200ms);
        QVERIFY(m_enhancer->enhance(QStringLiteral("prompt")));
        QVERIFY(m_enhancer->isEnhancingPrompt());
        QVERIFY(waitUntilEnded());
        QCOMPARE(m_backend->stalledHandshakes(), 1);
        QVERIFY(m_results.isEmpty());
        QVERIFY(!m_enhancer->promptEnhanceSocket());
        QVERIFY(m_backend->requests().isEmpty());
    }

    void refusesBlankTextAndASecondPress()
    {
        QVERIFY(!m_enhancer->enhance(QStringLiteral(" \n\t \r\n")));
        QVERIFY(!m_enhancer->isEnhancingPrompt());
        m_backend->queueRequestFault(Fault::NoReply);
        QVERIFY(m_enhancer->enhance(QStringLiteral("first")));
        QVERIFY(!m_enhancer->enhance(QStringLiteral("second")));
        // Only gives the first request time to arrive, and with it a wrongly opened second
        // connection time to show up in the count below.
        awaitRequest();
        TestSupport::processPendingEvents();
        QCOMPARE(m_backend->connections().size(), 1);
    }

    void closeEndsItAndLateFramesAreIgnored()
    {
        m_backend->queueRequestFault(Fault::NoReply);
        QVERIFY(m_enhancer->enhance(QStringLiteral("prompt")));
        const int connection = awaitRequest();
        // Made after enhance(), so it counts only the change back to idle.
        QSignalSpy running(m_enhancer.get(), &PromptEnhancer::isEnhancingPromptChanged);
        m_enhancer->close();
        QVERIFY(!m_enhancer->isEnhancingPrompt());
        QCOMPARE(running.count(), 1);
        // The result is not checked, because the connection may already be closing when the frame
        // is pushed.
        push(connection, "{\"type\":\"complete\",\"content\":\"too late\"}");
        QTRY_COMPARE(m_backend->openConnectionCount(), 0);
        TestSupport::processPendingEvents();
        QVERIFY(m_results.isEmpty());
        m_enhancer->close(); // idle: nothing to do
        QCOMPARE(running.count(), 1);

        // A later enhancement runs as usual.
        QVERIFY(m_enhancer->enhance(QStringLiteral("again")));
        // The queued fault was used up by the first request, so the backend answers this one by
        // itself.
        QVERIFY(waitUntilEnded());
        QCOMPARE(m_results.size(), 1);
    }

    void unusableAddressEndsOnTheNextTurn()
    {
        m_enhancer->setSocketURL(QStringLiteral("not an address"));
        QVERIFY(m_enhancer->enhance(QStringLiteral("prompt")));
        // enhance() accepts the call and the failure follows from the event loop, so the caller
        // sees the start before the end.
        QVERIFY(m_enhancer->isEnhancingPrompt());
        QTRY_VERIFY(!m_enhancer->isEnhancingPrompt());
        QVERIFY(m_results.isEmpty());
    }
};

LANTERNFOX_TEST_MAIN(TestPromptEnhancer)
#include "tst_PromptEnhancer.moc"
