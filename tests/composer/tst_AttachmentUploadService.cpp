#include "StandinServer.h"
#include "StandinUploads.h"
#include "TestEnvironment.h"
#include "composer/AttachmentUploadService.h"
#include "platform/DeploymentSettings.h"

#include <QApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTemporaryDir>

using Fault = StandinUploads::Fault;
using Case = AttachmentUploadError::Case;
using namespace std::chrono_literals;

// Qt Test runs init() and cleanup() around every data row, so each row starts with a new server
// and service. The object itself, with its temporary directory and result list, lives through the
// whole run.
class TestAttachmentUploadService : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<StandinServer> m_server;
    // Borrowed from m_server and fetched again by init(), so it must not be used once the server
    // is reset.
    StandinUploads *m_uploads = nullptr;
    std::unique_ptr<AttachmentUploadService> m_service;
    // Token and outcome of each finished signal, in order of arrival. An empty list after events
    // have run is how tests show that an upload stayed silent.
    QList<QPair<quint64, AttachmentUploadService::Result>> m_results;

    // Stops the whole run if the fixture can't be written, since later failures would then say
    // nothing about the service. The file is closed on return, before any upload reads it.
    QUrl write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return QUrl::fromLocalFile(file.fileName());
    }
    // The one result expected, after the upload has ended.
    AttachmentUploadService::Result awaitResult()
    {
        // The wait runs the event loop, which lets the requests proceed. A timeout becomes an
        // ordinary error result, so the caller's check fails and takeFirst() is never called on an
        // empty list.
        if (!QTest::qWaitFor([this] { return !m_results.isEmpty(); }, 10000))
            return AttachmentUploadError::systemError(QStringLiteral("no result"));
        // Taking the entry out lets a test check afterwards that no second result came.
        return m_results.takeFirst().second;
    }
    // Fetches an address independently of the service. A timeout or a network error both give
    // empty bytes, so callers compare with content that is not empty.
    QByteArray get(const QString &url)
    {
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
            return {};
        // Deletion waits for the event loop, so the reply can still be read below. On the timeout
        // path the reply goes with the manager, its parent.
        reply->deleteLater();
        return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        m_server = std::make_unique<StandinServer>();
        QVERIFY(m_server->listen());
        m_uploads = m_server->module<StandinUploads>();
        QVERIFY(m_uploads);
        // Nothing in these tests creates this file; failures() checks that it is still absent
        // after each upload.
        m_uploads->setBadAddressPath(m_dir.filePath("must-not-exist.txt"));
        m_service = std::make_unique<AttachmentUploadService>();
        // httpBase() is read only after listen() has succeeded, and the endpoint must be set
        // before a test starts an upload.
        m_service->setUploadEndpoint(
            DeploymentSettings::join(m_server->httpBase(), QStringLiteral("/prod/upload")));
        // Drops whatever an earlier row left behind, as the list outlives the service that filled
        // it.
        m_results.clear();
        connect(m_service.get(), &AttachmentUploadService::finished, this,
                [this](quint64 token, const AttachmentUploadService::Result &result) {
                    m_results.append({token, result});
                });
    }
    void cleanup()
    {
        // The service goes first, so that closing the server can't reach a live upload as a failed
        // request and append a result.
        m_service.reset();
        m_server.reset();
    }

    void endpointComesFromTheDeployment()
    {
        const TestSupport::BuiltInDeployment builtIn;
        qputenv("LANTERNFOX_BACKEND_URL", "https://backend.example.org/base/");
        const AttachmentUploadService service;
        // Unset before the comparison, because a failing QCOMPARE returns at once and would leave
        // the variable set for later tests. It also shows that the endpoint is settled by the time
        // the service is built. The base ends in a slash and the path begins with one, yet only
        // one is kept.
        qunsetenv("LANTERNFOX_BACKEND_URL");
        QCOMPARE(service.uploadEndpoint(), QUrl("https://backend.example.org/base/prod/upload"));
    }

    void parsingPresignAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        // The optional fields travel as QVariant so that a row can say "absent", which a plain
        // QString column could not tell apart from empty text.
        QTest::addColumn<QVariant>("message"); // null: none
        QTest::addColumn<QVariant>("presignedUrl");
        QTest::addColumn<QVariant>("publicUrl");
        const QVariant none;
        const QString failure = QStringLiteral("Unable to prepare file upload.");
        QTest::newRow("typed") << QByteArray("{\"success\":true,\"message\":\"ok\",\"data\":{"
                                             "\"presignedUrl\":\"https://s/p\","
                                             "\"objectKey\":\"k\",\"publicUrl\":\"https://s/f\"}}")
                               << true << QVariant("ok") << QVariant("https://s/p")
                               << QVariant("https://s/f");
        // An object without keys still decodes: success falls to false and no message is made up,
        // unlike the rows below that are not objects at all.
        QTest::newRow("no keys at all") << QByteArray("{}") << false << none << none << none;
        QTest::newRow("null values")
            << QByteArray("{\"success\":null,\"message\":null,\"data\":null}") << false << none
            << none << none;
        // A text value for success makes the outer object fail to decode, and only then is the
        // string under body parsed as JSON in its own right.
        QTest::newRow("body string read when success is not a bool")
            << QByteArray("{\"success\":\"yes\",\"body\":\"{\\\"success\\\":true,\\\"data\\\":"
                          "{\\\"presignedUrl\\\":\\\"https://s/p\\\",\\\"publicUrl\\\":\\\"https://"
                          "s/f\\\"}}\"}")
            << true << none << QVariant("https://s/p") << QVariant("https://s/f");
        // A missing success does not count as a decoding failure, so the inner true is never
        // looked at and the answer stays unsuccessful.
        QTest::newRow("body string ignored when the envelope decodes")
            << QByteArray("{\"body\":\"{\\\"success\\\":true}\"}") << false << none << none << none;
        // The number 1 is not taken as true, but the message and public address beside it are
        // still read.
        QTest::newRow("success as a number")
            << QByteArray(
                   "{\"success\":1,\"message\":\"m\",\"data\":{\"publicUrl\":\"https://s/f\"}}")
            << false << QVariant("m") << none << QVariant("https://s/f");
        // Only the mistyped field is lost. Success can therefore be true with an address missing,
        // and callers must check the addresses themselves.
        QTest::newRow("address of the wrong type")
            << QByteArray(
                   "{\"success\":true,\"data\":{\"presignedUrl\":5,\"publicUrl\":\"https://s/f\"}}")
            << true << none << none << QVariant("https://s/f");
        // Input that is not a JSON object gets the fallback message, whether it is an array, other
        // text or nothing.
        QTest::newRow("array") << QByteArray("[1,2]") << false << QVariant(failure) << none << none;
        QTest::newRow("not json") << QByteArray("<html>") << false << QVariant(failure) << none
                                  << none;
        QTest::newRow("empty") << QByteArray() << false << QVariant(failure) << none << none;
    }
    void parsingPresignAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QVariant, message);
        QFETCH(QVariant, presignedUrl);
        QFETCH(QVariant, publicUrl);
        const auto optional = [](const QVariant &v) {
            return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
        };
        const ParsedPresignResponse expected{success, optional(message), optional(presignedUrl),
                                             optional(publicUrl)};
        QCOMPARE(AttachmentUploadService::parsePresignResponse(body), expected);
    }

    void uploadsAndServesTheBytes()
    {
        const QByteArray bytes("%PDF-1.4 pretend\n");
        const QUrl file = write("local-copy.pdf", bytes);
        // The display name differs from the name on disk, so the checks below can tell which one
        // is sent and reported.
        const quint64 token = m_service->upload(file, "application/pdf", "Quarterly report.pdf");
        QVERIFY(token > 0);
        QVERIFY(m_service->isUploading());
        const AttachmentUploadService::Result result = awaitResult();
        // The message may be built even when the check passes, so the condition keeps error() from
        // being read on a success.
        QVERIFY2(result.ok(), qPrintable(result.ok() ? "" : result.error().localizedDescription()));
        QVERIFY(!m_service->isUploading());

        const ChatAttachment &uploaded = result.value();
        QCOMPARE(uploaded.fileName, QStringLiteral("Quarterly report.pdf"));
        QCOMPARE(uploaded.mimeType, std::optional<QString>("application/pdf"));
        QCOMPARE(uploaded.localFileURL, std::optional<QString>(file.toString()));
        QVERIFY(uploaded.localFileURL->startsWith("file:///"));
        QCOMPARE(uploaded.fileSize, bytes.size());
        QVERIFY(uploaded.localImage.isNull());
        QVERIFY(uploaded.isPDF());

        QCOMPARE(m_uploads->presignRequests().size(), 1);
        const StandinUploads::PresignRequest presign = m_uploads->presignRequests().first();
        QCOMPARE(presign.contentType, QByteArray("application/json"));
        // Comparing raw bytes fixes the key order and the compact spacing as well as the values.
        QCOMPARE(
            presign.body,
            QByteArray("{\"fileName\":\"Quarterly report.pdf\",\"fileType\":\"application/pdf\"}"));
        QCOMPARE(m_uploads->putRequests().size(), 1);
        QCOMPARE(m_uploads->putRequests().first().contentType, QByteArray("application/pdf"));
        QVERIFY(m_uploads->putRequests().first().accepted);
        QVERIFY(uploaded.publicURL.startsWith(m_server->httpBase().toString()));
        // Reading back through the public address shows that the stored bytes match the file, not
        // merely that the PUT was accepted.
        QCOMPARE(get(uploaded.publicURL), bytes);
    }

    void nameDefaultsToTheFileName()
    {
        // With no third argument, the name sent is the last part of the file's address.
        m_service->upload(write("plain.txt", "x"), "text/plain");
        QVERIFY(awaitResult().ok());
        QCOMPARE(m_uploads->presignRequests().first().fileName, QStringLiteral("plain.txt"));
    }

    void failures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("text");
        // The number of PUT requests expected: 0 where the upload must stop after the presign
        // answer, 1 where the PUT itself is refused.
        QTest::addColumn<int>("puts");
        QTest::newRow("presign refused with a message")
            << int(Fault::PresignRefused) << "Upload quota exceeded." << 0;
        QTest::newRow("presign unsuccessful without a message")
            << int(Fault::PresignUnsuccessful) << "Unable to prepare file upload." << 0;
        QTest::newRow("no public address")
            << int(Fault::MissingPublicUrl) << "Unable to upload file." << 0;
        QTest::newRow("file address") << int(Fault::FileAddress) << "Unable to upload file." << 0;
        QTest::newRow("put refused")
            << int(Fault::PutRefused) << "File upload failed. Please try again." << 1;
    }
    void failures()
    {
        QFETCH(int, fault);
        QFETCH(QString, text);
        QFETCH(int, puts);
        m_uploads->queueFault(Fault(fault));
        m_service->upload(write("photo.png", "png bytes"), "image/png");
        const AttachmentUploadService::Result result = awaitResult();
        QVERIFY(!result.ok());
        QCOMPARE(result.error().localizedDescription(), text);
        QCOMPARE(m_uploads->putRequests().size(), puts);
        // QNetworkAccessManager can also write to file addresses, which the server's PUT count
        // would not show, so the disk is checked too.
        QVERIFY(!QFile::exists(m_uploads->badAddressPath()));
        QVERIFY(!m_service->isUploading());
    }

    void emptyMessageIsShownAsItIs()
    {
        m_uploads->setPresignFailureMessage(QString());
        m_uploads->queueFault(Fault::PresignRefused);
        m_service->upload(write("a.txt", "a"), "text/plain");
        const AttachmentUploadService::Result result = awaitResult();
        // A message that is present but blank is kept, not swapped for the fallback text used when
        // there is none.
        QCOMPARE(result.error().errorCase(), Case::presignRequestFailed);
        QCOMPARE(result.error().localizedDescription(), QString());
    }

    void wrappedAnswerSucceeds()
    {
        // Takes the parser's body-string case through a whole upload, down to the stored bytes.
        m_uploads->queueFault(Fault::BodyWrapped);
        m_service->upload(write("a.txt", "wrapped"), "text/plain");
        const AttachmentUploadService::Result result = awaitResult();
        QVERIFY(result.ok());
        QCOMPARE(get(result.value().publicURL), QByteArray("wrapped"));
    }

    void transportFailures()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // Listening briefly finds a free port. The number is read before close(), after which
        // connections to it are refused.
        const quint16 port = closed.serverPort();
        closed.close();
        m_service->setUploadEndpoint(
            QUrl(QStringLiteral("http://127.0.0.1:%1/prod/upload").arg(port)));
        m_service->upload(write("a.txt", "a"), "text/plain");
        AttachmentUploadService::Result result = awaitResult();
        QCOMPARE(result.error().errorCase(), Case::systemError);
        QCOMPARE(result.error().localizedDescription(), QStringLiteral("Connection refused"));
    }

    void fileGoneBeforeThePut()
    {
        const QUrl file = write("gone.txt", "a");
        // Removed before upload() starts. The error carries the system's own text, and no PUT may
        // reach the server.
        QFile::remove(file.toLocalFile());
        m_service->upload(file, "text/plain");
        const AttachmentUploadService::Result result = awaitResult();
        QCOMPARE(result.error().errorCase(), Case::systemError);
        QCOMPARE(result.error().localizedDescription(),
                 QStringLiteral("No such file or directory"));
        QCOMPARE(m_uploads->putRequests().size(), 0);
    }

    void timeOuts_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("presign") << int(Fault::HoldPresign);
        QTest::newRow("put") << int(Fault::HoldPut);
    }
    void timeOuts()
    {
        QFETCH(int, fault);
        // Far shorter than the 10 seconds awaitResult() allows, so the service's own timeout ends
        // the wait. The two rows show that it covers both requests.
        m_service->setRequestTimeout(300ms);
        m_uploads->queueFault(Fault(fault));
        m_service->upload(write("a.txt", "a"), "text/plain");
        const AttachmentUploadService::Result result = awaitResult();
        QVERIFY(!result.ok());
        QCOMPARE(result.error().localizedDescription(), QStringLiteral("The request timed out."));
    }

    void cancelledUploadReportsNothing_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("during presign") << int(Fault::HoldPresign);
        QTest::newRow("during put") << int(Fault::HoldPut);
    }
    void cancelledUploadReportsNothing()
    {
        QFETCH(int, fault);
        m_uploads->queueFault(Fault(fault));
        const quint64 token = m_service->upload(write("a.txt", "a"), "text/plain");
        // Waits until the server is holding the request, so that the cancel lands in the step the
        // row names.
        QTRY_COMPARE(m_uploads->heldCount(), 1);
        m_service->cancel(token + 1); // not this upload's token: no effect
        QVERIFY(m_service->isUploading());
        m_service->cancel(token);
        QVERIFY(!m_service->isUploading());
        // Lets the late answer go out and be handled; a cancelled upload must still add nothing to
        // the list.
        m_uploads->releaseHeld();
        TestSupport::processPendingEvents();
        QVERIFY(m_results.isEmpty());
        // Cancelled before its presigned address came back, nothing was sent.
        if (Fault(fault) == Fault::HoldPresign)
            QCOMPARE(m_uploads->putRequests().size(), 0);
    }

    void aNewUploadReplacesTheRunningOne()
    {
        m_uploads->queueFault(Fault::HoldPresign);
        const quint64 first = m_service->upload(write("first.txt", "1"), "text/plain");
        // The single queued fault must be used up by the first upload before the second starts, or
        // the second could be the one held.
        QTRY_COMPARE(m_uploads->heldCount(), 1);
        const quint64 second = m_service->upload(write("second.txt", "2"), "text/plain");
        QVERIFY(second != first);
        const AttachmentUploadService::Result result = awaitResult();
        QVERIFY(result.ok());
        QCOMPARE(result.value().fileName, QStringLiteral("second.txt"));
        QVERIFY(!m_service->isUploading());
        m_uploads->releaseHeld();
        TestSupport::processPendingEvents();
        QVERIFY(m_results.isEmpty());
        // The one PUT belongs to the second upload: the first gets its presign answer late and
        // must not carry on with it.
        QCOMPARE(m_uploads->putRequests().size(), 1);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its generated moc code has to be included after
// it.
LANTERNFOX_TEST_MAIN(TestAttachmentUploadService)
#include "tst_AttachmentUploadService.moc"
