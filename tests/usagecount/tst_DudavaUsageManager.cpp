/*
 * Runs the query usage store against a settings file in a temporary directory and a clock set by
 * hand, and compares its counts, snapshots, buckets and stored bytes with values worked out in the
 * tests. Most tests follow one path: pin the time, put events on disk with storeEvents(), then
 * build a manager over that same file with launch() and question it. Because the state passes
 * through the file, a second launch() shows what a restart would see. The chats to import, the
 * clock and the settings object are members shared by the helpers and the tests, and init() resets
 * them. Time moves just when a test moves it, so limits can be checked to the millisecond.
 */
#include "ManualClock.h"
#include "TestEnvironment.h"

#include "core/ChatMessage.h"
#include "core/RecentChat.h"
#include "platform/FileWriter.h"
#include "platform/UserDefaults.h"
#include "store/CDChatSession.h"
#include "store/ChatDataService.h"
#include "store/ChatStoreReader.h"
#include "store/PersistenceController.h"
#include "usagecount/DudavaUsageManager.h"
#include "usagecount/UsageCalendar.h"
#include "usagecount/UsageChatImport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

// All times here are milliseconds since the Unix epoch, and these units are multiples of them. A
// day is a plain 24 hours, so in a zone with daylight saving it can't stand for "the same time
// tomorrow".
constexpr qint64 second = 1000;
constexpr qint64 minute = 60 * second;
constexpr qint64 hour = 60 * minute;
constexpr qint64 day = 24 * hour;

// Reads the text as wall clock time in the given zone. The parsed value is in the machine's own
// zone, so just its date and time are taken over and the result doesn't depend on where the test
// runs. "2025-03-05T10:00:00" in Asia/Kolkata becomes 04:30 UTC.
qint64 at(const QString &iso, const QTimeZone &zone = QTimeZone::utc())
{
    QDateTime local = QDateTime::fromString(iso, Qt::ISODate);
    return QDateTime(local.date(), local.time(), zone).toMSecsSinceEpoch();
}

// Puts the user messages first and the assistant messages after them. The creation time belongs to
// the chat, and the import tests expect it as the timestamp of each of its user messages: a chat
// with 3 and 2 messages gives three equal timestamps.
RecentChat chatWith(qint64 createdAt, int userMessages, int assistantMessages)
{
    RecentChat chat;
    chat.createdAt = QDateTime::fromMSecsSinceEpoch(createdAt, QTimeZone::utc());
    for (int i = 0; i < userMessages + assistantMessages; ++i) {
        ChatMessage message;
        message.role =
            i < userMessages ? ChatMessage::MessageRole::user : ChatMessage::MessageRole::assistant;
        chat.messages.append(message);
    }
    return chat;
}

} // namespace

// The query usage store: import, counts, snapshots, caps, stored form, buckets.
class TestDudavaUsageManager : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ManualClock m_clock;
    // Reads the clock anew at each call, so the same expression means another moment once a test
    // has moved the clock. Tests that need the old moment keep it in a variable first.
    qint64 now() const { return m_clock.nowMSecs(); }
    // What the loader in launch() hands to the import. The loader reads it when it is called, so
    // it has to be filled before the launch.
    QList<RecentChat> m_chats;
    // The settings object of the latest launch. The manager gets a plain pointer to it, and the
    // tests read the stored values through it while that manager runs.
    std::unique_ptr<UserDefaults> m_defaults;

    QString defaultsPath() const { return m_dir.filePath(QStringLiteral("standard.json")); }

    // A fresh launch over the same file: a new domain object reads what is on disk.
    std::unique_ptr<DudavaUsageManager> launch()
    {
        m_defaults = std::make_unique<UserDefaults>(defaultsPath(), FileWriter::standard());
        DudavaUsageManager::Services services;
        services.defaults = m_defaults.get();
        services.loadAllSessions = [this] { return m_chats; };
        services.clock = &m_clock;
        auto manager = std::make_unique<DudavaUsageManager>(services);
        // An import ends by a signal that needs the event loop, so the spy can still be set up
        // after the construction. Without an import there would be no signal, and wait() would sit
        // out its default timeout of five seconds.
        if (manager->isImporting()) {
            QSignalSpy imported(manager.get(), &DudavaUsageManager::importFinished);
            imported.wait();
        }
        QCoreApplication::processEvents(); // the refresh the construction starts
        return manager;
    }

    // Writes through a settings object of its own that is gone before launch() reads the file.
    // With the flag set, as by default, the launch imports no chats and the list holds exactly the
    // given events; a test of the import passes false. Snapshots aren't written, so a launch over
    // such events has to back-fill them.
    void storeEvents(const QList<qint64> &events, bool imported = true)
    {
        UserDefaults defaults(defaultsPath(), FileWriter::standard());
        defaults.setValue(DudavaUsageManager::queryEventsStoreKey,
                          UsageStoredForm::encodeTimestamps(events));
        defaults.setValue(DudavaUsageManager::didBootstrapStoreKey, imported);
    }

    // Sets zone, locale and time together, and reads the text in the zone it sets. Events built
    // with at() stay in UTC unless they are given the same zone.
    void pin(const QString &iso, const QByteArray &zone = "UTC",
             const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        const QTimeZone tz(zone);
        m_clock.setTimeZone(tz);
        m_clock.setLocale(locale);
        m_clock.setNowMSecs(at(iso, tz));
    }

