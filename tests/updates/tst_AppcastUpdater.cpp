#include "MissingFeatureModules.h"
#include "TestEnvironment.h"

#include "HostileHttpServer.h"
#include "ManualClock.h"
#include "StandinServer.h"
#include "StandinUpdateFeed.h"
#include "backend/ReplyLimits.h"
#include "updates/AppcastFeed.h"
#include "updates/AppcastUpdater.h"
#include "updates/BuildUpdateKey.h"
#include "updates/UpdateArchive.h"
#include "updates/UpdateLogger.h"
#include "updates/UpdateSignature.h"

#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <sys/stat.h>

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

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A release folder named folderName holding the manifest and a program that writes marker.
QByteArray releaseArchive(const QString &workDir, const QString &folderName, const QString &marker,
                          const QString &version = "2.0.0")
{
    const QString top = workDir + "/" + folderName;
    writeFile(
        top + "/lanternfox-release.json",
        QString(R"({"executable": "bin/lanternfox", "version": "%1"})").arg(version).toUtf8());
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

// Answers every request for "/hop/<n>" with a redirect: to "/hop/<n-1>" while n > 1, then to
// target; each with a body of bodyBytes (its length announced) and the status of its hop.
class Redirector : public QTcpServer {
public:
    QList<int> statuses; // the first hop's status first
    QUrl target;
    qint64 bodyBytes = 0;
    int requests = 0;

    QUrl firstHop() const
    {
        return QUrl(
            QStringLiteral("http://127.0.0.1:%1/hop/%2").arg(serverPort()).arg(statuses.size()));
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            // Keep-alive: one connection may carry every hop.
            while (request.contains("\r\n\r\n")) {
                const QByteArray head = request.left(request.indexOf("\r\n\r\n"));
                request = request.mid(head.size() + 4);
                const QByteArray path = head.split(' ').value(1);
                const int left = path.mid(path.lastIndexOf('/') + 1).toInt();
                ++requests;
                const int status = statuses.value(statuses.size() - left, 302);
                const QUrl next =
                    left > 1 ? firstHop().resolved(QUrl(QStringLiteral("/hop/%1").arg(left - 1)))
                             : target;
                socket->write("HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " +
                              next.toEncoded() + "\r\nContent-Type: text/html\r\nContent-Length: " +
                              QByteArray::number(bodyBytes) + "\r\n\r\n" +
                              QByteArray(bodyBytes, 'm'));
            }
            socket->setProperty("request", request);
        });
    }
};

// The updater has no request left: the last answer was taken in (or the transfer dropped)
// and nothing more can come of it.
bool noTransfer(const AppcastUpdater &updater)
{
    return updater.findChildren<QNetworkReply *>().isEmpty();
}

} // namespace

