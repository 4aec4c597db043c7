#include "TestEnvironment.h"

#include "StandinServer.h"
#include "StandinUpdateFeed.h"
#include "updates/AppcastFeed.h"
#include "updates/AppcastUpdater.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Records every callback and keeps the handlers so the test can answer them.
class RecordingDriver : public UpdateUserDriver {
public:
    QStringList calls;
    UpdateItem found;
    UpdateStage stage = UpdateStage::NotDownloaded;
    Reply updateReply, readyReply;
    Handler cancellation, acknowledgement;
    UpdateError error;
    std::optional<quint64> expectedLength;
    quint64 received = 0;
    double progress = 0;

    void showUpdatePermissionRequest(std::function<void(bool, bool)> reply) override
    {
        calls << "permission";
        reply(true, false);
    }
    void showUserInitiatedUpdateCheck(Handler c) override
    {
        calls << "checking";
        cancellation = c;
    }
    void showUpdateFound(const UpdateItem &item, UpdateStage s, Reply reply) override
    {
        calls << "found";
        found = item;
        stage = s;
        updateReply = reply;
    }
    void showUpdateReleaseNotes() override {}
    void showUpdateReleaseNotesFailedToDownload(const UpdateError &) override {}
    void showUpdateNotFound(const UpdateError &, Handler ack) override
    {
        calls << "notFound";
        acknowledgement = ack;
    }
    void showUpdaterError(const UpdateError &e, Handler ack) override
    {
        calls << "error";
        error = e;
        acknowledgement = ack;
    }
    void showDownloadInitiated(Handler c) override
    {
        calls << "download";
        cancellation = c;
    }
    void showDownloadDidReceiveExpectedContentLength(quint64 n) override { expectedLength = n; }
    void showDownloadDidReceiveData(quint64 n) override { received += n; }
    void showDownloadDidStartExtractingUpdate() override { calls << "extracting"; }
    void showExtractionReceivedProgress(double p) override { progress = p; }
    void showReadyToInstallAndRelaunch(Reply reply) override
    {
        calls << "ready";
        readyReply = reply;
    }
    void showInstallingUpdate(bool, Handler) override { calls << "installing"; }
    void showUpdateInstalledAndRelaunched(bool relaunched, Handler ack) override
    {
        calls << QString("relaunched=%1").arg(relaunched);
        ack();
    }
    void dismissUpdateInstallation() override { calls << "dismiss"; }
};