private slots:
    // The directory lives as long as the test object, so the file of one test would still be there
    // for the next, with its events and its import flag. Each test therefore begins without a
    // file, on a Wednesday afternoon in UTC and with a US locale.
    void init()
    {
        TestSupport::failOnAnyWarning();
        QVERIFY(m_dir.isValid());
        UserDefaults::flushAll(); // nothing of the last launch may land after the removal
        QFile::remove(defaultsPath());
        m_chats.clear();
        pin(QStringLiteral("2025-03-05T15:40:00"));
    }

    void cleanup() { m_defaults.reset(); }

    void firstLaunchImportsTheUserMessagesOfStoredChatsOnce()
    {
        // The third chat is one day past the 370 days the store keeps, so its four messages must
        // not appear. That leaves three from an hour ago and one from two days ago: 3 for the day,
        // 4 for the week. Assistant messages count nowhere.
        m_chats = {chatWith(now() - hour, 3, 2), chatWith(now() - 2 * day, 1, 1),
                   chatWith(now() - 371 * day, 4, 0)};
        {
            auto usage = launch();
            const QList<qint64> expected{now() - hour, now() - hour, now() - hour, now() - 2 * day};
            QCOMPARE(usage->queryEvents(), expected);
            QVERIFY(m_defaults->boolean(DudavaUsageManager::didBootstrapStoreKey));
            QCOMPARE(usage->currentSessionCount(), 3);
            QCOMPARE(usage->weeklyCount(), 4);
            QVERIFY(usage->hasAnyUsageData());
        }
        // A later launch imports nothing, also not a chat stored since.
        m_chats.append(chatWith(now() - 10 * minute, 2, 0));
        // The new chat has two user messages, so a second import would bring the list above the
        // four events it has.
        auto again = launch();
        QCOMPARE(again->queryEvents().size(), 4);

        // No chats at all: nothing imported, the flag set all the same.
        UserDefaults::flushAll(); // nothing of the last launch may land after the removal
        QFile::remove(defaultsPath());
        m_chats.clear();
        auto empty = launch();
        QVERIFY(empty->queryEvents().isEmpty());
        QVERIFY(m_defaults->boolean(DudavaUsageManager::didBootstrapStoreKey));
        QVERIFY(!empty->hasAnyUsageData());
        QVERIFY(empty->isAutoRefreshRunning());
        // Five minutes in milliseconds, the same span after which unchanged counts get a new
        // snapshot.
        QCOMPARE(empty->autoRefreshInterval(), 300'000);
    }

    // The import decodes every stored conversation; the window keeps drawing meanwhile, and
    // what the import finds joins the list after what was loaded.
    void theImportRunsWhileTheEventLoopTurns()
    {
        storeEvents({now() - 3 * hour}, false);
        m_chats = {chatWith(now() - hour, 2, 1)};
        // Starts at zero, so the loader blocks until the test releases it. A loader called on this
        // thread would hang in the constructor below, which makes getting past it a check in
        // itself.
        QSemaphore gate;
        m_defaults = std::make_unique<UserDefaults>(defaultsPath(), FileWriter::standard());
        DudavaUsageManager::Services services;
        services.defaults = m_defaults.get();
        services.loadAllSessions = [this, &gate] {
            gate.acquire();
            return m_chats;
        };
        services.clock = &m_clock;
        DudavaUsageManager usage(services);
        QSignalSpy imported(&usage, &DudavaUsageManager::importFinished);
        QVERIFY(usage.isImporting());

        // Turns true when the event loop runs its timers. The import is still held at the gate
        // then, which shows that the loop isn't blocked by it.
        bool turned = false;
        QTimer::singleShot(0, this, [&turned] { turned = true; });
        QTRY_VERIFY(turned);
        QVERIFY(usage.isImporting());
        // The stored events can be read while the import is still going on.
        QCOMPARE(usage.queryEvents(), QList<qint64>{now() - 3 * hour});
        // The flag must not be stored before the import is through. Set earlier, it would tell the
        // next launch that the chats had been imported although their events were never added.
        QVERIFY(!m_defaults->boolean(DudavaUsageManager::didBootstrapStoreKey));

        gate.release();
        QVERIFY(imported.wait());
        QVERIFY(!usage.isImporting());
        // Imported events are appended, one for each user message; the assistant message adds
        // none.
        QCOMPARE(usage.queryEvents(),
                 (QList<qint64>{now() - 3 * hour, now() - hour, now() - hour}));
        QVERIFY(m_defaults->boolean(DudavaUsageManager::didBootstrapStoreKey));
        QTRY_COMPARE(usage.weeklyCount(), 3); // the construction's refresh, after the import
    }

    // The settings hold the stored events as the manager's own list: a later write of
    // another value writes the same events back.
    void storedEventsAreWrittenBackUnchanged()
    {
        // Two of the events are equal on purpose: messages of one chat share a timestamp, so
        // duplicates are real queries and must survive.
        const QList<qint64> events{now() - 2 * day, now() - hour, now() - hour};
        storeEvents(events);
        {
            auto usage = launch();
            QCOMPARE(usage->queryEvents(), events);
            // An unrelated value makes the file be written again, and with it the events the
            // manager only loaded and never changed.
            QVERIFY(m_defaults->setValue(QStringLiteral("other"), 1));
            m_defaults->flush();
        }
        m_defaults.reset();
        // A new settings object, so the comparison is with what reached the disk and not with
        // values held in memory.
        UserDefaults reread(defaultsPath(), FileWriter::standard());
        QCOMPARE(
            UsageStoredForm::decodeTimestamps(reread.data(DudavaUsageManager::queryEventsStoreKey)),
            std::optional(events));
    }

    // Read through connections of its own, split among workers, the stored chats give what
    // decoding them all on the main thread gives, an unreadable chat included, newest chat
    // first.
    void theImportOfTheStoreEqualsTheWholeDecode()
    {
        const auto messages = [](int users, int assistants) {
            QList<ChatMessage> list = chatWith(0, users, assistants).messages;
            // Rotating by half the user messages puts assistant messages between them: for 3 and
            // 2, the order user, user, user, assistant, assistant becomes user, user, assistant,
            // assistant, user. A reader that relied on the roles being grouped would miscount.
            std::rotate(list.begin(), list.begin() + users / 2, list.end()); // mixed order
            return list;
        };
        const QDateTime base = QDateTime::fromMSecsSinceEpoch(now() - 5 * day, QTimeZone::utc());
        // Pairs of user and assistant messages. An empty chat and chats without a user message are
        // among them; they must add nothing and must not shift the order of the others.
        const int counts[][2] = {{3, 2}, {0, 0}, {1, 1}, {0, 4}, {7, 0}, {2, 2},
                                 {1, 0}, {4, 3}, {5, 5}, {2, 1}, {0, 1}};
        // Saved from the oldest to the newest, an hour apart, while the import lists the newest
        // first. Keeping the order of insertion would fail the comparison.
        for (int i = 0; i < int(std::size(counts)); ++i) {
            QVERIFY(ChatDataService::shared().saveSession(
                QUuid::createUuid(), QStringLiteral("Chat %1").arg(i),
                messages(counts[i][0], counts[i][1]), base.addSecs(i * 3600), std::nullopt));
        }
        ObjectContext &context = PersistenceController::shared().viewContext();
        // Inserted straight into the context so that its message data can be bytes that are no
        // JSON. It is a minute older than the other chats and belongs at the end of the list,
        // where it must add no events and stop nothing.
        CDChatSession damaged = context.insert<CDChatSession>();
        damaged.setId(QUuid::createUuid());
        damaged.setTitle(QStringLiteral("Damaged"));
        damaged.setCreatedAt(base.addSecs(-60));
        damaged.setMessagesJSON(QByteArray("\xff\xfe not json"));
        QVERIFY(PersistenceController::shared().save());

        const QList<qint64> expected =
            UsageChatImport::timestampsOf(ChatDataService::shared().loadAllSessions());
        // The user messages of the table above, with the zeros left out: 25. This guards the
        // comparison itself, since two empty lists would also be equal.
        QCOMPARE(expected.size(), 3 + 1 + 7 + 2 + 1 + 4 + 5 + 2);
        const std::unique_ptr<ChatStoreReader> reader = ChatStoreReader::forSharedStore();
        QVERIFY(reader);
        // One worker reads everything in turn, three share the chats unevenly, and twelve is as
        // many as there are chats, the damaged one included. The result, with its order, must not
        // depend on the split.
        for (const int workers : {1, 3, 12})
            QCOMPARE(UsageChatImport::readStore(reader->location(), workers, 1), expected);

        // The manager's own path over the shared store.
        m_defaults = std::make_unique<UserDefaults>(defaultsPath(), FileWriter::standard());
        // No loader is given here, so the manager has to find the stored chats by itself. The
        // settings file is missing, hence no flag keeps it from importing.
        DudavaUsageManager::Services services;
        services.defaults = m_defaults.get();
        services.clock = &m_clock;
        DudavaUsageManager usage(services);
        QSignalSpy imported(&usage, &DudavaUsageManager::importFinished);
        QVERIFY(imported.wait());
        QCOMPARE(usage.queryEvents(), expected);
    }

    void theWindowsIncludeTheirStartAndTheFuture_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<int>("inDay");
        QTest::addColumn<int>("inWeek");
        // The age is how far the event lies before now. Both windows include their edge: 86,400 s
        // is exactly 24 hours and still counts for the day, one second more counts for the week
        // alone. 604,800 s is the same edge for seven days.
        QTest::newRow("86,400 s") << 86'400 * second << 1 << 1;
        QTest::newRow("86,401 s") << 86'401 * second << 0 << 1;
        QTest::newRow("604,800 s") << 604'800 * second << 0 << 1;
        QTest::newRow("604,801 s") << 604'801 * second << 0 << 0;
        // A negative age puts the event ahead of the clock. The windows have no upper end, so it
        // counts in both.
        QTest::newRow("10 min in the future") << -10 * minute << 1 << 1;
    }

    void theWindowsIncludeTheirStartAndTheFuture()
    {
        QFETCH(qint64, age);
        QFETCH(int, inDay);
        QFETCH(int, inWeek);
        // The clock stands still between this line and the launch, so the event has exactly the
        // given age when it is counted.
        storeEvents({now() - age});
        auto usage = launch();
        QCOMPARE(usage->currentSessionCount(), inDay);
        QCOMPARE(usage->weeklyCount(), inWeek);
    }

    void snapshotsFollowChangesAndAge()
    {
        // No events, but the flag set: nothing to import or back-fill, so the one snapshot after
        // the launch comes from its refresh.
        storeEvents({});
        auto usage = launch();
        QCOMPARE(usage->usageSnapshots().size(), 1); // the launch's refresh: 0/0
        QSignalSpy recounts(usage.get(), &DudavaUsageManager::recounted);
        QSignalSpy dayCounts(usage.get(), &DudavaUsageManager::currentSessionCountChanged);

        // The clock hasn't moved since the first snapshot. A change of the counts is enough for a
        // new one, whatever the age of the last.
        usage->recordQuery();
        QCOMPARE(usage->usageSnapshots().size(), 2); // counts changed
        QCOMPARE(recounts.size(), 1);
        QCOMPARE(dayCounts.size(), 1);

        m_clock.setNowMSecs(now() + 10 * second);
        usage->recordQuery();
        QCOMPARE(usage->usageSnapshots().size(), 3); // 10 s later, changed: recorded
        // Kept as a number because now() moves with the clock, while the steps below are measured
        // from this snapshot.
        const qint64 lastRecorded = now();

        m_clock.setNowMSecs(lastRecorded + 10 * second);
        // Emptied so that the sizes below tell of this one recount.
        recounts.clear();
        dayCounts.clear();
        usage->recomputeUsage(true);
        QCOMPARE(usage->usageSnapshots().size(), 3); // unchanged and young: skipped
        // The same counts: only the recount is told, for what runs back from now.
        QCOMPARE(recounts.size(), 1);
        QCOMPARE(dayCounts.size(), 0);
        // One millisecond short of 300 s: the counts are the same and the last snapshot is still
        // too young.
        m_clock.setNowMSecs(lastRecorded + 300 * second - 1);
        usage->recomputeUsage(true);
        QCOMPARE(usage->usageSnapshots().size(), 3);
        m_clock.setNowMSecs(lastRecorded + 300 * second); // exactly 300 s old is enough
        usage->recomputeUsage(true);
        QCOMPARE(usage->usageSnapshots().size(), 4);
        QCOMPARE(usage->usageSnapshots().last(), (UsageSnapshot{now(), 2, 2}));

        // The last snapshot now lies an hour ahead, so its age is negative and below 300 s. The
        // two queries lie ahead as well but still count, which keeps the counts at 2 and 2.
        m_clock.setNowMSecs(now() - hour); // clock set back: unchanged counts stay skipped
        usage->recomputeUsage(true);
        QCOMPARE(usage->usageSnapshots().size(), 4);
    }

    void theCapsDropTheOldestEntries()
    {
        QList<qint64> events;
        // The loop includes the limit itself and so makes one event too many. They lie a
        // millisecond apart, beginning exactly 24 hours ago, so that all of them are inside the
        // day's window.
        for (int i = 0; i <= DudavaUsageManager::maxQueryEventCount; ++i)
            events.append(now() - day + i);
        storeEvents(events);
        QList<UsageSnapshot> snapshots;
        // Exactly as many as allowed, all in the past; the next snapshot pushes out the first.
        for (int i = 0; i < DudavaUsageManager::maxSnapshotCount; ++i)
            snapshots.append({now() - 2 * day + i * second, i % 7, 1});
        {
            UserDefaults defaults(defaultsPath(), FileWriter::standard());
            defaults.setValue(DudavaUsageManager::snapshotsStoreKey,
                              UsageStoredForm::encodeSnapshots(snapshots));
        }
        auto usage = launch();
        // The 50,001st timestamp dropped the first; the launch's refresh made snapshot 5,001.
        QCOMPARE(usage->queryEvents().size(), DudavaUsageManager::maxQueryEventCount);
        QCOMPARE(usage->queryEvents().first(), events.at(1));
        QCOMPARE(usage->usageSnapshots().size(), DudavaUsageManager::maxSnapshotCount);
        QCOMPARE(usage->usageSnapshots().first(), snapshots.at(1));

        // Without this step one event would go and one would come, the day's count would stay at
        // 50,000 and no snapshot would be added. With it, the events less than 1,000 ms into the
        // list fall out of the window: 49,001 old ones and the new one remain, 49,002.
        m_clock.setNowMSecs(now() +
                            second); // the oldest second leaves the 24 hours: the counts change
        usage->recordQuery();
        QCOMPARE(usage->queryEvents().size(), DudavaUsageManager::maxQueryEventCount);
        QCOMPARE(usage->queryEvents().first(), events.at(2));
        QCOMPARE(usage->queryEvents().last(), now());
        QCOMPARE(usage->usageSnapshots().first(), snapshots.at(2));

        // Entries older than 370 days go first; one exactly 370 days old stays.
        m_clock.setNowMSecs(now() + 370 * day);
        // The two left are the query recorded just before, now exactly 370 days old, and this one.
        // All others were about a day older.
        usage->recordQuery();
        QCOMPARE(usage->queryEvents().size(), 2);
    }

    void theBackfillWalksSixHourStepsToNow()
    {
        // Oldest at 10:17 two days ago, now 15:40.
        const qint64 oldest = at(QStringLiteral("2025-03-03T10:17:00"));
        // The oldest event isn't the first in the list, so the start of the walk has to be
        // searched for and can't be taken from the front.
        storeEvents({now() - 30 * minute, oldest, at(QStringLiteral("2025-03-04T09:00:00"))});
        auto usage = launch();
        const QList<UsageSnapshot> &snapshots = usage->usageSnapshots();
        QStringList times;
        for (const UsageSnapshot &s : snapshots)
            times.append(QDateTime::fromMSecsSinceEpoch(s.timestampMSecs, QTimeZone::utc())
                             .toString(QStringLiteral("dd HH:mm")));
        // The walk begins at the full hour of the oldest event, 10:00 for 10:17, and goes on in
        // steps of six hours. After 10:00 on the 5th the next step would be 16:00, later than now,
        // so the last point stands at 15:40 itself.
        QCOMPARE(times, (QStringList{"03 10:00", "03 16:00", "03 22:00", "04 04:00", "04 10:00",
                                     "04 16:00", "04 22:00", "05 04:00", "05 10:00", "05 15:40"}));
        // Closed intervals: the 10:00 point two days ago holds nothing yet; the 04 10:00
        // point sees 10:17 (inside 24 h) and 09:00.
        QCOMPARE(snapshots.at(0), (UsageSnapshot{snapshots.at(0).timestampMSecs, 0, 0}));
        QCOMPARE(snapshots.at(4).sessionCount, 2);
        // At 10:00 on the 5th the window reaches back to 10:00 on the 4th, so the event of 09:00
        // is just out. The one of 15:10 is still to come; unlike the live counts, a back-filled
        // point doesn't include what lies after it.
        QCOMPARE(snapshots.at(8).sessionCount, 0);
        // At now the day holds the event of 15:10, and the week holds all three.
        QCOMPARE(snapshots.at(9).sessionCount, 1);
        QCOMPARE(snapshots.at(9).weeklyCount, 3);
        QVERIFY(m_defaults->contains(DudavaUsageManager::snapshotsStoreKey));

        // Every timestamp in the future: one snapshot at now with 0 and 0.
        UserDefaults::flushAll(); // nothing of the last launch may land after the removal
        QFile::remove(defaultsPath());
        // The live counts do include an event ahead of the clock, so the launch's refresh may add
        // a snapshot with other numbers. That is why the check looks at the first one.
        storeEvents({now() + 2 * hour});
        auto future = launch();
        QCOMPARE(future->usageSnapshots().first(), (UsageSnapshot{now(), 0, 0}));
    }

    void snapshotIdsCarryAFraction()
    {
        const qint64 whole = 1741189200LL * 1000;
        // The id joins the time in seconds, the day's count and the week's count. 250 ms end as
        // ".25"; a whole second keeps ".0", so the fraction is there in both cases.
        QVERIFY((UsageSnapshot{whole + 250, 3, 12}).id().endsWith(QLatin1String(".25-3-12")));
        QCOMPARE((UsageSnapshot{whole, 3, 12}).id(), QStringLiteral("1741189200.0-3-12"));
    }

    // The stored list is read as JSON would be, whatever its spacing or number forms, and
    // anything but an array of numbers is refused.
    void storedTimestampsReadAsTheirJson_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Encoded by the store itself: one time 1.5 s before the reference date, which is stored
        // as a negative number, one with a fraction and one on a whole second.
        QTest::newRow("written form") << UsageStoredForm::encodeTimestamps(
            {UsageStoredForm::referenceDateOffsetMSecs - 1500, 1741189200250LL, 1741189200000LL});
        QTest::newRow("empty") << QByteArray("[]");
        QTest::newRow("spaced") << QByteArray(" \n[ 1 ,\t2.5\r\n, -3 ] ");
        QTest::newRow("spaced empty") << QByteArray("[ ]");
        QTest::newRow("fractions") << QByteArray("[0.5,-0.25,12.125,-1500.001,0,-0,7.10]");
        QTest::newRow("long numbers") << QByteArray("[12345678901.5,1.0001,9999999999.999]");
        QTest::newRow("exponents") << QByteArray("[1E+2,-0.5e-1,7e0,0.001]");
        // From here to the row "beyond any date" the numbers are well formed but reach the limits
        // of a double or of a date. No result is written down for them; the test works it out.
        QTest::newRow("exponent beyond doubles") << QByteArray("[1e400]");
        QTest::newRow("below the smallest double") << QByteArray("[1e-400]");
        QTest::newRow("beyond any date") << QByteArray("[1e15]");
        // From here to "text after" each row breaks the grammar of JSON in one place. A reader
        // that parses the numbers by hand could easily let such forms through.
        QTest::newRow("leading zero") << QByteArray("[01]");
        QTest::newRow("bare point") << QByteArray("[1.]");
        QTest::newRow("point first") << QByteArray("[.5]");
        QTest::newRow("plus sign") << QByteArray("[+1]");
        QTest::newRow("bare exponent") << QByteArray("[1e]");
        QTest::newRow("lone minus") << QByteArray("[-]");
        QTest::newRow("trailing comma") << QByteArray("[1,]");
        QTest::newRow("missing comma") << QByteArray("[1 2]");
        QTest::newRow("unclosed") << QByteArray("[1,2");
        QTest::newRow("text after") << QByteArray("[1]x");
        // These three are proper JSON but no flat array of numbers.
        QTest::newRow("string") << QByteArray("[1,\"2\"]");
        QTest::newRow("nested") << QByteArray("[[1]]");
        QTest::newRow("object") << QByteArray("{}");
        QTest::newRow("nothing") << QByteArray();
    }

    void storedTimestampsReadAsTheirJson()
    {
        QFETCH(QByteArray, data);
        // Stays without a value when the data can't be parsed or is no array. That differs from an
        // empty list, which is the right answer for "[]".
        std::optional<QList<qint64>> expected;
        QJsonParseError error;
        // Qt's own parser serves as the measure, so the store's decoder has to agree with it on
        // every row, including those where Qt may be more lenient than the grammar.
        const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
        if (error.error == QJsonParseError::NoError && doc.isArray()) {
            expected.emplace();
            for (const QJsonValue &value : doc.array()) {
                const std::optional<qint64> t =
                    value.isDouble() ? UsageStoredForm::fromReferenceSeconds(value.toDouble())
                                     : std::nullopt;
                // One entry that is no number or no valid time voids the whole list; the entries
                // before it aren't kept.
                if (!t) {
                    expected.reset();
                    break;
                }
                expected->append(*t);
            }
        }
        QCOMPARE(UsageStoredForm::decodeTimestamps(data), expected);
    }

    void unreadableStoredDataStartsEmptyUntilTheNextWrite()
    {
        {
            UserDefaults defaults(defaultsPath(), FileWriter::standard());
            // Both lists are unusable in their own way: here an entry is a string, and the
            // snapshot below lacks its weekly count. The flag is set so that no import fills the
            // list and hides the result.
            defaults.setValue(DudavaUsageManager::queryEventsStoreKey, QByteArray("[1, \"two\"]"));
            defaults.setValue(DudavaUsageManager::snapshotsStoreKey,
                              QByteArray("[{\"timestamp\": 1, \"sessionCount\": 1}]"));
            defaults.setValue(DudavaUsageManager::didBootstrapStoreKey, true);
        }
        auto usage = launch();
        QVERIFY(usage->queryEvents().isEmpty());
        QCOMPARE(m_defaults->data(DudavaUsageManager::queryEventsStoreKey),
                 QByteArray("[1, \"two\"]")); // untouched until the next write
        // The first write replaces the unreadable bytes with a list that holds just the new query.
        usage->recordQuery();
        QCOMPARE(UsageStoredForm::decodeTimestamps(
                     m_defaults->data(DudavaUsageManager::queryEventsStoreKey)),
                 std::optional<QList<qint64>>(QList<qint64>{now()}));

        // Snapshots unreadable while timestamps exist: the next launch back-fills them.
        m_defaults->setValue(DudavaUsageManager::snapshotsStoreKey, QByteArray("{}"));
        m_defaults.reset();
        auto next = launch();
        // The query recorded above is stored, so there is an event to start the back-fill from.
        QVERIFY(!next->usageSnapshots().isEmpty());
        // The back-filled list has also replaced the unreadable one in the settings.
        QVERIFY(UsageStoredForm::decodeSnapshots(
            m_defaults->data(DudavaUsageManager::snapshotsStoreKey)));
    }

    // A file written before the lists were encoded off the main thread: its history is read,
    // kept and written back with the new query, in the same stored form.
    void historyOfAnEarlierFileIsKept()
    {
        const qint64 current = now();
        const qint64 earlier = current - 100'000; // its snapshot is too young for another
        const QByteArray events = UsageStoredForm::encodeTimestamps({earlier, earlier + 250});
        // Its counts match the two events, and at under 100 s it is younger than 300 s. The
        // launch's refresh therefore adds nothing, and the list at the end holds this snapshot and
        // the one for the new query.
        const QByteArray snapshots =
            UsageStoredForm::encodeSnapshots({UsageSnapshot{earlier + 250, 2, 2}});
        // Put together as text and not with the settings class, so the test depends on the layout
        // and the key names themselves. Should either change, the old history would no longer be
        // found and the test would fail. Binary values are base64 text under "$data".
        const QByteArray file = "{\n    \"values\": {\n        \"app.queryEvents.v1\": {\n"
                                "            \"$data\": \"" +
                                events.toBase64() +
                                "\"\n        },\n"
                                "        \"app.usageBootstrapFromChats.v1\": true,\n"
                                "        \"app.usageSnapshots.v2\": {\n"
                                "            \"$data\": \"" +
                                snapshots.toBase64() +
                                "\"\n        }\n    },\n    \"version\": 1\n}\n";
        {
            QFile out(defaultsPath());
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        {
            auto usage = launch();
            QCOMPARE(usage->queryEvents(), (QList<qint64>{earlier, earlier + 250}));
            QCOMPARE(usage->currentSessionCount(), 2);
            usage->recordQuery();
            // Reads give the bytes at once, before the file is written.
            QCOMPARE(m_defaults->data(DudavaUsageManager::queryEventsStoreKey),
                     UsageStoredForm::encodeTimestamps({earlier, earlier + 250, current}));
        }
        // Makes sure that the file is written before the next object reads it.
        UserDefaults::flushAll();
        UserDefaults reader(defaultsPath(), FileWriter::standard());
        QCOMPARE(reader.data(DudavaUsageManager::queryEventsStoreKey),
                 UsageStoredForm::encodeTimestamps({earlier, earlier + 250, current}));
        // The new query raises both counts from 2 to 3, which gives a snapshot at once in spite of
        // the young one before it.
        QCOMPARE(
            UsageStoredForm::decodeSnapshots(reader.data(DudavaUsageManager::snapshotsStoreKey)),
            (QList<UsageSnapshot>{{earlier + 250, 2, 2}, {current, 3, 3}}));
        QVERIFY(reader.boolean(DudavaUsageManager::didBootstrapStoreKey));
        auto again = launch();
        QCOMPARE(again->queryEvents().size(), 3);
    }

    void anotherProcessReadsTheSameHistory()
    {
        storeEvents({});
        QList<UsageSnapshot> snapshots;
        {
            auto usage = launch();
            usage->recordQuery();
            m_clock.setNowMSecs(now() + 1500); // a fraction of a second
            usage->recordQuery();
            // Copied before the manager goes away, for the comparison with the next launch. It
            // holds the launch's 0/0 and one snapshot for each query.
            snapshots = usage->usageSnapshots();
        }
        // Stored as seconds since 1 January 2001, compact JSON.
        UserDefaults reader(defaultsPath(), FileWriter::standard());
        const QJsonArray events =
            QJsonDocument::fromJson(reader.data(DudavaUsageManager::queryEventsStoreKey)).array();
        QCOMPARE(events.size(), 2);
        // The constant is the reference date in Unix milliseconds. The clock still stands at the
        // second query, so now() is its time, and the half second must show up in the stored
        // number.
        QCOMPARE(events.at(1).toDouble(), double(now() - 978'307'200'000) / 1000.0);
        const QJsonObject first =
            QJsonDocument::fromJson(reader.data(DudavaUsageManager::snapshotsStoreKey))
                .array()
                .first()
                .toObject();
        // QJsonObject lists its keys in sorted order, so this checks which fields exist and not
        // their order in the file.
        QCOMPARE(first.keys(), (QStringList{"sessionCount", "timestamp", "weeklyCount"}));

        auto again = launch();
        QCOMPARE(again->currentSessionCount(), 2);
        QCOMPARE(again->weeklyCount(), 2);
        // The launch's refresh found the counts unchanged and young: nothing added.
        QCOMPARE(again->usageSnapshots(), snapshots);
    }

    void rangesGiveTheirBucketCounts_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("points");
        QTest::addColumn<qint64>("step");
        // The bucket in progress is counted too, so 5 hours give 6 points and 24 give 25. The long
        // ranges go by days: 168 hours are 7 days and give 8 points, 720 are 30 and give 31. Zero
        // hours leave the current bucket alone, a negative range leaves none.
        QTest::newRow("5 hours") << 5 << 6 << hour;
        QTest::newRow("24 hours") << 24 << 25 << hour;
        QTest::newRow("7 days") << 168 << 8 << day;
        QTest::newRow("30 days") << 720 << 31 << day;
        QTest::newRow("0 hours") << 0 << 1 << hour;
        QTest::newRow("negative") << -1 << 0 << hour;
    }

    void rangesGiveTheirBucketCounts()
    {
        QFETCH(int, hours);
        QFETCH(int, points);
        QFETCH(qint64, step);
        storeEvents({});
        auto usage = launch();
        const QList<UsageBucketPoint> buckets = usage->queryBuckets(hours);
        QCOMPARE(buckets.size(), points);
        // Equal steps hold because the clock is in UTC; with daylight saving a day can be an hour
        // shorter or longer.
        for (qsizetype i = 1; i < buckets.size(); ++i)
            QCOMPARE(buckets[i].timestampMSecs - buckets[i - 1].timestampMSecs, step);
        // The last bucket starts at the current hour, 15:00 for 15:40, or at today's midnight for
        // the day steps.
        if (!buckets.isEmpty())
            QCOMPARE(buckets.last().timestampMSecs,
                     step == hour ? at(QStringLiteral("2025-03-05T15:00:00"))
                                  : at(QStringLiteral("2025-03-05T00:00:00")));
    }

    void hourBucketsCountFromTheirStart()
    {
        // The first two events lie a second apart on either side of a full hour and must land in
        // different buckets, the later one in the bucket it begins.
        storeEvents({at(QStringLiteral("2025-03-05T09:59:59")),
                     at(QStringLiteral("2025-03-05T10:00:00")),
                     at(QStringLiteral("2025-03-04T15:10:00")), // 24 h 30 min ago
                     at(QStringLiteral("2025-03-04T14:59:00")), // before the first bucket
                     now() + 10 * minute});                     // future: not in the chart
        auto usage = launch();
        const QList<UsageBucketPoint> buckets = usage->queryBuckets(24);
        // The first of the 25 buckets starts at 15:00 the day before. It is a whole hour, so it
        // holds the event of 15:10 although that is more than 24 hours old. Index 18 is then 09:00
        // today and index 19 is 10:00.
        QCOMPARE(buckets.first(), (UsageBucketPoint{at(QStringLiteral("2025-03-04T15:00:00")), 1}));
        QCOMPARE(buckets.at(18), (UsageBucketPoint{at(QStringLiteral("2025-03-05T09:00:00")), 1}));
        QCOMPARE(buckets.at(19), (UsageBucketPoint{at(QStringLiteral("2025-03-05T10:00:00")), 1}));
        qint64 total = 0;
        for (const UsageBucketPoint &b : buckets)
            total += b.queryCount;
        // Three of five: the event before the first bucket and the one ahead of the clock are left
        // out.
        QCOMPARE(total, 3);
        // The future one counts for today all the same.
        QCOMPARE(usage->cachedDailyUsageCurrentYear().last(),
                 (UsageDailyUsage{at(QStringLiteral("2025-03-05T00:00:00")), 3}));
        QCOMPARE(usage->cachedMaxDailyUsageCurrentYear(), 3);
    }

    void aWeekAcrossDaylightSavingGivesDayStarts()
    {
        const QTimeZone berlin("Europe/Berlin");
        pin(QStringLiteral("2025-04-02T12:00:00"), "Europe/Berlin");
        // The clocks go forward during 30 March. The first two events lie on that day, before and
        // after the change, and the third ten minutes into the next.
        storeEvents({at(QStringLiteral("2025-03-30T00:30:00"), berlin),
                     at(QStringLiteral("2025-03-30T23:30:00"), berlin),
                     at(QStringLiteral("2025-03-31T00:10:00"), berlin)});
        auto usage = launch();
        // The last of the eight buckets is 2 April, which puts 30 March at index 4. Going back in
        // fixed steps of 24 hours would miss midnight by an hour for the days before the change.
        const QList<UsageBucketPoint> buckets = usage->queryBuckets(168);
        QCOMPARE(buckets.size(), 8);
        for (const UsageBucketPoint &b : buckets)
            QCOMPARE(QDateTime::fromMSecsSinceEpoch(b.timestampMSecs, berlin).time(), QTime(0, 0));
        // 30 March lasts 23 hours and holds its two queries.
        QCOMPARE(buckets.at(4).timestampMSecs, at(QStringLiteral("2025-03-30T00:00:00"), berlin));
        QCOMPARE(buckets.at(4).queryCount, 2);
        QCOMPARE(buckets.at(5).timestampMSecs - buckets.at(4).timestampMSecs, 23 * hour);
        QCOMPARE(buckets.at(5).queryCount, 1);
        // Hours keep counting across the change.
        pin(QStringLiteral("2025-03-30T04:30:00"), "Europe/Berlin");
        // The manager was launched with another time; it asks the clock at each call, so no new
        // launch is needed.
        const QList<UsageBucketPoint> hours = usage->queryBuckets(5);
        QCOMPARE(hours.size(), 6);
        // Counting back from 04:00 at index 5, index 4 is 03:00 and index 3 is 01:00, because
        // 02:00 doesn't exist on this day. The two are still one real hour apart.
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(hours.at(3).timestampMSecs, berlin).time(),
                 QTime(1, 0));
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(hours.at(4).timestampMSecs, berlin).time(),
                 QTime(3, 0));
    }

    void weeksBeginOnTheLocalesFirstDay_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("firstDay");
        // Days are numbered as in Qt, from 1 for Monday to 7 for Sunday.
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << 7;
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << 1;
    }

    void weeksBeginOnTheLocalesFirstDay()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, firstDay);
        pin(QStringLiteral("2025-03-05T15:40:00"), "UTC", locale); // a Wednesday
        storeEvents({now() - 30 * day, now() - 2 * hour});
        auto usage = launch();
        const UsageExportData data = usage->exportUsageData();
        // The older event is from 3 February. A span of 30 days touches five or six weeks,
        // depending on where the first day of the week falls in it.
        QVERIFY(data.weeklyBuckets.size() == 5 || data.weeklyBuckets.size() == 6);
        for (const UsageBucketPoint &b : data.weeklyBuckets)
            QCOMPARE(QDateTime::fromMSecsSinceEpoch(b.timestampMSecs, QTimeZone::utc())
                         .date()
                         .dayOfWeek(),
                     firstDay);
        // The export gives 24 hours and 7 days, one less each than the chart's 25 and 8 points for
        // the same ranges; the current hour and today are still the last ones.
        QCOMPARE(data.hourlyBuckets.size(), 24);
        QCOMPARE(data.hourlyBuckets.last().timestampMSecs,
                 at(QStringLiteral("2025-03-05T15:00:00")));
        QCOMPARE(data.dailyBuckets.size(), 7);
        QCOMPARE(data.dailyBuckets.last().queryCount, 1);
        // The event list isn't cut to the days and hours of the buckets.
        QCOMPARE(data.eventDates, (QList<qint64>{now() - 30 * day, now() - 2 * hour}));
    }

    void hourBucketsStartOnTheLocalHourInHalfHourZones()
    {
        const QTimeZone kolkata("Asia/Kolkata");
        // The zone is five and a half hours ahead, so 10:00 there is 04:30 UTC. Rounding 10:40
        // down to a full hour of UTC would give 10:30 local time, and the events of 09:55 and
        // 10:05 would end up in one bucket.
        pin(QStringLiteral("2025-03-05T10:40:00"), "Asia/Kolkata");
        storeEvents({at(QStringLiteral("2025-03-05T10:05:00"), kolkata),
                     at(QStringLiteral("2025-03-05T09:55:00"), kolkata)});
        auto usage = launch();
        const QList<UsageBucketPoint> buckets = usage->queryBuckets(5);
        QCOMPARE(buckets.last(),
                 (UsageBucketPoint{at(QStringLiteral("2025-03-05T10:00:00"), kolkata), 1}));
        QCOMPARE(buckets.at(4).queryCount, 1);
    }

    // Day starts are Qt's own in every kind of zone: fixed offsets, daylight saving that
    // skips or repeats midnight, a skipped day, half-hour changes.
    void dayStartsAreQtsOwnInEveryZone()
    {
        // The offsets are in seconds: +5:30, -3:30 and +14:00.
        QList<QTimeZone> zones{QTimeZone::utc(), QTimeZone(19800), QTimeZone(-12600),
                               QTimeZone(50400)};
        const char *const named[] = {"Europe/Berlin", "America/Sao_Paulo",   "America/Havana",
                                     "Pacific/Apia",  "Australia/Lord_Howe", "America/Santiago",
                                     "Asia/Beirut"};
        for (const char *id : named) {
            // The system's zone data may lack a name; such a zone is left out and doesn't fail the
            // test.
            if (const QTimeZone zone(id); zone.isValid())
                zones.append(zone);
        }
        for (const QTimeZone &zone : std::as_const(zones)) {
            const UsageCalendar calendar(zone, Qt::Monday);
            // One calendar answers for every day of the five years in turn, so whatever it might
            // keep from one day to the next is tested as well.
            for (QDate date(2008, 1, 1); date < QDate(2013, 1, 1); date = date.addDays(1)) {
                const qint64 expected = date.startOfDay(zone).toMSecsSinceEpoch();
                // With 1,827 days in each zone, the message has to name the zone and the date that
                // failed.
                QVERIFY2(calendar.startOfDay(date) == expected,
                         qPrintable(zone.id() + ' ' + date.toString(Qt::ISODate)));
            }
            // Far outside the years above: the first day of year 1, a day that starts before the
            // Unix epoch and so gives a negative number, and the last day of year 9999.
            for (const QDate date : {QDate(1, 1, 1), QDate(1969, 12, 31), QDate(9999, 12, 31)})
                QCOMPARE(calendar.startOfDay(date), date.startOfDay(zone).toMSecsSinceEpoch());
        }
    }

    void theYearsDaysStartOnFirstJanuary()
    {
        pin(QStringLiteral("2025-01-01T08:00:00"));
        // Nine hours apart, but in two different years.
        storeEvents(
            {at(QStringLiteral("2024-12-31T22:00:00")), at(QStringLiteral("2025-01-01T07:00:00"))});
        auto usage = launch();
        QCOMPARE(usage->cachedDailyUsageCurrentYear(),
                 (QList<UsageDailyUsage>{{at(QStringLiteral("2025-01-01T00:00:00")), 1}}));
        QCOMPARE(usage->queryBuckets(24).size(), 25); // last year's still counts here
        // One bucket each for 31 December and today. The daily buckets don't go back beyond the
        // day of the oldest event, while a longer history fills all seven.
        QCOMPARE(usage->exportUsageData().dailyBuckets.size(), 2);
    }

    // The chart needs its time axis even without data, so its buckets come with zero counts. The
    // export and the daily list have nothing to show and stay empty.
    void anEmptyHistoryGivesZeroBucketsAndNoExport()
    {
        storeEvents({});
        auto usage = launch();
        const QList<UsageBucketPoint> buckets = usage->queryBuckets(24);
        QCOMPARE(buckets.size(), 25);
        QCOMPARE(buckets.first().timestampMSecs, at(QStringLiteral("2025-03-04T15:00:00")));
        for (const UsageBucketPoint &b : buckets)
            QCOMPARE(b.queryCount, 0);
        const UsageExportData data = usage->exportUsageData();
        QVERIFY(data.eventDates.isEmpty() && data.hourlyBuckets.isEmpty() &&
                data.dailyBuckets.isEmpty() && data.weeklyBuckets.isEmpty());
        QVERIFY(usage->cachedDailyUsageCurrentYear().isEmpty());
        // With no days there is no largest value, and 0 stands for it.
        QCOMPARE(usage->cachedMaxDailyUsageCurrentYear(), 0);
    }
};

LANTERNFOX_TEST_MAIN(TestDudavaUsageManager)
#include "tst_DudavaUsageManager.moc"
