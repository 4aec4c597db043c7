/*
 * Checks how artifact history items turn into JSON and back, and how the service orders, replaces
 * and deletes them. A fresh in-memory store goes in before a test runs, so row counts start from
 * zero. Items arrive through the service's save() or through storeRaw(), which can make damaged or
 * duplicate rows. loadAll() then shows the items that can be read, while a direct fetch on the
 * view context also counts the rows it leaves out.
 */
#include "FieldOfEach.h"
#include "StoreTestSupport.h"
#include "TestEnvironment.h"

#include "store/ArtifactHistoryDataService.h"
#include "store/CDArtifactHistoryItem.h"
#include "store/CDChatSession.h"
#include "store/ChatDataService.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>

using namespace StoreTest;

namespace {

// The number decides the id, toolID and title, so tests can tell items apart by "tool-1", "tool-2"
// and so on. instructionText and selectedOptions keep their defaults, which recordJsonForm()
// relies on.
PersistedArtifactHistoryItem item(int n, const QDateTime &createdAt)
{
    PersistedArtifactHistoryItem i;
    i.id = uuid(n);
    i.createdAt = createdAt;
    i.toolID = QStringLiteral("tool-%1").arg(n);
    i.toolTitle = QStringLiteral("Tool %1").arg(n);
    i.inputText = QStringLiteral("input");
    i.outputText = QStringLiteral("output");
    return i;
}

QStringList toolIDs(const QList<PersistedArtifactHistoryItem> &items)
{
    return TestSupport::fieldOfEach(items, &PersistedArtifactHistoryItem::toolID);
}

// Inserts a row without going through the service, so the details may be broken or absent, and a
// second call with the same n adds a second row. The id and date columns are set apart from the
// JSON.
void storeRaw(int n, const QDateTime &createdAt, const std::optional<QByteArray> &details)
{
    CDArtifactHistoryItem row =
        PersistenceController::shared().viewContext().insert<CDArtifactHistoryItem>();
    row.setId(uuid(n));
    row.setCreatedAt(createdAt);
    row.setDetailsJSON(details);
    PersistenceController::shared().save();
}

} // namespace

class TestArtifactHistoryDataService : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        useInMemoryStore();
    }

    void recordJsonForm()
    {
        // One day and 1.5 seconds into 2001: 86400 + 1.5 = 86401.5, so the milliseconds must be
        // kept too.
        PersistedArtifactHistoryItem i =
            item(1, QDateTime(QDate(2001, 1, 2), QTime(0, 0, 1, 500), Qt::UTC));
        const QJsonObject o = QJsonDocument::fromJson(i.toJson()).object();
        // QJsonObject gives its keys sorted, hence the alphabetical list. It also proves that
        // empty fields are written, since toString() below would give an empty string for a
        // missing key as well.
        QCOMPARE(o.keys(), (QStringList{"createdAt", "id", "inputText", "instructionText",
                                        "outputText", "selectedOptions", "toolID", "toolTitle"}));
        QCOMPARE(o.value("id").toString(), QStringLiteral("00000000-0000-4000-8000-000000000001"));
        QCOMPARE(o.value("createdAt").toDouble(), 86401.5); // seconds since 1 January 2001
        QCOMPARE(o.value("instructionText").toString(), QString());
        QVERIFY(o.value("selectedOptions").isObject());
        QCOMPARE(PersistedArtifactHistoryItem::fromJson(i.toJson()), std::optional(i));

        i.selectedOptions = {{"language", "Swift"}, {"style", "terse"}};
        i.instructionText = QStringLiteral("be brief");
        QCOMPARE(PersistedArtifactHistoryItem::fromJson(i.toJson()), std::optional(i));
    }

    void strictReading_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("readable");
// The parameter is joined on as an adjacent string literal, so it must be a literal and bring its
// own leading comma. Rows that change one of the fixed fields spell out the whole object instead.
#define R(extra)                                                                                   \
    "{'id':'00000000-0000-4000-8000-00000000000a','createdAt':1.5,'toolID':'t','toolTitle':'T',"   \
    "'inputText':'i','instructionText':'','outputText':'o'" extra "}"
        QTest::newRow("complete") << json(R(",'selectedOptions':{}")) << true;
        QTest::newRow("unknown key") << json(R(",'selectedOptions':{'a':'b'},'x':1")) << true;
        QTest::newRow("no selectedOptions") << json(R("")) << false;
        // One option value that is not text makes the whole item unreadable; the option is not
        // just dropped.
        QTest::newRow("option value a number") << json(R(",'selectedOptions':{'a':1}")) << false;
        QTest::newRow("selectedOptions null") << json(R(",'selectedOptions':null")) << false;
        QTest::newRow("toolTitle null")
            << json("{'id':'00000000-0000-4000-8000-00000000000a','createdAt':1.5,'toolID':'t',"
                    "'toolTitle':null,'inputText':'i','instructionText':'','outputText':'o',"
                    "'selectedOptions':{}}")
            << false;
        QTest::newRow("date as text")
            << json("{'id':'00000000-0000-4000-8000-00000000000a','createdAt':'1.5','toolID':'t',"
                    "'toolTitle':'T','inputText':'i','instructionText':'','outputText':'o',"
                    "'selectedOptions':{}}")
            << false;
        QTest::newRow("id not a UUID")
            << json("{'id':'item-1','createdAt':1.5,'toolID':'t','toolTitle':'T','inputText':'i',"
                    "'instructionText':'','outputText':'o','selectedOptions':{}}")
            << false;
        QTest::newRow("not an object") << json("[]") << false;
