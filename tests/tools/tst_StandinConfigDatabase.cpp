#include "JsonLiteral.h"
#include "StandinConfigDatabase.h"
#include "StandinServer.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

using TestSupport::json;

// Single quotes stand for double ones to keep the JSON readable, so the data cannot hold a real
// apostrophe. The blank line at the end is what closes an event.
QByteArray sse(const char *name, const char *data)
{
    return "event: " + QByteArray(name) + "\ndata: " + QByteArray(data).replace('\'', '"') + "\n\n";
}

// The raw text of one event stream.
struct RawStream {
    std::unique_ptr<QNetworkReply> reply;
    QByteArray text;
    // The handler holds the address of this object, so it must not be moved. The manager is the
    // reply's parent and has to outlive it, or the reply would be deleted twice.
    RawStream(QNetworkAccessManager &nam, const QUrl &url)
    {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "text/event-stream");
        reply.reset(nam.get(request));
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                         [this] { text += reply->readAll(); });
    }
};

} // namespace

class TestStandinConfigDatabase : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void streamsCarryRelativePathsAndOnlyWhatReachesThem()
    {
        StandinServer server;
        QVERIFY(server.listen());
        auto *db = server.module<StandinConfigDatabase>();
        QVERIFY(db);
        QVERIFY(StandinConfigDatabase::loadDefaultTree().toObject().contains("Web"));
        // The two streams watch E/N and the s inside it, so one write can reach both, one or
        // neither, and its path must be given relative to each.
        db->setTree(json("{'E':{'N':{'a':1,'s':{'x':1}},'M':2}}"));
        const QString base = server.httpBase().toString() + StandinConfigDatabase::pathPrefix;
        QNetworkAccessManager nam;
        RawStream node(nam, QUrl(base + "/E/N.json"));
        RawStream leaf(nam, QUrl(base + "/E/N/s.json"));
        QTRY_COMPARE(node.text, sse("put", "{'path':'/','data':{'a':1,'s':{'x':1}}}"));
        QTRY_COMPARE(leaf.text, sse("put", "{'path':'/','data':{'x':1}}"));
        // Both first events have been waited for above, so nothing of them can arrive after the
        // clearing.
        node.text.clear();
        leaf.text.clear();

        db->patch("E/N", json("{'a':5}").toObject()); // above the leaf, but not reaching it
        db->put("E/M", json("3"));                    // beside both
        db->put("E/N/s/x", json("2"));
        QTRY_COMPARE(leaf.text, sse("put", "{'path':'/x','data':2}"));
        QTRY_COMPARE(node.text, sse("patch", "{'path':'/','data':{'a':5}}") +
                                    sse("put", "{'path':'/s/x','data':2}"));
        node.text.clear();
        leaf.text.clear();

        // Writes over HTTP, as the REST protocol has them.
        QNetworkRequest patch(QUrl(base + "/E/N/s.json"));
        std::unique_ptr<QNetworkReply> patched(
            nam.sendCustomRequest(patch, "PATCH", QByteArray("{\"y\":1}")));
        QTRY_COMPARE(leaf.text, sse("patch", "{'path':'/','data':{'y':1}}"));
        std::unique_ptr<QNetworkReply> deleted(
            nam.deleteResource(QNetworkRequest(QUrl(base + "/E/N.json"))));
        QTRY_VERIFY(deleted->isFinished());
        QTRY_COMPARE(node.text, sse("patch", "{'path':'/s','data':{'y':1}}") +
                                    sse("put", "{'path':'/','data':null}"));
        // N is gone, and M holds the 3 that was put earlier, although neither stream was told of
        // that write.
        QCOMPARE(db->valueAt("E"), json("{'M':3}"));
        QCOMPARE(db->openStreamCount("E"), 2);

        db->cancelStreams("E/N/s");
        QTRY_VERIFY(leaf.reply->isFinished());
        // The leaf's text still holds the null put that the deletion of its parent caused, so the
        // cancel event has to follow that one.
        QVERIFY(leaf.text.endsWith(sse("put", "{'path':'/','data':null}") +
                                   sse("cancel", "'Permission denied'")));
        QCOMPARE(db->openStreamCount(), 1);
    }

    void readsWithFaultsAndAuth()
    {
        StandinServer server;
        QVERIFY(server.listen());
        auto *db = server.module<StandinConfigDatabase>();
        db->setTree(json("{'A':[1,null,3]}"));
        const QString base = server.httpBase().toString() + StandinConfigDatabase::pathPrefix;
        QNetworkAccessManager nam;
        // Gives the status and the body in one string, such as "200 3", or "unfinished" after five
        // seconds, so a request that hangs shows up as a failed comparison.
        const auto get = [&](const QString &path) {
            std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(base + path))));
            if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
                return QString("unfinished");
            return QString::number(
                       reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) +
                   ' ' + QString::fromUtf8(reply->readAll());
        };
        QCOMPARE(get("/A.json"), QString("200 [1,null,3]"));
        QCOMPARE(get("/A/2.json"), QString("200 3"));
        // A path with no value is answered with 200 and null, not with an error status.
        QCOMPARE(get("/B.json"), QString("200 null"));
        QCOMPARE(get("/A"), QString("400 {\"error\":\"Invalid path: paths end in .json\"}"));
        db->failNextReads(503);
        QVERIFY(get("/A.json").startsWith("503"));
        QCOMPARE(get("/A.json"), QString("200 [1,null,3]"));
        db->setRequiredAuth("t0ken");
        QVERIFY(get("/A.json").startsWith("401"));
        QCOMPARE(get("/A.json?auth=t0ken"), QString("200 [1,null,3]"));
        QCOMPARE(db->readRequestCount("A"), 5); // refused requests are not reads
    }

    void everyAddressItServesNamesItsOwnPort()
    {
        StandinServer server;
        QVERIFY(server.listen()); // any free port, as tests and benchmarks start it
        const QString base = server.httpBase().toString() + StandinConfigDatabase::pathPrefix;
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> read(nam.get(QNetworkRequest(QUrl(base + "/.json"))));
        RawStream stream(nam, QUrl(base + "/.json"));
        QTRY_VERIFY(read->isFinished());
        QTRY_VERIFY(stream.text.endsWith("\n\n"));
        // The slash after the number matters: without it port 5000 would also match an address
        // with port 50001.
        const QByteArray own = "http://127.0.0.1:" + QByteArray::number(server.port()) + '/';
        for (const QByteArray &served : {read->readAll(), stream.text}) {
            // The shipped tree names pictures and adverts; every one is the stand-in's own.
            QVERIFY2(served.count("http://127.0.0.1:") >= 10, served.constData());
            // Equal counts mean that no address names another port. Two counts of zero would be
            // equal too, which is why at least ten are asked for first.
            QCOMPARE(served.count("http://127.0.0.1:"), served.count(own));
        }
        // A change carries its addresses the same way; the tree itself keeps what it was given.
        const QString written =
            QStringLiteral("http://127.0.0.1:%1/media/x.png").arg(StandinServer::defaultPort);
        // The text already ends with a blank line from the first event, so without clearing it the
        // next wait would end before the change arrives.
        stream.text.clear();
        server.module<StandinConfigDatabase>()->put("Web/advert", written);
        QTRY_VERIFY(stream.text.endsWith("\n\n"));
        QVERIFY2(stream.text.contains(own + "media/x.png"), stream.text.constData());
        QCOMPARE(server.module<StandinConfigDatabase>()->valueAt("Web/advert").toString(), written);
    }
};

LANTERNFOX_TEST_MAIN(TestStandinConfigDatabase)
#include "tst_StandinConfigDatabase.moc"
