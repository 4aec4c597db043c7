/*
 * Drives AnalyticsManager and its intake client against local servers and checks what is queued,
 * sent, kept or dropped. Logged events wait in the client's queue until a flush, which comes from
 * a timer on a ManualClock, from an update event or from a direct call; events go out first, then
 * the profile update. Time moves only when a test advances the clock, while network traffic runs
 * in real time, so tests advance first and then wait with QTRY macros. Identifiers live in
 * UserDefaults, which outlasts a single test, so init() clears them before each one.
 */
#include "HostileHttpServer.h"
#include "ManualClock.h"
#include "StandinAnalyticsIntake.h"
#include "StandinServer.h"
#include "TestEnvironment.h"
#include "backend/AnalyticsManager.h"
#include "backend/ReplyLimits.h"
#include "platform/AppConstants.h"
#include "platform/DeploymentSettings.h"
#include "platform/FileWriter.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QJsonArray>
#include <QLocale>
#include <QSignalSpy>
#include <QTimeZone>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
const QDateTime fixedTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
// The form of identifiers the manager makes itself, with upper-case digits only. Stored
// identifiers are not held to it.
const QRegularExpression
    uuidText(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

// Fails every write, which lets a test act out a settings file that cannot be created.
class RefusingWriter : public FileWriter {
public:
    bool writeFile(const QString &, const QByteArray &) override { return false; }
};

// The flush timer runs on `clock`: a test moves it on to flush.
AnalyticsManager::Options makeOptions(const QUrl &intakeBase,
                                      std::chrono::milliseconds flushInterval, ManualClock &clock,
                                      const QString &device = QStringLiteral("Test Machine"))
{
    AnalyticsManager::Options o;
    o.intakeBase = intakeBase;
    o.projectToken = token;
    o.flushInterval = flushInterval;
    // Each call sets the clock back to the same moment, so event times can be compared exactly.
    // The options keep only a pointer to the clock, so it has to outlive the manager built from
    // them.
    clock.setNow(fixedTime);
    o.clock = &clock;
    o.deviceName = [device] { return device; };
    return o;
}

// For tests that never switch collection on, so nothing is sent.
AnalyticsManager::Options offlineOptions(const QString &device = QStringLiteral("Test Machine"))
{
    // Static because the returned options still point to it after this function ends. Tests share
    // it, but makeOptions() resets its time on each call.
    static ManualClock clock;
    return makeOptions(QUrl("http://127.0.0.1:9/analytics"), 1h, clock, device);
}

// A listening local server with its analytics intake, plus the clock for the flush timer. Declare
// it before the manager in a test: locals are destroyed in reverse order, so the manager goes
// first and never outlives the clock it points to.
struct Fixture {
    StandinServer server;
    StandinAnalyticsIntake *intake = nullptr;
    // Mutable because options() is const, yet makeOptions() sets the time and takes a non-const
    // reference.
    mutable ManualClock clock;

    Fixture()
    {
        // A QVERIFY here would leave only the constructor and let the test go on without a server,
        // so the whole run is stopped.
        if (!server.listen())
            qFatal("cannot listen");
        intake = server.module<StandinAnalyticsIntake>();
    }

    AnalyticsManager::Options options(std::chrono::milliseconds flushInterval) const
    {
        return makeOptions(
            DeploymentSettings::join(server.httpBase(), QStringLiteral("/analytics")),
            flushInterval, clock);
    }
};

// An event without properties gives an empty object, so the caller's comparisons fail instead of
// crashing.
QJsonObject props(const QJsonObject &event)
{
    return event.value("properties").toObject();
}

} // namespace

class TestAnalyticsManager : public QObject {
    Q_OBJECT
private slots:
    // Both shared objects are dropped before the two identifiers are removed, so no earlier
    // instance still holds them. The second reset makes the test itself start from defaults that
    // are loaded anew.
    void init()
    {
        TestSupport::failOnAnyWarning();
        AnalyticsManager::resetForTesting();
        UserDefaults::resetForTesting();
        UserDefaults::settingsSuite().remove("analytics.stableDistinctID");
        UserDefaults::settingsSuite().remove("analytics.installationID");
        UserDefaults::resetForTesting();
    }

