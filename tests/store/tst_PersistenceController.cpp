/*
 * Checks the store's life as a whole: creating and indexing it, copying one from an earlier place,
 * opening it when it is damaged, held or unreadable, and writing it on the main thread or a writer
 * thread. Tests mostly go through the shared controller and the data services, then read the file
 * with a raw connection to see what was really committed. Cases that need a restart, a kill or a
 * fatal exit run in a child process, which is this same program told by an environment variable to
 * play the child and which reports by lines on stdout. Hooks set on the controller are static, so
 * tests that set them undo them with scope guards.
 */
#include "FieldOfEach.h"
#include "FullDisk.h"
#include "StoreTestSupport.h"
#include "TestEnvironment.h"

#include "core/StoredJsonValues.h"
#include "platform/UserDefaults.h"
#include "shell/LanguageHandler.h"
#include "store/ArtifactHistoryDataService.h"
#include "store/CDChatSession.h"
#include "store/ChatDataService.h"
#include "store/ImageGenerationDataService.h"
#include "store/PersistenceController.h"
#include "store/ProjectDataService.h"
#include "store/UnreadableChatArchive.h"
#include "store/WalCheckpointer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <thread>

using namespace StoreTest;

namespace {

// Set in the environment of a child process. It decides which half of the tests here runs and
// which skips itself.
const char *childVariable = "STORE_CHILD";
// Asks the child to start the file check before it opens the store.
const char *checkAheadVariable = "STORE_CHECK_AHEAD";

// An unreadable file gives a marker text instead of empty bytes, so a missing file cannot pass for
// an empty one in a comparison.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the folders on the way, so callers may name paths in folders that do not exist yet. A
// failed QVERIFY in here ends this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The conversation the kill test writes for chat n: 20 turns that a torn write would spoil.
QList<ChatMessage> conversation(int n)
{
    // Everything follows from n, so a reader can work out what a chat must contain from its number
    // alone, without a record of what was written.
    QList<ChatMessage> messages;
    for (int k = 0; k < 20; ++k) {
        ChatMessage m;
        m.role = k % 2 ? ChatMessage::MessageRole::assistant : ChatMessage::MessageRole::user;
        // The text is repeated 1 to 40 times, which varies the size of the rows: chat 1 repeats it
        // twice, chat 39 forty times, chat 40 once.
        m.content = QStringLiteral("chat %1 turn %2 ").arg(n).arg(k).repeated(1 + n % 40);
        if (k == 0) {
            ChatAttachment a;
            a.fileName = QStringLiteral("file%1.pdf").arg(n);
            a.fileSize = n;
            m.attachments.append(a);
        }
        messages.append(m);
    }
    return messages;
}

// Reduces messages to their texts, so comparisons of conversations ignore roles and attachments.
QStringList contents(const QList<ChatMessage> &messages)
{
    return TestSupport::fieldOfEach(messages, &ChatMessage::content);
}

// Runs raw SQL through SQLite itself, so a test can make files with tables the controller would
// not create.
void createForeignDatabase(const QString &path, const char *sql)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

class TestPersistenceController : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        // A child must find the folder as its parent left it; wiping here would delete the very
        // store it is started to read or open.
        if (isChild(childVariable))
            return;
        wipeDataFolder();
        UserDefaults::resetForTesting();
    }

    void firstLaunchCreatesAnEmptyStoreInTheBundleFolder()
    {
        // A child works on its parent's data folder and skipped the wipe, so tests meant for the
        // parent step aside there.
        if (isChild(childVariable))
            QSKIP("parent only");
        PersistenceController::shared();
        const QString expected = qEnvironmentVariable("XDG_DATA_HOME") +
                                 QStringLiteral("/com.lanternfox.desktop/BrindleDB.sqlite");
        QCOMPARE(PersistenceController::stableStoreURL(), expected);
        QVERIFY(QFileInfo(expected).isFile());
        RawConnection raw(expected);
        // The journal mode is kept in the database file, so a separate connection can read it
        // back.
        QCOMPARE(raw.column("PRAGMA journal_mode"), QStringList{QStringLiteral("wal")});
        QCOMPARE(
            raw.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
            (QStringList{QStringLiteral("CDArtifactHistoryItem"), QStringLiteral("CDChatSession"),
                         QStringLiteral("CDGeneratedImage"), QStringLiteral("CDProject")}));
        QCOMPARE(raw.column("SELECT name FROM pragma_table_info('CDChatSession') ORDER BY name"),
                 (QStringList{QStringLiteral("createdAt"), QStringLiteral("id"),
                              QStringLiteral("messagesJSON"), QStringLiteral("projectID"),
                              QStringLiteral("title")}));
        // The indexes the lists and look-ups need: dates order every list, chats are also
        // found by id and by project, and listed from an index of their summaries.
        const QStringList indexes{QStringLiteral("CDArtifactHistoryItem_createdAt"),
                                  QStringLiteral("CDChatSession_id"),
                                  QStringLiteral("CDChatSession_projectID"),
                                  QStringLiteral("CDChatSession_summary"),
                                  QStringLiteral("CDGeneratedImage_createdAt"),
                                  QStringLiteral("CDProject_createdAt")};
        const char *indexNames =
            "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name";
        QCOMPARE(raw.column(indexNames), indexes);
        // A store made before the indexes gets them when it is opened.
        PersistenceController::resetSharedForTesting();
        // Takes away two of the indexes through the raw connection while no shared controller is
        // open; the next call to shared() opens the file again and has to put them back.
        QVERIFY(raw.exec("DROP INDEX CDChatSession_id; DROP INDEX CDChatSession_summary"));
        PersistenceController::shared();
        QCOMPARE(raw.column(indexNames), indexes);
    }

    // The chats' lists read their summaries from an index alone: a row holds its conversation,
    // so reading rows reads pages of conversations. A store of the version that ordered lists
    // by a plain date index loses it for the summaries' index, or SQLite would keep using it.
    void chatListsReadOnlyTheSummariesIndex()
    {
        if (isChild(childVariable))
            QSKIP("parent only");
        PersistenceController::shared();
        const QString path = PersistenceController::stableStoreURL();
        PersistenceController::resetSharedForTesting();
        RawConnection raw(path);
        // Gives the file the shape of the earlier version: without the summaries' index and with
        // the plain date index in its place. The controller is closed before, so its next opening
        // meets this as an existing store.
        QVERIFY(raw.exec("DROP INDEX CDChatSession_summary;"
                         "CREATE INDEX CDChatSession_createdAt ON CDChatSession (createdAt DESC)"));
        PersistenceController::shared();
        QCOMPARE(raw.column("SELECT count(*) FROM sqlite_master WHERE name = "
                            "'CDChatSession_createdAt'"),
                 QStringList{QStringLiteral("0")});
        // The lists' query: every chat but its conversation, newest first, equal times in
        // store order.
        const QString plan =
            raw.column("EXPLAIN QUERY PLAN SELECT rowid, id, title, createdAt, projectID FROM "
                       "CDChatSession WHERE id IS NULL OR id NOT IN (SELECT value FROM "
                       "json_each('[]')) ORDER BY createdAt DESC, rowid LIMIT 50",
                       3) // the plan's detail
                .join(QLatin1Char('\n'));
        // SQLite says COVERING INDEX in a plan when the query is answered from the index alone.
        // Add a column to the lists' query that the index lacks and the word disappears, along
        // with the gain.
        QVERIFY2(plan.contains(QStringLiteral("COVERING INDEX CDChatSession_summary")),
                 qPrintable(plan));
    }

    // Works on path texts alone, so no files are needed. The order matters, since the copy takes
    // the first candidate that exists. The generic name and an empty one both give the three
    // generic paths; another name adds three of its own after them.
    void legacyCandidatesFollowTheBundleName()
    {
        const QString s = QStringLiteral("/data");
        const QStringList generic{QStringLiteral("/data/Brindle/BrindleDB.sqlite"),
                                  QStringLiteral("/data/Brindle/Brindle.sqlite"),
                                  QStringLiteral("/data/Brindle.sqlite")};
        QCOMPARE(PersistenceController::legacyStoreCandidates(s, QStringLiteral("Brindle")),
                 generic);
        QCOMPARE(PersistenceController::legacyStoreCandidates(s, QString()), generic);
        const QStringList named =
            generic + QStringList{QStringLiteral("/data/lanternfox/BrindleDB.sqlite"),
                                  QStringLiteral("/data/lanternfox/lanternfox.sqlite"),
                                  QStringLiteral("/data/lanternfox.sqlite")};
        QCOMPARE(PersistenceController::legacyStoreCandidates(s, QStringLiteral("lanternfox")),
                 named);
    }

    void legacyCopy_data()
    {
        QTest::addColumn<QStringList>("files"); // relative to the data folder
        QTest::addColumn<QString>("bundleName");
        QTest::addColumn<QString>("source");         // empty: nothing copied
        QTest::addColumn<QStringList>("companions"); // suffixes expected at the store

        QTest::newRow("no legacy store") << QStringList{} << "lanternfox"
                                         << "" << QStringList{};
        // Companions are optional one by one: a log without its shared index is copied as it is.
        QTest::newRow("root file with wal, no shm")
            << QStringList{"Brindle.sqlite", "Brindle.sqlite-wal"} << "lanternfox"
            << "Brindle.sqlite" << QStringList{"-wal"};
        QTest::newRow("Brindle folder first")
            << QStringList{"Brindle.sqlite", "Brindle/BrindleDB.sqlite",
                           "Brindle/BrindleDB.sqlite-shm", "Brindle/BrindleDB.sqlite-wal"}
            << "lanternfox"
            << "Brindle/BrindleDB.sqlite" << QStringList{"-shm", "-wal"};
        QTest::newRow("old name in Brindle folder before root")
            << QStringList{"Brindle.sqlite", "Brindle/Brindle.sqlite"} << "lanternfox"
            << "Brindle/Brindle.sqlite" << QStringList{};
        QTest::newRow("generic names before the bundle's")
            << QStringList{"lanternfox/BrindleDB.sqlite", "Brindle.sqlite"} << "lanternfox"
            << "Brindle.sqlite" << QStringList{};
        // The files are listed with the later candidate first, so the expected source follows from
        // the candidates' order and not from the order of creation.
        QTest::newRow("bundle folder with the store name")
            << QStringList{"lanternfox/lanternfox.sqlite", "lanternfox/BrindleDB.sqlite"}
            << "lanternfox"
            << "lanternfox/BrindleDB.sqlite" << QStringList{};
        QTest::newRow("bundle-named file in the data folder")
            << QStringList{"lanternfox.sqlite", "lanternfox.sqlite-shm"} << "lanternfox"
            << "lanternfox.sqlite" << QStringList{"-shm"};
        QTest::newRow("no bundle name, no bundle candidates")
            << QStringList{"lanternfox.sqlite"} << ""
            << "" << QStringList{};
        // Writing the inner file makes Brindle.sqlite a folder. The path exists, but only a
        // regular file counts as a store.
        QTest::newRow("a folder is not a store")
            << QStringList{"Brindle.sqlite/inner"} << "lanternfox"
            << "" << QStringList{};
    }

    void legacyCopy()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, bundleName);
        QFETCH(QString, source);
        QFETCH(QStringList, companions);
        QTemporaryDir data, stable;
        // Each file contains its own relative path. Whatever ends up at the store's place
        // therefore names the file it was copied from.
        for (const QString &f : files)
            writeFile(data.filePath(f), f.toUtf8());
        const QString store = stable.filePath(QStringLiteral("bundle/BrindleDB.sqlite"));
        // A log left beside a missing database. It must not stay next to a copied store, because
        // SQLite would take it for that store's own log.
        writeFile(store + QStringLiteral("-wal"), "stale companion of no store");

        PersistenceController::migrateLegacyStoreIfNeeded(store, data.path(), bundleName);

        if (source.isEmpty()) {
            QVERIFY(!QFileInfo::exists(store));
        } else {
            QCOMPARE(readFile(store), source.toUtf8());
            // Checks both ways: a companion of the source is there, and one the source lacks is
            // not, which also covers the stale log written above.
            QCOMPARE(QFileInfo::exists(store + QStringLiteral("-wal")),
                     companions.contains("-wal"));
            QCOMPARE(QFileInfo::exists(store + QStringLiteral("-shm")),
                     companions.contains("-shm"));
            for (const QString &suffix : companions)
                QCOMPARE(readFile(store + suffix), (source + suffix).toUtf8());
        }
        for (const QString &f : files) // copied, never moved
            QCOMPARE(readFile(data.filePath(f)), f.toUtf8());
    }

    // As soon as a store exists, nothing is copied, not even the legacy log: put beside the
    // current database, it would belong to another file.
    void existingStoreIsNeverReplaced()
    {
        QTemporaryDir data, stable;
        writeFile(data.filePath(QStringLiteral("Brindle.sqlite")), "legacy");
        writeFile(data.filePath(QStringLiteral("Brindle.sqlite-wal")), "legacy wal");
        const QString store = stable.filePath(QStringLiteral("BrindleDB.sqlite"));
        writeFile(store, "current");
        PersistenceController::migrateLegacyStoreIfNeeded(store, data.path(),
                                                          QStringLiteral("lanternfox"));
        QCOMPARE(readFile(store), QByteArray("current"));
        QVERIFY(!QFileInfo::exists(store + QStringLiteral("-wal")));
    }

    // A legacy store that does not fit on the disk: no part of it is copied (no database for a
    // fresh store to stand in, no log of it beside one), its files stay, and the reason says
    // why, for the start to stop with.
    void aLegacyStoreThatDoesNotFitIsNotCopied_data()
    {
        QTest::addColumn<int>("databaseBytes");
        QTest::addColumn<int>("logBytes");
        QTest::newRow("the database does not fit") << 200000 << 100;
        QTest::newRow("its log does not fit") << 100 << 200000;
    }

    void aLegacyStoreThatDoesNotFitIsNotCopied()
    {
        LANTERNFOX_ON_FULL_DISK();
        QFETCH(int, databaseBytes);
        QFETCH(int, logBytes);
        QTemporaryDir data, stable;
        const QMap<QString, QByteArray> legacy{
            {data.filePath(QStringLiteral("Brindle.sqlite")), QByteArray(databaseBytes, 'd')},
            {data.filePath(QStringLiteral("Brindle.sqlite-wal")), QByteArray(logBytes, 'w')}};
        for (auto it = legacy.cbegin(); it != legacy.cend(); ++it)
            writeFile(it.key(), it.value());
        const QString store = stable.filePath(QStringLiteral("bundle/BrindleDB.sqlite"));
        // 64 * 1024 is 65,536 bytes, which lies between the two sizes used, 100 and 200,000. In
        // each row one file fits and the other does not. The legacy files are written before this,
        // while there is still room.
        QVERIFY(TestSupport::FullDisk::fill(64 * 1024));

        QString error;
        QVERIFY(!PersistenceController::migrateLegacyStoreIfNeeded(
            store, data.path(), QStringLiteral("lanternfox"), &error));
        QVERIFY2(
            error.startsWith(QStringLiteral("the store of an earlier version could not be copied")),
            qPrintable(error));
        // When only the log fails to fit, the database has already had room to be copied, so an
        // empty folder shows that this part was taken back too.
        QCOMPARE(QDir(QFileInfo(store).path()).entryList(QDir::Files), QStringList());
        for (auto it = legacy.cbegin(); it != legacy.cend(); ++it)
            QCOMPARE(readFile(it.key()), it.value());
    }

    void legacyStoreIsCopiedAndOpenedOnFirstUse()
    {
        if (isChild(childVariable))
            QSKIP("parent only");
        // Writes a real store first and then moves it to a legacy place, so that the copy is
        // judged by opening it and not just by its bytes.
        ChatDataService::shared().saveSession(uuid(1), QStringLiteral("old chat"), conversation(1),
                                              at(10), std::nullopt);
        // Closing must come before the rename. SQLite folds its log into the database when the
        // last connection closes, so the one file moved holds the whole chat; the check for a
        // missing log below confirms it.
        PersistenceController::resetSharedForTesting();
        const QString stable = PersistenceController::stableStoreURL();
        const QString legacy =
            PersistenceController::applicationSupportFolder() + QStringLiteral("/Brindle.sqlite");
        QVERIFY(QFile::rename(stable, legacy));
        QVERIFY(!QFileInfo::exists(stable + QStringLiteral("-wal")));

        // This is the first use after the reset. It opens the shared controller, which finds no
        // store at its own place and copies the legacy one.
        const auto chat = ChatDataService::shared().loadSession(uuid(1));
        QVERIFY(chat);
        QCOMPARE(chat->title, QStringLiteral("old chat"));
        QVERIFY(QFileInfo(stable).isFile());
        QVERIFY(QFileInfo(legacy).isFile());
    }

    // A save after the frame is written on the writer thread: the main thread goes on (its
    // events run, reads see the chat), and a save asked meanwhile is written after it.
    void backgroundWritesLeaveTheMainThreadFreeAndLandInOrder()
    {
        if (isChild(childVariable))
            QSKIP("parent only");
        PersistenceController &store = PersistenceController::shared();
        const QString path = PersistenceController::stableStoreURL();
        // The writer thread signals entered as it begins a write and then waits on release. That
        // lets the test hold a write open for as long as it needs and let exactly one go at a
        // time.
        QSemaphore entered, release;
        QMutex mutex;
        QStringList fileBefore; // the file's titles as each write begins
        // Runs on the writer thread, hence a raw connection of its own and a lock around the list.
        // Returning true lets the write go on.
        PersistenceController::setWriteGateForTesting([&](QString *) {
            {
                RawConnection raw(path);
                QMutexLocker lock(&mutex);
                fileBefore.append(raw.column("SELECT title FROM CDChatSession").join(','));
            }
            entered.release();
            release.acquire();
            return true;
        });
        // Holds the saves that would follow a frame, so the test itself decides when the frame has
        // been shown.
        QList<std::function<void()>> scheduled;
        PersistenceController::setSaveScheduler(
            [&](std::function<void()> save) { scheduled.append(std::move(save)); });
        // Declared after the semaphores and lists, so it runs before they are destroyed. The hooks
        // capture these by reference and must be gone first.
        const auto restore = qScopeGuard([] {
            PersistenceController::setWriteGateForTesting({});
            PersistenceController::setSaveScheduler(nullptr);
        });
        ChatDataService &chats = ChatDataService::shared();

        chats.saveSessionAfterFrame(uuid(1), QStringLiteral("first"), conversation(1), at(10),
                                    std::nullopt);
        scheduled.takeFirst()(); // the frame is on screen
        QTRY_VERIFY(entered.available() > 0);
        entered.acquire();
        QVERIFY(store.viewContext().isSavingInBackground());
        bool eventRan = false;
        // The timer can fire only if the main thread turns its event loop while the writer is
        // still held in the gate.
        QTimer::singleShot(0, this, [&] { eventRan = true; });
        QTRY_VERIFY(eventRan);
        // The file holds no chat yet, so this title and the summary below must come from the
        // changes in memory.
        QCOMPARE(chats.loadSession(uuid(1))->title, QStringLiteral("first"));
        QCOMPARE(chats.loadChatSummaries().size(), 1);

        chats.saveSessionAfterFrame(uuid(1), QStringLiteral("second"), conversation(1), at(10),
                                    std::nullopt);
        // Asked for while the first write is still held: the new title must be readable at once,
        // yet wait its turn for the file.
        scheduled.takeFirst()();
        QCOMPARE(chats.loadSession(uuid(1))->title, QStringLiteral("second"));
        // Lets the first write finish. Only then may the second one reach the gate and signal
        // entered again.
        release.release();
        QTRY_VERIFY(entered.available() > 0);
        entered.acquire(); // the second write, once the first has ended
        release.release();
        QTRY_VERIFY(!store.viewContext().isSavingInBackground());
        QVERIFY(!store.viewContext().hasChanges());
        // The first write found no titles and the second found "first". So the second began after
        // the first had landed, and the two were neither merged nor swapped.
        QCOMPARE(fileBefore, (QStringList{QString(), QStringLiteral("first")}));
        RawConnection raw(path);
        QCOMPARE(raw.column("SELECT title FROM CDChatSession"), QStringList{"second"});
        QCOMPARE(contents(chats.loadSession(uuid(1))->messages), contents(conversation(1)));
    }

    // Chats saved one after another, on the main thread or by the writer thread: the
    // write-ahead log stays near the length at which it is copied back, not growing with the
    // run (2,000 saves once left it three times as large as the store, and filled a small
    // disk), and the store holds every chat.
    void savingChatsInARowKeepsTheLogSmall_data()
    {
        QTest::addColumn<bool>("background");
        QTest::newRow("on the main thread") << false;
        QTest::newRow("by the writer thread") << true;
    }

    // Both rows save the same 2,000 chats and differ only in the thread that writes. The log is
    // measured after each save, because its length at the end would not show a peak on the way.
    void savingChatsInARowKeepsTheLogSmall()
    {
        if (isChild(childVariable))
            QSKIP("parent only");
        QFETCH(bool, background);
        PersistenceController &store = PersistenceController::shared();
        const QString path = PersistenceController::stableStoreURL();
        ChatDataService &chats = ChatDataService::shared();
        // Each save is handed to the writer thread here, not after a frame.
        PersistenceController::setSaveScheduler([](std::function<void()>) {});
        const auto restore = qScopeGuard([] { PersistenceController::setSaveScheduler(nullptr); });
        constexpr int count = 2000;
        qint64 longestLog = 0;
        for (int n = 1; n <= count; ++n) {
            const QString title = QStringLiteral("chat %1").arg(n);
            if (background) {
                QVERIFY(chats.saveSessionAfterFrame(uuid(n), title, conversation(n), at(10),
                                                    std::nullopt));
                // Saves are asked for without waiting for the one before, so the writer thread can
                // fall behind the loop, as it might in a busy program.
                QVERIFY(store.saveInBackground());
            } else {
                QVERIFY(chats.saveSession(uuid(n), title, conversation(n), at(10), std::nullopt));
            }
            longestLog = std::max(longestLog, QFileInfo(path + QStringLiteral("-wal")).size());
        }
        // The last write may still be under way when the loop ends; counting rows before it has
        // landed would come out short.
        QTRY_VERIFY(!store.viewContext().isSavingInBackground());
        QVERIFY(!store.viewContext().hasChanges());

        RawConnection raw(path);
        const qint64 frame = raw.column("PRAGMA page_size").value(0).toLongLong() +
                             24; // a page and its frame header
        // Allows 100 pages beyond the threshold for a save that crosses it. With pages of 4,096
        // bytes a frame is 4,120 bytes, so the allowance is 412,000 bytes.
        const qint64 bound = (WalCheckpointer::pagesBeforeOwnCopy + 100) * frame;
        QVERIFY2(longestLog <= bound, qPrintable(QStringLiteral("log %1 bytes, store %2")
                                                     .arg(longestLog)
                                                     .arg(QFileInfo(path).size())));
        QCOMPARE(raw.column("SELECT count(*) FROM CDChatSession"),
                 QStringList{QString::number(count)});
    }

    // A background write that fails is told as any failed save, once, and nothing of it is
    // lost: the chat stays pending and readable, and the next save writes it.
    void aFailedBackgroundWriteIsToldAndKept()
    {
        if (isChild(childVariable))
            QSKIP("parent only");
        PersistenceController &store = PersistenceController::shared();
        QStringList told;
        PersistenceController::setSaveFailurePresenter(
            [&](const QString &reason) { told.append(reason); });
        // Returning false with a reason makes each background write fail as if SQLite had refused
        // it, with no need for a disk that is really full.
        PersistenceController::setWriteGateForTesting([](QString *reason) {
            *reason = QStringLiteral("The disk is full.");
            return false;
        });
        // Runs the save at once, so each call below leads straight to a background write.
        PersistenceController::setSaveScheduler([](std::function<void()> save) { save(); });
        const auto restore = qScopeGuard([] {
            PersistenceController::setWriteGateForTesting({});
            PersistenceController::setSaveScheduler(nullptr);
            PersistenceController::setSaveFailurePresenter({});
        });
        ChatDataService &chats = ChatDataService::shared();
        chats.saveSessionAfterFrame(uuid(2), QStringLiteral("kept"), conversation(2), at(11),
                                    std::nullopt);
        QTRY_COMPARE(told, QStringList{"The disk is full."});
        QTRY_VERIFY(!store.viewContext().isSavingInBackground());
        // Changes the same chat while the failure lasts. This attempt fails too, but the user has
        // already been told and must not be told again.
        chats.saveSessionAfterFrame(uuid(2), QStringLiteral("kept again"), conversation(2), at(11),
                                    std::nullopt);
        QTRY_VERIFY(!store.viewContext().isSavingInBackground());
        QCOMPARE(told.size(), 1); // told once until a save succeeds
        QVERIFY(store.viewContext().hasChanges());
        QCOMPARE(chats.loadSession(uuid(2))->title, QStringLiteral("kept again"));
        RawConnection raw(PersistenceController::stableStoreURL());
        QCOMPARE(raw.column("SELECT count(*) FROM CDChatSession"), QStringList{"0"});

        // With the gate gone, nothing is edited again: the save writes what stayed pending, which
        // is the later title and not the first one.
        PersistenceController::setWriteGateForTesting({});
        QVERIFY(store.saveInBackground());
        QTRY_VERIFY(!store.viewContext().isSavingInBackground());
        QVERIFY(!store.viewContext().hasChanges());
        QCOMPARE(raw.column("SELECT title FROM CDChatSession"), QStringList{"kept again"});
        QCOMPARE(told.size(), 1);
    }

    // A new row is in the file before the main thread hears its write has ended: it is listed
    // once meanwhile, and a row deleted while it was written stays deleted.
    void aRowWrittenMeanwhileIsListedOnce_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::newRow("kept") << false;
        QTest::newRow("removed while written") << true;
    }

    // For a moment the new row is both in the file and among the context's changes. A fetch that
    // simply added the two together would list it twice, or bring back a row already removed.
    void aRowWrittenMeanwhileIsListedOnce()
    {
        if (isChild(childVariable))
            QSKIP("parent only");
        QFETCH(bool, removed);
        PersistenceController &store = PersistenceController::shared();
        ObjectContext &context = store.viewContext();
        QSemaphore entered, release;
        // Holds the background write at its start, so that the row can be removed after the write
        // was handed over but before it reaches the file.
        PersistenceController::setWriteGateForTesting([&](QString *) {
            entered.release();
            release.acquire();
            return true;
        });
        const auto restore = qScopeGuard([] { PersistenceController::setWriteGateForTesting({}); });
        ChatDataService::shared().saveSession(uuid(4), QStringLiteral("older"), {}, at(9),
                                              std::nullopt);

        // Inserted through the context instead of the chat service, since the test needs the
        // handle for the removal.
        CDChatSession row = context.insert<CDChatSession>();
        row.setId(uuid(5));
        row.setTitle(QStringLiteral("new"));
        row.setCreatedAt(at(12));
        row.setMessagesJSON(QByteArray("[]"));
        QVERIFY(store.saveInBackground());
        // Waiting this way turns the event loop, so it belongs here, before the write is let go;
        // later it would let the end of the write be heard.
        QTRY_VERIFY(entered.available() > 0);
        entered.acquire();
        // Too late for the write under way, which still puts the row into the file. The removal
        // stays pending until the next save.
        if (removed)
            context.remove(row);
        release.release();
        // Without turning the event loop, so that the end of the write is not heard yet.
        RawConnection raw(PersistenceController::stableStoreURL());
        // Watches the file through the raw connection instead of waiting for a signal. The limit
        // of one minute keeps a write that does not arrive from hanging the test.
        QDeadlineTimer deadline(std::chrono::minutes(1));
        while (raw.column("SELECT count(*) FROM CDChatSession WHERE title = 'new'") !=
                   QStringList{"1"} &&
               !deadline.hasExpired())
            QThread::yieldCurrentThread();
        // Proves that the test is in the moment it wants: the row is in the file, but the main
        // thread still takes the write to be running.
        QVERIFY(context.isSavingInBackground());
        // Newest first, so the new row at 12 stands before the older one at 9; when removed, it
        // must be missing although the file has it.
        const QStringList expected = removed ? QStringList{"older"} : QStringList{"new", "older"};
        const auto listed = [&] {
            const auto rows = context.fetch<CDChatSession>(
                FetchRequest::all().newestFirst().deferringBinaryValues());
            QStringList titles;
            for (const CDChatSession &chat : *rows)
                titles.append(chat.title());
            return titles;
        };
        QCOMPARE(listed(), expected);

        // Now the end of the write is heard. The list must read the same before and after.
        QTRY_VERIFY(!context.isSavingInBackground());
        QCOMPARE(listed(), expected);
        // Writes the removal that came too late for the background write, and has nothing to do
        // when the row was kept.
        QVERIFY(store.save());
        QVERIFY(!context.hasChanges());
        QCOMPARE(raw.column("SELECT title FROM CDChatSession ORDER BY createdAt DESC"), expected);
    }

    void storeWrittenByOneProcessReadsBackInAnother()
    {
        if (isChild(childVariable))
            QSKIP("parent only");
        ChatDataService &chats = ChatDataService::shared();
        ProjectDataService &projects = ProjectDataService::shared();
        // The spaces are deliberate: the child expects the name to come back trimmed to "Work".
        const QUuid project = projects.createProject(QStringLiteral("  Work  "));
        chats.saveSession(uuid(1), QStringLiteral("first"), conversation(1), at(10), project);
        chats.saveSession(uuid(2), QStringLiteral("second"), conversation(2), at(11), std::nullopt);
        // Saved and deleted again, so the child must find two chats and not three.
        chats.saveSession(uuid(3), QStringLiteral("gone"), {}, at(12), std::nullopt);
        chats.deleteSession(uuid(3));
        // Chat 2 was saved without a project and gets one by this separate call; the child checks
        // that the assignment was stored as well.
        projects.assignChat(uuid(2), project);
        // Archived chats are kept in the settings and not in the store. Both chats belong to the
        // project, but its count must leave out this one and come to 1.
        UserDefaults::settingsSuite().setValue(QStringLiteral("archivedChatIDs"),
                                               QVariantList{StoredJsonValues::uuidText(uuid(2))});

        PersistedArtifactHistoryItem item;
        item.id = uuid(20);
        item.createdAt = at(9, 30, 250);
        item.toolID = QStringLiteral("json");
        item.outputText = QStringLiteral("{}");
        item.selectedOptions = {{QStringLiteral("indent"), QStringLiteral("2")}};
        ArtifactHistoryDataService().save(item);
        PersistedGeneratedImage image;
        image.id = uuid(30);
        image.createdAt = at(8);
        image.originalPrompt = QStringLiteral("a fox");
        image.references = {{QStringLiteral("file:///tmp/a.png"), std::nullopt}};
        image.generationTime = 2.5;
        ImageGenerationDataService().save(image);

        QProcess child;
        // Starts this program again with just the named test function. A failed comparison in the
        // child gives a nonzero exit code, and its output becomes the message here.
        startChild(child, childVariable, QStringLiteral("childReadsWhatTheParentWrote"));
        QVERIFY(child.waitForFinished(60000));
        QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());
    }

    // Reads with a fresh process, so nothing can come from the parent's memory. The values
    // expected here mirror those the parent wrote; change both together.
    void childReadsWhatTheParentWrote()
    {
        if (!isChild(childVariable))
            QSKIP("run by storeWrittenByOneProcessReadsBackInAnother");
        const QList<RecentChat> all = ChatDataService::shared().loadAllSessions();
        QCOMPARE(all.size(), 2);
        // Chats come newest first: the second at 11, then the first at 10.
        QCOMPARE(all.at(0).title, QStringLiteral("second"));
        QCOMPARE(contents(all.at(0).messages), contents(conversation(2)));
        QCOMPARE(all.at(1).createdAt, at(10));
        QCOMPARE(all.at(1).messages.first().attachments.first().fileName,
                 QStringLiteral("file1.pdf"));
        const QList<Project> projects = ProjectDataService::shared().loadAllProjects();
        QCOMPARE(projects.size(), 1);
        QCOMPARE(projects.first().name, QStringLiteral("Work"));
        QCOMPARE(projects.first().chatCount, 1); // chat 2 is archived
        QCOMPARE(all.at(0).projectID, std::optional<QUuid>(projects.first().id));

        const auto items = ArtifactHistoryDataService().loadAll();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().createdAt, at(9, 30, 250));
        QCOMPARE(items.first().selectedOptions.value(QStringLiteral("indent")),
                 QStringLiteral("2"));
        const auto images = ImageGenerationDataService().loadAll();
        QCOMPARE(images.size(), 1);
        QCOMPARE(images.first().generationTime, std::optional<double>(2.5));
        QCOMPARE(images.first().references.first().localURL,
                 std::optional<QString>(QStringLiteral("file:///tmp/a.png")));
    }

    // Kills a process in the middle of saving, three times on the same store, and checks after
    // each round that every chat reported as saved is there and that each chat found is whole.
    void killedWriterLeavesAReadableStore()
    {
        if (isChild(childVariable))
            QSKIP("parent only");
        int reported = 0;
        for (int round = 0; round < 3; ++round) {
            // Lets go of the parent's own controller, opened to read the round before, so that the
            // child writes alone and the parent opens the file afresh after the kill.
            PersistenceController::resetSharedForTesting();
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Rounds number their chats from 0, 1000 and 2000, so ids do not meet while a round
            // saves fewer than a thousand chats, and the reported counts can be added up.
            env.insert(QStringLiteral("STORE_CHILD_START"), QString::number(round * 1000));
            startChild(child, childVariable, QStringLiteral("childSavesUntilKilled"), env);
            QVERIFY(child.waitForStarted());
            int saved = 0;
            // The rounds are killed after at least 15, 25 and 35 reported saves, which moves the
            // kill to different points in the life of the log.
            while (saved < 15 + 10 * round) {
                QVERIFY2(child.waitForReadyRead(30000), "the child stopped saving");
                while (child.canReadLine()) {
                    if (child.readLine().startsWith("saved "))
                        ++saved;
                }
            }
            ::kill(pid_t(child.processId()), SIGKILL);
            // SIGKILL gives the process no chance to close the store, so the database and its log
            // stay just as they were at that moment.
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            // Lines printed before the kill may still wait in the pipe. They are reports like the
            // others and must be counted.
            while (child.canReadLine()) {
                if (child.readLine().startsWith("saved "))
                    ++saved;
            }
            reported += saved;

            // There can be more chats than reports, since a child may be killed after a save and
            // before printing it. Fewer would mean a lost save.
            const QList<RecentChat> chats = ChatDataService::shared().loadAllSessions();
            // Every reported save reached the file.
            QVERIFY2(chats.size() >= reported,
                     qPrintable(QStringLiteral("%1 < %2").arg(chats.size()).arg(reported)));
            for (const RecentChat &chat : chats) {
                // "chat 1007" gives 1007, from which the id and the whole conversation are worked
                // out again and compared. A torn row would differ.
                const int n = chat.title.section(QLatin1Char(' '), 1).toInt();
                QCOMPARE(chat.id, uuid(n));
                QCOMPARE(contents(chat.messages), contents(conversation(n)));
            }
            // No archive of unreadable chats may appear: a kill should not leave a conversation
            // that has to be set aside.
            QVERIFY(!QFileInfo::exists(UnreadableChatArchive::folder()));
        }
    }

    void childSavesUntilKilled()
    {
        if (!isChild(childVariable))
            QSKIP("run by killedWriterLeavesAReadableStore");
        const int start = qEnvironmentVariableIntValue("STORE_CHILD_START");
        ChatDataService &chats = ChatDataService::shared();
        // The loop has no end; only the parent's kill stops it.
        for (int n = start;; ++n) {
            chats.saveSession(uuid(n), QStringLiteral("chat %1").arg(n), conversation(n),
                              at(0).addSecs(n), std::nullopt);
            // Rewriting the chat before lets the kill hit updates of existing rows as well as
            // inserts. The first pass has no earlier chat to rewrite.
            if (n > start) // and rewrite the previous one in place
                chats.saveSession(uuid(n - 1), QStringLiteral("chat %1").arg(n - 1),
                                  conversation(n - 1), at(0).addSecs(n - 1), std::nullopt);
            // Printed only after both saves have returned, so each line tells the parent that this
            // chat must be found later.
            std::printf("saved %d\n", n);
            // Output to a pipe is buffered. Without the flush the parent would see the reports
            // late and in lumps, and those still in the buffer would be lost with the kill.
            std::fflush(stdout);
        }
    }

    // A damaged store is set aside untouched, what can be read comes back in a fresh store,
    // and the user hears once how many chats came back and where the damaged copy lies.
    void damagedStoreIsRecovered_data()
    {
        QTest::addColumn<QString>("file"); // relative to the data folder
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<int>("minChats");
        QTest::addColumn<int>("maxChats");
        QTest::addColumn<bool>("checkedAhead"); // the child starts the check before opening
        const QString stable = QStringLiteral("com.lanternfox.desktop/BrindleDB.sqlite");
        // Each kind of damage is met twice, as the opening's own check finds it and as a check
        // begun beforehand does.
        for (const bool ahead : {false, true}) {
            const char *suffix = ahead ? ", checked ahead" : "";
            QTest::addRow("garbage%s", suffix)
                << stable << QByteArray("garbage") << 0 << 0 << ahead;
            // Half the file is gone, so neither none nor all of the 60 chats may come back; how
            // many exactly depends on where their pages lie.
            QTest::addRow("truncated%s", suffix)
                << stable << QByteArray("truncated") << 1 << 59 << ahead;
            QTest::addRow("extra column%s", suffix)
                << stable << QByteArray("extra") << 2 << 2 << ahead;
            // The fault lies in the project table, which lacks createdAt, so the one chat in its
            // sound table must still be recovered.
            QTest::addRow("a table without an attribute%s", suffix)
                << stable << QByteArray("column") << 1 << 1 << ahead;
            // Lies at a legacy place, so it is copied to the store's place first and turns out to
            // be unusable there.
            QTest::addRow("legacy file with other tables%s", suffix)
                << "Brindle.sqlite" << QByteArray("foreign") << 0 << 0 << ahead;
        }
    }

    void damagedStoreIsRecovered()
    {
        if (isChild(childVariable))
            QSKIP("parent only");
        QFETCH(QString, file);
        QFETCH(QByteArray, kind);
        QFETCH(int, minChats);
        QFETCH(int, maxChats);
        QFETCH(bool, checkedAhead);
        const QString path = PersistenceController::applicationSupportFolder() + '/' + file;
        if (kind == "garbage") {
            writeFile(path,
                      QByteArray("This is not a database, but a user's file. ").repeated(200));
        } else if (kind == "truncated") {
            for (int n = 0; n < 60; ++n)
                ChatDataService::shared().saveSession(uuid(n), QStringLiteral("chat %1").arg(n),
                                                      conversation(n), at(0).addSecs(n),
                                                      std::nullopt);
            // Closes the store before the cut, which lets SQLite bring the log into the file.
            // Otherwise chats could survive in the log and hide the damage.
            PersistenceController::resetSharedForTesting();
            QFile f(path);
            QVERIFY(f.resize(f.size() / 2));
        } else if (kind == "foreign") {
            createForeignDatabase(path, "CREATE TABLE ZCDCHATSESSION (Z_PK INTEGER, ZTITLE TEXT);"
                                        "INSERT INTO ZCDCHATSESSION VALUES (1, 'kept');");
        } else if (kind == "extra") {
            // Every expected column is present and one more besides. Both chats have no
            // conversation (NULL), and they must still be counted as recovered.
            createForeignDatabase(
                path, "CREATE TABLE CDChatSession (id, title, createdAt, messagesJSON, projectID, "
                      "extra);"
                      "INSERT INTO CDChatSession VALUES ('{00000000-0000-0000-0000-000000000001}',"
                      " 'one', 1.0, NULL, NULL, 'x'), ('{00000000-0000-0000-0000-000000000002}',"
                      " 'two', 2.0, NULL, NULL, 'y');"
                      "CREATE TABLE CDProject (id, name, createdAt);"
                      "CREATE TABLE CDGeneratedImage (id, createdAt, detailsJSON);"
                      "CREATE TABLE CDArtifactHistoryItem (id, createdAt, detailsJSON);");
        } else {
            createForeignDatabase(
                path, "CREATE TABLE CDChatSession (id, title, createdAt, messagesJSON, projectID);"
                      "INSERT INTO CDChatSession VALUES ('{00000000-0000-0000-0000-000000000001}',"
                      " 'one', 1.0, NULL, NULL);"
                      "CREATE TABLE CDProject (id, name);"
                      "CREATE TABLE CDGeneratedImage (id, createdAt, detailsJSON);"
                      "CREATE TABLE CDArtifactHistoryItem (id, createdAt, detailsJSON);");
        }
        // Taken before a child touches the file, to compare with the copy set aside.
        const QByteArray before = readFile(path);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (checkedAhead)
            env.insert(QString::fromLatin1(checkAheadVariable), QStringLiteral("1"));
        // The first start recovers and says so; the second opens the fresh store and must keep
        // quiet.
        for (int start = 0; start < 2; ++start) {
            QProcess child;
            startChild(child, childVariable, QStringLiteral("childOpensTheStore"), env);
            QVERIFY(child.waitForFinished(60000));
            const QString out = QString::fromUtf8(child.readAllStandardOutput());
            QVERIFY2(child.exitCode() == 0,
                     qPrintable(out + QString::fromUtf8(child.readAllStandardError())));
            QVERIFY2(out.contains(QStringLiteral("OPENED")), qPrintable(out));
            // Reads the child's report: the number of chats recovered, then the path of the
            // damaged copy up to the end of the line.
            const QRegularExpression told(QStringLiteral("RECOVERED (\\d+) (.*)\n"));
            const QRegularExpressionMatch m = told.match(out);
            if (start == 1) { // told once: the next start opens the fresh store
                QVERIFY2(!m.hasMatch(), qPrintable(out));
                break;
            }
            QVERIFY2(m.hasMatch(), qPrintable(out));
            const int chats = m.captured(1).toInt();
            QVERIFY2(chats >= minChats && chats <= maxChats, qPrintable(out));
            // The number told to the user must equal the number the child really loads afterwards.
            QVERIFY2(out.contains(QStringLiteral("CHATS %1\n").arg(chats)), qPrintable(out));
            const QString aside = m.captured(2);
            QVERIFY(aside.contains(QLatin1String(".damaged-")));
            // Byte for byte the damaged file, so whatever recovery could not read is still there.
            QCOMPARE(readFile(aside), before); // kept as it was
        }
        if (kind == "foreign")
            QCOMPARE(readFile(path), before); // the legacy original is only ever copied
    }

    // The file check started ahead of the opening stands in for the opening's own only when it
    // is still held and read the file whole: a file damaged after such a check opens as it
    // would a moment after the opening's own check.
    void aCheckAheadStandsInOnlyWhenItFoundTheFileWhole_data()
    {
        QTest::addColumn<QByteArray>("check"); // what is checked ahead, and when
        QTest::addColumn<bool>("recovered");
        QTest::newRow("whole, then damaged") << QByteArray("before damage") << false;
        QTest::newRow("damaged") << QByteArray("after damage") << true;
        QTest::newRow("let go before opening") << QByteArray("dropped") << true;
        QTest::newRow("none") << QByteArray("none") << true;
    }

    // Each row changes only the moment of the check or how long its result is held; the damage is
    // the same in all four.
    void aCheckAheadStandsInOnlyWhenItFoundTheFileWhole()
    {
        if (isChild(childVariable))
            QSKIP("parent only");
        QFETCH(QByteArray, check);
        QFETCH(bool, recovered);
        for (int n = 0; n < 60; ++n)
            ChatDataService::shared().saveSession(uuid(n), QStringLiteral("chat %1").arg(n),
                                                  conversation(n), at(0).addSecs(n), std::nullopt);
        // The file has to be closed before it is checked and overwritten, so that the chats lie in
        // the database itself and not in a log beside it.
        PersistenceController::resetSharedForTesting();
        const QString path = PersistenceController::stableStoreURL();

        // Keeps the result of the check alive until the store is opened. Whether it is still held
        // is part of what decides if the opening may use it.
        std::shared_ptr<StoreIntegrityCheck> ahead;
        if (check == "before damage") {
            ahead = PersistenceController::checkStoreAhead();
            QVERIFY(ahead->foundWhole());
        }
        // A page of chats overwritten: the tables still read, only the full check sees it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Aims about three fifths into the file and rounds down to a page's start. A file of 251
        // pages has 1,028,096 bytes; three fifths are 616,857, which lies in page 150, so writing
        // starts at 614,400 and spoils just that page.
        QVERIFY(file.seek(file.size() * 3 / 5 / 4096 * 4096));
        QCOMPARE(file.write(QByteArray(4096, 'Z')), qint64(4096));
        file.close();
        if (check == "after damage") {
            ahead = PersistenceController::checkStoreAhead();
            QVERIFY(!ahead->foundWhole());
        } else if (check == "dropped") {
            // The result is not kept, so it is gone at the end of this statement and the opening
            // has to check for itself.
            QVERIFY(!PersistenceController::checkStoreAhead()->foundWhole());
        }

        PersistenceController::shared();
        // Runs what the opening posted to the event loop now, so that none of it is left for the
        // next data row.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(PersistenceController::shared().wasRecovered(), recovered);
    }

    // The start reads its chats once the check ahead has ended, also when there was nothing to
    // check.
    void aCheckAheadTellsWhenItHasEnded()
    {
        if (isChild(childVariable))
            QSKIP("parent only");
        // Atomic because the callback may be called from the thread that does the check.
        std::atomic<int> ends{0};
        const auto count = [&ends] { ++ends; };
        QVERIFY(!QFileInfo::exists(PersistenceController::stableStoreURL()));
        PersistenceController::checkStoreAhead(count);
        // There is no file yet, so nothing is checked, and the callback must have run by the time
        // the call returns.
        QCOMPARE(ends.load(), 1);

        ChatDataService::shared().saveSession(uuid(1), QStringLiteral("chat"), conversation(1),
                                              at(0), std::nullopt);
        PersistenceController::resetSharedForTesting();
        const std::shared_ptr<StoreIntegrityCheck> ahead =
            PersistenceController::checkStoreAhead(count);
        QVERIFY(ahead->foundWhole());
        // Read after foundWhole has answered: by then the second check must have told its end as
        // well.
        QCOMPARE(ends.load(), 2);
    }

    // Another connection's hold on the file for a moment (a read of the chat list taking the
    // file's shared index down as it closes, as tests that open the store again meet) makes
    // the opening wait, not stop the program.
    void openingWaitsForAMomentsHoldOnTheFile()
    {
        if (isChild(childVariable))
            QSKIP("parent only");
        PersistenceController::shared();
        // The first opening creates the file; letting go of it allows the other connection to take
        // its hold.
        PersistenceController::resetSharedForTesting();
        sqlite3 *other = nullptr;
        const QByteArray path = QFile::encodeName(PersistenceController::stableStoreURL());
        QCOMPARE(sqlite3_open(path.constData(), &other), SQLITE_OK);
        // Held alone: nothing else opens the file until this connection closes.
        QCOMPARE(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN IMMEDIATE; COMMIT",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // If the opening gave up after all, its reason would appear in the test's output before
        // the program stops.
        PersistenceController::setFatalErrorPresenter(
            [](const QString &message) { std::printf("DIALOG: %s\n", qPrintable(message)); });
        auto noPresenter =
            qScopeGuard([] { PersistenceController::setFatalErrorPresenter(nullptr); });
        // Let go once the opening is seen waiting for the file.
        QSemaphore waiting;
        std::atomic<int> waits{0};
        // Called whenever the opening waits for the file. Only the first call signals, since the
        // connection can be closed only once.
        PersistentContainer::setOpeningWaitWatcherForTesting([&] {
            if (waits++ == 0)
                waiting.release();
        });
        auto noWatcher =
            qScopeGuard([] { PersistentContainer::setOpeningWaitWatcherForTesting(nullptr); });
        // The main thread is inside the opening while it waits, so another thread has to close the
        // holding connection.
        std::thread release([&] {
            waiting.acquire();
            sqlite3_close(other);
        });
        PersistenceController::shared();
        release.join();
        // Shows that the opening really ran into the hold; without a wait the test would have
        // proved nothing.
        QVERIFY(waits > 0);
        QVERIFY(ChatDataService::shared().loadAllSessions().isEmpty());
    }

    // A store that cannot be opened is told by its cause, with what to mend, in the user's
    // language.
    void aStoreThatCannotBeOpenedTellsItsCause_data()
    {
        // Each row gives SQLite's result code, the system's error number beside it, and the text
        // expected. The %1 in a text stands for SQLite's own wording.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("systemErrno");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("told");
        const QString inUse = "The chat store could not be opened (%1): another program is using "
                              "it. Nothing was changed; once that program is closed, start the "
                              "app again.";
        const QString full = "The chat store could not be opened (%1): the disk is full. Nothing "
                             "was changed; once there is free disk space, start the app again.";
        const QString unreadable =
            "The chat store could not be opened (%1): the disk could not be read or written. "
            "Nothing was changed; once the disk can be read again, start the app again.";
        QTest::newRow("held by another program") << SQLITE_BUSY << 0 << "en" << inUse;
        QTest::newRow("held by another program, German")
            << SQLITE_BUSY << 0 << "de"
            << "Der Chat-Speicher konnte nicht geöffnet werden (%1): Ein anderes Programm "
               "verwendet ihn. Es wurde nichts verändert; sobald dieses Programm beendet ist, "
               "starte die App erneut.";
        QTest::newRow("full") << SQLITE_FULL << 0 << "en" << full;
        // A full disk can also show itself as a failed write. The code alone says input/output
        // error; only ENOSPC beside it tells the full disk apart from the unreadable one below.
        QTest::newRow("full, met as a failed write")
            << SQLITE_IOERR_WRITE << ENOSPC << "en" << full;
        QTest::newRow("full, German")
            << SQLITE_FULL << 0 << "de"
            << "Der Chat-Speicher konnte nicht geöffnet werden (%1): Der Datenträger ist voll. "
               "Es wurde nichts verändert; sobald wieder Speicherplatz frei ist, starte die App "
               "erneut.";
        QTest::newRow("unreadable") << SQLITE_IOERR_READ << EIO << "en" << unreadable;
        // A file that may not be opened is put with the unreadable disk, since the same advice
        // fits both.
        QTest::newRow("cannot be opened") << SQLITE_CANTOPEN << EACCES << "en" << unreadable;
        QTest::newRow("unreadable, German")
            << SQLITE_IOERR_READ << EIO << "de"
            << "Der Chat-Speicher konnte nicht geöffnet werden (%1): Der Datenträger konnte "
               "nicht gelesen oder beschrieben werden. Es wurde nichts verändert; sobald er "
               "wieder lesbar ist, starte die App erneut.";
        // A code that belongs to none of the three causes gets the general text, which names no
        // cause of its own.
        QTest::newRow("another cause")
            << SQLITE_MISUSE << 0 << "en"
            << "The chat store could not be opened (%1). Nothing was changed; once the cause is "
               "mended (free disk space, a readable disk), start the app again.";
    }
    void aStoreThatCannotBeOpenedTellsItsCause()
    {
        if (isChild(childVariable))
            QSKIP("parent only");
        QFETCH(int, code);
        QFETCH(int, systemErrno);
        QFETCH(QString, language);
        QFETCH(QString, told);
        LanguageHandler::shared().setLanguage(language);
        // A failed comparison returns early, and later tests run in the same process. The guard
        // brings English back in either case.
        const auto english =
            qScopeGuard([] { LanguageHandler::shared().setLanguage(QStringLiteral("en")); });
        // The wording comes from SQLite here too, so the test does not depend on how its version
        // phrases an error.
        const QString error = QString::fromUtf8(sqlite3_errstr(code));
        // Goes from the code to the cause and on to the text without opening a store, which is how
        // rare disk errors can be tried at all.
        QCOMPARE(PersistenceController::cannotOpenReason(
                     PersistentContainer::openingFaultOf({code, systemErrno}), error),
                 told.arg(error));
    }

    // A store that cannot be opened for a passing reason is left alone and stops the program
    // with the reason first.
    void storeThatCannotBeOpenedStopsTheProgram()
    {
        if (isChild(childVariable))
            QSKIP("parent only");
        const QString path = PersistenceController::stableStoreURL();
        // SQLite cannot open a folder as a database, which makes the opening fail on any machine
        // without help from permissions or a full disk.
        QVERIFY(QDir().mkpath(path)); // a folder where the file should be
        QProcess child;
        startChild(child, childVariable, QStringLiteral("childOpensTheStore"));
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QString err = QString::fromUtf8(child.readAllStandardError());
        // The child must end by itself with a nonzero code; ended by a signal, it would count as a
        // crash.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY(child.exitCode() != 0);
        QVERIFY2(!out.contains(QStringLiteral("OPENED")), qPrintable(out));
        QVERIFY2(err.contains(QStringLiteral("Unresolved Core Data error: ")), qPrintable(err));
        // The cause goes to the dialog in words for the user, and the technical line both to the
        // dialog and to stderr.
        QVERIFY2(out.contains(QStringLiteral("DIALOG: The chat store could not be opened (")),
                 qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("Unresolved Core Data error: ")), qPrintable(out));
        // Failing to open is no proof of damage, so what lies at the path stays in place and no
        // damaged copy is made.
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QDir(QFileInfo(path).absolutePath())
                    .entryList({QStringLiteral("*.damaged-*")})
                    .isEmpty());
    }

    // Opens the store as a start of the program would and prints what happens. Parents search the
    // output for DIALOG, RECOVERED, OPENED and CHATS, so these words and their layout must change
    // on both sides together.
    void childOpensTheStore()
    {
        if (!isChild(childVariable))
            QSKIP("run by storeThatCannotBeOpenedStopsTheProgram");
        // Both presenters have to be in place before shared(), since it is the opening that calls
        // for them. The flush matters here, as the program may stop right after the message.
        PersistenceController::setFatalErrorPresenter([](const QString &message) {
            std::printf("DIALOG: %s\n", message.toUtf8().constData());
            std::fflush(stdout);
        });
        PersistenceController::setRecoveryPresenter([](int chats, int, const QString &aside) {
            std::printf("RECOVERED %d %s\n", chats, aside.toUtf8().constData());
            std::fflush(stdout);
        });
        // Held until the end of the function, so the result is still there when the store opens.
        std::shared_ptr<StoreIntegrityCheck> ahead;
        if (isChild(checkAheadVariable))
            ahead = PersistenceController::checkStoreAhead();
        PersistenceController::shared();
        // Runs what the opening posted, so that a recovery told through the event loop is printed
        // before the child ends.
        QCoreApplication::sendPostedEvents();
        // Reached only when the opening came back. The line is therefore the parent's proof that
        // the store is usable, and the count is what a user would find in it.
        std::printf("OPENED\nCHATS %d\n", int(ChatDataService::shared().loadAllSessions().size()));
    }
};

LANTERNFOX_TEST_MAIN(TestPersistenceController)
#include "tst_PersistenceController.moc"
