/*
 * Exercises a cache that downloads pictures over HTTP, keeps them in memory and on disk, and hands
 * them to a QML item. Most tests run a local server in the same process, point a source object or
 * a QML scene at one of its addresses, and spin the event loop until the status settles. They then
 * compare three witnesses: the status seen by the user, the number of requests, and the files left
 * in the cache directory. Tests of the shared cache depend on init() emptying it first, while
 * tests that set limits build a private cache on a temporary directory.
 */
#include "EncodedImage.h"
#include "HostileHttpServer.h"
#include "ManualClock.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "TestEnvironment.h"

#include "StandinMediaHost.h"
#include "StandinServer.h"
#include "backend/RemoteImageCache.h"
#include "ui/RemoteImageSource.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The stand-in with its file host: put() files, url() of a file, requests() seen.
class MediaServer {
public:
    MediaServer()
    {
        // Listening comes first because url() builds on the server's base address, which tests ask
        // for right after construction.
        m_server.listen();
        m_media = m_server.module<StandinMediaHost>();
    }
    void put(const QString &name, const QByteArray &bytes, const QByteArray &type = "image/png")
    {
        m_media->put(name, bytes, type);
    }
    // Does not check that the file was put: asking for a name that was never put is how the
    // failure tests get their 404.
    QString url(const QString &name) const
    {
        return m_server.httpBase().toString() + StandinMediaHost::path(name);
    }
    int requests() const { return m_media->requestCount(); }
    StandinMediaHost *media() const { return m_media; }

private:
    StandinServer m_server;
    StandinMediaHost *m_media = nullptr;
};

// Paints a white block over the middle of a coloured picture. At the default 64 by 48 the block is
// 32 by 24 at (16, 12), so the colour stays visible as a frame and two colours give two different
// pictures.
QByteArray png(QColor color, int width = 64, int height = 48)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QPainter p(&image);
    p.fillRect(width / 4, height / 4, width / 2, height / 2, Qt::white);
    // The painter has to let go of the image before it is encoded; otherwise it would still be
    // active on it while the pixels are read.
    p.end();
    return TestSupport::encodedImage(image);
}