#undef R
    }

    void strictReading()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, readable);
        QCOMPARE(PersistedArtifactHistoryItem::fromJson(stored).has_value(), readable);
    }

    void saveReplacesByIdAndLoadsNewestFirst()
    {
        ArtifactHistoryDataService service;
        QVERIFY(service.loadAll().isEmpty());
        // Saved with the times 10, 12 and 11 o'clock, so the expected order 2, 3, 1 matches
        // neither the order of saving nor its reverse.
        service.save(item(1, at(10)));
        service.save(item(2, at(12)));
        service.save(item(3, at(11)));
        QCOMPARE(toolIDs(service.loadAll()), (QStringList{"tool-2", "tool-3", "tool-1"}));

        // Item 1 was the oldest; its new time of 13:00 must bring it to the front. The direct
        // fetch shows that a single row holds the id and that its date column changed as well.
        PersistedArtifactHistoryItem replaced = item(1, at(13));
        replaced.outputText = QStringLiteral("second run");
        service.save(replaced);
        const auto rows =
            PersistenceController::shared().viewContext().fetch<CDArtifactHistoryItem>(
                FetchRequest::idEquals(uuid(1)));
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->first().createdAt(), at(13));
        QCOMPARE(service.loadAll().first(), replaced);

        const qint64 before = saves();
        service.save(PersistedArtifactHistoryItem{}); // no id, no date: never stored
        QCOMPARE(saves(), before);
        // A refused item must not leave a pending row either, or the next save would commit it.
        QVERIFY(!PersistenceController::shared().viewContext().hasChanges());
    }

    void unreadableRowsAreSkippedButDeletable()
    {
        ArtifactHistoryDataService service;
        service.save(item(1, at(10)));
        storeRaw(2, at(11), QByteArray("{ damaged"));
        storeRaw(3, at(12), std::nullopt);
        QCOMPARE(toolIDs(service.loadAll()), QStringList{"tool-1"});
        QCOMPARE(
            PersistenceController::shared().viewContext().fetch<CDArtifactHistoryItem>()->size(),
            3); // loading changes nothing

        const qint64 before = saves();
        service.deleteRecords({});
        QCOMPARE(saves(), before);
        // Id 9 has no row and is passed over. Row 2 goes although its JSON cannot be read, in a
        // single commit, so 3 rows become 2.
        service.deleteRecords({uuid(2), uuid(9)});
        QCOMPARE(saves(), before + 1);
        QCOMPARE(
            PersistenceController::shared().viewContext().fetch<CDArtifactHistoryItem>()->size(),
            2);
    }

    void rowsSharingAnIdAndDeletingAll()
    {
        ArtifactHistoryDataService service;
        storeRaw(1, at(10), item(1, at(10)).toJson());
        storeRaw(1, at(11), item(1, at(11)).toJson());
        // With two rows under one id, saving overwrites one and leaves the other, so two items
        // come back rather than three. The 9:00 date puts the update last.
        PersistedArtifactHistoryItem update = item(1, at(9));
        update.toolID = QStringLiteral("updated");
        service.save(update);
        QCOMPARE(toolIDs(service.loadAll()), (QStringList{"tool-1", "updated"}));
        // Unlike saving, deleting by id takes both rows that share it.
        service.deleteRecords({uuid(1)});
        QVERIFY(service.loadAll().isEmpty());

        service.save(item(4, at(10)));
        // A chat in the same store shows that deleteAll() clears the history and leaves sessions
        // alone.
        ChatDataService::shared().saveSession(uuid(5), QStringLiteral("chat"), {}, at(10),
                                              std::nullopt);
        service.deleteAll();
        QVERIFY(service.loadAll().isEmpty());
        QCOMPARE(ChatDataService::shared().loadAllSessions().size(), 1);
    }
};

LANTERNFOX_TEST_MAIN(TestArtifactHistoryDataService)
#include "tst_ArtifactHistoryDataService.moc"
