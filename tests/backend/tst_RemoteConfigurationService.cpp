#include "JsonLiteral.h"
#include "ManualClock.h"
#include "QmlTestHost.h"
#include "StandinConfigDatabase.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "TestEnvironment.h"

#include "backend/RemoteConfigurationService.h"
#include "platform/ShareService.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

namespace {

using TestSupport::json;

// A fixed start lets tests state sync times exactly. Creating the service takes the first reading,
// which is clockStart itself, and each arrival takes one more, so three arrivals end at clockStart
// plus 3 seconds.
const QDateTime clockStart = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);

// The stand-in with its shipped tree on a free port, and a service against it whose clock
// ticks one second per reading and which never waits to reconnect.
struct Fixture {
    // Members are destroyed in reverse order, so the service goes before the clock it points to
    // and before the server it talks to.
    StandinServer server;
    // Borrowed from the server, set in the constructor and not deleted here.
    StandinConfigDatabase *db = nullptr;
    ManualClock clock;
    std::unique_ptr<RemoteConfigurationService> service;

    Fixture()
    {
        if (!server.listen())
            qFatal("stand-in cannot listen");
        db = server.module<StandinConfigDatabase>();
    }
    QUrl base() const { return TestSupport::StandinEnvironment::configDatabase(server); }
    // Kept apart from the constructor so that a test can hold streams, write nodes or replace the
    // tree before the service connects. The returned reference is valid only while the service
    // member holds this object; a second call would replace it.
    RemoteConfigurationService &start()
    {
        clock.setNow(clockStart);
        clock.setStepPerReading(std::chrono::seconds(1));
        service = std::make_unique<RemoteConfigurationService>(base(), nullptr, &clock);
        service->databaseClient()->setBackoff([](int) { return 0; });
        return *service;
    }
};

// Keeps the order of enabledModels(), so comparing the result checks the order of the models as
// well as their number.
QStringList enabledIDs(const ModelConfigurations &c)
{
    QStringList out;
    for (const ModelConfig &m : c.enabledModels())
        out << m.id;
    return out;
}

} // namespace

