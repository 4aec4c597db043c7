#include "EncodedImage.h"
#include "QmlTestHost.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "StandinUploads.h"
#include "TestEnvironment.h"
#include "composer/ComposerAttachmentsModel.h"
#include "core/ChatMessage.h"
#include "core/WSRequestMessage.h"
#include "platform/DeploymentSettings.h"
#include "platform/ImageFileReader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>

using Fault = StandinUploads::Fault;

namespace {

// A picture in a format that the model converts before uploading. Its uneven size, 24 by 16, is
// what the conversion test looks for in the image it downloads again.
QByteArray tiffBytes()
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return TestSupport::encodedImage(image, "tiff");
}

// QString's own fill constructor repeats a single UTF-16 unit, which cannot express an emoji made
// of several units.
QString repeated(const QString &unit, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

} // namespace

class TestComposerAttachmentsModel : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Becomes TMPDIR in initTestCase(), which keeps temporary files apart from the source files
    // written to m_dir.
    QTemporaryDir m_temp;
    std::unique_ptr<StandinServer> m_server;
    // Belongs to m_server and is fetched again in init(), so it may be used only while that test's
    // server exists.
    StandinUploads *m_uploads = nullptr;
    std::unique_ptr<ComposerAttachmentsModel> m_model;
    // The two testers watch lists that belong to m_model, so they are declared after it and
    // released before it.
    std::unique_ptr<QAbstractItemModelTester> m_attachmentsTester;
    std::unique_ptr<QAbstractItemModelTester> m_pastedTester;

    // Writes a source file and returns its address as a file URL. The file is closed on return, so
    // its bytes are on disk before the model reads them. Writing the same name again replaces the
    // content.
    QUrl write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write fixture");
        return QUrl::fromLocalFile(file.fileName());
    }
    // Runs the event loop until the model reports no upload, for at most ten seconds. A failed
    // upload ends the wait as well, so true means finished, not successful; callers look at the
    // attachments or the error next.
    bool waitUntilIdle() const
    {
        return QTest::qWaitFor([this] { return !m_model->isUploadingAttachment(); }, 10000);
    }
    // Waits until the server holds exactly one request. It needs a HoldPresign queued beforehand;
    // without one nothing is held and the wait runs out.
    bool waitForHeldRequest() const
    {
        return QTest::qWaitFor([this] { return m_uploads->heldCount() == 1; }, 10000);
    }
    QByteArray get(const QString &url)
    {
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
            return {};
        // Deletion waits for the event loop, so the reply can still be read in the next statement.
        reply->deleteLater();
        return reply->readAll();
    }
    // Uploads one small text file to the end and returns the uploaded attachment.
    ChatAttachment uploadOne(const QString &name)
    {
        // The file's content is its own name, so first.txt holds nine bytes. Problems end in
        // qFatal because QVERIFY returns without a value and cannot be used in a function that
        // returns one.
        m_model->uploadAttachmentFile(write(name, name.toUtf8()));
        if (!waitUntilIdle() || m_model->attachments().isEmpty())
            qFatal("upload of %s did not finish", qPrintable(name));
        return m_model->attachments().last();
    }