bool run(const QString &dir, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(args.first(), args.mid(1));
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void writeFile(const QString &path, const QByteArray &content,
               QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    f.setPermissions(permissions);
}

// A release folder named folderName holding the manifest and a program that writes marker.
QByteArray releaseArchive(const QString &workDir, const QString &folderName, const QString &marker)
{
    const QString top = workDir + "/" + folderName;
    writeFile(top + "/lanternfox-release.json", R"({"executable": "bin/lanternfox"})");
    writeFile(top + "/bin/lanternfox",
              QString("#!/bin/sh\necho started > '%1'\n").arg(marker).toUtf8(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString archive = workDir + "/" + folderName + ".tar.gz";
    if (!run(workDir, {"tar", "-czf", archive, folderName}))
        return {};
    QFile f(archive);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    return out;
}

} // namespace

class TestAppcastUpdater : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinServer> server;
    StandinUpdateFeed *feed = nullptr;
    QByteArray publicKey;
    std::unique_ptr<QTemporaryDir> temp;
    QHash<QString, QString> settings;
    QStringList started;
    int quits = 0;

    AppcastUpdater::Options options(const QString &releaseFolder = {})
    {
        AppcastUpdater::Options o;
        o.feedUrl = server->httpBase().resolved(QUrl(StandinUpdateFeed::feedPath));
        o.runningVersion = "1.0.0";
        o.releaseFolder = releaseFolder;
        o.cacheFolder = temp->path() + "/cache";
        o.publicKey = publicKey;
        o.transferTimeout = std::chrono::seconds(20);
        o.readSetting = [this](const QString &k) { return settings.value(k); };
        o.writeSetting = [this](const QString &k, const QString &v) { settings[k] = v; };
        o.startDetached = [this](const QString &program) {
            started << program;
            return QProcess::startDetached(program, {});
        };
        o.quit = [this] { ++quits; };
        return o;
    }

    QStringList cacheFiles() const { return filesUnder(temp->path() + "/cache"); }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        server = std::make_unique<StandinServer>();
        QVERIFY(server->listen());
        feed = server->module<StandinUpdateFeed>();
        QVERIFY(feed);
        publicKey = feed->generateKeyPair();
        QCOMPARE(publicKey.size(), 32);
        feed->clearReleases();
        temp = std::make_unique<QTemporaryDir>();
        settings.clear();
        started.clear();
        quits = 0;
    }

    void cleanup()
    {
        server.reset();
        temp.reset();
    }

    void feedParsingIsStrict()
    {
        // A DTD (entity expansion) and a non-RSS root are refused; an item without a usable
        // archive is still offered, information-only.
        QVERIFY(!AppcastFeed::parse("<!DOCTYPE rss [<!ENTITY a 'x'>]><rss/>").error.isEmpty());
        QVERIFY(!AppcastFeed::parse("<html/>").error.isEmpty());
        const auto r = AppcastFeed::parse(
            "<rss xmlns:lf='https://lanternfox.invalid/xml/appcast'><channel><item>"
            "<lf:version>3.0</lf:version><enclosure url='file:///etc/passwd'/></item>"
            "<item><title>no version</title></item></channel></rss>");
        QVERIFY(r.error.isEmpty());
        QCOMPARE(r.items.size(), 1);
        QVERIFY(r.items[0].informationOnly);
        QVERIFY(r.items[0].archiveUrl.isEmpty());
        QCOMPARE(r.items[0].displayVersion, QStringLiteral("3.0"));
    }

    void acceptsOnlyHttpsOrLoopbackHttp()
    {
        QVERIFY(AppcastUpdater::isAcceptableUrl(QUrl("https://example.org/feed.xml")));
        QVERIFY(AppcastUpdater::isAcceptableUrl(QUrl("http://127.0.0.1:1/feed.xml")));
        QVERIFY(!AppcastUpdater::isAcceptableUrl(QUrl("http://example.org/feed.xml")));
        QVERIFY(!AppcastUpdater::isAcceptableUrl(QUrl("file:///tmp/feed.xml")));
    }

    void checksReportWhatTheFeedSays()
    {
        feed->addRelease("1.0.0", "same");
        RecordingDriver driver;
        AppcastUpdater updater(options(), driver);
        QVERIFY(updater.start(nullptr));
        QCOMPARE(driver.calls, QStringList{"permission"});

        updater.checkForUpdates();
        QTRY_COMPARE(driver.calls.size(), 3);
        QCOMPARE(driver.calls, (QStringList{"permission", "checking", "notFound"}));
        driver.acknowledgement();

        // A background check reports only a found update.
        updater.checkForUpdatesInBackground();
        QTRY_COMPARE(server->requestLog().size(), 2);
        QCOMPARE(driver.calls.size(), 3);

        feed->addRelease("1.5.0", "newer", false);
        feed->addRelease("1.2.0", "older of the two");
        updater.checkForUpdatesInBackground();
        QTRY_COMPARE(driver.calls.size(), 4);
        QCOMPARE(driver.calls.last(), QStringLiteral("found"));
        QCOMPARE(driver.found.version, QStringLiteral("1.5.0"));
        QCOMPARE(driver.found.displayVersion, QStringLiteral("1.5.0"));
        // Not a release folder: the user can only learn of it.
        QVERIFY(driver.found.informationOnly);

        // Skipped, a background check stays quiet; the user's check still shows it.
        driver.updateReply(UpdateChoice::Skip);
        QCOMPARE(settings.value("updateSkippedVersion"), QStringLiteral("1.5.0"));
        updater.checkForUpdatesInBackground();
        QTRY_COMPARE(server->requestLog().size(), 4);
        QTest::qWait(50);
        QCOMPARE(driver.calls.size(), 4);
        updater.checkForUpdates();
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("found"));
    }

    void badFeedsAreErrors_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("serverDown");
        QTest::newRow("404") << int(StandinUpdateFeed::Fault::FeedNotFound) << false;
        QTest::newRow("malformed") << int(StandinUpdateFeed::Fault::MalformedFeed) << false;
        QTest::newRow("unreachable") << int(StandinUpdateFeed::Fault::None) << true;
    }

    void badFeedsAreErrors()
    {
        QFETCH(int, fault);
        QFETCH(bool, serverDown);
        feed->setFault(StandinUpdateFeed::Fault(fault));
        RecordingDriver driver;
        auto o = options();
        if (serverDown)
            server.reset();
        AppcastUpdater updater(o, driver);
        updater.start(nullptr);
        updater.checkForUpdates();
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("error"));
        QVERIFY(!driver.error.description.isEmpty());
    }

    void downloadsVerifiesInstallsAndRelaunches()
    {
        const QString work = temp->path() + "/work";
        QDir().mkpath(work);
        const QString marker = temp->path() + "/new-program-ran";
        const QByteArray archive = releaseArchive(work, "lanternfox-2.0.0", marker);
        QVERIFY(!archive.isEmpty());
        feed->addRelease("2.0.0", archive);

        // The running release: a folder with the manifest that the user can write.
        const QString apps = temp->path() + "/apps";
        const QString release = apps + "/lanternfox";
        writeFile(release + "/lanternfox-release.json", R"({"executable": "bin/lanternfox"})");
        writeFile(release + "/old-only.txt", "old");
        QCOMPARE(AppcastUpdater::findReleaseFolder(release + "/bin"), release);

        RecordingDriver driver;
        AppcastUpdater updater(options(release), driver);
        updater.start(nullptr);
        QVERIFY(updater.canInstall());
        updater.checkForUpdates();
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("found"));
        QVERIFY(!driver.found.informationOnly);
        QCOMPARE(driver.stage, UpdateStage::NotDownloaded);

        driver.updateReply(UpdateChoice::Install);
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("ready"));
        QCOMPARE(driver.calls.mid(3), (QStringList{"download", "extracting", "ready"}));
        QCOMPARE(driver.expectedLength, std::optional<quint64>(archive.size()));
        QCOMPARE(driver.received, quint64(archive.size()));
        QCOMPARE(driver.progress, 1.0);

        // "Later" keeps the verified archive: the next offer is already downloaded.
        driver.readyReply(UpdateChoice::Dismiss);
        QVERIFY(QFile::exists(updater.archivePath("2.0.0")));
        updater.checkForUpdates();
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("found"));
        QCOMPARE(driver.stage, UpdateStage::Downloaded);
        const int archiveRequests = feed->archiveRequestCount();
        driver.updateReply(UpdateChoice::Install);
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("ready"));
        QCOMPARE(feed->archiveRequestCount(), archiveRequests); // not fetched again

        driver.readyReply(UpdateChoice::Install);
        QCOMPARE(driver.calls.last(), QStringLiteral("installing"));
        QCOMPARE(quits, 1);
        QCOMPARE(started, QStringList{release + "/bin/lanternfox"});
        QTRY_VERIFY(QFile::exists(marker)); // the new program ran
        QVERIFY(!QFile::exists(release + "/old-only.txt"));
        QVERIFY(QFile::exists(release + ".old/old-only.txt"));

        // The new process finishes the job: the old folder goes, the driver hears of it.
        RecordingDriver next;
        AppcastUpdater relaunched(options(release), next);
        relaunched.start(nullptr);
        QTRY_VERIFY(next.calls.contains("relaunched=1"));
        QVERIFY(!QFileInfo::exists(release + ".old"));
    }

    void faultyDownloadsLeaveNoFile_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("wrong signature") << int(StandinUpdateFeed::Fault::WrongSignature);
        QTest::newRow("truncated") << int(StandinUpdateFeed::Fault::TruncatedBody);
        QTest::newRow("cancelled") << int(StandinUpdateFeed::Fault::SlowBody);
    }

    void faultyDownloadsLeaveNoFile()
    {
        QFETCH(int, fault);
        const QString work = temp->path() + "/work";
        QDir().mkpath(work);
        feed->addRelease("2.0.0", releaseArchive(work, "lanternfox-2.0.0", work + "/m"));
        feed->setFault(StandinUpdateFeed::Fault(fault));
        const QString release = temp->path() + "/apps/lanternfox";
        writeFile(release + "/lanternfox-release.json", "{}");
        RecordingDriver driver;
        AppcastUpdater updater(options(release), driver);
        updater.start(nullptr);
        updater.checkForUpdates();
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("found"));
        driver.updateReply(UpdateChoice::Install);
        if (StandinUpdateFeed::Fault(fault) == StandinUpdateFeed::Fault::SlowBody) {
            QTRY_VERIFY(driver.received > 0);
            driver.cancellation();
            feed->releaseSlowBodies();
            QTest::qWait(50);
            QCOMPARE(driver.calls.last(), QStringLiteral("download"));
        } else {
            QTRY_COMPARE(driver.calls.last(), QStringLiteral("error"));
        }
        QCOMPARE(cacheFiles(), QStringList{});
    }

    void noContentLengthStillDownloads()
    {
        const QString work = temp->path() + "/work";
        QDir().mkpath(work);
        const QByteArray archive = releaseArchive(work, "lanternfox-2.0.0", work + "/m");
        feed->addRelease("2.0.0", archive);
        feed->setFault(StandinUpdateFeed::Fault::NoContentLength);
        const QString release = temp->path() + "/apps/lanternfox";
        writeFile(release + "/lanternfox-release.json", "{}");
        RecordingDriver driver;
        AppcastUpdater updater(options(release), driver);
        updater.start(nullptr);
        updater.checkForUpdates();
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("found"));
        driver.updateReply(UpdateChoice::Install);
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("ready"));
        QVERIFY(!driver.expectedLength);
        QCOMPARE(driver.received, quint64(archive.size()));
    }

    void traversalArchivesWriteNothingOutside()
    {
        const QString work = temp->path() + "/work";
        writeFile(work + "/lanternfox-2.0.0/lanternfox-release.json", "{}");
        writeFile(work + "/evil.txt", "evil");
        // "lanternfox-2.0.0/../../evil.txt" in the archive.
        QVERIFY(run(work, {"tar", "-czf", work + "/evil.tar.gz", "lanternfox-2.0.0", "evil.txt",
                           "--transform", "s,^evil.txt,lanternfox-2.0.0/../../evil.txt,"}));
        QFile f(work + "/evil.tar.gz");
        QVERIFY(f.open(QIODevice::ReadOnly));
        feed->addRelease("2.0.0", f.readAll());
        const QString release = temp->path() + "/apps/lanternfox";
        writeFile(release + "/lanternfox-release.json", "{}");
        RecordingDriver driver;
        AppcastUpdater updater(options(release), driver);
        updater.start(nullptr);
        updater.checkForUpdates();
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("found"));
        driver.updateReply(UpdateChoice::Install);
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("error"));
        QVERIFY(!QFile::exists(temp->path() + "/evil.txt"));
        QVERIFY(!QFile::exists(temp->path() + "/cache/evil.txt"));
        QCOMPARE(cacheFiles(), QStringList{});
    }
};

LANTERNFOX_TEST_MAIN(TestAppcastUpdater)
#include "tst_AppcastUpdater.moc"