    void batchArrivesWithBaseAndIdentifiers()
    {
        Fixture f;
        AnalyticsManager m(f.options(100ms));
        m.startClient();
        m.setCollectionEnabled(true);
        m.logAppLaunched();
        // The lone false between two trues would expose is_incognito being swapped with either
        // neighbour.
        m.logQuerySent("dudava-sonnet-4-6", 42, 2, true, false, true);
        // Exactly one interval, which is enough for the timer to fire once.
        f.clock.advance(100ms);
        QTRY_COMPARE(f.intake->events().size(), 2);
        QTRY_COMPARE(f.intake->profileUpdates().size(), 1);

        const QList<QJsonObject> events = f.intake->events();
        QCOMPARE(events[0].value("event").toString(), QStringLiteral("app_launched"));
        QCOMPARE(events[1].value("event").toString(), QStringLiteral("query_sent"));
        for (const QJsonObject &e : events) {
            const QJsonObject p = props(e);
            QCOMPARE(p.value("token").toString(), token);
            QCOMPARE(p.value("distinct_id").toString(), m.stableDistinctID());
            // The clock has moved on by 100 ms since, so this also shows that the time is taken
            // when the event is logged, not when it is sent.
            QCOMPARE(p.value("time").toInteger(), fixedTime.toMSecsSinceEpoch());
            QVERIFY(!p.value("$insert_id").toString().isEmpty());
            QCOMPARE(p.value("platform").toString(), QStringLiteral("Linux"));
            QCOMPARE(p.value("app_version").toString(), QString(AppConstants::appVersion));
            QCOMPARE(p.value("locale").toString(), QLocale::system().name());
            QCOMPARE(p.value("installation_id").toString(), m.installationID());
            QCOMPARE(p.value("device_name").toString(), QStringLiteral("Test Machine"));
        }
        QVERIFY(props(events[0]).value("$insert_id") != props(events[1]).value("$insert_id"));
        const QJsonObject q = props(events[1]);
        QCOMPARE(q.value("model").toString(), QStringLiteral("dudava-sonnet-4-6"));
        // Comparing QJsonValue objects checks the type as well: the text "42" would fail here.
        QCOMPARE(q.value("prompt_length"), QJsonValue(42));
        QCOMPARE(q.value("attachment_count"), QJsonValue(2));
        QCOMPARE(q.value("web_search_enabled"), QJsonValue(true));
        QCOMPARE(q.value("is_incognito"), QJsonValue(false));
        QCOMPARE(q.value("is_edit"), QJsonValue(true));

        const QJsonObject profile = f.intake->profileUpdates().first();
        QCOMPARE(profile.value("$token").toString(), token);
        QCOMPARE(profile.value("$distinct_id").toString(), m.stableDistinctID());
        const QJsonObject set = profile.value("$set").toObject();
        QCOMPARE(set.value("installation_id").toString(), m.installationID());
        QCOMPARE(set.value("platform").toString(), QStringLiteral("Linux"));
        QCOMPARE(set.value("timezone").toString(),
                 QString::fromUtf8(QTimeZone::systemTimeZoneId()));
        // The country depends on the machine running the test, so it only has to be present.
        QVERIFY(!set.value("country_code").toString().isEmpty());
        QCOMPARE(m.client().queuedEventCount(), 0);
    }

    void nothingLeavesWhileCollectionIsOff()
    {
        Fixture f;
        AnalyticsManager m(f.options(30ms));
        m.startClient();
        QCOMPARE(m.client().distinctId(), m.stableDistinctID()); // identified all the same
        m.registerUserProfile();
        m.logAppLaunched();
        m.logQuerySent("m", 1, 0, false, false, false);
        m.logUpdateEvent("Update Check Started");
        f.clock.advance(300ms); // ten flushes
        QVERIFY(!m.client().isSending());
        // Gives a request that went out by mistake the chance to reach the server before requests
        // are counted.
        TestSupport::processPendingEvents();
        QCOMPARE(f.intake->requestCount(), 0);
        QCOMPARE(m.client().queuedEventCount() + m.client().queuedProfileUpdateCount(), 0);
    }

