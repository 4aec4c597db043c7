/*
 * Checks the rules of the object context: which changes are pending, what a fetch sees of them,
 * and when they reach the file. Most tests open a controller on the disk store, change rows
 * through handles, and save; they then look at the result through the context, through a second
 * controller opened on the same file, or through a raw connection that sees just what is
 * committed. Changes stay in memory until a save succeeds, and a failed save must lose none of
 * them. Tests share one store path, so init wipes the data folder before each.
 */
#include "StoreTestSupport.h"
#include "TestEnvironment.h"

#include "store/CDArtifactHistoryItem.h"
#include "store/CDChatSession.h"
#include "store/CDProject.h"
#include "store/PersistenceController.h"

#include <QApplication>
#include <QFileInfo>

using namespace StoreTest;

namespace {

struct ChatSpec {
    int n;
    QDateTime createdAt;
    std::optional<QUuid> project;
};

// Only inserts; the caller decides when to save. The returned handle stays usable, so a caller can
// change the new row further before it is written.
CDChatSession addChat(ObjectContext &context, const ChatSpec &spec)
{
    CDChatSession row = context.insert<CDChatSession>();
    row.setId(uuid(spec.n));
    row.setTitle(QStringLiteral("chat %1").arg(spec.n));
    row.setCreatedAt(spec.createdAt);
    row.setMessagesJSON(QByteArray("[]"));
    row.setProjectID(spec.project);
    return row;
}

// Turns rows into short numbers for comparison by reading the last twelve characters of the id as
// a decimal: a tail of 000000000005 gives 5. A failed fetch gives -1, so it cannot pass for an
// empty result.
QList<int> numbers(const std::optional<QList<CDChatSession>> &rows)
{
    QList<int> out;
    if (!rows)
        return {-1};
    for (const CDChatSession &row : *rows)
        out.append(int(row.id().toString(QUuid::WithoutBraces).right(12).toInt()));
    return out;
}

// Each call builds its own controller on the same file. Dropping one and calling again therefore
// stands for closing and restarting the program.
std::unique_ptr<PersistenceController> openDisk()
{
    return std::make_unique<PersistenceController>(false);
}

} // namespace