class TestRemoteConfigurationService : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void beforeAnyArrival()
    {
        Fixture f;
        // Has to come before start(), so that the checks below see the state from before any data.
        f.db->holdStreams(QString());
        RemoteConfigurationService &s = f.start();
        // The models start from a built-in set, while the other two records start as
        // default-constructed values.
        QCOMPARE(s.modelConfig(), ModelConfigurations::standard());
        QCOMPARE(s.modelConfig().defaultModelID, QStringLiteral("dudava-sonnet-4-6"));
        QCOMPARE(s.applicationConfig(), ApplicationConfiguration());
        QVERIFY(!s.applicationConfig().isAnalyticsEnabled);
        QVERIFY(!s.applicationConfig().minimumRequiredVersion);
        QCOMPARE(s.advertConfig(), AdvertConfiguration());
        QVERIFY(!s.advertConfig().showAdvert);
        QVERIFY(!s.isDataLoaded());
        // Creation alone already sets a sync time, although nothing has arrived.
        QCOMPARE(s.lastSyncTime(), clockStart);
        QCOMPARE(s.activeEnvironment(), ServerEnvironment::Web);
        QCOMPARE(s.observerHandles().size(), 3);
        // The handles exist at once, but the connections open only as the event loop runs, hence
        // the wait. A held stream still counts as open.
        QTRY_COMPARE(f.db->openStreamCount(), 3);
        // Exactly one request for each node shows that no stream was dropped and asked for again.
        for (const char *node :
             {"ApplicationConfiguration", "AdvertConfiguration", "ModelConfigurations"})
            QCOMPARE(f.db->streamRequestCount(QStringLiteral("Web/") + QLatin1String(node)), 1);
    }

    void firstArrivalsPublishTheTree()
    {
        Fixture f;
        RemoteConfigurationService &s = f.start();
        // Attaching the spies after start() loses nothing: arrivals need the event loop, which
        // does not run until the first QTRY below.
        QSignalSpy models(&s, &RemoteConfigurationService::modelConfigChanged);
        QSignalSpy adverts(&s, &RemoteConfigurationService::advertConfigChanged);
        // The loaded flag speaks for the application configuration only. The three streams may
        // arrive in any order, so the other two are waited for through their signals before their
        // values are read.
        QTRY_VERIFY(s.isDataLoaded());
        QTRY_COMPARE(models.size(), 1);
        QTRY_COMPARE(adverts.size(), 1);

        const ApplicationConfiguration app = s.applicationConfig();
        QCOMPARE(app.identifier, QStringLiteral("6740213958"));
        QVERIFY(app.isAnalyticsEnabled);
        QCOMPARE(app.minimumRequiredVersion, std::optional<QString>(QStringLiteral("1.0.0")));
        QCOMPARE(app.supportContactEmail, QStringLiteral("support@lanternfox.example"));
        QCOMPARE(app.contextMessageLimit, qint64(20));
        QVERIFY(app.showContextToggle);
        QCOMPARE(enabledIDs(s.modelConfig()),
                 (QStringList{"dudava-opus-4-7", "dudava-sonnet-4-6", "dudava-haiku-4-5"}));
        // The default model is chosen by its ID and not by position: here it is the second enabled
        // one.
        QCOMPARE(s.modelConfig().defaultModel()->displayName, QStringLiteral("Dudava Sonnet 4.6"));
        QVERIFY(s.advertConfig().showAdvert);
        QCOMPARE(s.advertConfig().adverts.size(), 3);
        QCOMPARE(s.advertConfig().adverts.last().countries,
                 QStringList{"all"}); // "ad10" after "ad2"
        QCOMPARE(s.advertConfig().content(QStringLiteral("de"))->advertTitle,
                 QStringLiteral("Translate anything on screen"));
        QCOMPARE(s.lastSyncTime(), clockStart.addSecs(3)); // creation, then three arrivals
    }

    void isDataLoadedWaitsForTheApplicationConfiguration()
    {
        Fixture f;
        // Only this node is held back; the other two arrive normally.
        f.db->holdStreams(QStringLiteral("Web/ApplicationConfiguration"));
        RemoteConfigurationService &s = f.start();
        QSignalSpy loaded(&s, &RemoteConfigurationService::isDataLoadedChanged);
        QSignalSpy app(&s, &RemoteConfigurationService::applicationConfigChanged);
        QSignalSpy models(&s, &RemoteConfigurationService::modelConfigChanged);
        QSignalSpy adverts(&s, &RemoteConfigurationService::advertConfigChanged);
        QTRY_COMPARE(models.size(), 1);
        QTRY_COMPARE(adverts.size(), 1);
        // Two of the three nodes are in by now, and that must not be enough to set the flag.
        QVERIFY(!s.isDataLoaded());
        QVERIFY(loaded.isEmpty());

        f.db->releaseHeldStreams();
        QTRY_VERIFY(s.isDataLoaded());
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(app.size(), 1);

        // Deleting the node counts as an arrival too: the record falls back to its defaults and
        // the change signal is emitted again.
        f.db->put(QStringLiteral("Web/ApplicationConfiguration"), QJsonValue::Null);
        QTRY_COMPARE(app.size(), 2);
        QCOMPARE(s.applicationConfig(), ApplicationConfiguration());
        QVERIFY(s.isDataLoaded()); // never false again
        QCOMPARE(loaded.size(), 1);
    }

    void aPushedChangeReachesThePublishedValues()
    {
        Fixture f;
        RemoteConfigurationService &s = f.start();
        QTRY_VERIFY(s.isDataLoaded());
        // showAdvert is false by default, so seeing it true proves that the advert node has
        // arrived. The spies created next therefore count only the pushes made below.
        QTRY_VERIFY(s.advertConfig().showAdvert);
        QSignalSpy app(&s, &RemoteConfigurationService::applicationConfigChanged);
        QSignalSpy adverts(&s, &RemoteConfigurationService::advertConfigChanged);

        // A patch merges, so the identifier it does not name must survive. The spaces around 9.0
        // are there to show that the version is trimmed.
        f.db->patch(QStringLiteral("Web/ApplicationConfiguration"),
                    json("{'minimumRequiredVersion':' 9.0 ','contextMessageLimit':4}").toObject());
        QTRY_COMPARE(s.applicationConfig().minimumRequiredVersion, std::optional<QString>("9.0"));
        QCOMPARE(s.applicationConfig().contextMessageLimit, qint64(4));
        QCOMPARE(s.applicationConfig().identifier, QStringLiteral("6740213958"));
        // Two fields changed by one patch make one signal, not two.
        QCOMPARE(app.size(), 1);

        // One field changed below the node republishes the whole record; a removed field
        // returns to its default.
        f.db->put(QStringLiteral("Web/AdvertConfiguration/showHeadings"), json("false"));
        QTRY_VERIFY(!s.advertConfig().showHeadings);
        QCOMPARE(s.advertConfig().adverts.size(), 3);
        f.db->put(QStringLiteral("Web/AdvertConfiguration/showHeadings"), QJsonValue::Null);
        QTRY_VERIFY(s.advertConfig().showHeadings);
        f.db->put(QStringLiteral("Web/AdvertConfiguration/adverts/ad2"), QJsonValue::Null);
        QTRY_COMPARE(s.advertConfig().adverts.size(), 2);
        // One signal for each put: headings off, headings back to the default, and ad2 removed.
        // Waiting after each put keeps them separate.
        QCOMPARE(adverts.size(), 3);

        f.db->put(QStringLiteral("Web/ModelConfigurations/models/opus/isEnabled"), json("false"));
        // The models' first arrival was not waited for above. Retrying covers both cases, whether
        // this change comes after that arrival or is already part of it.
        QTRY_COMPARE(enabledIDs(s.modelConfig()),
                     (QStringList{"dudava-sonnet-4-6", "dudava-haiku-4-5"}));
    }

    void anArrivalThatChangesNothingIsAnnounced()
    {
        Fixture f;
        RemoteConfigurationService &s = f.start();
        // Every node's first arrival in: the built-in models already number three, so their
        // count does not tell that theirs came.
        QSignalSpy models(&s, &RemoteConfigurationService::modelConfigChanged);
        QSignalSpy adverts(&s, &RemoteConfigurationService::advertConfigChanged);
        QTRY_VERIFY(s.isDataLoaded());
        QTRY_COMPARE(models.size(), 1);
        QTRY_COMPARE(adverts.size(), 1);
        const ApplicationConfiguration before = s.applicationConfig();
        const QDateTime syncedBefore = s.lastSyncTime();
        QSignalSpy app(&s, &RemoteConfigurationService::applicationConfigChanged);
        QSignalSpy sync(&s, &RemoteConfigurationService::lastSyncTimeChanged);
        QSignalSpy loaded(&s, &RemoteConfigurationService::isDataLoadedChanged);

        // Writes the value that is already there. The record stays equal, yet the signal and the
        // sync time must still follow.
        f.db->put(QStringLiteral("Web/ApplicationConfiguration/identifier"), json("'6740213958'"));
        QTRY_COMPARE(app.size(), 1);
        QCOMPARE(s.applicationConfig(), before);
        QCOMPARE(sync.size(), 1);
        // Strictly later, because every clock reading moves the time on by a second.
        QVERIFY(s.lastSyncTime() > syncedBefore);
        QCOMPARE(loaded.size(), 0); // the flag was set already
    }

    void oddNodesGiveDefaults_data()
    {
        // Each row supplies the whole Web node, with the three configuration nodes absent or of an
        // unexpected kind.
        QTest::addColumn<QJsonValue>("web");
        QTest::newRow("nodes missing") << json("{'Other':1}");
        // Here models is a list, whereas the shipped tree keys its models by name, as in
        // models/opus. The entry with the ID a must not be picked up.
        QTest::newRow("nodes of other kinds") << json(
            "{'ApplicationConfiguration':[1,2],'ModelConfigurations':{'models':[{'id':'a'}]},"
            "'AdvertConfiguration':'none'}");
        QTest::newRow("scalars") << json(
            "{'ApplicationConfiguration':5,'ModelConfigurations':[{'id':'a'}],"
            "'AdvertConfiguration':true}");
    }

    void oddNodesGiveDefaults()
    {
        QFETCH(QJsonValue, web);
        Fixture f;
        QJsonObject tree;
        tree.insert(QStringLiteral("Web"), web);
        // Replaces the shipped tree before the service starts, so the odd nodes are the first
        // thing it receives.
        f.db->setTree(tree);
        RemoteConfigurationService &s = f.start();
        QSignalSpy models(&s, &RemoteConfigurationService::modelConfigChanged);
        QSignalSpy adverts(&s, &RemoteConfigurationService::advertConfigChanged);
        QTRY_VERIFY(s.isDataLoaded());
        // The expected values equal those from before any arrival, so only the signals can tell
        // that the nodes came in and were processed.
        QTRY_COMPARE(models.size(), 1);
        QTRY_COMPARE(adverts.size(), 1);
        QCOMPARE(s.applicationConfig(), ApplicationConfiguration());
        QCOMPARE(s.modelConfig(), ModelConfigurations::standard());
        QCOMPARE(s.advertConfig(), AdvertConfiguration());
        // Nodes that give nothing usable still count as arrivals: three of them, three seconds.
        QCOMPARE(s.lastSyncTime(), clockStart.addSecs(3));
    }

    void changingTheEnvironmentRestartsTheObservers()
    {
        Fixture f;
        // Gives the second environment an identifier of its own, so the test can tell which
        // environment a value came from.
        f.db->put(QStringLiteral("Published/ApplicationConfiguration/identifier"),
                  json("'published-id'"));
        RemoteConfigurationService &s = f.start();
        QTRY_VERIFY(s.isDataLoaded());
        QTRY_COMPARE(f.db->openStreamCount(QStringLiteral("Web")), 3);
        QSignalSpy environment(&s, &RemoteConfigurationService::activeEnvironmentChanged);
        const auto oldHandles = s.observerHandles();

        // Setting the environment that is already active must do nothing: no signal, and the same
        // observers stay in place.
        s.setActiveEnvironment(ServerEnvironment::Web);
        QCOMPARE(environment.size(), 0);
        QCOMPARE(s.observerHandles(), oldHandles);

        // Held before the switch, so that the time between switching and the first Published
        // arrival can be examined.
        f.db->holdStreams(QStringLiteral("Published"));
        s.setActiveEnvironment(ServerEnvironment::Published);
        QCOMPARE(environment.size(), 1);
        QCOMPARE(s.activeEnvironmentName(), QStringLiteral("Published"));
        QCOMPARE(s.observerHandles().size(), 3);
        // Every observer is replaced; no old handle may live on in the new set.
        for (auto handle : oldHandles)
            QVERIFY(!s.observerHandles().contains(handle));
        QTRY_COMPARE(f.db->openStreamCount(QStringLiteral("Published")), 3);
        // The old streams must be closed as well, and the server notices that only as events are
        // processed.
        QTRY_COMPARE(f.db->openStreamCount(QStringLiteral("Web")), 0);
        QCOMPARE(s.applicationConfig().identifier,
                 QStringLiteral("6740213958")); // kept until arrival

        f.db->releaseHeldStreams();
        QTRY_COMPARE(s.applicationConfig().identifier, QStringLiteral("published-id"));
        QVERIFY(s.isDataLoaded());
        // Collects every identifier announced, since a stray Web value could be overwritten before
        // a look at the current value alone would catch it.
        QStringList seen;
        connect(&s, &RemoteConfigurationService::applicationConfigChanged, this,
                [&] { seen << s.applicationConfig().identifier; });
        // Written first, so that waiting for the Published change below gives this one time to
        // show up in seen.
        f.db->put(QStringLiteral("Web/ApplicationConfiguration/identifier"), json("'web-again'"));
        // Only the active environment's changes arrive.
        f.db->put(QStringLiteral("Published/ApplicationConfiguration/identifier"),
                  json("'published-again'"));
        QTRY_COMPARE(s.applicationConfig().identifier, QStringLiteral("published-again"));
        QVERIFY2(!seen.contains(QStringLiteral("web-again")), qPrintable(seen.join(", ")));
    }

    void libraryReadsAlwaysAnswer()
    {
        Fixture f;
        RemoteConfigurationService &s = f.start();
        QList<QList<LibraryImage>> answers;
        // Answers are appended in the order of the calls, so answers[n] belongs to read n, counted
        // from zero.
        const auto collect = [&](const QList<LibraryImage> &images) { answers.append(images); };

        s.retrieveLibraryImages(this, collect);
        // The callback does not run inside the call; it comes later through the event loop.
        QVERIFY(answers.isEmpty());
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers[0].size(), 6);
        QVERIFY(answers[0][0].id.startsWith(QLatin1String("library_0_")));
        QVERIFY(answers[0][0].prompt.startsWith(QLatin1String("A neon-lit night market")));

        // A list with a hole is no longer a list of objects: it gives no images.
        f.db->put(QStringLiteral("Web/LibraryImages/Images/1"), QJsonValue::Null);
        s.retrieveLibraryImages(this, collect);
        QTRY_COMPARE(answers.size(), 2);
        QVERIFY(answers[1].isEmpty());
        // Two calls made two requests, so the second answer was read afresh and not taken from the
        // first.
        QCOMPARE(f.db->readRequestCount(QStringLiteral("Web/LibraryImages/Images")), 2);

        // A server error must still produce an answer, namely an empty list, so that a caller is
        // not left waiting.
        f.db->failNextReads(500);
        s.retrieveLibraryImages(this, collect);
        QTRY_COMPARE(answers.size(), 3);
        QVERIFY(answers[2].isEmpty());

        // The hanging read ends only by this timeout, which therefore has to be well below the
        // five seconds QTRY_COMPARE waits by default.
        s.databaseClient()->setReadTimeout(100);
        f.db->hangNextReads();
        s.retrieveLibraryImages(this, collect);
        QTRY_COMPARE(answers.size(), 4);
        QVERIFY(answers[3].isEmpty());

        f.db->put(QStringLiteral("Web/LibraryImages"), QJsonValue::Null);
        s.retrieveLibraryImages(this, collect);
        QTRY_COMPARE(answers.size(), 5);
        QVERIFY(answers[4].isEmpty());
        QCOMPARE(s.lastSyncTime(), clockStart.addSecs(3)); // reads do not count as syncs
    }

    void aPendingLibraryReadOutlivesTheService()
    {
        Fixture f;
        RemoteConfigurationService &s = f.start();
        // One hanging read for each of the two calls below, so neither gets a reply from the
        // server.
        f.db->hangNextReads(2);
        QList<QList<LibraryImage>> answers;
        s.retrieveLibraryImages(this,
                                [&](const QList<LibraryImage> &images) { answers.append(images); });
        // The context object of the second read. It is deleted while that read is pending, after
        // which its callback must not run.
        auto *gone = new QObject;
        bool goneCalled = false;
        s.retrieveLibraryImages(gone, [&](const QList<LibraryImage> &) { goneCalled = true; });
        // Both requests must have reached the server before anything is torn down; otherwise the
        // test would not cover reads in flight.
        QTRY_COMPARE(f.db->readRequestCount(), 2);
        delete gone;
        // Destroys the service with its reads pending. The reference s dangles from here on and
        // must not be used.
        f.service.reset();
        QVERIFY(answers.isEmpty()); // not from inside the destructor
        QTRY_COMPARE(answers.size(), 1);
        QVERIFY(answers.first().isEmpty());
        // Both answers were queued together: the second would have come with the first.
        TestSupport::processPendingEvents();
        QVERIFY(!goneCalled);
    }

    void shareLinkGoesToClipboardOrMail()
    {
        const TestSupport::BuiltInDeployment builtIn; // the link names the built-in store
        Fixture f;
        RemoteConfigurationService &s = f.start();
        ShareService share(nullptr);
        QList<QUrl> opened;
        // Records each URL instead of opening it, and reports success.
        share.setUrlOpener([&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        s.setShareService(&share);
        // A known text, so that a refused copy can be seen to leave the clipboard alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));

        // The event loop has not run since start(), so the service still has its default record.
        QVERIFY(s.appShareLink().isEmpty()); // no identifier before the first arrival
        QVERIFY(!s.copyAppLink());
        QVERIFY(!s.mailAppLink());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
        QVERIFY(opened.isEmpty());

        QTRY_VERIFY(s.isDataLoaded());
        const QString link = QStringLiteral("http://127.0.0.1:18400/store/app/id6740213958");
        QCOMPARE(s.appShareLink(), QUrl(link));
        QVERIFY(s.copyAppLink());
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
        QVERIFY(s.mailAppLink());
        QCOMPARE(opened, QList<QUrl>{ShareService::mailUrl(QString(), QString(), link)});

        // An identifier that is empty or contains a space gives an empty URL rather than a
        // malformed link.
        QVERIFY(RemoteConfigurationService::storePageUrl(QStringLiteral("a b")).isEmpty());
        QVERIFY(RemoteConfigurationService::storePageUrl(QString()).isEmpty());
    }

    void viewsBindToTheSharedInstance()
    {
        Fixture f;
        // Must be in place before the shared instance is created, so that the instance connects to
        // this fixture's server.
        const TestSupport::StandinEnvironment environment(
            f.server, TestSupport::StandinEnvironment::ConfigDatabase);
        // Drops any shared instance left from earlier, so that the QML below gets a new one.
        RemoteConfigurationService::resetSharedForTesting();
        {
            // The inner scope destroys the host and its bindings before the shared instance they
            // read from is reset.
            TestSupport::QmlTestHost host;
            QQuickItem *root = host.loadText(QStringLiteral(
                "import QtQuick\nimport Lanternfox\nItem {\n"
                "  property bool loaded: RemoteConfigurationService.isDataLoaded\n"
                "  property string support: "
                "RemoteConfigurationService.applicationConfig.supportContactEmail\n"
                "  property int models: "
                "RemoteConfigurationService.modelConfig.enabledModels.length\n"
                "  property string firstModel: "
                "RemoteConfigurationService.modelConfig.enabledModels[0].shortName\n"
                "  property bool advert: RemoteConfigurationService.advertConfig.showAdvert\n"
                "  property string link: RemoteConfigurationService.appShareLink\n"
                "}\n"));
            QVERIFY2(root, qPrintable(host.lastError()));
            // No wait is needed: the built-in models already number three, with the same first
            // one. That also keeps the index 0 in the binding valid from the start.
            QCOMPARE(root->property("models").toInt(), 3);
            QCOMPARE(root->property("firstModel").toString(), QStringLiteral("Opus 4.7"));
            QTRY_VERIFY(root->property("loaded").toBool());
            QTRY_VERIFY(root->property("advert").toBool());
            QCOMPARE(root->property("support").toString(),
                     QStringLiteral("support@lanternfox.example"));
            // Only the end is compared, because the front of the link depends on the deployment,
            // which this test does not fix.
            QVERIFY(root->property("link").toString().endsWith(QLatin1String("/app/id6740213958")));

            f.db->put(QStringLiteral("Web/ModelConfigurations/models/opus/isEnabled"),
                      json("false"));
            // Switching opus off leaves two models and moves Sonnet to the front. Both properties
            // must follow the push without the QML being loaded again.
            QTRY_COMPARE(root->property("models").toInt(), 2);
            QCOMPARE(root->property("firstModel").toString(), QStringLiteral("Sonnet 4.6"));
        }
        // The shared instance would otherwise outlive this test's server and carry its state into
        // later users.
        RemoteConfigurationService::resetSharedForTesting();
    }
};

// The test class is declared in a .cpp file, so the output of moc has to be included below, after
// the class.
LANTERNFOX_TEST_MAIN(TestRemoteConfigurationService)
#include "tst_RemoteConfigurationService.moc"
