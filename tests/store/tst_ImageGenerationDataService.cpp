/*
 * Checks how records of generated images travel through JSON and the store. One helper builds a
 * record from a number, the service saves it, and the tests then compare either what the service
 * loads again or, going round the service, the JSON bytes in the row beneath it. A separate table
 * of hand-written JSON goes straight to the parser and needs no row. Qt Test calls init before
 * each test function and each data row, so the tests may reuse the same ids.
 */
#include "FieldOfEach.h"
#include "StoreTestSupport.h"
#include "TestEnvironment.h"

#include "store/CDGeneratedImage.h"
#include "store/ImageGenerationDataService.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

using namespace StoreTest;

namespace {

// Equal arguments give equal records, so a test can compare a loaded record with a second call
// instead of keeping the first one.
PersistedGeneratedImage image(int n, const QDateTime &createdAt)
{
    PersistedGeneratedImage i;
    i.id = uuid(n);
    i.createdAt = createdAt;
    i.originalPrompt = QStringLiteral("fox %1").arg(n);
    i.finalPrompt = QStringLiteral("fox %1, anime style").arg(n);
    return i;
}

QStringList prompts(const QList<PersistedGeneratedImage> &images)
{
    return TestSupport::fieldOfEach(images, &PersistedGeneratedImage::originalPrompt);
}

// Reads the row past the service. An empty result covers three cases alike: the fetch failed, no
// row has this id, or the row holds no JSON.
std::optional<QByteArray> storedJson(int n)
{
    const auto rows = PersistenceController::shared().viewContext().fetch<CDGeneratedImage>(
        FetchRequest::idEquals(uuid(n)));
    return rows && !rows->isEmpty() ? rows->first().detailsJSON() : std::nullopt;
}

} // namespace