// Two 1x1 frames, red then blue, looping.
QByteArray animatedGif()
{
    static const unsigned char bytes[] = {
        'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
        0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, // red, blue
        0x21, 0xFF, 0x0B, 'N',  'E',  'T',  'S',  'C',  'A',  'P',  'E',  '2',  '.',
        '0', // loop forever
        0x03, 0x01, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00, // 0.1 s
        0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44,
        0x01, 0x00, // pixel 0
        0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x4C, 0x01, 0x00, // pixel 1
        0x3B};
    // The length is passed explicitly because the data holds zero bytes. Taken as a C string it
    // would end at the first one, after 7 bytes.
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

// Lists plain files only, without descending into subdirectories. A directory that does not exist
// gives an empty list, so this also works right after init() has removed it.
QStringList cachedFiles()
{
    return QDir(RemoteImageCache::shared().directory()).entryList(QDir::Files);
}

// The address is a property of the root, so each test can fill it through the map given to
// loadText(). The item leaves a margin of 10 on every side of the 140 by 110 window, and
// stretching 64 by 48 to 120 by 90 scales both sides by 1.875, so the picture keeps its shape.
const char *imageQml = "import QtQuick\n"
                       "import Lanternfox\n"
                       "Rectangle {\n"
                       "    color: 'white'\n"
                       "    property string address\n"
                       "    RemoteImage {\n"
                       "        objectName: 'image'\n"
                       "        x: 10; y: 10; width: 120; height: 90\n"
                       "        fillMode: Image.Stretch\n"
                       "        source: parent.address\n"
                       "    }\n"
                       "}\n";

// Walks the visual tree depth first and returns the first visible match below root; root itself is
// not compared. isVisible() also takes hidden ancestors into account, so an item that exists but
// is not shown counts as missing. The tests rely on that when they expect null.
QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (child->objectName() == objectName && child->isVisible())
            return child;
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

class TestRemoteImageCache : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before each data row, so no row sees
    // pictures left by the one before.
    void init()
    {
        TestSupport::failOnAnyWarning();
        RemoteImageCache::resetForTesting();
        // A child process must keep the directory: the file its parent stored there is what it has
        // to find.
        if (!qEnvironmentVariableIsSet("REMOTE_IMAGE_CHILD_URL"))
            QDir(RemoteImageCache::shared().directory()).removeRecursively();
    }

    void downloadsOnceAndKeepsTheImage()
    {
        MediaServer server;
        server.put(QStringLiteral("a.png"), png(Qt::red));
        const QString url = server.url(QStringLiteral("a.png"));

        RemoteImageSource first;
        RemoteImageSource second; // asks while the first download runs: no second request
        first.setUrl(url);
        second.setUrl(url);
        // Checked without waiting: the answer can only arrive through the event loop, so setUrl()
        // must return with the download still running.
        QCOMPARE(first.status(), RemoteImageSource::Loading);
        QTRY_COMPARE(first.status(), RemoteImageSource::Ready);
        QTRY_COMPARE(second.status(), RemoteImageSource::Ready);
        QCOMPARE(server.requests(), 1);
        QVERIFY(first.localUrl().isLocalFile());
        QVERIFY(!first.animated());
        QCOMPARE(QImage(first.localUrl().toLocalFile()).size(), QSize(64, 48));
        QCOMPARE(cachedFiles().size(), 1);

        RemoteImageSource later; // from memory, at once
        later.setUrl(url);
        // A plain compare instead of a waiting one: a picture already in memory has to be ready
        // before setUrl() returns. The same holds for the read from disk below.
        QCOMPARE(later.status(), RemoteImageSource::Ready);
        QCOMPARE(later.localUrl(), first.localUrl());

        RemoteImageCache::resetForTesting(); // memory gone, disk stays
        RemoteImageSource fromDisk;
        fromDisk.setUrl(url);
        QCOMPARE(fromDisk.status(), RemoteImageSource::Ready);
        // The count belongs to the cache made after the reset, so 0 means that this picture came
        // from disk. The server's own count below confirms it from the other side.
        QCOMPARE(RemoteImageCache::shared().networkRequestCount(), 0);
        QCOMPARE(server.requests(), 1);

        fromDisk.setUrl(QString()); // no address: nothing
        QCOMPARE(fromDisk.status(), RemoteImageSource::Null);
    }

    // Runs this same executable again with a single test function, childShowsTheCachedImage(). The
    // environment variable both marks the process as the child and carries the address, and the
    // server in the parent counts whether the child asked for anything.
    void newProcessReadsTheDiskCacheWithoutARequest()
    {
        // Keeps a child from starting children of its own.
        if (qEnvironmentVariableIsSet("REMOTE_IMAGE_CHILD_URL"))
            QSKIP("run in the parent");
        MediaServer server;
        server.put(QStringLiteral("shared.png"), png(Qt::darkGreen));
        const QString url = server.url(QStringLiteral("shared.png"));
        RemoteImageSource source;
        source.setUrl(url);
        // The picture has to be stored before the child starts, or the child would find nothing to
        // read.
        QTRY_COMPARE(source.status(), RemoteImageSource::Ready);
        QCOMPARE(server.requests(), 1);

        QProcess child;
        // The child's output goes straight to this test's output, so a check that fails in there
        // can be read in the same log.
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variables are added to a copy of the environment, so the tests that follow in this
        // process do not see them.
        env.insert(QStringLiteral("LANTERNFOX_TEST_INHERIT_XDG"), QStringLiteral("1"));
        env.insert(QStringLiteral("REMOTE_IMAGE_CHILD_URL"), url);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("childShowsTheCachedImage")});
        // The event loop keeps running, so the server would answer a request from the child.
        QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 60000);
        // Checked before the exit code, which means something only after a normal exit.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(server.requests(), 1);
    }

    void childShowsTheCachedImage()
    {
        const QString url = qEnvironmentVariable("REMOTE_IMAGE_CHILD_URL");
        if (url.isEmpty())
            QSKIP("run by newProcessReadsTheDiskCacheWithoutARequest");
        TestSupport::QmlTestHost host;
        QQuickItem *root =
            host.loadText(QString::fromLatin1(imageQml), QSize(140, 110), {{"address", url}});
        QVERIFY2(root, qPrintable(host.lastError()));
        QQuickItem *image = host.find(QStringLiteral("image"));
        QTRY_COMPARE(image->property("status").toInt(), int(RemoteImageSource::Ready));
        // 64 is the width of the stored picture, while the item is 120 wide, so the value must
        // come from the decoded file and not from the layout.
        QCOMPARE(image->property("naturalWidth").toReal(), 64.0);
        QCOMPARE(RemoteImageCache::shared().networkRequestCount(), 0);
    }

    void failuresLeaveNothingBehind_data()
    {
        QTest::addColumn<QString>("name");    // a file of the stand-in, or
        QTest::addColumn<QString>("address"); // a whole address
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        QTest::newRow("404") << "missing.png"
                             << ""
                             << "HTTP 404" << 1;
        QTest::newRow("not an image") << "page.html"
                                      << ""
                                      << "Not an image" << 1;
        QTest::newRow("file") << ""
                              << "file:///etc/hostname"
                              << "Only http and https addresses are loaded" << 0;
        QTest::newRow("relative") << ""
                                  << "images/a.png"
                                  << "Only http and https addresses are loaded" << 0;
        QTest::newRow("data") << ""
                              << "data:image/png;base64,iVBORw0KGgo="
                              << "Only http and https addresses are loaded" << 0;
        QTest::newRow("javascript") << ""
                                    << "javascript:alert(1)"
                                    << "Only http and https addresses are loaded" << 0;
        // The scheme is accepted here but the host is empty, so looking at the scheme alone would
        // not be enough.
        QTest::newRow("no host") << ""
                                 << "https:///a.png"
                                 << "Only http and https addresses are loaded" << 0;
    }

    void failuresLeaveNothingBehind()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, error);
        QFETCH(int, requests);
        MediaServer server;
        server.put(QStringLiteral("page.html"), "<html>hello</html>", "text/html");
        RemoteImageSource source;
        source.setUrl(name.isEmpty() ? address : server.url(name));
        QTRY_COMPARE(source.status(), RemoteImageSource::Error);
        QCOMPARE(source.errorString(), error);
        QVERIFY(source.localUrl().isEmpty());
        QCOMPARE(server.requests(), requests);
        QCOMPARE(RemoteImageCache::shared().networkRequestCount(), requests);
        QVERIFY(cachedFiles().isEmpty());
        // A failure must not be remembered as a result either: cached() still has nothing for this
        // address.
        QVERIFY(!RemoteImageCache::shared().cached(source.url()).has_value());
    }

    void oversizedDownloadIsDropped()
    {
        MediaServer server;
        server.put(QStringLiteral("big.png"), png(Qt::blue, 400, 400));
        QTemporaryDir dir;
        // Declared before the source that uses it, so the source is destroyed first.
        RemoteImageCache cache(dir.path());
        cache.setMaxDownloadBytes(200);
        RemoteImageSource source;
        // Has to come before setUrl(), which starts loading at once from whichever cache is set.
        source.setCache(&cache);
        source.setUrl(server.url(QStringLiteral("big.png")));
        QTRY_COMPARE(source.status(), RemoteImageSource::Error);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void downloadsStopAtTheLimit_data()
    {
        // The limit is 65536 bytes and the body 65537, one byte over. The rows differ in the
        // length the server announces and the body it sends.
        TestSupport::HostileHttpServer::addOverLimitRows(64 * 1024, 64 * 1024 + 1);
    }

    void downloadsStopAtTheLimit()
    {
        QFETCH(qint64, announced);
        QFETCH(qint64, body);
        TestSupport::HostileHttpServer hostile;
        QVERIFY(hostile.listenLocally());
        hostile.contentType = "image/png";
        hostile.answerAs(announced, body);
        QTemporaryDir dir;
        RemoteImageCache cache(dir.path());
        cache.setMaxDownloadBytes(64 * 1024);
        RemoteImageJob *job = cache.fetch(hostile.url("/big.png").toString());
        QVERIFY(job);
        // Attached before the event loop runs again, so the end of the download is not missed. The
        // signal carries success first and the error text second.
        QSignalSpy finished(job, &RemoteImageJob::finished);
        // The server sends the body and holds the connection open; the cache closes it.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(finished.first().at(1).toString(), QStringLiteral("The image is too large"));
        QTRY_COMPARE_WITH_TIMEOUT(hostile.closedByClient(), 1, 20000);
        QCOMPARE(hostile.bodyBytesSent(), body);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // A picture that trickles in keeps its transfer alive; the whole download still ends at
    // its limit.
    void aTricklingDownloadEndsAtTheWholeRequestLimit()
    {
        TestSupport::HostileHttpServer hostile;
        QVERIFY(hostile.listenLocally());
        hostile.contentType = "image/png";
        hostile.trickleOnly = true;
        hostile.bodyBytes = 64 * 1024;
        QTemporaryDir dir;
        RemoteImageCache cache(dir.path());
        ManualClock clock;
        // Set before fetch(), so that this download's deadline is on the manual clock and two
        // minutes pass without real waiting.
        cache.setDeadlineScheduler(ReplyLimits::schedulerOn(clock));
        RemoteImageJob *job = cache.fetch(hostile.url("/slow.png").toString());
        QVERIFY(job);
        QSignalSpy finished(job, &RemoteImageJob::finished);
        // The request must have reached the server before it can trickle anything into the answer.
        QTRY_COMPARE(hostile.requestCount(), 1);
        // Four steps of 29999 ms make 119996 ms, and the download must still be running. The 4 ms
        // after the loop bring it to 120000 ms, where the whole-request limit ends it although
        // data kept arriving.
        for (int i = 0; i < 4; ++i) {
            hostile.trickle();
            // Lets the trickled data travel to the client before the clock moves on.
            TestSupport::processPendingEvents();
            clock.advance(std::chrono::milliseconds(29'999));
        }
        QCOMPARE(finished.size(), 0);
        clock.advance(std::chrono::milliseconds(4));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toBool(), false);
        QCOMPARE(finished.first().at(1).toString(), QStringLiteral("The image took too long"));
        QTRY_COMPARE(hostile.closedByClient(), 1);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void diskCacheStaysUnderItsLimit()
    {
        MediaServer server;
        QTemporaryDir dir;
        RemoteImageCache cache(dir.path());
        const qint64 size = png(Qt::red).size();
        // Room for about four pictures, measured by the red one, while eight are loaded; the early
        // ones have to make way.
        cache.setMaxDiskBytes(size * 4);
        QStringList urls;
        for (int i = 0; i < 8; ++i) {
            const QString name = QStringLiteral("%1.png").arg(i);
            // The hues run from 0 to 280 in steps of 40, which gives eight different pictures.
            server.put(name, png(QColor::fromHsv(i * 40, 200, 200)));
            urls << server.url(name);
            RemoteImageSource source;
            source.setCache(&cache);
            source.setUrl(urls.last());
            // Waiting in each round makes the pictures arrive in the order of i, so urls.first()
            // is the oldest and urls.last() the newest.
            QTRY_COMPARE(source.status(), RemoteImageSource::Ready);
        }
        qint64 total = 0;
        for (const QFileInfo &f : QDir(dir.path()).entryInfoList(QDir::Files))
            total += f.size();
        QVERIFY(total <= size * 4);
        QVERIFY(cache.cached(urls.last()).has_value());   // the newest stay
        QVERIFY(!cache.cached(urls.first()).has_value()); // the oldest went
    }

    void viewShowsSpinnerThenImage()
    {
        MediaServer server;
        server.put(QStringLiteral("slow.png"), png(QColor(0x3b, 0x82, 0xf6)));
        // Set before the scene loads, because loading it sends the request. The held answer keeps
        // the item in its loading state for as long as the checks and the screenshot take.
        server.media()->setHolding(true);
        TestSupport::QmlTestHost host;
        QQuickItem *root = host.loadText(QString::fromLatin1(imageQml), QSize(140, 110),
                                         {{"address", server.url(QStringLiteral("slow.png"))}});
        QVERIFY2(root, qPrintable(host.lastError()));
        QQuickItem *image = host.find(QStringLiteral("image"));
        QTRY_COMPARE(server.requests(), 1);
        QCOMPARE(image->property("status").toInt(), int(RemoteImageSource::Loading));
        QVERIFY(findItem(root, QStringLiteral("remoteImageSpinner")));
        QVERIFY(!findItem(root, QStringLiteral("remoteImageFailure")));
        TestSupport::saveScreenshot(host.window(), QStringLiteral("remote-image-loading"));

        server.media()->release();
        QTRY_COMPARE(image->property("status").toInt(), int(RemoteImageSource::Ready));
        QTRY_VERIFY(!findItem(root, QStringLiteral("remoteImageSpinner")));
        QQuickItem *content = findItem(root, QStringLiteral("remoteImageContent"));
        QVERIFY(content);
        // The item around the picture may still be fading in when the status turns ready; the
        // screenshot waits for full opacity.
        QTRY_COMPARE(content->parentItem()->opacity(), 1.0);
        TestSupport::saveScreenshot(host.window(), QStringLiteral("remote-image-ready"));
    }

    void viewShowsPlaceholderOnFailure_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("requests");
        QTest::newRow("404") << "missing.png" << 1;
        QTest::newRow("file") << "file:///etc/hostname" << 0;
    }

    void viewShowsPlaceholderOnFailure()
    {
        QFETCH(QString, address);
        QFETCH(int, requests);
        MediaServer server;
        TestSupport::QmlTestHost host;
        const QString url = address.contains(QLatin1Char(':')) ? address : server.url(address);
        QQuickItem *root =
            host.loadText(QString::fromLatin1(imageQml), QSize(140, 110), {{"address", url}});
        QVERIFY2(root, qPrintable(host.lastError()));
        QQuickItem *image = host.find(QStringLiteral("image"));
        QTRY_COMPARE(image->property("status").toInt(), int(RemoteImageSource::Error));
        QTRY_VERIFY(findItem(root, QStringLiteral("remoteImageFailure")));
        QVERIFY(!findItem(root, QStringLiteral("remoteImageSpinner")));
        QVERIFY(!findItem(root, QStringLiteral("remoteImageContent")));
        QCOMPARE(server.requests(), requests);
        // The row's name is part of the file name, so the two rows do not overwrite each other's
        // screenshot.
        TestSupport::saveScreenshot(
            host.window(), QStringLiteral("remote-image-failed-%1").arg(QTest::currentDataTag()));
    }

    void animatedGifPlays()
    {
        MediaServer server;
        server.put(QStringLiteral("anim.gif"), animatedGif(), "image/gif");
        TestSupport::QmlTestHost host;
        QQuickItem *root = host.loadText(QString::fromLatin1(imageQml), QSize(140, 110),
                                         {{"address", server.url(QStringLiteral("anim.gif"))}});
        QVERIFY2(root, qPrintable(host.lastError()));
        QQuickItem *image = host.find(QStringLiteral("image"));
        QTRY_COMPARE(image->property("status").toInt(), int(RemoteImageSource::Ready));
        QQuickItem *content = findItem(root, QStringLiteral("remoteImageContent"));
        QVERIFY(content);
        QCOMPARE(content->property("frameCount").toInt(), 2);
        QVERIFY(content->property("playing").toBool());
        // Either frame may be showing by now, so the test notes the current one and waits for a
        // different one instead of expecting a fixed number.
        const int frame = content->property("currentFrame").toInt();
        QTRY_VERIFY(content->property("currentFrame").toInt() != frame);
    }
};

LANTERNFOX_TEST_MAIN(TestRemoteImageCache)
#include "tst_RemoteImageCache.moc"