    void optOutDropsTheQueueAndSendsNothing()
    {
        Fixture f;
        AnalyticsManager m(f.options(1h));
        // No startClient() here: switching collection on is enough to start queueing, and it
        // queues the profile update counted below.
        m.setCollectionEnabled(true);
        m.logAppLaunched();
        m.logQuerySent("m", 1, 0, false, false, false);
        QCOMPARE(m.client().queuedEventCount(), 2);
        QCOMPARE(m.client().queuedProfileUpdateCount(), 1);

        m.setCollectionEnabled(false);
        QCOMPARE(m.client().queuedEventCount(), 0);
        QCOMPARE(m.client().queuedProfileUpdateCount(), 0);
        m.logAppLaunched();
        m.logUpdateEvent("Update Dismissed");
        // Even a direct flush must send nothing while collection is off.
        m.client().flush();
        QVERIFY(!m.client().isSending());
        TestSupport::processPendingEvents();
        QCOMPARE(f.intake->requestCount(), 0);

        // Back on, only what is logged from now on goes out.
        m.setCollectionEnabled(true);
        m.logUpdateEvent("Update Accepted");
        // The profile goes out after the events, so once it has arrived the event count is final.
        // A size of 1 shows that the four events logged earlier are gone.
        QTRY_COMPARE(f.intake->profileUpdates().size(), 1);
        QCOMPARE(f.intake->events().size(), 1);
        QCOMPARE(f.intake->events().first().value("event").toString(),
                 QStringLiteral("Update Accepted"));

        // Off while a batch is on the wire: it is abandoned, not put back.
        m.logAppLaunched();
        m.client().flush();
        // flush() marks the send as running before it returns, so the opt-out below surely falls
        // in the middle of it.
        QVERIFY(m.client().isSending());
        m.setCollectionEnabled(false);
        QVERIFY(!m.client().isSending());
        TestSupport::processPendingEvents(); // the abandoned reply's end
        QCOMPARE(m.client().queuedEventCount(), 0);
        // A full interval passes, so a batch wrongly put back would be sent again here.
        f.clock.advance(1h);
        QVERIFY(!m.client().isSending());
    }

    void updateEventGoesOutWithoutWaitingForTheTimer()
    {
        Fixture f;
        AnalyticsManager m(f.options(1h));
        m.setCollectionEnabled(true);
        m.logAppLaunched();
        // One millisecond short of the interval, the last moment at which the timer must not have
        // fired.
        f.clock.advance(1h - 1ms);
        QVERIFY(!m.client().isSending()); // launch and query events wait for the timer
        TestSupport::processPendingEvents();
        QCOMPARE(f.intake->requestCount(), 0);

        // The "platform" given here replaces the base value of the same name, while the other base
        // properties, such as installation_id, stay.
        m.logUpdateEvent("Update Available", {{"version", "2.0.1"}, {"platform", "Elsewhere"}});
        // Two events, because the flush caused by the update event also takes along the launch
        // event that was still waiting.
        QTRY_COMPARE(f.intake->events().size(), 2);
        QTRY_COMPARE(f.intake->profileUpdates().size(), 1);
        const QJsonObject update = f.intake->events().last();
        QCOMPARE(update.value("event").toString(), QStringLiteral("Update Available"));
        QCOMPARE(props(update).value("version").toString(), QStringLiteral("2.0.1"));
        QCOMPARE(props(update).value("platform").toString(), QStringLiteral("Elsewhere"));
        QCOMPARE(props(update).value("installation_id").toString(), m.installationID());
    }

