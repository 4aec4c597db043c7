// The stand-in file host, fetched with a bare QNetworkAccessManager.
#include "StandinMediaHost.h"
#include "StandinServer.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

// A status of 0 means that no HTTP status came in. fetch returns this default state after a
// timeout, so the caller's comparison with 200 or 404 fails there.
struct Fetched {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Waits up to ten seconds while events keep running, which lets a server in this same thread
// answer. After a timeout the unfinished reply goes away with the network manager, its parent.
Fetched fetch(const QUrl &url)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000))
        return {};
    Fetched f{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
              reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
    delete reply;
    return f;
}

} // namespace

class TestStandinMediaHost : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void servesFilesPutInAndSampleFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("put in") << "/media/a.png" << 200 << QByteArray("image/png");
        QTest::newRow("sample picture") << "/media/sample.png" << 200 << QByteArray("image/png");
        QTest::newRow("sample animation") << "/media/sample.gif" << 200 << QByteArray("image/gif");
        QTest::newRow("unknown") << "/media/none.png" << 404 << QByteArray("text/plain");
        // The slash stays encoded as %2F, so the URL has no ".." segment of its own that could be
        // resolved before the request is sent.
        QTest::newRow("out of the folder")
            << "/media/..%2Fconfig-tree.json" << 404 << QByteArray("text/plain");
        QTest::newRow("hidden name") << "/media/.hidden" << 404 << QByteArray("text/plain");
    }

    void servesFilesPutInAndSampleFiles()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        StandinServer server;
        QVERIFY(server.listen());
        auto *media = server.module<StandinMediaHost>();
        media->put(QStringLiteral("a.png"), "PNGBYTES", "image/png");
        // Joining the encoded forms keeps %2F as the table wrote it.
        const Fetched f = fetch(QUrl::fromEncoded(server.httpBase().toEncoded() + path.toLatin1()));
        QCOMPARE(f.status, status);
        QCOMPARE(f.contentType, contentType);
        if (path == QLatin1String("/media/a.png"))
            QCOMPARE(f.body, QByteArray("PNGBYTES"));
        // The count is 1 in the 404 rows too: a request counts even when no file answers it.
        QCOMPARE(media->requestCount(), 1);
    }

    void heldAnswersWaitForRelease()
    {
        StandinServer server;
        QVERIFY(server.listen());
        auto *media = server.module<StandinMediaHost>();
        media->put(QStringLiteral("slow.png"), "SLOW", "image/png");
        media->setHolding(true);
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(
            server.httpBase().toString() + StandinMediaHost::path(QStringLiteral("slow.png")))));
        // Without this wait the check below could pass merely because the request had not arrived
        // yet.
        QTRY_COMPARE(media->requestCount(QStringLiteral("slow.png")), 1);
        // Gives an answer sent too early the chance to show up.
        TestSupport::processPendingEvents();
        QVERIFY(!reply->isFinished());
        media->release();
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->readAll(), QByteArray("SLOW"));
        delete reply;
    }
};

LANTERNFOX_TEST_MAIN(TestStandinMediaHost)
#include "tst_StandinMediaHost.moc"