class TestObjectContext : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        wipeDataFolder();
    }

    void newRowReadsBackWithDefaultsAfterReopening()
    {
        const QByteArray json("[{\"x\":1}]");
        {
            // The inner scope destroys this controller before the next one opens, so what is read
            // below can only come from the file.
            auto store = openDisk();
            CDChatSession chat = store->viewContext().insert<CDChatSession>();
            QCOMPARE(chat.title(), QString());
            chat.setId(uuid(1));
            chat.setCreatedAt(at(10, 0, 123));
            chat.setMessagesJSON(json);
            CDArtifactHistoryItem item = store->viewContext().insert<CDArtifactHistoryItem>();
            item.setId(uuid(2));
            item.setCreatedAt(at(9));
            item.setDetailsJSON(QByteArray("")); // empty data is not the same as none
            QVERIFY(store->viewContext().save());
        }
        auto store = openDisk();
        const auto chats = store->viewContext().fetch<CDChatSession>();
        QVERIFY(chats && chats->size() == 1);
        const CDChatSession &chat = chats->first();
        QCOMPARE(chat.id(), uuid(1));
        QCOMPARE(chat.title(), QString());
        QCOMPARE(chat.createdAt(), at(10, 0, 123));
        QCOMPARE(chat.messagesJSON(), std::optional<QByteArray>(json));
        QCOMPARE(chat.projectID(), std::optional<QUuid>());
        const auto items = store->viewContext().fetch<CDArtifactHistoryItem>();
        QVERIFY(items && items->size() == 1);
        // The presence is checked apart from the size: stored as NULL, the value would come back
        // as absent instead of as zero bytes.
        QVERIFY(items->first().detailsJSON().has_value());
        QCOMPARE(items->first().detailsJSON()->size(), 0);
    }

    void saveMissingARequiredValueIsRefusedWhole()
    {
        auto store = openDisk();
        ObjectContext &context = store->viewContext();
        // The project is complete and could be written by itself. It is here to show that one bad
        // row holds back the entire save, so that no half of a change reaches the file.
        CDProject project = context.insert<CDProject>();
        project.setId(uuid(7));
        project.setCreatedAt(at(9));
        CDChatSession chat = context.insert<CDChatSession>();
        chat.setId(uuid(1)); // no createdAt

        QVERIFY(!context.save());
        // The message names entity and attribute, which is what tells a maintainer which setter
        // was left out.
        QVERIFY(context.lastSaveError().contains(QStringLiteral("CDChatSession.createdAt")));
        QVERIFY(context.hasChanges());
        QCOMPARE(context.committedSaveCount(), 0);
        RawConnection raw(PersistenceController::stableStoreURL());
        QCOMPARE(raw.column("SELECT count(*) FROM CDProject"), QStringList{QStringLiteral("0")});

        // The refused changes are still pending, so supplying the missing date through the old
        // handle is enough; neither row has to be inserted again.
        chat.setCreatedAt(at(10));
        QVERIFY(context.save());
        QVERIFY(!context.hasChanges());
        QCOMPARE(raw.column("SELECT count(*) FROM CDProject"), QStringList{QStringLiteral("1")});
        QCOMPARE(raw.column("SELECT count(*) FROM CDChatSession"),
                 QStringList{QStringLiteral("1")});
    }

    void fetchesSeePendingChangesInStoreOrder()
    {
        const QUuid p = uuid(100);
        // The same expectations run three times: on pending changes, after the save, and after
        // reopening. A fetch must not show whether a change has been written yet. A failing
        // QCOMPARE in here leaves just the lambda, not the test.
        auto check = [&](ObjectContext &context) {
            // Chats 2 and 5 share 11:00 and keep their store order, then come 1 at 10:00 and 6 at
            // 09:00.
            QCOMPARE(numbers(context.fetch<CDChatSession>(FetchRequest::all().newestFirst())),
                     (QList<int>{2, 5, 1, 6}));
            QCOMPARE(numbers(context.fetch<CDChatSession>()), (QList<int>{1, 2, 5, 6}));
            // The same order without chat 6, which has no project. Chat 2 belongs here only
            // through its pending move.
            QCOMPARE(numbers(context.fetch<CDChatSession>(
                         FetchRequest::projectIdEquals(p).newestFirst())),
                     (QList<int>{2, 5, 1}));
            // An empty list, not -1: looking for a removed chat succeeds and finds nothing.
            QCOMPARE(numbers(context.fetch<CDChatSession>(FetchRequest::idEquals(uuid(3)))),
                     QList<int>{});
            // Ids are asked for as 6, 3, 5, 1 but come back in store order, and the removed chat 3
            // is left out without failing the fetch.
            QCOMPARE(numbers(context.fetch<CDChatSession>(
                         FetchRequest::idIn({uuid(6), uuid(3), uuid(5), uuid(1)}))),
                     (QList<int>{1, 5, 6}));
        };
        {
            auto store = openDisk();
            ObjectContext &context = store->viewContext();
            addChat(context, {1, at(10), p});
            addChat(context, {2, at(11), std::nullopt});
            addChat(context, {3, at(12), p});
            QVERIFY(context.save());

            // Pending: a new chat tied at 11:00, chat 2 moved into the project, chat 3 gone,
            // and a chat without project at 09:00.
            addChat(context, {5, at(11), p});
            context.fetch<CDChatSession>(FetchRequest::idEquals(uuid(2)))->first().setProjectID(p);
            context.remove(context.fetch<CDChatSession>(FetchRequest::idEquals(uuid(3)))->first());
            addChat(context, {6, at(9), std::nullopt});
            check(context);
            QVERIFY(context.save());
            check(context);
        }
        auto store = openDisk();
        check(store->viewContext());
    }

    void failedSaveKeepsChangesUntilTheNextGoodSave()
    {
        auto store = openDisk();
        ObjectContext &context = store->viewContext();
        addChat(context, {1, at(10), std::nullopt});
        QVERIFY(context.save());

        RawConnection other(PersistenceController::stableStoreURL());
        QVERIFY(other.exec("BEGIN IMMEDIATE")); // another writer holds the write lock
        // One update and one insert wait while the lock is held, so both kinds of change are
        // tested against the failed save.
        context.fetch<CDChatSession>()->first().setTitle(QStringLiteral("renamed"));
        addChat(context, {2, at(11), std::nullopt});
        store->save();

        QVERIFY(context.hasChanges());
        QVERIFY(!context.lastSaveError().isEmpty());
        // Only the first save counts; an attempt that could not commit leaves the number alone.
        QCOMPARE(context.committedSaveCount(), 1);
        const auto pending = context.fetch<CDChatSession>(FetchRequest::all().newestFirst());
        QCOMPARE(numbers(pending), (QList<int>{2, 1}));
        QCOMPARE(pending->at(1).title(), QStringLiteral("renamed"));
        // The raw connection sees committed rows only, so the old title and the missing second
        // chat show that nothing of the failed save got through.
        QCOMPARE(other.column("SELECT title FROM CDChatSession"),
                 QStringList{QStringLiteral("chat 1")});

        // Giving up the lock is all that changes. The next save writes both waiting changes
        // without their being made again, and clears the error.
        QVERIFY(other.exec("ROLLBACK"));
        store->save();
        QVERIFY(!context.hasChanges());
        QVERIFY(context.lastSaveError().isEmpty());
        QCOMPARE(other.column("SELECT title FROM CDChatSession ORDER BY rowid"),
                 (QStringList{QStringLiteral("renamed"), QStringLiteral("chat 2")}));
    }

    void saveWithoutChangesLeavesTheFileAlone()
    {
        auto store = openDisk();
        ObjectContext &context = store->viewContext();
        addChat(context, {1, at(10), std::nullopt});
        QVERIFY(context.save());
        const QString path = PersistenceController::stableStoreURL();
        const QFileInfo db(path), wal(path + QStringLiteral("-wal"));
        // The log is stamped along with the database because in WAL mode a commit goes to the log
        // first; the main file alone could look untouched after a write.
        const auto stamp = [&] {
            return QStringList{
                QString::number(QFileInfo(path).size()),
                QFileInfo(path).lastModified().toString(Qt::ISODateWithMs),
                QString::number(QFileInfo(wal).size()),
                QFileInfo(wal.filePath()).lastModified().toString(Qt::ISODateWithMs)};
        };
        const QStringList before = stamp();

        CDChatSession row = context.fetch<CDChatSession>()->first();
        row.setTitle(row.title()); // the same value is no change
        row.setProjectID(std::nullopt);
        QVERIFY(!context.hasChanges());
        store->save();
        QCOMPARE(context.committedSaveCount(), 1);
        QCOMPARE(stamp(), before);
    }

    void changesThroughSeveralHandlesAndDeferredValues()
    {
        const QByteArray json("[\"kept\"]");
        {
            auto store = openDisk();
            ObjectContext &context = store->viewContext();
            addChat(context, {1, at(10), std::nullopt}).setMessagesJSON(json);
            QVERIFY(context.save());

            // Two handles on one row: both changes go out.
            CDChatSession a = context.fetch<CDChatSession>()->first();
            CDChatSession b = context.fetch<CDChatSession>()->first();
            a.setTitle(QStringLiteral("new title"));
            b.setProjectID(uuid(9));
            // A third handle, fetched before the save, already shows the title set through the
            // first: handles on one row share its pending values.
            QCOMPARE(context.fetch<CDChatSession>()->first().title(), QStringLiteral("new title"));
            QVERIFY(context.save());

            // A row read without its binary value: renaming keeps the stored conversation.
            CDChatSession light =
                context.fetch<CDChatSession>(FetchRequest::all().deferringBinaryValues())->first();
            // Only the title may be written here. Saving the unread conversation as if it were
            // empty would wipe the stored one.
            light.setTitle(QStringLiteral("light"));
            QVERIFY(context.save());
            // The handle was fetched without this value, so asking for it now has to bring it from
            // the store.
            QCOMPARE(light.messagesJSON(), std::optional<QByteArray>(json));

            // A pending insert deleted again writes nothing.
            CDProject project = context.insert<CDProject>();
            // Insert and removal cancel out, which leaves no change to save, while the handle
            // still knows that its row is gone.
            context.remove(project);
            QVERIFY(project.isDeleted());
            QVERIFY(!context.hasChanges());
        }
        auto store = openDisk();
        const CDChatSession row = store->viewContext().fetch<CDChatSession>()->first();
        QCOMPARE(row.title(), QStringLiteral("light"));
        QCOMPARE(row.projectID(), std::optional<QUuid>(uuid(9)));
        QCOMPARE(row.messagesJSON(), std::optional<QByteArray>(json));
        QCOMPARE(store->viewContext().fetch<CDProject>()->size(), 0);
    }

    void failuresOfFetchAndSave()
    {
        useInMemoryStore();
        PersistenceController &store = PersistenceController::shared();
        ObjectContext &context = store.viewContext();
        // Projects have no projectID to filter by. The fetch must report failure, not return an
        // empty list that reads as "no projects".
        QVERIFY(!context.fetch<CDProject>(FetchRequest::projectIdEquals(uuid(1))));

        // Fails every operation on chats and none on other entities, so the project fetch below
        // proves that one entity's failure does not spread.
        context.setFaultInjectorForTesting(
            [](ObjectContext::FaultPoint, StoreEntity e) { return e == StoreEntity::ChatSession; });
        QVERIFY(!context.fetch<CDChatSession>());
        QVERIFY(context.fetch<CDProject>().has_value());
        addChat(context, {1, at(10), std::nullopt});
        store.save();
        QVERIFY(context.hasChanges());
        // With the injector gone, the chat inserted during the failure is still there and the next
        // save writes it.
        context.setFaultInjectorForTesting({});
        QCOMPARE(numbers(context.fetch<CDChatSession>()), QList<int>{1});
        store.save();
        QVERIFY(!context.hasChanges());
        QVERIFY(!QFileInfo::exists(PersistenceController::stableStoreURL())); // in memory
    }
};

LANTERNFOX_TEST_MAIN(TestObjectContext)
#include "tst_ObjectContext.moc"
