// The body bound of every kind of request against a server that never ends its answer: the
// answer gets no further than the client's limit, one read buffer and what the sockets
// between hold, whatever the request carries and however fast the server sends. The client's
// thread stops right after the headers, as a busy machine may stop it: Qt must stop taking
// the body in then, not read on into memory.
#include "HostileHttpServer.h"
#include "TestEnvironment.h"
#include "backend/ReplyLimits.h"

#include <QBuffer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>
#include <QTest>

using TestSupport::HostileHttpServer;

class TestReplyLimits : public QObject {
    Q_OBJECT

    static constexpr qint64 limit = qint64(1) * 1024 * 1024;

    enum class Send {
        get,
        post,
        put,
        customPost,
        customGet,
        fileBody
    };

    static QNetworkReply *send(QNetworkAccessManager &network, Send how, const QUrl &url,
                               QIODevice *file)
    {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QByteArray body = R"({"prompt":"a cat"})";
        switch (how) {
        case Send::get:
            return network.get(request);
        case Send::post:
            return network.post(request, body);
        case Send::put:
            return network.put(request, body);
        case Send::customPost:
            return network.sendCustomRequest(request, "POST", body);
        case Send::customGet: // how a status is asked for: a custom verb and no body
            return network.sendCustomRequest(request, "GET", QByteArray());
        case Send::fileBody:
            return network.sendCustomRequest(request, "PUT", file);
        }
        return nullptr;
    }

private slots:
    void anEndlessAnswerStopsAtTheLimit_data()
    {
        QTest::addColumn<Send>("how");
        QTest::addColumn<bool>("redirected");
        QTest::newRow("get") << Send::get << false;
        QTest::newRow("post") << Send::post << false;
        QTest::newRow("put") << Send::put << false;
        QTest::newRow("a custom post") << Send::customPost << false;
        QTest::newRow("a custom get, with an empty body") << Send::customGet << false;
        QTest::newRow("a body from a file") << Send::fileBody << false;
        QTest::newRow("get, redirected") << Send::get << true;
        QTest::newRow("post, redirected with its body") << Send::post << true;
    }

    void anEndlessAnswerStopsAtTheLimit()
    {
        QFETCH(Send, how);
        QFETCH(bool, redirected);
        HostileHttpServer endless;
        endless.endless = true;
        QVERIFY(endless.listenLocally());
        HostileHttpServer redirect;
        redirect.redirectTo = endless.url(QStringLiteral("/endless"));
        QVERIFY(redirect.listenLocally());
        QTemporaryFile file;
        QVERIFY(file.open());
        QVERIFY(file.write(QByteArray(100 * 1024, 'p')) > 0);
        QVERIFY(file.seek(0));

        QNetworkAccessManager network;
        QNetworkReply *reply =
            send(network, how, (redirected ? redirect : endless).url(QStringLiteral("/x")), &file);
        ReplyLimits::limitBody(reply, limit);
        const qint64 most = HostileHttpServer::mostBytesPushed(limit, ReplyLimits::readBufferBytes);
        bool held = false;
        qint64 sentWhileHeld = 0;
        connect(reply, &QNetworkReply::metaDataChanged, this, [&] {
            if (ReplyLimits::isRedirect(reply))
                return;
            held = endless.waitUntilTheClientHolds(most);
            sentWhileHeld = endless.bodyBytesSent();
        });
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 60000);
        QVERIFY2(
            held,
            qPrintable(
                QStringLiteral("%1 bytes went out while nothing was read").arg(sentWhileHeld)));
        QVERIFY2(!ReplyLimits::bodyTooLarge(reply).isEmpty(), qPrintable(reply->errorString()));
        QCOMPARE(redirect.requestCount(), redirected ? 1 : 0);
        QCOMPARE(endless.requestCount(), 1);
        // The server stops pushing only when the client closes; then it has pushed no more
        // than what the client let in.
        QTRY_COMPARE_WITH_TIMEOUT(endless.closedByClient(), 1, 60000);
        QCOMPARE_LE(endless.bodyBytesSent(), most);
        delete reply;
    }
};

LANTERNFOX_TEST_MAIN(TestReplyLimits)
#include "tst_ReplyLimits.moc"
