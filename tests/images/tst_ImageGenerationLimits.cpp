#include "HostileHttpServer.h"
#include "ManualClock.h"
#include "TestEnvironment.h"

#include "backend/ReplyLimits.h"
#include "images/ImageGenerationClient.h"

#include <QSignalSpy>
#include <memory>
#include <vector>

using TestSupport::HostileHttpServer;

// The image screen's requests against a hostile server: answers over the limit or announcing
// too much stop at the limit, and an answer that trickles in ends at the whole-request bound.
class TestImageGenerationLimits : public QObject {
    Q_OBJECT

    HostileHttpServer *m_server = nullptr;
    ImageGenerationClient *m_client = nullptr;
    ManualClock m_clock;
    std::vector<std::unique_ptr<ClockTimers::Timer>> m_timers;

    QString failureOf(ImageGenerationRun *run)
    {
        QSignalSpy failed(run, &ImageGenerationRun::failed);
        run->generateImage(QStringLiteral("a cat"), {});
        if (!failed.wait(20000))
            return QStringLiteral("<no failure>");
        return failed.first().first().value<ImageGenerationError>().localizedDescription();
    }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        m_server = new HostileHttpServer;
        QVERIFY(m_server->listenLocally());
        m_client = new ImageGenerationClient;
        m_client->setBackendBase(m_server->url(QString()));
        m_timers.clear();
        m_client->setDeadlineScheduler(
            [this](QObject *, std::chrono::milliseconds delay, std::function<void()> fire) {
                m_timers.push_back(m_clock.makeTimer(std::move(fire)));
                m_timers.back()->start(delay);
            });
    }

    void cleanup()
    {
        delete m_client;
        delete m_server;
        m_timers.clear();
    }

    void answersStopAtTheLimit_data()
    {
        HostileHttpServer::addOverLimitRows(ImageGenerationAPI::maxAnswerBytes, qint64(1) << 40);
        HostileHttpServer::addEndlessRow();
    }

    void answersStopAtTheLimit()
    {
        QFETCH(qint64, announced);
        QFETCH(qint64, body);
        m_server->answerAs(announced, body);
        ImageGenerationRun *run = m_client->createRun(m_client);
        // The server sends the body and holds the connection open: only the client's limit
        // ends the request (the whole-request bound runs on the manual clock).
        QCOMPARE(failureOf(run), QStringLiteral("The server's answer is too large."));
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(run->liveRequestCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->closedByClient(), 1, 20000);
        if (m_server->endless)
            QCOMPARE_LE(m_server->bodyBytesSent(),
                        HostileHttpServer::mostBytesPushed(ImageGenerationAPI::maxAnswerBytes,
                                                           ReplyLimits::readBufferBytes));
        else
            QCOMPARE(m_server->bodyBytesSent(), body);
    }

    void aTricklingAnswerEndsAtTheWholeRequestBound()
    {
        m_server->trickleOnly = true;
        ImageGenerationRun *run = m_client->createRun(m_client);
        QSignalSpy failed(run, &ImageGenerationRun::failed);
        run->generateImage(QStringLiteral("a cat"), {});
        QTRY_COMPARE(m_server->requestCount(), 1);
        // A byte every 20 s keeps the transfer alive; the whole request still has 120 s.
        for (int second = 0; second < 100; second += 20) {
            m_server->trickle();
            m_clock.advance(std::chrono::seconds(20));
        }
        QCOMPARE(failed.size(), 0);
        m_server->trickle();
        m_clock.advance(std::chrono::seconds(20));
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().value<ImageGenerationError>().localizedDescription(),
                 QStringLiteral("The request took too long and was stopped."));
        QCOMPARE(run->liveRequestCount(), 0);
    }
};

LANTERNFOX_TEST_MAIN(TestImageGenerationLimits)
#include "tst_ImageGenerationLimits.moc"