class TestImageGenerationDataService : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        useInMemoryStore();
    }

    void absentOptionalsLeaveNoKeys()
    {
        ImageGenerationDataService service;
        service.save(image(1, at(10)));
        const QJsonObject o = QJsonDocument::fromJson(*storedJson(1)).object();
        // QJsonObject hands out its keys sorted, so this list is alphabetical whatever the order
        // of writing. Plain fields are written even when they hold nothing; generationID,
        // generationStatus, generationTime and fetchResultURL are optional and leave no key.
        QCOMPARE(o.keys(), (QStringList{"createdAt", "finalPrompt", "id", "originalPrompt",
                                        "outputURL", "references", "styleRawValue"}));
        QCOMPARE(service.loadAll(), QList<PersistedGeneratedImage>{image(1, at(10))});

        PersistedGeneratedImage full = image(2, at(11));
        full.styleRawValue = QStringLiteral("anime");
        full.outputURL = QStringLiteral("https://cdn.example/out.png");
        // One reference with its first value alone, one with its second alone, and one with
        // neither. The last must still be written, as an object without keys, or the list would
        // come back shorter.
        full.references = {{QStringLiteral("file:///tmp/r.png"), std::nullopt},
                           {std::nullopt, QStringLiteral("https://cdn.example/r.png")},
                           {}};
        // This is 2^53 + 1, the first whole number a double cannot hold. Passed through a double
        // it would come back as 9007199254740992 and the comparison with the full record would
        // fail.
        full.generationID = 9007199254740993LL;
        full.generationStatus = QStringLiteral("COMPLETED");
        full.generationTime = 12.25;
        full.fetchResultURL = QStringLiteral("https://api.example/result/1");
        service.save(full);
        const QJsonObject f = QJsonDocument::fromJson(*storedJson(2)).object();
        QCOMPARE(f.value("references").toArray().at(2).toObject().size(), 0);
        // Image 2 is dated later than image 1, so it is the first in the list.
        QCOMPARE(service.loadAll().first(), full);
    }

    // JSON has no way to write NaN or infinity. The value must be dropped alone: the record stays,
    // its status survives, and the time reads back as absent.
    void aTimeThatIsNotANumberIsLeftOut()
    {
        ImageGenerationDataService service;
        // Both passes save under id 1, so the second replaces the first and the list still holds
        // one record.
        for (double t :
             {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            PersistedGeneratedImage i = image(1, at(10));
            i.generationTime = t;
            i.generationStatus = QStringLiteral("done");
            service.save(i);
            const auto stored = storedJson(1);
            QVERIFY(stored); // the record keeps its JSON
            QVERIFY(!stored->contains("generationTime"));
            const auto loaded = service.loadAll();
            QCOMPARE(loaded.size(), 1);
            QCOMPARE(loaded.first().generationTime, std::optional<double>());
            QCOMPARE(loaded.first().generationStatus, std::optional<QString>("done"));
        }
    }

    void strictReading_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("expected"); // generationID or <none>
// The extra text joins on as an adjacent string literal, so it must itself be a literal and begin
// with a comma. I("") gives the object with its required keys and nothing more.
#define I(extra)                                                                                   \
    "{'id':'00000000-0000-4000-8000-00000000000a','createdAt':-3.25,'originalPrompt':'p',"         \
    "'finalPrompt':'f','styleRawValue':'','outputURL':'','references':[]" extra "}"
        QTest::newRow("required only") << json(I("")) << "-";
        QTest::newRow("generationID null") << json(I(",'generationID':null")) << "-";
        QTest::newRow("generationID whole") << json(I(",'generationID':42")) << "42";
        QTest::newRow("unknown key") << json(I(",'seed':7")) << "-";
        QTest::newRow("reference optionals null")
            << json(I(",'generationStatus':null,'fetchResultURL':null,'generationTime':null"))
            << "-";
        // From here on a value of the wrong type or a missing required key costs the whole record,
        // not just the field. A fraction such as 4.2 is not cut down to 4.
        QTest::newRow("generationID as text") << json(I(",'generationID':'42'")) << "<none>";
        QTest::newRow("generationID a fraction") << json(I(",'generationID':4.2")) << "<none>";
        QTest::newRow("generationTime as text") << json(I(",'generationTime':'1'")) << "<none>";
        QTest::newRow("generationStatus a number") << json(I(",'generationStatus':1")) << "<none>";
        QTest::newRow("no references")
            << json("{'id':'00000000-0000-4000-8000-00000000000a','createdAt':1,"
                    "'originalPrompt':'p','finalPrompt':'f','styleRawValue':'','outputURL':''}")
            << "<none>";
        QTest::newRow("no finalPrompt")
            << json("{'id':'00000000-0000-4000-8000-00000000000a','createdAt':1,"
                    "'originalPrompt':'p','styleRawValue':'','outputURL':'','references':[]}")
            << "<none>";
        // The strictness reaches into the list: one reference with a number for its URL refuses
        // the record around it.
        QTest::newRow("reference with a number")
            << json("{'id':'00000000-0000-4000-8000-00000000000a','createdAt':1,"
                    "'originalPrompt':'p','finalPrompt':'f','styleRawValue':'','outputURL':'',"
                    "'references':[{'localURL':5}]}")
            << "<none>";
#undef I
    }

    void strictReading()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);
        const auto record = PersistedGeneratedImage::fromJson(stored);
        const QString got = !record                ? QStringLiteral("<none>")
                            : record->generationID ? QString::number(*record->generationID)
                                                   : QStringLiteral("-");
        QCOMPARE(got, expected);
    }

    void saveReplacesByIdAndDeletes()
    {
        ImageGenerationDataService service;
        QVERIFY(service.loadAll().isEmpty());
        service.save(image(1, at(10)));
        service.save(image(2, at(12)));
        service.save(image(3, at(11)));
        // Saved with times 10, 12 and 11, so newest first gives 2, 3, 1, which differs from the
        // order of saving.
        QCOMPARE(prompts(service.loadAll()), (QStringList{"fox 2", "fox 3", "fox 1"}));

        // Same id, later time: the row is replaced, not doubled, and its new date moves it from
        // last place to first.
        PersistedGeneratedImage again = image(1, at(13));
        again.originalPrompt = QStringLiteral("fox again");
        service.save(again);
        const auto rows = PersistenceController::shared().viewContext().fetch<CDGeneratedImage>(
            FetchRequest::idEquals(uuid(1)));
        QCOMPARE(rows->size(), 1);
        QCOMPARE(rows->first().createdAt(), at(13));
        QCOMPARE(prompts(service.loadAll()), (QStringList{"fox again", "fox 2", "fox 3"}));

        // This row has an id and a date, but its JSON lacks the required keys. The store now holds
        // four rows while the service lists three.
        CDGeneratedImage damaged =
            PersistenceController::shared().viewContext().insert<CDGeneratedImage>();
        damaged.setId(uuid(4));
        damaged.setCreatedAt(at(14));
        damaged.setDetailsJSON(QByteArray("{}"));
        PersistenceController::shared().save();
        QCOMPARE(service.loadAll().size(), 3);

        qint64 before = saves();
        service.deleteRecords({});
        QCOMPARE(saves(), before);
        // One save covers the whole list. Id 4 goes although its JSON cannot be read, since rows
        // are found by id, and id 99, which has no row, does no harm.
        service.deleteRecords({uuid(4), uuid(2), uuid(99)});
        QCOMPARE(saves(), before + 1);
        QCOMPARE(prompts(service.loadAll()), (QStringList{"fox again", "fox 3"}));
        // Counts rows, not records: loadAll would hide a damaged row left behind, whereas four
        // rows less two must be two.
        QCOMPARE(PersistenceController::shared().viewContext().fetch<CDGeneratedImage>()->size(),
                 2);

        before = saves();
        // A record with nothing filled in is not written at all, so the count of saves stays put.
        service.save(PersistedGeneratedImage{});
        QCOMPARE(saves(), before);
    }
};

// The Q_OBJECT class is defined in this source file, so the code moc generates for it has to be
// included here, after the class.
LANTERNFOX_TEST_MAIN(TestImageGenerationDataService)
#include "tst_ImageGenerationDataService.moc"
