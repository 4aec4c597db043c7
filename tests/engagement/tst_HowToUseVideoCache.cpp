/*
 * Checks a ten-clip video cache on disk against local HTTP servers: filling it, reusing it,
 * purging old content, and refusing failed or oversized downloads. Each test starts with an empty
 * cache folder and a fresh server, points the cache at that server's URLs, runs a preload to
 * completion, then compares request counts and the files on disk. The cache is driven through
 * static calls, so its state outlives a test and has to be reset around each one.
 */
#include "HostileHttpServer.h"
#include "TestEnvironment.h"

#include "StandinServer.h"
#include "StandinVideoHost.h"
#include "engagement/HowToUseVideoCache.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString root()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           "/HowToUseVideos";
}

QStringList cached()
{
    // Hidden entries are listed too, so a leftover dot-file such as .download-Zz9 makes a
    // comparison fail instead of going unnoticed.
    return QDir(root() + "/v2").entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// QtTest runs init() and cleanup() around each test function, and around each row of the
// data-driven ones, so rows share no files or request counts.
class TestHowToUseVideoCache : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinServer> server;
    StandinVideoHost *host = nullptr;

    // List positions start at 0 but file names at 1: index 0 is 1.mp4 and index 9 is 10.mp4. Needs
    // a live server, because the base address comes from it.
    QList<QUrl> urls() const
    {
        QList<QUrl> list;
        for (int n = 1; n <= 10; ++n)
            list << server->httpBase().resolved(
                QUrl(StandinVideoHost::prefix + QString::number(n) + ".mp4"));
        return list;
    }

    // Waits in a macro that keeps the event loop running, so downloads can progress; the callback
    // must arrive within 20 seconds even when downloads fail.
    void preload()
    {
        bool done = false;
        HowToUseVideoCache::preloadAll([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        QDir(root()).removeRecursively();
        server = std::make_unique<StandinServer>();
        QVERIFY(server->listen());
        host = server->module<StandinVideoHost>();
        // Every clip gets different bytes, so reading back "clip 10" proves that the content
        // landed under the right name.
        for (int n = 1; n <= 10; ++n)
            host->put(n, "clip " + QByteArray::number(n));
        HowToUseVideoCache::resetForTesting(urls());
    }

    void cleanup()
    {
        server.reset();
        HowToUseVideoCache::resetForTesting();
    }

    void firstRunFillsSecondRunAsksNothing()
    {
        QVERIFY(HowToUseVideoCache::localUrl(0).isEmpty());
        preload();
        // Sorting is by text, and '.' comes before '0', hence 10.mp4 between 1.mp4 and 2.mp4.
        QCOMPARE(cached(), (QStringList{"1.mp4", "10.mp4", "2.mp4", "3.mp4", "4.mp4", "5.mp4",
                                        "6.mp4", "7.mp4", "8.mp4", "9.mp4"}));
        QCOMPARE(host->requestCount(), 10);
        QCOMPARE(HowToUseVideoCache::localUrl(0), QUrl::fromLocalFile(root() + "/v2/1.mp4"));
        QCOMPARE(HowToUseVideoCache::localUrl(9), QUrl::fromLocalFile(root() + "/v2/10.mp4"));
        QFile ten(root() + "/v2/10.mp4");
        QVERIFY(ten.open(QIODevice::ReadOnly));
        QCOMPARE(ten.readAll(), QByteArray("clip 10"));

        HowToUseVideoCache::resetForTesting(urls()); // the next run
        preload();
        // The count runs on from the first preload, so still 10 means the second one sent no
        // request.
        QCOMPARE(host->requestCount(), 10);
    }

    void hostDownLeavesEmptyFolders()
    {
        // The URLs must be taken while the server exists; after the reset they point at a port
        // where it no longer listens.
        const QList<QUrl> list = urls();
        server.reset();
        HowToUseVideoCache::resetForTesting(list);
        preload();
        QVERIFY(QFileInfo(root() + "/v2").isDir());
        QCOMPARE(cached(), QStringList{});
        QVERIFY(HowToUseVideoCache::localUrl(3).isEmpty());
    }

    void olderGenerationsGoOnFirstUse()
    {
        QDir().mkpath(root() + "/v1");
        QDir().mkpath(root() + "/v2");
        QFile(root() + "/v1/1.mp4").open(QIODevice::WriteOnly);
        // Lies directly under the root, outside any version folder, and has to go as well.
        QFile(root() + "/x.mp4").open(QIODevice::WriteOnly);
        QFile keep(root() + "/v2/3.mp4");
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        // Half-written downloads of a run that was killed.
        for (const char *name : {"/v2/.download-a1B2c3", "/v2/.download-Zz9"}) {
            QFile left(root() + name);
            QVERIFY(left.open(QIODevice::WriteOnly));
            left.write("half a clip");
        }
        // Called for its side effect: the purge happens here, without any preload.
        HowToUseVideoCache::cacheDirectory();
        QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"v2"});
        QCOMPARE(cached(), QStringList{"3.mp4"});
        // Index 2 is 3.mp4, created above with zero bytes.
        QVERIFY(!HowToUseVideoCache::localUrl(2).isEmpty()); // even an empty file is used
    }

    void faultsCacheNothing_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("404") << int(StandinVideoHost::Fault::NotFound);
        QTest::newRow("500 with HTML") << int(StandinVideoHost::Fault::ServerError);
        QTest::newRow("empty 200") << int(StandinVideoHost::Fault::EmptyBody);
        QTest::newRow("cut short") << int(StandinVideoHost::Fault::CutShort);
    }

    void faultsCacheNothing()
    {
        QFETCH(int, fault);
        host->setFault(StandinVideoHost::Fault(fault));
        preload();
        // A connection cut short can take the requests queued on it down before they reach
        // the host; every other fault answers each video's request.
        if (StandinVideoHost::Fault(fault) == StandinVideoHost::Fault::CutShort)
            QVERIFY(host->requestCount() > 0 && host->requestCount() <= 10);
        else
            QCOMPARE(host->requestCount(), 10);
        QCOMPARE(cached(), QStringList{}); // no video and no temporary file
    }

    void videosOverTheLimitCacheNothing_data()
    {
        // 64 * 1024 is 65536, the limit the test passes to the cache, and the second value is one
        // byte beyond it.
        TestSupport::HostileHttpServer::addOverLimitRows(64 * 1024, 64 * 1024 + 1);
    }

    void videosOverTheLimitCacheNothing()
    {
        QFETCH(qint64, announced);
        QFETCH(qint64, body);
        TestSupport::HostileHttpServer hostile;
        QVERIFY(hostile.listenLocally());
        hostile.contentType = "video/mp4";
        hostile.answerAs(announced, body);
        HowToUseVideoCache::resetForTesting({hostile.url("/1.mp4")}, 64 * 1024);
        // The server sends the body and holds the connection open; the cache closes it.
        preload();
        // The server notices the disconnect through the event loop, possibly after the preload has
        // reported completion, so the count is polled.
        QTRY_COMPARE_WITH_TIMEOUT(hostile.closedByClient(), 1, 20000);
        QCOMPARE(hostile.bodyBytesSent(), body);
        QCOMPARE(cached(), QStringList{}); // no video and no temporary file
    }
};

LANTERNFOX_TEST_MAIN(TestHowToUseVideoCache)
#include "tst_HowToUseVideoCache.moc"
