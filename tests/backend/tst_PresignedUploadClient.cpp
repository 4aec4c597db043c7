// The presigned upload client against the stand-in: the POST, the streamed PUT, several
// uploads at once, and the caller's reading of the presign answer.
#include "HostileHttpServer.h"
#include "StandinServer.h"
#include "StandinUploads.h"
#include "TestEnvironment.h"
#include "backend/PresignedUploadClient.h"
#include "backend/ReplyLimits.h"
#include "platform/DeploymentSettings.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

using Fault = StandinUploads::Fault;
using Client = PresignedUploadClient;

// Each test gets a fresh server and client. upload() writes a fixture file and starts the two
// steps: the POST, whose answer reader() turns into a target or a refusal, and then the PUT to
// that target. The finished signal files the outcome in m_results under the upload's token, which
// is what the tests wait for before they look at what the server received.
class TestPresignedUploadClient : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<StandinServer> m_server;
    // Belongs to m_server and is valid only from init() to cleanup().
    StandinUploads *m_uploads = nullptr;
    std::unique_ptr<Client> m_client;
    // Keyed by token, so uploads may finish in any order.
    QMap<quint64, Client::Result> m_results;
    // The status of each presign answer that reached reader(). It stays empty when the client gave
    // up before it had a complete answer to hand over.
    QList<int> m_statuses;

    // Stops with qFatal because QVERIFY returns without a value and so can't be used in a function
    // that returns one. The file is closed on return, which puts all its bytes on disk before the
    // client opens it.
    QUrl write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return QUrl::fromLocalFile(file.fileName());
    }
    QUrl endpoint() const { return DeploymentSettings::join(m_server->httpBase(), "/prod/upload"); }
    // Takes the stand-in's answer as it stands, noting the status it came with.
    Client::AnswerReader reader()
    {
        return [this](int status,
                      const QByteArray &body) -> std::variant<Client::Target, Client::Refusal> {
            m_statuses.append(status);
            const QJsonObject data =
                QJsonDocument::fromJson(body).object().value("data").toObject();
            // The 7 and the text are markers that failuresSayWhere() looks for again. An answer
            // with status 200 but no publicUrl, for example, becomes reason 7 with "refused 200".
            if (status != 200 || !data.contains("publicUrl"))
                return Client::Refusal{7, QStringLiteral("refused %1").arg(status)};
            return Client::Target{QUrl(data.value("presignedUrl").toString()),
                                  data.value("publicUrl").toString()};
        };
    }
    quint64 upload(const QString &name, const QByteArray &bytes)
    {
        return m_client->upload({endpoint(), write(name, bytes), name, "image/png"}, reader());
    }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        m_server = std::make_unique<StandinServer>();
        QVERIFY(m_server->listen());
        m_uploads = m_server->module<StandinUploads>();
        m_uploads->setBadAddressPath(m_dir.filePath("must-not-exist.txt"));
        m_client = std::make_unique<Client>();
        m_results.clear();
        m_statuses.clear();
        connect(m_client.get(), &Client::finished, this,
                [this](quint64 token, const Client::Result &result) {
                    // Inserting a second result under the same token would silently replace the
                    // first, so a double report has to be caught before it.
                    QVERIFY2(!m_results.contains(token), "one report per upload");
                    m_results.insert(token, result);
                });
    }
    void cleanup()
    {
        // The client goes first; otherwise the server closing its connections could still be
        // reported as failed uploads.
        m_client.reset();
        m_server.reset();
    }

    void uploadsRunTogetherEachUnderItsToken()
    {
        // The bodies differ in both size and content, so mixing up the two uploads would show in
        // bytesSent and in the stored objects.
        const QByteArray first(300'000, 'a');
        const QByteArray second("second");
        const quint64 a = upload("a.png", first);
        const quint64 b = upload("b.png", second);
        QCOMPARE(b, a + 1);
        // Both count as running as soon as upload() returns, before the event loop has sent
        // anything.
        QCOMPARE(m_client->runningCount(), 2);
        QTRY_COMPARE(m_results.size(), 2);
        QCOMPARE(m_client->runningCount(), 0);
        // The two statuses are equal, so the check holds whichever answer comes first.
        QCOMPARE(m_statuses, (QList<int>{200, 200}));
        for (const auto &[token, bytes, name] : {std::tuple{a, first, QStringLiteral("a.png")},
                                                 std::tuple{b, second, QStringLiteral("b.png")}}) {
            const auto *done = std::get_if<Client::Uploaded>(&m_results[token]);
            QVERIFY(done);
            QCOMPARE(done->bytesSent, qint64(bytes.size()));
            QVERIFY(done->publicUrl.endsWith("/" + name));
            // Takes everything after the public prefix, which is the key the object is stored
            // under.
            const QString key = done->publicUrl.section(StandinUploads::publicPrefix, 1);
            QCOMPARE(m_uploads->objects().value(key).bytes, bytes);
        }
        for (const auto &put : m_uploads->putRequests())
            QCOMPARE(put.contentType, QByteArray("image/png"));
    }

    void failuresSayWhere_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("kind");
        // How many PUT requests the server must have seen: 0 shows that the upload ended at the
        // presign answer, 1 that it got as far as the PUT.
        QTest::addColumn<int>("puts");
        QTest::newRow("presign refused")
            << int(Fault::PresignRefused) << int(Client::Failure::Kind::refused) << 0;
        QTest::newRow("no public address")
            << int(Fault::MissingPublicUrl) << int(Client::Failure::Kind::refused) << 0;
        QTest::newRow("put refused")
            << int(Fault::PutRefused) << int(Client::Failure::Kind::putRefused) << 1;
    }
    void failuresSayWhere()
    {
        QFETCH(int, fault);
        QFETCH(int, kind);
        QFETCH(int, puts);
        // Queued before the upload starts, so that its requests are the ones to meet the fault.
        m_uploads->queueFault(Fault(fault));
        const quint64 token = upload("f.png", "bytes");
        QTRY_COMPARE(m_results.size(), 1);
        const auto *failure = std::get_if<Client::Failure>(&m_results[token]);
        QVERIFY(failure);
        QCOMPARE(int(failure->kind), kind);
        // A refusal must arrive exactly as the reader made it, while a refused PUT, which the
        // reader never sees, carries the HTTP status instead.
        if (failure->kind == Client::Failure::Kind::refused) {
            QCOMPARE(failure->refusal.reason, 7);
            QCOMPARE(failure->refusal.text, QStringLiteral("refused %1").arg(m_statuses.last()));
        } else {
            QCOMPARE(failure->status, 403);
        }
        QCOMPARE(m_uploads->putRequests().size(), puts);
    }

    void aFileGoneBeforeThePutFails()
    {
        // Holding the presign answer back opens a gap between the two steps, in which the file can
        // disappear.
        m_uploads->queueFault(Fault::HoldPresign);
        const QUrl file = write("gone.png", "bytes");
        const quint64 token =
            m_client->upload({endpoint(), file, "gone.png", "image/png"}, reader());
        // The file is removed only after the POST has arrived, so the failure belongs to the
        // second step and not to the start of the upload.
        QTRY_COMPARE(m_uploads->heldCount(), 1);
        QVERIFY(QFile::remove(file.toLocalFile()));
        m_uploads->releaseHeld();
        QTRY_COMPARE(m_results.size(), 1);
        const auto *failure = std::get_if<Client::Failure>(&m_results[token]);
        QVERIFY(failure);
        QCOMPARE(failure->kind, Client::Failure::Kind::fileUnreadable);
        QVERIFY(!failure->text.isEmpty());
        // The unreadable file has to be noticed before a PUT goes out, not by sending an empty or
        // broken one.
        QVERIFY(m_uploads->putRequests().isEmpty());
    }

    void aCancelledUploadReportsNothing()
    {
        m_uploads->queueFault(Fault::HoldPut);
        const quint64 held = upload("held.png", "held");
        // The fault must be used up by this upload before the next one starts, or it could hold
        // the wrong PUT.
        QTRY_COMPARE(m_uploads->heldCount(), 1);
        const quint64 other = upload("other.png", "other");
        m_client->cancel(held);
        // cancel() takes effect at once: the count falls from 2 to 1 without a turn of the event
        // loop.
        QCOMPARE(m_client->runningCount(), 1);
        m_uploads->releaseHeld();
        // The other upload needs several round trips after the release, which gives a wrong report
        // for the cancelled one time to turn up.
        QTRY_VERIFY(m_results.contains(other));
        QVERIFY(!m_results.contains(held));
        QVERIFY(std::holds_alternative<Client::Uploaded>(m_results.value(other)));
    }

    void transportFailures()
    {
        m_client->setRequestTimeout(std::chrono::milliseconds(5000));
        // Nothing is expected to listen on port 1, so the connection is refused. The exact error
        // below tells this from a request that ran into the time-out.
        const quint64 token = m_client->upload(
            {QUrl("http://127.0.0.1:1/prod/upload"), write("t.png", "t"), "t.png", "image/png"},
            reader());
        QTRY_COMPARE(m_results.size(), 1);
        const auto *failure = std::get_if<Client::Failure>(&m_results[token]);
        QVERIFY(failure);
        QCOMPARE(failure->kind, Client::Failure::Kind::transport);
        QCOMPARE(failure->networkError, QNetworkReply::ConnectionRefusedError);
        // Without an HTTP answer there is nothing to interpret, so the reader must not be called.
        QVERIFY(m_statuses.isEmpty());
    }

    void answersStopAtTheLimit_data()
    {
        // The limit plus one whole chunk, where the rows with one byte over test the exact edge.
        const qint64 overByAChunk =
            Client::maxAnswerBytes + TestSupport::HostileHttpServer::chunkBytes;
        QTest::addColumn<bool>("put");
        QTest::addColumn<qint64>("announced"); // -1: none
        QTest::addColumn<qint64>("body");
        QTest::newRow("a presign answer one chunk over") << false << qint64(-1) << overByAChunk;
        // 1 << 40 is 1,099,511,627,776 bytes, announced in the header with no body behind it. The
        // client has to give up on the header alone, since no byte ever arrives to be counted.
        QTest::newRow("a presign answer announcing a terabyte")
            << false << (qint64(1) << 40) << qint64(0);
        QTest::newRow("a put answer one chunk over") << true << qint64(-1) << overByAChunk;
        QTest::newRow("a put answer one byte over")
            << true << qint64(-1) << Client::maxAnswerBytes + 1;
        QTest::newRow("a put answer announcing just too much")
            << true << qint64(Client::maxAnswerBytes + 1) << qint64(0);
        QTest::newRow("an endless presign answer")
            << false << qint64(-1) << TestSupport::HostileHttpServer::endlessBody;
        QTest::newRow("an endless put answer")
            << true << qint64(-1) << TestSupport::HostileHttpServer::endlessBody;
    }

    void answersStopAtTheLimit()
    {
        QFETCH(bool, put);
        QFETCH(qint64, announced);
        QFETCH(qint64, body);
        TestSupport::HostileHttpServer hostile;
        QVERIFY(hostile.listenLocally());
        hostile.answerAs(announced, body);
        quint64 token = 0;
        if (put) { // the stand-in presigns, the hostile server answers the PUT
            token = m_client->upload({endpoint(), write("p.png", "bytes"), "p.png", "image/png"},
                                     [&hostile](int, const QByteArray &) {
                                         return std::variant<Client::Target, Client::Refusal>(
                                             Client::Target{hostile.url("/put"), "https://x/p"});
                                     });
        } else {
            token = m_client->upload(
                {hostile.url("/prod/upload"), write("p.png", "bytes"), "p.png", "image/png"},
                reader());
        }
        // The server sends the body and holds the connection open: only the client's limit
        // ends the upload, and the client closes the connection.
        QTRY_COMPARE_WITH_TIMEOUT(m_results.size(), 1, 20000);
        const auto *failure = std::get_if<Client::Failure>(&m_results[token]);
        QVERIFY(failure);
        QCOMPARE(failure->kind, Client::Failure::Kind::transport);
        // This error separates the client's own limit from a refused connection, a time-out or a
        // connection closed by the server.
        QCOMPARE(failure->networkError, QNetworkReply::UnknownContentError);
        QVERIFY2(failure->text.contains(QString::number(Client::maxAnswerBytes)),
                 qPrintable(failure->text));
        // A presign answer cut off at the limit must not reach the reader. In the PUT rows the
        // lambda above records no status, so the list is empty there in any case.
        QVERIFY(m_statuses.isEmpty());
        QCOMPARE(hostile.requestCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(hostile.closedByClient(), 1, 20000);
        // An endless body has no full size to compare with, and buffers let the server push
        // somewhat more than the client reads, so only an upper bound can be checked. A finite
        // body has been sent completely.
        if (hostile.endless)
            QCOMPARE_LE(hostile.bodyBytesSent(),
                        TestSupport::HostileHttpServer::mostBytesPushed(
                            Client::maxAnswerBytes, ReplyLimits::readBufferBytes));
        else
            QCOMPARE(hostile.bodyBytesSent(), body);
    }

    // An https address with a host is accepted. Plain http passes only when both the address and
    // the endpoint are on the local machine, and the ports may differ: port 5 is fine beside an
    // endpoint on port 18400. Other schemes and addresses without a host are refused, even with a
    // local endpoint.
    void acceptableAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("accepted");
        const QString remote = QStringLiteral("https://api.example.org/prod/upload");
        const QString local = QStringLiteral("http://127.0.0.1:18400/prod/upload");
        QTest::newRow("https") << "https://bucket.example.org/k?sig=1" << remote << true;
        QTest::newRow("http to a remote backend")
            << "http://bucket.example.org/k" << remote << false;
        QTest::newRow("http with the local stand-in") << "http://127.0.0.1:5/k" << local << true;
        QTest::newRow("http elsewhere with the local stand-in")
            << "http://bucket.example.org/k" << local << false;
        QTest::newRow("http with localhost") << "http://localhost:5/k"
                                             << "http://localhost:1/prod/upload" << true;
        QTest::newRow("file") << "file:///home/user/.bashrc" << local << false;
        QTest::newRow("file with a host") << "file://host/etc/passwd" << remote << false;
        // This parses as https with an empty host, so checking the scheme alone would let it
        // through.
        QTest::newRow("no host") << "https:///k" << remote << false;
        QTest::newRow("not a url") << "not a url" << remote << false;
        QTest::newRow("empty") << "" << remote << false;
        QTest::newRow("ftp") << "ftp://bucket.example.org/k" << local << false;
    }
    void acceptableAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, endpoint);
        QFETCH(bool, accepted);
        QCOMPARE(PresignedUploadClient::isAcceptableAddress(address, QUrl(endpoint)), accepted);
    }
};

LANTERNFOX_TEST_MAIN(TestPresignedUploadClient)
#include "tst_PresignedUploadClient.moc"