    // Statuses 503 and 429 leave the batch queued for a later try; a 400 drops it, since the same
    // batch would be refused again.
    void failedSendIsRetriedWithTheNextFlush_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("retried");
        QTest::newRow("unavailable") << 503 << true;
        QTest::newRow("rate limited") << 429 << true;
        QTest::newRow("refused batch") << 400 << false;
    }

    void failedSendIsRetriedWithTheNextFlush()
    {
        QFETCH(int, status);
        QFETCH(bool, retried);
        Fixture f;
        f.intake->failNextRequests(1, status);
        AnalyticsManager m(f.options(150ms));
        m.setCollectionEnabled(true);
        m.logAppLaunched();
        // The signal carries the kind of batch and whether it was accepted; the spy must exist
        // before the clock moves, or the first signal could be missed.
        QSignalSpy sent(&m.client(), &AnalyticsIntakeClient::batchSent);
        f.clock.advance(150ms);
        QTRY_VERIFY(!sent.isEmpty());
        QCOMPARE(sent.first().at(0).toString(), QStringLiteral("track"));
        QCOMPARE(sent.first().at(1).toBool(), false);
        if (retried) {
            // The batch waits for the next flush, which sends it first, then the profile.
            QTRY_VERIFY(!m.client().isSending());
            QCOMPARE(m.client().queuedEventCount(), 1);
            f.clock.advance(150ms);
            QTRY_COMPARE(f.intake->events().size(), 1);
            QCOMPARE(f.intake->events().first().value("event").toString(),
                     QStringLiteral("app_launched"));
        } else {
            QCOMPARE(m.client().queuedEventCount(), 0);
        }
        QTRY_COMPARE(f.intake->profileUpdates().size(), 1);
        for (int flush = 0; flush < 3; ++flush) { // a few more flushes: nothing is sent twice
            // Waits for the running send to end, so that the next flush really could send whatever
            // is still queued.
            QTRY_VERIFY(!m.client().isSending());
            f.clock.advance(150ms);
        }
        QTRY_VERIFY(!m.client().isSending());
        QCOMPARE(f.intake->events().size(), retried ? 1 : 0);
        // With a retry there are three requests: the failed events, the same events again, then
        // the profile. Without one there are two, as the profile follows the refused events in the
        // same flush.
        QCOMPARE(f.intake->requestCount(), retried ? 3 : 2);
    }

    void answersOverTheLimitAreFailedSends_data()
    {
        // The cast comes before the shift because a plain int is too narrow to be shifted by 40.
        TestSupport::HostileHttpServer::addOverLimitRows(AnalyticsIntakeClient::maxAnswerBytes,
                                                         qint64(1) << 40);
        TestSupport::HostileHttpServer::addEndlessRow();
    }

    void answersOverTheLimitAreFailedSends()
    {
        QFETCH(qint64, announced);
        QFETCH(qint64, body);
        TestSupport::HostileHttpServer hostile;
        QVERIFY(hostile.listenLocally());
        hostile.answerAs(announced, body);
        // This clock is never advanced, so neither the flush timer nor a time limit that runs on
        // it can end the send.
        ManualClock clock;
        AnalyticsManager m(makeOptions(hostile.url("/analytics"), 1h, clock));
        m.setCollectionEnabled(true);
        m.logAppLaunched();
        QSignalSpy sent(&m.client(), &AnalyticsIntakeClient::batchSent);
        m.client().flush();
        // The server sends the body and holds the connection open: only the client's limit
        // ends the send, and the client closes the connection.
        QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, 20000);
        QCOMPARE(sent.first().at(1).toBool(), false);
        QCOMPARE(m.client().queuedEventCount(), 1); // kept for the next flush
        QTRY_COMPARE_WITH_TIMEOUT(hostile.closedByClient(), 1, 20000);
        // An endless body has no total to compare with, so what was pushed is held under a bound
        // worked out from the answer limit and the read buffer. Other bodies must have gone out
        // whole.
        if (hostile.endless)
            QCOMPARE_LE(hostile.bodyBytesSent(),
                        TestSupport::HostileHttpServer::mostBytesPushed(
                            AnalyticsIntakeClient::maxAnswerBytes, ReplyLimits::readBufferBytes));
        else
            QCOMPARE(hostile.bodyBytesSent(), body);
    }

    // An answer that trickles in keeps its transfer alive; the whole request still ends two
    // minutes after it went out, as a failed send whose batch is kept for the next flush.
    void aTricklingAnswerEndsAtTheWholeRequestLimit()
    {
        TestSupport::HostileHttpServer hostile;
        QVERIFY(hostile.listenLocally());
        hostile.trickleOnly = true;
        hostile.bodyBytes = 1024;
        ManualClock clock;
        AnalyticsManager m(makeOptions(hostile.url("/analytics"), 1h, clock));
        m.setCollectionEnabled(true);
        m.logAppLaunched();
        QSignalSpy sent(&m.client(), &AnalyticsIntakeClient::batchSent);
        m.client().flush();
        // The request has to arrive before there is an answer to trickle.
        QTRY_COMPARE(hostile.requestCount(), 1);
        // Four steps of 29,999 ms make 119,996 ms, so the send is still alive after the loop. The
        // 4 ms added later reach exactly 120,000 ms.
        for (int i = 0; i < 4; ++i) {
            hostile.trickle();
            // Lets the trickled bytes reach the client before time moves on; otherwise the gap
            // between them would seem longer than one step.
            TestSupport::processPendingEvents();
            clock.advance(29'999ms);
        }
        QVERIFY(sent.isEmpty());
        QVERIFY(m.client().isSending());
        clock.advance(4ms);
        QTRY_COMPARE(sent.size(), 1);
        QCOMPARE(sent.first().at(0).toString(), QStringLiteral("track"));
        QCOMPARE(sent.first().at(1).toBool(), false);
        QCOMPARE(m.client().queuedEventCount(), 1);
        QTRY_COMPARE(hostile.closedByClient(), 1);
    }

    void queueStaysWithinItsBoundThroughAFailedSend()
    {
        Fixture f;
        AnalyticsManager m(f.options(1h));
        m.setCollectionEnabled(true);
        // Exactly fills the queue. The loop index is stored as prompt_length and so numbers the
        // events for the order check at the end.
        for (int i = 0; i < 1000; ++i)
            m.logQuerySent("m", i, 0, false, false, false);
        QCOMPARE(m.client().queuedEventCount(), 1000);

        f.intake->failNextRequests(1);
        QSignalSpy sent(&m.client(), &AnalyticsIntakeClient::batchSent);
        m.client().flush();
        QTRY_COMPARE(sent.size(), 1);
        QCOMPARE(m.client().queuedEventCount(), 1000); // the failed batch is kept
        // Numbers 1000 to 1009 push out 0 to 9, so the queue then holds 10 to 1009 and event i
        // must carry i + 10.
        for (int i = 1000; i < 1010; ++i)
            m.logQuerySent("m", i, 0, false, false, false);
        QCOMPARE(m.client().queuedEventCount(), 1000); // the oldest ten made room

        m.client().flush();
        QTRY_COMPARE(f.intake->events().size(), 1000);
        QTRY_COMPARE(f.intake->profileUpdates().size(), 1);
        const QList<QJsonObject> events = f.intake->events();
        for (int i = 0; i < events.size(); ++i)
            QCOMPARE(props(events[i]).value("prompt_length").toInt(), i + 10);
        QCOMPARE(m.client().queuedEventCount(), 0);
    }

    void identifiersSurviveARestart()
    {
        QString distinct;
        QString installation;
        {
            // The block destroys this manager, so the identifiers read later can only come from
            // storage.
            AnalyticsManager m(offlineOptions());
            distinct = m.stableDistinctID();
            installation = m.installationID();
        }
        QVERIFY2(uuidText.match(distinct).hasMatch(), qPrintable(distinct));
        QVERIFY2(uuidText.match(installation).hasMatch(), qPrintable(installation));
        QVERIFY(distinct != installation);

        UserDefaults::resetForTesting(); // read back from the file, as a new process would
        UserDefaults &suite = UserDefaults::settingsSuite();
        // Without the suite the identifiers would be kept in the standard domain, and the checks
        // below would look in the wrong place.
        QVERIFY(UserDefaults::settingsSuiteIfAvailable());
        QCOMPARE(suite.string("analytics.stableDistinctID"), distinct);
        QCOMPARE(suite.string("analytics.installationID"), installation);
        QCOMPARE(AnalyticsManager::shared().stableDistinctID(), distinct);
        QCOMPARE(AnalyticsManager::shared().installationID(), installation);
        // Makes shared() build a new manager, which must find the stored identifier instead of
        // making another.
        AnalyticsManager::resetForTesting();
        QCOMPARE(AnalyticsManager::shared().installationID(), installation);
    }

    void storedIdentifierIsKeptUnlessEmpty_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("any text") << "not-a-uuid" << true;
        QTest::newRow("lower-case uuid") << "0f8fad5b-d9cb-469f-a165-70867728950e" << true;
        QTest::newRow("empty") << "" << false;
    }

    void storedIdentifierIsKeptUnlessEmpty()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        // Has to be stored before the manager exists, since later changes are not picked up, as
        // the end of this test shows.
        UserDefaults::settingsSuite().setValue("analytics.stableDistinctID", stored);
        AnalyticsManager m(offlineOptions());
        const QString id = m.stableDistinctID();
        if (kept) {
            QCOMPARE(id, stored);
        } else {
            QVERIFY(uuidText.match(id).hasMatch());
            // The replacement must also be written back, or the next start would make yet another
            // identifier.
            QCOMPARE(UserDefaults::settingsSuite().string("analytics.stableDistinctID"), id);
        }
        UserDefaults::settingsSuite().setValue("analytics.stableDistinctID",
                                               QStringLiteral("later"));
        QCOMPARE(m.stableDistinctID(), id); // read once per process
    }

    void identifiersUseTheStandardDomainWithoutTheSuite()
    {
        // Pending changes are written out before the file is removed; one written later could
        // bring the file back.
        UserDefaults::flushAll();
        QFile::remove(UserDefaults::settingsSuite().filePath());
        UserDefaults::resetForTesting();
        // The writer applies to domains created from now on, so it is set after the reset and
        // before the suite is first asked for.
        UserDefaults::setWriterForNewDomains(std::make_shared<RefusingWriter>());
        QVERIFY(!UserDefaults::settingsSuiteIfAvailable());
        AnalyticsManager m(offlineOptions());
        // With the suite unavailable, the identifier must be found in the standard domain, so it
        // is still stored somewhere.
        QCOMPARE(UserDefaults::standard().string("analytics.stableDistinctID"),
                 m.stableDistinctID());
        UserDefaults::resetForTesting();
    }

    void baseProperties_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("keys");
        // QVariantMap::keys() returns sorted keys, so the expected lists must be sorted too; that
        // is why device_name is appended and then sorted into place.
        const QStringList four{"app_version", "installation_id", "locale", "platform"};
        QStringList five = QStringList(four) << "device_name";
        five.sort();
        QTest::newRow("named computer") << "Box" << five;
        // An empty device name leaves the key out altogether instead of sending an empty value.
        QTest::newRow("no name") << "" << four;
    }

    void baseProperties()
    {
        QFETCH(QString, device);
        QFETCH(QStringList, keys);
        AnalyticsManager m(offlineOptions(device));
        const QVariantMap base = m.baseProperties();
        QCOMPARE(base.keys(), keys);
        QCOMPARE(base.value("platform").toString(), QStringLiteral("Linux"));
    }

    void convertsPropertyValues_data()
    {
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("expected");
        const QDateTime when(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QTest::newRow("string") << QVariant("text") << QVariant("text");
        QTest::newRow("bool") << QVariant(true) << QVariant(true);
        QTest::newRow("int") << QVariant(7) << QVariant(7);
        // 64-bit integers and floats are expected as double, while a plain int stays an int.
        QTest::newRow("int64") << QVariant(qint64(5)) << QVariant(5.0);
        QTest::newRow("double") << QVariant(2.25) << QVariant(2.25);
        QTest::newRow("float") << QVariant(1.5f) << QVariant(1.5);
        QTest::newRow("date") << QVariant(when) << QVariant(when);
        // Lists and maps are flattened to text, with strings inside them in quotes. An invalid
        // value becomes the text "nil", and an unsigned number becomes its digits.
        QTest::newRow("int array") << QVariant(QVariantList{1, 2}) << QVariant("[1, 2]");
        QTest::newRow("string array")
            << QVariant(QStringList{"a", "b"}) << QVariant("[\"a\", \"b\"]");
        QTest::newRow("dictionary") << QVariant(QVariantMap{{"k", 1}}) << QVariant("[\"k\": 1]");
        QTest::newRow("absent") << QVariant() << QVariant("nil");
        QTest::newRow("unsigned") << QVariant(3u) << QVariant("3");
    }

    void convertsPropertyValues()
    {
        QFETCH(QVariant, input);
        QFETCH(QVariant, expected);
        // The second key shows that neighbours are kept, and the size of 2 that an absent value is
        // converted, not dropped.
        const QVariantMap out = AnalyticsManager::mixpanelProperties({{"k", input}, {"other", 1}});
        QCOMPARE(out.size(), 2);
        // Types are compared on their own because QVariant treats numbers of different types as
        // equal: an int 5 would pass for the double 5.0.
        QCOMPARE(out.value("k").metaType(), expected.metaType());
        QCOMPARE(out.value("k"), expected);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
LANTERNFOX_TEST_MAIN(TestAnalyticsManager)
#include "tst_AnalyticsManager.moc"