// Every QObject made and destroyed passes through QtCore's object hooks (qhooks_p.h).
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace {

// The objects alive while it lives, on any thread.
class LiveObjects {
public:
    LiveObjects()
    {
        s_live = this;
        qtHookData[addObjectHook] = reinterpret_cast<quintptr>(&added);
        qtHookData[removeObjectHook] = reinterpret_cast<quintptr>(&removed);
    }
    ~LiveObjects()
    {
        qtHookData[addObjectHook] = 0;
        qtHookData[removeObjectHook] = 0;
        s_live = nullptr;
    }
    // The files alive now whose names hold part.
    QStringList files(const QString &part)
    {
        QStringList names;
        const QMutexLocker lock(&m_mutex);
        for (QObject *object : std::as_const(m_objects)) {
            if (auto *file = qobject_cast<QFile *>(object); file && file->fileName().contains(part))
                names << file->fileName();
        }
        return names;
    }

private:
    static constexpr int addObjectHook = 3;
    static constexpr int removeObjectHook = 4;
    static void added(QObject *object)
    {
        const QMutexLocker lock(&s_live->m_mutex);
        s_live->m_objects.insert(object);
    }
    static void removed(QObject *object)
    {
        const QMutexLocker lock(&s_live->m_mutex);
        s_live->m_objects.remove(object);
    }
    static inline LiveObjects *s_live = nullptr;
    QMutex m_mutex;
    QSet<QObject *> m_objects;
};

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
    // A release folder the program runs from (its manifest only).
    QString releaseFolder() const
    {
        const QString release = temp->path() + "/apps/lanternfox";
        writeFile(release + "/lanternfox-release.json", "{}");
        return release;
    }
    // Starts the updater, checks as the user does and installs what it found.
    [[nodiscard]] static bool findAndInstall(AppcastUpdater &updater, RecordingDriver &driver)
    {
        updater.start(nullptr);
        updater.checkForUpdates();
        if (!QTest::qWaitFor([&driver] { return driver.calls.endsWith(QStringLiteral("found")); }))
            return false;
        driver.updateReply(UpdateChoice::Install);
        return true;
    }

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
        // Its answer handled: a check asked for while one runs is dropped.
        QTRY_VERIFY(noTransfer(updater));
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
        QTRY_VERIFY(noTransfer(updater));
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

    void feedsOverTheLimitAreErrors_data()
    {
        QTest::addColumn<qint64>("announced"); // -1: none
        QTest::addColumn<qint64>("body");
        QTest::newRow("one chunk over the limit")
            << qint64(-1)
            << qint64(AppcastFeed::maxFeedBytes) + TestSupport::HostileHttpServer::chunkBytes;
        QTest::newRow("announcing too much") << qint64(AppcastFeed::maxFeedBytes) + 1 << qint64(0);
    }

    void feedsOverTheLimitAreErrors()
    {
        QFETCH(qint64, announced);
        QFETCH(qint64, body);
        TestSupport::HostileHttpServer hostile;
        QVERIFY(hostile.listenLocally());
        if (announced >= 0)
            hostile.announcedLength = announced;
        hostile.bodyBytes = body;
        hostile.filler = ' ';
        RecordingDriver driver;
        auto o = options();
        o.feedUrl = hostile.url("/appcast.xml");
        o.transferTimeout = std::chrono::hours(1); // only the limit ends the check
        AppcastUpdater updater(o, driver);
        updater.start(nullptr);
        updater.checkForUpdates();
        // The server sends the body and holds the connection open; the updater closes it.
        QTRY_COMPARE_WITH_TIMEOUT(driver.calls.last(), QStringLiteral("error"), 20000);
        QCOMPARE(driver.error.description, QStringLiteral("The update feed is too large."));
        QTRY_COMPARE_WITH_TIMEOUT(hostile.closedByClient(), 1, 20000);
        QCOMPARE(hostile.bodyBytesSent(), body);
    }

    // A feed that trickles in keeps its transfer alive; the whole request still ends at its
    // limit.
    void aTricklingFeedEndsAtTheWholeRequestLimit()
    {
        TestSupport::HostileHttpServer hostile;
        QVERIFY(hostile.listenLocally());
        hostile.trickleOnly = true;
        hostile.bodyBytes = AppcastFeed::maxFeedBytes;
        hostile.filler = ' ';
        ManualClock clock;
        RecordingDriver driver;
        auto o = options();
        o.feedUrl = hostile.url("/appcast.xml");
        o.transferTimeout = std::chrono::hours(1);
        o.feedDeadline = std::chrono::minutes(2);
        o.deadlines = ReplyLimits::schedulerOn(clock);
        AppcastUpdater updater(o, driver);
        updater.start(nullptr);
        updater.checkForUpdates();
        QTRY_COMPARE(hostile.requestCount(), 1);
        for (int i = 0; i < 4; ++i) {
            hostile.trickle();
            TestSupport::processPendingEvents();
            clock.advance(std::chrono::milliseconds(29'999));
        }
        QVERIFY(!driver.calls.contains(QStringLiteral("error")));
        clock.advance(std::chrono::milliseconds(4));
        QTRY_VERIFY(driver.calls.contains(QStringLiteral("error")));
        QCOMPARE(driver.error.description, QStringLiteral("The update feed could not be loaded."));
        QTRY_COMPARE(hostile.closedByClient(), 1);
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
        writeFile(release + "/bin/lanternfox", "old program");
        writeFile(release + "/old-only.txt", "old");
        QCOMPARE(AppcastUpdater::findReleaseFolder(release + "/bin/lanternfox"), release);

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

    void theSignatureIsCheckedWhileTheMainThreadRuns()
    {
        const QString work = temp->path() + "/work";
        feed->addRelease("2.0.0", releaseArchive(work, "lanternfox-2.0.0", work + "/m"));
        const QString release = releaseFolder();
        // The check waits until the main thread, still turning its event loop, lets it go.
        QSemaphore letGo;
        std::atomic<bool> checking = false;
        std::atomic<bool> letGoInTime = false;
        std::atomic<QThread *> checkThread = nullptr;
        auto o = options(release);
        o.verifySignature = [&](const QString &path, const QByteArray &signature,
                                const QByteArray &key, qint64 maxBytes) {
            checkThread = QThread::currentThread();
            checking = true;
            letGoInTime = letGo.tryAcquire(1, 20000);
            return UpdateSignature::verifyFile(path, signature, key, maxBytes);
        };
        RecordingDriver driver;
        AppcastUpdater updater(o, driver);
        updater.start(nullptr);
        updater.checkForUpdates();
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("found"));
        driver.updateReply(UpdateChoice::Install);
        QTRY_VERIFY(checking);
        int turns = 0;
        QTimer::singleShot(0, [&turns] { ++turns; });
        QTRY_COMPARE(turns, 1); // the event loop runs while the check waits
        QVERIFY(driver.calls.last() != QStringLiteral("ready"));
        letGo.release();
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("ready"));
        QVERIFY(letGoInTime);
        QVERIFY(checkThread.load() != QThread::currentThread());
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
        const QString release = releaseFolder();
        RecordingDriver driver;
        AppcastUpdater updater(options(release), driver);
        QVERIFY(findAndInstall(updater, driver));
        if (StandinUpdateFeed::Fault(fault) == StandinUpdateFeed::Fault::SlowBody) {
            QTRY_VERIFY(driver.received > 0);
            driver.cancellation();
            feed->releaseSlowBodies();
            QTRY_VERIFY(noTransfer(updater));
            QCOMPARE(driver.calls.last(), QStringLiteral("download"));
        } else {
            QTRY_COMPARE(driver.calls.last(), QStringLiteral("error"));
        }
        QCOMPARE(cacheFiles(), QStringList{});
    }

    void anUnwritableDownloadLeavesNothingBehind()
    {
        const QString work = temp->path() + "/work";
        QDir().mkpath(work);
        feed->addRelease("2.0.0", releaseArchive(work, "lanternfox-2.0.0", work + "/m"));
        // A file where the download's folder would go.
        writeFile(temp->path() + "/cache", "not a folder");
        LiveObjects live;
        {
            RecordingDriver driver;
            AppcastUpdater updater(options(releaseFolder()), driver);
            QVERIFY(findAndInstall(updater, driver));
            QTRY_COMPARE(driver.calls.last(), QStringLiteral("error"));
            QCOMPARE(driver.error.description, QStringLiteral("The update could not be saved."));
            QCOMPARE(live.files("/.download-"), QStringList{});
            // Tried again: it fails the same way.
            driver.acknowledgement();
            updater.checkForUpdates();
            QTRY_COMPARE(driver.calls.last(), QStringLiteral("found"));
            driver.updateReply(UpdateChoice::Install);
            QTRY_COMPARE(driver.calls.last(), QStringLiteral("error"));
            QVERIFY(noTransfer(updater));
        }
        QCOMPARE(live.files("/.download-"), QStringList{});
    }

    void noContentLengthStillDownloads()
    {
        const QString work = temp->path() + "/work";
        QDir().mkpath(work);
        const QByteArray archive = releaseArchive(work, "lanternfox-2.0.0", work + "/m");
        feed->addRelease("2.0.0", archive);
        feed->setFault(StandinUpdateFeed::Fault::NoContentLength);
        const QString release = releaseFolder();
        RecordingDriver driver;
        AppcastUpdater updater(options(release), driver);
        QVERIFY(findAndInstall(updater, driver));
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
        const QString release = releaseFolder();
        RecordingDriver driver;
        AppcastUpdater updater(options(release), driver);
        QVERIFY(findAndInstall(updater, driver));
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("error"));
        QVERIFY(!QFile::exists(temp->path() + "/evil.txt"));
        QVERIFY(!QFile::exists(temp->path() + "/cache/evil.txt"));
        QCOMPARE(cacheFiles(), QStringList{});
    }

    void keyTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        const QByteArray raw = "ydwX8zdo2UCCojJnU0LDcJ0i6XPjt9TK713s17y4O9Q=";
        const QByteArray der = "MCowBQYDK2VwAyEAydwX8zdo2UCCojJnU0LDcJ0i6XPjt9TK713s17y4O9Q=";
        QTest::newRow("raw base64") << raw << true;
        QTest::newRow("DER base64") << der << true;
        QTest::newRow("PEM") << "-----BEGIN PUBLIC KEY-----\n" + der +
                                    "\n-----END PUBLIC KEY-----\n"
                             << true;
        QTest::newRow("none") << QByteArray() << false;
        QTest::newRow("not base64") << QByteArray("not a key!") << false;
        QTest::newRow("short") << QByteArray("AAAA") << false;
        QTest::newRow("private PEM")
            << "-----BEGIN PRIVATE KEY-----\n" + der + "\n-----END PRIVATE KEY-----\n"
            << false;
    }

    void keyTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QString problem;
        const auto key = UpdateSignature::parsePublicKey(text, &problem);
        QCOMPARE(key.has_value(), accepted);
        if (key)
            QCOMPARE(key->toBase64(), QByteArray("ydwX8zdo2UCCojJnU0LDcJ0i6XPjt9TK713s17y4O9Q="));
        else
            QVERIFY(!problem.isEmpty());
    }

    void onlyTheConfiguredKeyIsTrusted_data()
    {
        QTest::addColumn<bool>("buildKey");
        QTest::newRow("the build's key") << true;
        QTest::newRow("the development key") << false;
    }

    void onlyTheConfiguredKeyIsTrusted()
    {
        QFETCH(bool, buildKey);
        // A stand-in as it starts: it signs with the development key, whose private half
        // anyone can read.
        server = std::make_unique<StandinServer>();
        QVERIFY(server->listen());
        feed = server->module<StandinUpdateFeed>();
        feed->clearReleases();
        const QString work = temp->path() + "/work";
        feed->addRelease("2.0.0", releaseArchive(work, "lanternfox-2.0.0", work + "/m"));
        const QString release = releaseFolder();

        // This test program is a build configured with a maintainers' key.
        UpdateSignature::setTrustedKeyText(buildKey ? buildUpdateKeyText()
                                                    : feed->publicKey().toBase64());
        const UpdateSignature::TrustedKey trusted = UpdateSignature::trustedKey();
        QCOMPARE(trusted.key.size(), 32);
        QCOMPARE(trusted.key != feed->publicKey(), buildKey);

        RecordingDriver driver;
        auto o = options(release);
        o.publicKey = trusted.key;
        AppcastUpdater updater(o, driver);
        updater.start(nullptr);
        updater.checkForUpdates();
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("found"));
        QVERIFY(!driver.found.informationOnly);
        driver.updateReply(UpdateChoice::Install);
        if (buildKey) {
            QTRY_COMPARE(driver.calls.last(), QStringLiteral("error"));
            QCOMPARE(driver.error.description,
                     QStringLiteral("The update's signature is not valid."));
            QCOMPARE(cacheFiles(), QStringList{});
        } else {
            QTRY_COMPARE(driver.calls.last(), QStringLiteral("ready"));
        }
        UpdateSignature::setTrustedKeyText({});
    }

    void withoutAKeyUpdatesAreInformationOnly()
    {
        const QString work = temp->path() + "/work";
        feed->addRelease("2.0.0", releaseArchive(work, "lanternfox-2.0.0", work + "/m"));
        const QString release = releaseFolder();
        UpdateSignature::setTrustedKeyText({});
        const UpdateSignature::TrustedKey none = UpdateSignature::trustedKey();
        QVERIFY(none.key.isEmpty());
        RecordingDriver driver;
        auto o = options(release);
        o.publicKey = none.key;
        o.keyProblem = none.problem;
        AppcastUpdater updater(o, driver);
        updater.start(nullptr);
        QVERIFY(updater.canInstall());
        updater.checkForUpdates();
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("found"));
        QVERIFY(driver.found.informationOnly);
        driver.updateReply(UpdateChoice::Install);
        QCOMPARE(feed->archiveRequestCount(), 0);
        const QByteArray log = readFile(UpdateLogger::filePath());
        QVERIFY2(log.contains(
                     "Update 2.0.0 is shown for information only: no update key was configured"),
                 log.constData());
    }

    void archiveAddressesFollowTheFeedRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("usable");
        QTest::newRow("https") << "https://example.org/a.tar.gz" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:9/a.tar.gz" << true;
        QTest::newRow("http localhost") << "http://localhost:9/a.tar.gz" << true;
        QTest::newRow("http elsewhere") << "http://example.org/a.tar.gz" << false;
        QTest::newRow("http private net") << "http://192.168.1.2/a.tar.gz" << false;
        QTest::newRow("ftp") << "ftp://example.org/a.tar.gz" << false;
        QTest::newRow("file") << "file:///tmp/a.tar.gz" << false;
        QTest::newRow("no host") << "https:///a.tar.gz" << false;
    }

    void archiveAddressesFollowTheFeedRule()
    {
        QFETCH(QString, address);
        QFETCH(bool, usable);
        QCOMPARE(AppcastFeed::isAcceptableUrl(QUrl(address)), usable);
        const QByteArray signature = QByteArray(64, 's').toBase64();
        const auto r = AppcastFeed::parse(
            "<rss xmlns:lf='https://lanternfox.invalid/xml/appcast'><channel><item>"
            "<lf:version>3.0</lf:version><enclosure url='" +
            address.toUtf8() + "' length='10' lf:edSignature='" + signature +
            "'/></item></channel></rss>");
        QCOMPARE(r.items.size(), 1);
        QCOMPARE(r.items[0].informationOnly, !usable);
        QCOMPARE(r.items[0].archiveUrl.isEmpty(), !usable);
    }

    void archivesStopAtTheLimit_data()
    {
        using TestSupport::HostileHttpServer;
        QTest::addColumn<qint64>("feedLength");
        QTest::addColumn<qint64>("announced"); // -1: none
        QTest::addColumn<qint64>("body");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("the feed announces too much")
            << qint64(1 << 20) << qint64(-1) << qint64(0) << false;
        QTest::newRow("the server announces too much")
            << qint64(0) << (qint64(1) << 40) << qint64(0) << true;
        QTest::newRow("the server announces more than the feed")
            << qint64(1000) << qint64(60 * 1024) << qint64(0) << true;
        QTest::newRow("one chunk over the limit")
            << qint64(0) << qint64(-1) << 64 * 1024 + HostileHttpServer::chunkBytes << true;
        QTest::newRow("one chunk more than the feed said")
            << qint64(1000) << qint64(-1) << 1000 + HostileHttpServer::chunkBytes << true;
    }

    void archivesStopAtTheLimit()
    {
        QFETCH(qint64, feedLength);
        QFETCH(qint64, announced);
        QFETCH(qint64, body);
        QFETCH(bool, fetched);
        const qint64 limit = 64 * 1024;
        TestSupport::HostileHttpServer hostile;
        QVERIFY(hostile.listenLocally());
        if (announced >= 0)
            hostile.announcedLength = announced;
        hostile.bodyBytes = body;
        const QByteArray signature = QByteArray(64, 's').toBase64();
        const QByteArray xml =
            "<rss xmlns:lf='https://lanternfox.invalid/xml/appcast'><channel><item>"
            "<lf:version>2.0.0</lf:version><enclosure url='" +
            hostile.url("/a.tar.gz").toEncoded() + "' length='" + QByteArray::number(feedLength) +
            "' lf:edSignature='" + signature + "'/></item></channel></rss>";
        const auto items = AppcastFeed::parse(xml).items;
        QCOMPARE(items.size(), 1);
        QVERIFY(!items[0].informationOnly);

        TestSupport::HostileHttpServer feedServer;
        QVERIFY(feedServer.listenLocally());
        feedServer.fixedBody = xml;

        const QString release = releaseFolder();
        RecordingDriver driver;
        auto o = options(release);
        o.archiveByteLimit = limit;
        o.feedUrl = feedServer.url("/appcast.xml");
        o.transferTimeout = std::chrono::hours(1); // only the limit ends the download
        AppcastUpdater updater(o, driver);
        updater.start(nullptr);
        updater.checkForUpdates();
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("found"));
        driver.updateReply(UpdateChoice::Install);
        // The server sends the body and holds the connection open; the updater closes it.
        QTRY_COMPARE_WITH_TIMEOUT(driver.calls.last(), QStringLiteral("error"), 20000);
        QCOMPARE(driver.error.description, QStringLiteral("The update is too large."));
        QVERIFY(!driver.error.userInfo.value("detail").toString().isEmpty());
        QCOMPARE(hostile.requestCount(), fetched ? 1 : 0);
        QTRY_COMPARE_WITH_TIMEOUT(hostile.closedByClient(), fetched ? 1 : 0, 20000);
        QCOMPARE(hostile.bodyBytesSent(), body);
        // What was taken in stayed within the limit, and nothing of it is left.
        QVERIFY(driver.received <= quint64(feedLength > 0 ? feedLength : limit));
        QCOMPARE(cacheFiles(), QStringList{});
    }

    void redirectedArchivesInstall_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<qint64>("redirectBody");
        QTest::addColumn<QString>("target");  // empty: the stand-in's archive
        QTest::addColumn<QString>("refusal"); // empty: installed
        QTest::newRow("302") << QList<int>{302} << qint64(0) << QString() << QString();
        QTest::newRow("301 with a page")
            << QList<int>{301} << qint64(180) << QString() << QString();
        QTest::newRow("307 then 308")
            << QList<int>{307, 308} << qint64(0) << QString() << QString();
        // A redirect's own page says nothing of the archive's length, larger or not.
        QTest::newRow("page larger than the archive")
            << QList<int>{302} << qint64(64 * 1024) << QString() << QString();
        QTest::newRow("to plain http elsewhere")
            << QList<int>{302} << qint64(0) << "http://example.org/lanternfox-2.0.0.tar.gz"
            << "redirected to \"http://example.org/lanternfox-2.0.0.tar.gz\", which is neither";
        QTest::newRow("to a file") << QList<int>{307, 302} << qint64(0) << "file:///etc/passwd"
                                   << "redirected to \"file:///etc/passwd\", which is neither";
        QTest::newRow("too many hops") << QList<int>(AppcastUpdater::maxRedirects + 1, 302)
                                       << qint64(0) << QString() << "more than 10 redirects";
    }

    void redirectedArchivesInstall()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(qint64, redirectBody);
        QFETCH(QString, target);
        QFETCH(QString, refusal);
        const QString work = temp->path() + "/work";
        const QByteArray archive = releaseArchive(work, "lanternfox-2.0.0", work + "/m");
        QVERIFY(!archive.isEmpty());
        feed->addRelease("2.0.0", archive);

        Redirector redirector;
        QVERIFY(redirector.listen(QHostAddress::LocalHost, 0));
        redirector.statuses = statuses;
        redirector.bodyBytes = redirectBody;
        redirector.target =
            target.isEmpty() ? server->httpBase().resolved(QUrl("/updates/lanternfox-2.0.0.tar.gz"))
                             : QUrl(target);
        // The stand-in's feed, its archive named by the redirector's address.
        const QByteArray xml = QString::fromUtf8(feed->feedXml())
                                   .replace(QRegularExpression(QStringLiteral("url=\"[^\"]*\"")),
                                            "url=\"" + redirector.firstHop().toString() + "\"")
                                   .toUtf8();
        TestSupport::HostileHttpServer feedServer;
        QVERIFY(feedServer.listenLocally());
        feedServer.fixedBody = xml;

        RecordingDriver driver;
        auto o = options(releaseFolder());
        o.feedUrl = feedServer.url("/appcast.xml");
        AppcastUpdater updater(o, driver);
        QVERIFY(findAndInstall(updater, driver));
        QVERIFY(!driver.found.informationOnly);
        if (refusal.isEmpty()) {
            QTRY_COMPARE(driver.calls.last(), QStringLiteral("ready"));
            QCOMPARE(redirector.requests, statuses.size());
            QCOMPARE(feed->archiveRequestCount(), 1);
            // What the archive's own answer announced, and all of it.
            QCOMPARE(driver.expectedLength, std::optional<quint64>(archive.size()));
            QCOMPARE(driver.received, quint64(archive.size()));
            return;
        }
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("error"));
        QCOMPARE(driver.error.description, QStringLiteral("The update could not be downloaded."));
        QVERIFY2(driver.error.userInfo.value("detail").toString().startsWith(refusal),
                 qPrintable(driver.error.userInfo.value("detail").toString()));
        QCOMPARE(feed->archiveRequestCount(), 0);
        QCOMPARE(driver.received, quint64(0));
        QCOMPARE(cacheFiles(), QStringList{});
    }

    void installsThroughALinkedCacheFolder()
    {
        const QString work = temp->path() + "/work";
        feed->addRelease("2.0.0", releaseArchive(work, "lanternfox-2.0.0", work + "/m"));
        const QString release = releaseFolder();
        // The user's home (and so its cache folder) is reached through a symbolic link.
        QVERIFY(QDir().mkpath(temp->path() + "/real-home/.cache"));
        QVERIFY(QFile::link(temp->path() + "/real-home", temp->path() + "/home"));
        RecordingDriver driver;
        auto o = options(release);
        o.cacheFolder = temp->path() + "/home/.cache/Updates";
        AppcastUpdater updater(o, driver);
        updater.start(nullptr);
        updater.checkForUpdates();
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("found"));
        driver.updateReply(UpdateChoice::Install);
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("ready"));
        QVERIFY(QFile::exists(temp->path() +
                              "/real-home/.cache/Updates/staging/lanternfox-2.0.0/bin/lanternfox"));
    }

    void craftedArchives_data()
    {
        QTest::addColumn<QString>("craft");   // shell commands run in the work folder
        QTest::addColumn<QString>("refusal"); // empty: unpacked
        QTest::newRow("link to a sibling") << "ln -s bin/lanternfox r/run"
                                           << "";
        QTest::newRow("link through a link") << "ln -s . r/b && ln -s b/../.. r/x"
                                             << "link leads outside: r/x";
        QTest::newRow("link with ..") << "mkdir r/d && ln -s ../bin r/d/up"
                                      << "link leads outside: r/d/up";
        QTest::newRow("absolute link") << "ln -s /etc r/etc"
                                       << "link leads outside: r/etc";
        QTest::newRow("hard link") << "ln r/bin/lanternfox r/again"
                                   << "hard link in archive: ";
        QTest::newRow("set-user program") << "chmod 6755 r/bin/lanternfox"
                                          << "";
    }

    void craftedArchives()
    {
        QFETCH(QString, craft);
        QFETCH(QString, refusal);
        const QString work = temp->path() + "/work";
        writeFile(work + "/r/lanternfox-release.json", "{}");
        writeFile(work + "/r/bin/lanternfox", "#!/bin/sh\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(run(work, {"sh", "-c", craft}));
        QVERIFY(run(work, {"tar", "-czf", work + "/a.tar.gz", "r"}));
        const QString staging = temp->path() + "/staging";
        const QString problem = UpdateArchive::extract(work + "/a.tar.gz", staging, {});
        QVERIFY2(refusal.isEmpty() ? problem.isEmpty() : problem.startsWith(refusal),
                 qPrintable(problem));
        if (!refusal.isEmpty()) {
            QVERIFY(!QFileInfo::exists(staging + "/r"));
            return;
        }
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(staging + "/r/bin/lanternfox").constData(), &info), 0);
        QCOMPARE(info.st_mode & (S_ISUID | S_ISGID | S_ISVTX), mode_t(0));
        QVERIFY(info.st_mode & S_IXUSR);
    }

    void theManifestMustNameTheOfferedVersion()
    {
        const QString work = temp->path() + "/work";
        feed->addRelease("2.0.0", releaseArchive(work, "lanternfox-2.0.0", work + "/m", "1.0.0"));
        const QString release = releaseFolder();
        RecordingDriver driver;
        AppcastUpdater updater(options(release), driver);
        QVERIFY(findAndInstall(updater, driver));
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("error"));
        QCOMPARE(driver.error.description, QStringLiteral("The update could not be unpacked."));
        QCOMPARE(driver.error.userInfo.value("detail").toString(),
                 QStringLiteral("the archive holds version \"1.0.0\", the feed offers \"2.0.0\""));
        QCOMPARE(cacheFiles(), QStringList{});
    }

    // A module the install lost is an error, never an install: without the archive library
    // nothing is unpacked, without the crypto library no signature is accepted.
    void aMissingModuleIsAnErrorNotAnInstall_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("detail");
        QTest::newRow("unpacker")
            << "lanternfox-archive"
            << "The update could not be unpacked."
            << "cannot unpack updates here: liblanternfox-archive.so was not found";
        QTest::newRow("signature check") << "lanternfox-crypto"
                                         << "The update's signature is not valid."
                                         << "received ";
    }
    void aMissingModuleIsAnErrorNotAnInstall()
    {
        QFETCH(QString, module);
        QFETCH(QString, description);
        QFETCH(QString, detail);
        const QString work = temp->path() + "/work";
        feed->addRelease("2.0.0", releaseArchive(work, "lanternfox-2.0.0", work + "/m", "2.0.0"));
        const QString release = releaseFolder();
        TestSupport::MissingFeatureModules missing({module});
        RecordingDriver driver;
        AppcastUpdater updater(options(release), driver);
        QVERIFY(findAndInstall(updater, driver));
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("error"));
        QCOMPARE(driver.error.description, description);
        QVERIFY2(driver.error.userInfo.value("detail").toString().startsWith(detail),
                 qPrintable(driver.error.userInfo.value("detail").toString()));
        QVERIFY(!driver.calls.contains(QStringLiteral("ready")));
        QCOMPARE(cacheFiles(), QStringList{});
    }

    void aBuildTreeIsNoReleaseFolder()
    {
        // A build tree: its program with a manifest beside it, made for the packed layout.
        const QString tree = temp->path() + "/build/src/app";
        writeFile(tree + "/lanternfox", "program");
        writeFile(tree + "/lanternfox-release.json", R"({"executable": "bin/lanternfox"})");
        QCOMPARE(AppcastUpdater::findReleaseFolder(tree + "/lanternfox"), QString());
        // A folder `make release` packed is one.
        const QString packed = temp->path() + "/lanternfox-1.0.0";
        writeFile(packed + "/lanternfox-release.json", R"({"executable": "bin/lanternfox"})");
        writeFile(packed + "/bin/lanternfox", "program");
        QCOMPARE(AppcastUpdater::findReleaseFolder(packed + "/bin/lanternfox"), packed);
        // This project's build keeps the manifest away from its program.
        const QString buildProgramDir = QStringLiteral(LANTERNFOX_BUILD_PROGRAM_DIR);
        QVERIFY(!QFile::exists(buildProgramDir + "/lanternfox-release.json"));
        QVERIFY(!QFile::exists(buildProgramDir + "/../lanternfox-release.json"));

        // An update offered to the build tree is information only: nothing is downloaded.
        const QString work = temp->path() + "/work";
        feed->addRelease("2.0.0", releaseArchive(work, "lanternfox-2.0.0", work + "/m"));
        RecordingDriver driver;
        AppcastUpdater updater(options(AppcastUpdater::findReleaseFolder(tree + "/lanternfox")),
                               driver);
        updater.start(nullptr);
        updater.checkForUpdates();
        QTRY_COMPARE(driver.calls.last(), QStringLiteral("found"));
        QVERIFY(driver.found.informationOnly);
        driver.updateReply(UpdateChoice::Install);
        QCOMPARE(feed->archiveRequestCount(), 0);
    }
};

LANTERNFOX_TEST_MAIN(TestAppcastUpdater)
#include "tst_AppcastUpdater.moc"