private slots:
    void initTestCase()
    {
        // QDir::tempPath() reads TMPDIR on Unix, so this has to be in place before the first model
        // prepares a file.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        // The expected alerts contain numbers such as 2,345, whose comma depends on the locale;
        // fixing it keeps the machine's own settings out of the comparison.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void init()
    {
        TestSupport::failOnAnyWarning();
        m_server = std::make_unique<StandinServer>();
        QVERIFY(m_server->listen());
        m_uploads = m_server->module<StandinUploads>();
        // A path where no file may ever appear. The failure test with a bad presigned address
        // checks afterwards that nothing was written there.
        m_uploads->setBadAddressPath(m_dir.filePath("must-not-exist"));
        // The model reads the backend address from the deployment, as in the app.
        {
            // The inner block keeps this environment alive just long enough for the model's
            // constructor to run inside it.
            const TestSupport::StandinEnvironment environment(
                *m_server, TestSupport::StandinEnvironment::Backend);
            m_model = std::make_unique<ComposerAttachmentsModel>();
        }
        // Both lists are checked by the model tester from before they hold anything.
        m_attachmentsTester = std::make_unique<QAbstractItemModelTester>(
            m_model->attachmentsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_pastedTester = std::make_unique<QAbstractItemModelTester>(
            m_model->pastedTextAttachmentsModel(),
            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // Also runs after a failed test. The order matters: the testers watch the model's lists, and
    // the model may still have a request open to the server, so each goes before the thing it
    // uses.
    void cleanup()
    {
        m_attachmentsTester.reset();
        m_pastedTester.reset();
        m_model.reset();
        m_server.reset();
    }

    // --- pasted-text cards -----------------------------------------------------------------

    void pastesBecomeCardsWithinTheirLimit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("characters");
        QTest::addColumn<QVariant>("alert"); // null: no message
        // Exactly at the limit nothing is cut and no message is set; one character more is the
        // first case that sets one. For 12,345 characters the message reports the surplus, 12,345
        // - 10,000 = 2,345.
        QTest::newRow("exactly 10,000") << QString(10000, 'a') << 10000 << QVariant();
        QTest::newRow("12,345")
            << QString(12345, 'a') << 10000
            << QVariant("Pasted text exceeded the 10,000 character limit. 2,345 characters were "
                        "discarded.");
        QTest::newRow("10,001")
            << QString(10001, 'a') << 10000
            << QVariant("Pasted text exceeded the 10,000 character limit. 1 characters were "
                        "discarded.");
        // A thumbs-up with a skin tone is one character of four UTF-16 units.
        QTest::newRow("emoji counted as characters")
            << repeated(QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 10002) << 10000
            << QVariant("Pasted text exceeded the 10,000 character limit. 2 characters were "
                        "discarded.");
    }
    void pastesBecomeCardsWithinTheirLimit()
    {
        QFETCH(QString, text);
        QFETCH(int, characters);
        QFETCH(QVariant, alert);
        QSignalSpy cards(m_model.get(), &ComposerAttachmentsModel::pastedTextAttachmentsChanged);
        m_model->handlePastedText(text);
        QCOMPARE(cards.count(), 1);
        QCOMPARE(m_model->pastedTextAttachments().size(), 1);
        const PastedTextAttachment card = m_model->pastedTextAttachments().first();
        QCOMPARE(card.title, QStringLiteral("Pasted Text"));
        QCOMPARE(card.characterCount, characters);
        // The card keeps the beginning of the paste, so what is discarded comes off its end.
        QVERIFY(text.startsWith(card.content));
        QCOMPARE(m_model->pastedTextLimitAlert(),
                 alert.isNull() ? std::nullopt : std::optional<QString>(alert.toString()));
        QCOMPARE(m_model->pastedTextAttachmentsModel()->rowCount(), 1);
    }

    void countsOfACard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("lines");
        // A final line break ends the last line and does not open another, so this text has three
        // lines. An empty line in the middle does count, which makes the next row four.
        QTest::newRow("three lines") << "one\ntwo\nthree\n" << 3 << 3;
        QTest::newRow("with an empty line") << "one\n\ntwo\nthree\n" << 3 << 4;
        // An empty paste still makes a card, with all its counts at zero.
        QTest::newRow("empty") << "" << 0 << 0;
    }
    void countsOfACard()
    {
        QFETCH(QString, text);
        QFETCH(int, words);
        QFETCH(int, lines);
        m_model->handlePastedText(text);
        const PastedTextAttachment card = m_model->pastedTextAttachments().first();
        QCOMPARE(card.wordCount, words);
        QCOMPARE(card.lineCount, lines);
        // These texts are plain ASCII, so characters and UTF-16 units agree and size() can serve
        // as the expected count; for the first row that is 14.
        QCOMPARE(card.characterCount, text.size());
    }

    void atMostThreeCards()
    {
        for (int i = 0; i < 3; ++i)
            m_model->handlePastedText(QStringLiteral("card %1").arg(i));
        const QList<PastedTextAttachment> three = m_model->pastedTextAttachments();
        QSignalSpy alerts(m_model.get(), &ComposerAttachmentsModel::pastedTextLimitAlertChanged);
        // Over-long as well: only the card limit is reported.
        m_model->handlePastedText(QString(20000, 'x'));
        // The refused paste leaves the three cards exactly as they were, ids included; no older
        // card makes room for it.
        QCOMPARE(m_model->pastedTextAttachments(), three);
        QCOMPARE(m_model->pastedTextLimitAlert(),
                 std::optional<QString>(
                     "You can attach up to 3 pasted texts. Remove one before pasting another."));
        // The same message again is announced again, so the composer shows it again.
        m_model->handlePastedText(QStringLiteral("fifth"));
        QCOMPARE(alerts.count(), 2);

        // Cards are removed by the text form of their id, not by position. The freed place can be
        // used at once.
        m_model->removePastedTextAttachment(three.at(1).id.toString());
        QCOMPARE(m_model->pastedTextAttachments().size(), 2);
        m_model->handlePastedText(QStringLiteral("again"));
        QCOMPARE(m_model->pastedTextAttachments().size(), 3);
    }

    void limitTextsAreLookedUp()
    {
        // This localizer puts angle brackets around each text it is asked for, so the result shows
        // which pieces are looked up. The count 3 stands outside the brackets: the message is
        // built from two translated parts with the number between them.
        m_model->setLocalizer([](const QString &english) { return "<" + english + ">"; });
        m_model->handlePastedText(QString(10003, 'a'));
        QCOMPARE(*m_model->pastedTextLimitAlert(),
                 QStringLiteral("<Pasted text exceeded the 10,000 character limit.> 3 "
                                "<characters were discarded.>"));
        m_model->handlePastedText(QStringLiteral("b"));
        m_model->handlePastedText(QStringLiteral("c"));
        // The shortened paste already counts as a card, so b and c fill the remaining two places
        // and d is the one refused.
        m_model->handlePastedText(QStringLiteral("d"));
        QCOMPARE(*m_model->pastedTextLimitAlert(),
                 QStringLiteral("<You can attach up to 3 pasted texts. Remove one before pasting "
                                "another.>"));
    }

    void cardsGoWithTheNextTurnJoinedByBlankLines()
    {
        m_model->handlePastedText(QStringLiteral("first paste"));
        m_model->handlePastedText(QStringLiteral("second paste"));
        QVERIFY(m_model->hasSendableContent());
        ChatMessage turn;
        turn.content = QStringLiteral("Compare these");
        // Taking the cards also empties the model, so they cannot go out a second time with a
        // later turn.
        turn.pastedTexts = m_model->takePastedTextAttachments();
        QVERIFY(m_model->pastedTextAttachments().isEmpty());
        QVERIFY(!m_model->hasSendableContent());
        QCOMPARE(WSRequestMessage::fromChatMessage(turn).textContent,
                 std::optional<QString>("Compare these\n\nfirst paste\n\nsecond paste"));

        // Editing the turn puts its cards back.
        m_model->setPastedTextAttachments(turn.pastedTexts);
        QCOMPARE(m_model->pastedTextAttachments(), turn.pastedTexts);
    }

    void viewsBindToTheListsAndTexts()
    {
        TestSupport::QmlTestHost host;
        // The model belongs to m_model. Without explicit C++ ownership the QML engine could come
        // to treat it as its own and delete it. The host is local to this test, so the view is
        // gone before cleanup() destroys the model.
        QQmlEngine::setObjectOwnership(m_model.get(), QQmlEngine::CppOwnership);
        QQuickItem *root = host.loadText(
            "import QtQuick\nimport Lanternfox\n"
            "Item {\n"
            "  required property ComposerAttachmentsModel composer\n"
            "  property int cards: composer.pastedTextAttachments.count\n"
            "  property int files: composer.attachments.count\n"
            "  property string error: composer.attachmentUploadError === undefined ? \"none\"\n"
            "                                                                : "
            "composer.attachmentUploadError\n"
            "  property string alert: composer.pastedTextLimitAlert ?? \"none\"\n"
            "  Repeater { id: list; model: composer.pastedTextAttachments\n"
            "    Item { required property string title; required property int characterCount;\n"
            "           objectName: \"card \" + title + \" \" + characterCount } }\n"
            "  function clearError() { composer.attachmentUploadError = undefined }\n"
            "}\n",
            QSize(100, 100), {{"composer", QVariant::fromValue(m_model.get())}});
        QVERIFY2(root, qPrintable(host.lastError()));
        QCOMPARE(root->property("error").toString(), QStringLiteral("none"));
        QCOMPARE(root->property("files").toInt(), 0);

        m_model->handlePastedText(QStringLiteral("hello"));
        QCOMPARE(root->property("cards").toInt(), 1);
        // A Repeater places its items under its own parent, so they are found among the root's
        // children, along with the Repeater itself. The item's name is put together from two roles
        // of the card: its title and the five characters of hello.
        const QList<QQuickItem *> children = root->childItems();
        QVERIFY(std::any_of(children.cbegin(), children.cend(), [](QQuickItem *item) {
            return item->objectName() == QStringLiteral("card Pasted Text 5");
        }));

        m_model->setAttachmentUploadError(QStringLiteral("Please wait"));
        QCOMPARE(root->property("error").toString(), QStringLiteral("Please wait"));
        // Undefined stands for no error on the QML side and has to arrive as an empty optional,
        // not as an empty string.
        QMetaObject::invokeMethod(root, "clearError");
        QCOMPARE(m_model->attachmentUploadError(), std::nullopt);
        QCOMPARE(root->property("error").toString(), QStringLiteral("none"));
    }

    // --- uploads ---------------------------------------------------------------------------

    void uploadedFileGoesWithTheNextTurn()
    {
        QSignalSpy uploading(m_model.get(),
                             &ComposerAttachmentsModel::isUploadingAttachmentChanged);
        m_model->setAttachmentUploadError(QStringLiteral("an old error"));
        const QByteArray bytes("meeting notes\n");
        m_uploads->queueFault(Fault::HoldPresign); // to look at the pending entry
        m_model->uploadAttachmentFile(write("notes.txt", bytes));
        QVERIFY(m_model->isUploadingAttachment());
        // Starting an upload clears the previous error at once, before the file has been prepared.
        QCOMPARE(m_model->attachmentUploadError(), std::nullopt);

        QVERIFY(waitForHeldRequest());
        QCOMPARE(m_model->attachments().size(), 1);
        const ChatAttachment pending = m_model->attachments().first();
        // An empty public URL is what marks an entry as pending; it is filled in once the upload
        // has succeeded.
        QVERIFY(pending.publicURL.isEmpty());
        QCOMPARE(pending.fileName, QStringLiteral("notes.txt"));
        QCOMPARE(pending.mimeType, std::optional<QString>("text/plain"));
        QCOMPARE(pending.fileSize, bytes.size());
        const QString copy = QUrl(*pending.localFileURL).toLocalFile();
        // The entry points at a copy in the attachments folder rather than at the file the user
        // picked.
        QCOMPARE(QFileInfo(copy).absolutePath(), AttachmentPreparationService::attachmentsFolder());
        // A pending file alone does not make the message sendable.
        QVERIFY(!m_model->hasSendableContent());

        m_uploads->releaseHeld();
        QVERIFY(waitUntilIdle());
        // One change when the upload starts and one when it ends, with no flicker between
        // preparing and sending.
        QCOMPARE(uploading.count(), 2);
        QCOMPARE(m_model->attachments().size(), 1);
        const ChatAttachment uploaded = m_model->attachments().first();
        // The finished attachment takes the pending one's place under a new id, so an id
        // remembered from the pending state no longer finds it. The local file address is carried
        // over.
        QVERIFY(uploaded.id != pending.id);
        QVERIFY(!uploaded.publicURL.isEmpty());
        QCOMPARE(uploaded.localFileURL, pending.localFileURL);
        QCOMPARE(uploaded.fileSize, bytes.size());
        QCOMPARE(m_model->attachmentUploadError(), std::nullopt);
        QVERIFY(QFile::exists(copy)); // the private copy stays
        QCOMPARE(m_model->attachmentsModel()
                     ->data(m_model->attachmentsModel()->index(0),
                            ChatAttachmentListModel::IsPendingRole)
                     .toBool(),
                 false);

        QVERIFY(m_model->hasSendableContent());
        ChatMessage turn;
        turn.content = QStringLiteral("Summarise this");
        turn.attachments = m_model->takeUploadedAttachments();
        QVERIFY(m_model->attachments().isEmpty());
        const QJsonObject wire = WSRequestMessage::fromChatMessage(turn).toJsonObject();
        const QJsonArray content = wire.value("content").toArray();
        // The file comes first and the typed text makes up the second part.
        QCOMPARE(content.size(), 2);
        QCOMPARE(content.at(0).toObject().value("type").toString(),
                 QStringLiteral("media_content"));
        QCOMPARE(content.at(0).toObject().value("media_content").toObject().value("url").toString(),
                 uploaded.publicURL);
        QCOMPARE(get(uploaded.publicURL), bytes);
    }

    void convertedImageIsDeletedOnceUploaded()
    {
        m_uploads->queueFault(Fault::HoldPresign);
        m_model->uploadAttachmentFile(write("scan.tiff", tiffBytes()));
        QVERIFY(waitForHeldRequest());
        QCOMPARE(m_model->attachments().size(), 1);
        const ChatAttachment pending = m_model->attachments().first();
        QCOMPARE(pending.fileName, QStringLiteral("scan.jpg"));
        QCOMPARE(pending.mimeType, std::optional<QString>("image/jpeg"));
        const QString converted = QUrl(*pending.localFileURL).toLocalFile();
        // The entry already shows the converted name and type while pending, whereas the file on
        // disk has a suffix of its own.
        QVERIFY(converted.endsWith("-converted.jpg"));
        m_uploads->releaseHeld();
        QVERIFY(waitUntilIdle());
        const ChatAttachment uploaded = m_model->attachments().first();
        QVERIFY(!uploaded.publicURL.isEmpty());
        // The address is kept although the file behind it is now deleted, so a converted image's
        // local address must not be taken as proof that the file exists. A plain copy, as in the
        // test above, stays on disk.
        QCOMPARE(uploaded.localFileURL, pending.localFileURL);
        QVERIFY(!QFile::exists(converted));
        QCOMPARE(ImageFileReader::decodeData(get(uploaded.publicURL)).size(), QSize(24, 16));
    }

    void failuresRemoveThePendingFileAndSayWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("error");
        // README has no extension to give it a type. No server fault is queued for this row, so
        // the error comes from the model's side alone.
        QTest::newRow("unsupported type")
            << "README" << int(Fault::None) << "Unsupported file type.";
        QTest::newRow("failing presign")
            << "a.txt" << int(Fault::PresignRefused) << "Upload quota exceeded.";
        QTest::newRow("failing put")
            << "a.txt" << int(Fault::PutRefused) << "File upload failed. Please try again.";
        QTest::newRow("bad presigned address")
            << "a.txt" << int(Fault::FileAddress) << "Unable to upload file.";
    }
    void failuresRemoveThePendingFileAndSayWhy()
    {
        QFETCH(QString, name);
        QFETCH(int, fault);
        QFETCH(QString, error);
        // An attachment that finished earlier must survive the failure: afterwards it is the only
        // entry left, still under the same id.
        const ChatAttachment earlier = uploadOne(QStringLiteral("earlier.txt"));
        if (Fault(fault) != Fault::None)
            m_uploads->queueFault(Fault(fault));
        QSignalSpy errors(m_model.get(), &ComposerAttachmentsModel::attachmentUploadErrorChanged);
        m_model->uploadAttachmentFile(write(name, "x"));
        QVERIFY(waitUntilIdle());
        QCOMPARE(m_model->attachmentUploadError(), std::optional<QString>(error));
        QCOMPARE(m_model->property("attachmentUploadError").toString(), error);
        QCOMPARE(m_model->attachments().size(), 1);
        QCOMPARE(m_model->attachments().first().id, earlier.id);
        QVERIFY(!QFile::exists(m_uploads->badAddressPath()));

        // The composer clears the text through the property.
        m_model->setProperty("attachmentUploadError", QVariant());
        QCOMPARE(m_model->attachmentUploadError(), std::nullopt);
        // With no error the property reads as an invalid QVariant, which QML sees as undefined.
        QVERIFY(!m_model->property("attachmentUploadError").isValid());
    }

    void removingAnotherAttachmentLetsTheUploadGoOn()
    {
        const ChatAttachment first = uploadOne(QStringLiteral("first.txt"));
        m_uploads->queueFault(Fault::HoldPresign);
        m_model->uploadAttachmentFile(write("second.txt", "second"));
        QVERIFY(waitForHeldRequest());
        QCOMPARE(m_model->attachments().size(), 2);

        // This moves the pending entry from row 1 to row 0 while its request is open. The upload
        // has to complete that same entry, so a row number remembered from the start would not do.
        m_model->removeAttachment(first);
        QCOMPARE(m_model->attachments().size(), 1);
        QVERIFY(m_model->isUploadingAttachment());
        m_uploads->releaseHeld();
        QVERIFY(waitUntilIdle());
        QCOMPARE(m_model->attachments().size(), 1);
        QCOMPARE(m_model->attachments().first().fileName, QStringLiteral("second.txt"));
        QVERIFY(!m_model->attachments().first().publicURL.isEmpty());
        QCOMPARE(m_model->attachmentUploadError(), std::nullopt);
    }

    void removingTheUploadingFileStopsItsUploadSilently()
    {
        const ChatAttachment first = uploadOne(QStringLiteral("first.txt"));
        m_uploads->queueFault(Fault::HoldPresign);
        m_model->uploadAttachmentFile(write("second.txt", "second"));
        QVERIFY(waitForHeldRequest());
        const QString pendingID = m_model->attachments().last().id.toString();

        m_model->removeAttachmentWithID(pendingID);
        // Removal stops the upload within the call itself; no event loop runs between the two
        // lines.
        QVERIFY(!m_model->isUploadingAttachment());
        QCOMPARE(m_model->attachments().size(), 1);
        QCOMPARE(m_model->attachments().first().id, first.id);
        QVERIFY(!m_model->uploadService().isUploading()); // its request is gone
        // The late answer is let through on purpose: it must not bring the entry back, set an
        // error or start sending the bytes.
        m_uploads->releaseHeld();
        TestSupport::processPendingEvents();
        QCOMPARE(m_model->attachments().size(), 1);
        QCOMPARE(m_model->attachmentUploadError(), std::nullopt);
        QCOMPARE(m_uploads->putRequests().size(), 1); // only the first file's
    }

    void aNewChatStopsTheUpload_data()
    {
        QTest::addColumn<bool>("whilePreparing");
        QTest::newRow("while uploading") << false;
        QTest::newRow("while preparing") << true;
    }
    void aNewChatStopsTheUpload()
    {
        QFETCH(bool, whilePreparing);
        uploadOne(QStringLiteral("first.txt"));
        m_model->handlePastedText(QStringLiteral("a card"));
        m_uploads->queueFault(Fault::HoldPresign);
        // Created after first.txt has finished, so it counts only the preparation of second.txt.
        QSignalSpy prepared(&m_model->preparationService(),
                            &AttachmentPreparationService::prepared);
        m_model->uploadAttachmentFile(write("second.txt", "second"));
        // In the preparing row reset() follows directly, before the event loop has run, so the
        // prepared file reaches a model that has already dropped it. In the other row the request
        // is already waiting at the server.
        if (!whilePreparing)
            QVERIFY(waitForHeldRequest());

        m_model->reset();
        QVERIFY(!m_model->isUploadingAttachment());
        QVERIFY(m_model->attachments().isEmpty());
        QVERIFY(m_model->pastedTextAttachments().isEmpty());
        QCOMPARE(m_model->attachmentsModel()->rowCount(), 0);

        QTRY_COMPARE(prepared.count(), 1); // the dropped file's preparation came back
        TestSupport::processPendingEvents();
        QVERIFY(!m_model->uploadService().isUploading()); // and went no further
        m_uploads->releaseHeld();
        TestSupport::processPendingEvents();
        QVERIFY(m_model->attachments().isEmpty());
        QVERIFY(!m_model->isUploadingAttachment());
        // The one put request is that of first.txt; second.txt never got as far as sending its
        // bytes.
        QCOMPARE(m_uploads->putRequests().size(), 1);
    }

    void aSecondFileReplacesTheOneStillUploading()
    {
        m_uploads->queueFault(Fault::HoldPresign);
        m_model->uploadAttachmentFile(write("first.txt", "first"));
        QVERIFY(waitForHeldRequest());
        QCOMPARE(m_model->attachments().size(), 1);
        m_model->uploadAttachmentFile(write("second.txt", "second"));
        // The list is empty for a moment, because the second file is listed only after its
        // preparation has finished.
        QVERIFY(m_model->attachments().isEmpty()); // the first one's pending entry went
        // The queued fault held just the first request, so the second file goes through while that
        // one is still parked. Releasing it afterwards must not add first.txt again.
        QVERIFY(waitUntilIdle());
        m_uploads->releaseHeld();
        TestSupport::processPendingEvents();
        QCOMPARE(m_model->attachments().size(), 1);
        QCOMPARE(m_model->attachments().first().fileName, QStringLiteral("second.txt"));
    }

    void pendingFileStaysWhenTheUploadedOnesAreSent()
    {
        const ChatAttachment first = uploadOne(QStringLiteral("first.txt"));
        m_uploads->queueFault(Fault::HoldPresign);
        m_model->uploadAttachmentFile(write("second.txt", "second"));
        QVERIFY(waitForHeldRequest());
        // Takes only the finished attachments. The pending one stays in the model, completes later
        // and can then go with the following message.
        const QList<ChatAttachment> sent = m_model->takeUploadedAttachments();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().id, first.id);
        QCOMPARE(m_model->attachments().size(), 1);
        QVERIFY(!m_model->hasSendableContent());
        m_uploads->releaseHeld();
        QVERIFY(waitUntilIdle());
        QVERIFY(m_model->hasSendableContent());
        QCOMPARE(m_model->attachments().first().fileName, QStringLiteral("second.txt"));
    }
};

LANTERNFOX_TEST_MAIN(TestComposerAttachmentsModel)
#include "tst_ComposerAttachmentsModel.moc"
