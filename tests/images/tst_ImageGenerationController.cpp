// The image screen's actions against the in-process stand-in, with the real store and files
// in the test's temporary folders.
#include "AppStateFixture.h"
#include "EncodedImage.h"
#include "HostileHttpServer.h"
#include "ImageListTesters.h"
#include "ManualClock.h"
#include "StandinChatBackend.h"
#include "StandinImageBackend.h"
#include "StandinServer.h"
#include "StandinUploads.h"
#include "TestEnvironment.h"
#include "images/ImageGenerationAPI.h"
#include "images/ImageGenerationClient.h"
#include "images/ImageGenerationController.h"
#include "images/ImageGenerationPanels.h"
#include "images/ImageGenerationState.h"
#include "platform/DeploymentSettings.h"
#include "platform/UserDefaults.h"
#include "reviews/MilestoneReviewManager.h"
#include "reviews/ReviewRequester.h"
#include "shell/MainViewModel.h"
#include "store/ImageGenerationDataService.h"

#include <QApplication>
#include <QJsonArray>
#include <QMimeData>
#include <QSignalSpy>

using ImageFault = StandinImageBackend::Fault;
using UploadFault = StandinUploads::Fault;

namespace {

// Answers the file dialogs from fields that a test fills in beforehand, so that no window opens
// and nothing waits for a user. An optional left unset is returned as no choice. It also notes how
// often the image picker was asked for and which file name was proposed, for the test to check
// afterwards.
class ScriptedPanels : public ImageGenerationPanels {
public:
    QStringList files;
    std::optional<QString> saveFile;
    std::optional<QString> folder;
    int openCount = 0;
    QString proposedName;
    QStringList chooseImageFiles() override
    {
        ++openCount;
        return files;
    }
    std::optional<QString> chooseSaveFile(const QString &proposed) override
    {
        proposedName = proposed;
        return saveFile;
    }
    std::optional<QString> chooseFolder(const QString &, const QString &) override
    {
        return folder;
    }
};

QByteArray pngBytes(QColor color = Qt::red)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    return TestSupport::encodedImage(image);
}

} // namespace

class TestImageGenerationController : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<StandinServer> m_server;
    // These three pointers are borrowed from m_server. init() looks them up again for each test,
    // and they must not be used once cleanup() has destroyed the server.
    StandinImageBackend *m_images = nullptr;
    StandinUploads *m_uploads = nullptr;
    StandinChatBackend *m_chat = nullptr;
    std::unique_ptr<TestSupport::AppStateFixture> m_app;
    std::unique_ptr<ImageGenerationState> m_state;
    std::unique_ptr<ImageGenerationController> m_controller;
    TestSupport::ImageListTesters m_listTesters;
    // Shared with the controller's services, so a test can change the answers between two actions
    // of the same controller.
    std::shared_ptr<ScriptedPanels> m_panels;
    // Unlike the other parts, the clock is not made anew by init(), so its time runs on from one
    // test to the next. Tests must compare with its present time or advance it by a step, and must
    // not expect a fixed starting value.
    ManualClock m_clock;
    // The library reads asked for, answered by the test.
    QList<std::function<void(const QList<LibraryImage> &)>> m_libraryReads;

    // Writes the file into the folder that all the tests share and returns its full path. A file
    // of the same name is overwritten, and the content is flushed when f is destroyed on return.
    QString file(const QString &name, const QByteArray &bytes = pngBytes())
    {
        QFile f(m_dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    // Expects a form without references, since the final count is compared with the number added
    // here. The check macros return from this helper only, so after a failure in here the calling
    // test still goes on to its next line.
    void attach(int count)
    {
        QStringList paths;
        // Each file gets its own shade of red, 0, 40, 80 and 120 for four files, so that their
        // contents differ. A colour component may not go above 255, which this formula would pass
        // at the eighth file.
        for (int i = 0; i < count; ++i)
            paths << file(QStringLiteral("ref%1.png").arg(i), pngBytes(QColor(i * 40, 0, 0)));
        m_controller->references()->addImageFiles(paths);
        QTRY_VERIFY(!m_controller->references()->isReadingReferences());
        QCOMPARE(m_state->referenceCount(), count);
    }
    // Types the prompt into the form and presses the button. The result tells whether a run is
    // going on afterwards; false means that the press was refused, with the reason left in the
    // state.
    bool generate(const QString &prompt)
    {
        m_state->setImageGenerationPrompt(prompt);
        m_controller->run()->attemptGenerateImage();
        return m_state->imageGenerationIsGenerating();
    }
    // Runs the event loop until the run is over, for ten seconds at most. It says nothing about
    // how the run ended: success, failure and timeout of the job all count as idle, so callers
    // look at error() next. On a timeout of the wait it returns false, and the caller's QVERIFY
    // fails.
    bool idle() const
    {
        return QTest::qWaitFor([this] { return !m_state->imageGenerationIsGenerating(); }, 10000);
    }
    // Asks a new service object each time, so it counts what is in the store and not what the
    // screen's state holds.
    int storedCount() const { return int(ImageGenerationDataService().loadAll().size()); }
    QString error() const { return m_state->imageGenerationError().value_or(QString()); }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        m_server = std::make_unique<StandinServer>();
        QVERIFY(m_server->listen());
        m_images = m_server->module<StandinImageBackend>();
        m_uploads = m_server->module<StandinUploads>();
        m_chat = m_server->module<StandinChatBackend>();
        m_app = std::make_unique<TestSupport::AppStateFixture>();
        // Consent is given up front because a run is refused without it. The consent test takes it
        // back itself.
        m_app->main->preferences()->setHasAcknowledgedDataRetention(true);
        m_app->main->preferences()->setImageGenerationQueriesCount(0);
        m_state = std::make_unique<ImageGenerationState>(nullptr);
        m_panels = std::make_shared<ScriptedPanels>();
        auto *client = new ImageGenerationClient;
        client->setBackendBase(m_server->httpBase());
        // Polling every 5 ms keeps the tests with twenty status requests short.
        client->setPollIntervalMs(5);
        ImageGenerationController::Services services;
        services.state = m_state.get();
        services.main = m_app->main.get();
        services.client = client;
        services.panels = m_panels;
        services.clock = &m_clock;
        // These counters belong to the process and the settings, not to the controller, so they
        // outlive a test. Without the resets, a check for exactly one counted action would depend
        // on which tests had run before.
        ReviewRequester::resetForTesting();
        MilestoneReviewManager::resetForTesting();
        UserDefaults::settingsSuite().remove("successfulQueryReviewCount");
        services.enhanceSocketURL =
            DeploymentSettings::join(m_server->webSocketBase(), "/prod/").toString();
        // Callbacks left from an earlier test lead into a controller that is already destroyed.
        // They are dropped before the new controller can ask for anything.
        m_libraryReads.clear();
        // A library read is only noted down here. Nothing answers it until a test calls the stored
        // callback, so the test decides when answers come and in which order.
        services.fetchLibrary = [this](QObject *, auto done) { m_libraryReads.append(done); };
        m_controller = std::make_unique<ImageGenerationController>(services);
        // Until now nothing owned the client. As a child of the controller it is deleted together
        // with it in cleanup(), so nothing else may delete it.
        client->setParent(m_controller.get());
        // The screen's lists run under the model tester from before they hold anything.
        QVERIFY(m_listTesters.watch(*m_controller));
        // The lambda runs at once and collects the id of every stored record, so each test and
        // each row begins with an empty store and storedCount() counts from zero.
        ImageGenerationDataService().deleteRecords([] {
            QSet<QUuid> ids;
            for (const auto &record : ImageGenerationDataService().loadAll())
                ids.insert(record.id);
            return ids;
        }());
    }
    void cleanup()
    {
        // The order follows who uses whom. The list testers watch the controller's lists, so they
        // go first. The controller holds plain pointers to the state and the main model, so it
        // goes before both, and the server stays until no client can be talking to it.
        m_listTesters.clear();
        m_controller.reset();
        m_state.reset();
        m_app.reset();
        m_server.reset();
    }

    void generateWaitsForConsentAndAPrompt()
    {
        m_app->main->preferences()->setHasAcknowledgedDataRetention(false);
        // Set beforehand, so that the check after the refused run proves that the run turned the
        // flag off, not that it had been off all along.
        m_app->main->setShouldSendPendingMessageAfterDataRetention(true);
        QVERIFY(!generate("a cat"));
        QVERIFY(m_app->main->showDataRetentionAlert());
        QVERIFY(!m_app->main->shouldSendPendingMessageAfterDataRetention());
        m_app->main->preferences()->setHasAcknowledgedDataRetention(true);
        QVERIFY(!generate(" \n\t "));
        QCOMPARE(error(), QStringLiteral("Enter a prompt before generating."));
        // Gives a request sent by mistake the chance to arrive; without this the list could be
        // empty merely because the event loop had not run.
        TestSupport::processPendingEvents();
        QVERIFY(m_images->generateRequests().isEmpty());
    }

    void aRunStoresAndOpensItsItem()
    {
        m_state->setImageGenerationSelectedStyle(ImageStyle::Wood);
        QVERIFY(generate("  a lighthouse  "));
        m_controller->run()->attemptGenerateImage(); // a second press sends nothing more
        // Edits during the run change nothing it sends or stores.
        m_state->setImageGenerationPrompt("something else");
        m_state->setImageGenerationSelectedStyle(ImageStyle::Anime);
        QVERIFY(idle());
        QCOMPARE(error(), QString());
        QCOMPARE(m_images->generateRequests().size(), 1);
        const QJsonObject sent = m_images->generateRequests().first().inner;
        // keys() returns the names in sorted order, which is why the expected list is alphabetical
        // and not in the order of the wire. Without references, "init_image" and "strength" are
        // absent.
        QCOMPARE(sent.keys(), (QStringList{"enhance_prompt", "prompt", "samples"}));
        // Built from the text without its outer spaces and from Wood: the prompt is trimmed before
        // the style is appended, and the style is the one chosen at the press, not the Anime set
        // during the run.
        const QString styled =
            ImageGenerationAPI::promptByAppendingStyle("a lighthouse", ImageStyle::Wood);
        QCOMPARE(sent.value("prompt").toString(), styled);
        QCOMPARE(m_images->fetchRequests().size(), m_images->processingPolls() + 1);

        QCOMPARE(m_state->galleryCount(), 1);
        const GalleryImage item = m_state->imageGenerationGalleryItems().first();
        QCOMPARE(item.originalPrompt, QStringLiteral("a lighthouse"));
        QCOMPARE(item.prompt, styled);
        QCOMPARE(item.style, std::optional(ImageStyle::Wood));
        QVERIFY(item.outputURL->toString().endsWith(".png"));
        QCOMPARE(item.generationStatus, std::optional<QString>("success"));
        QVERIFY(item.fetchResultURL);
        QCOMPARE(m_state->imageGenerationSelectedOutput()->id, item.id);
        // Stamped on the screen's clock, in UTC.
        QCOMPARE(item.createdAt, QDateTime::fromMSecsSinceEpoch(m_clock.nowMSecs(), Qt::UTC));
        QCOMPARE(item.createdAt.timeSpec(), Qt::UTC);
        // The review hooks count it, as every screen's successful action.
        QCOMPARE(MilestoneReviewManager::recordedActionCount(), 1);
        QCOMPARE(UserDefaults::settingsSuite().integer("successfulQueryReviewCount"), 1);
        QCOMPARE(m_app->main->preferences()->imageGenerationQueriesCount(), 1);

        // Stored, and read back on the next showing.
        m_state->setImageGenerationGalleryItems({});
        // Only the state's list was emptied, not the store, so what appears now has been read
        // back. Comparing the whole record covers every field that is persisted.
        m_controller->gallery()->loadPersistedGenerations();
        QCOMPARE(m_state->galleryCount(), 1);
        QCOMPARE(m_state->imageGenerationGalleryItems().first().persistedRecord(),
                 item.persistedRecord());
    }

    // Each reference's stored address is the one its own file was uploaded to (the stand-in's
    // public address ends in the announced file name), whatever order the uploads end in.
    void referencesAreUploadedInOrder()
    {
        attach(4);
        QVERIFY(generate("with references"));
        QVERIFY(idle());
        QCOMPARE(error(), QString());
        QCOMPARE(m_uploads->putRequests().size(), 4);
        const QJsonObject sent = m_images->generateRequests().first().inner;
        QCOMPARE(sent.value("strength").toDouble(), 0.7);
        const QJsonArray urls = sent.value("init_image").toArray();
        const GalleryImage item = m_state->imageGenerationGalleryItems().first();
        QCOMPARE(urls.size(), 4);
        // Three lists have to agree at each index: the references in the form, the addresses sent
        // in "init_image" and the references stored with the item. An upload filed under the wrong
        // index would attach one picture's address to another picture.
        for (int i = 0; i < 4; ++i) {
            const QString name = QStringLiteral("ref%1.png").arg(i);
            QCOMPARE(m_state->imageGenerationReferenceImages().at(i).fileName, name);
            QVERIFY2(item.referenceImages.at(i).publicURL->endsWith("/" + name),
                     qPrintable(*item.referenceImages.at(i).publicURL));
            QCOMPARE(urls.at(i).toString(), *item.referenceImages.at(i).publicURL);
            QCOMPARE(item.referenceImages.at(i).localURL,
                     m_state->imageGenerationReferenceImages().at(i).fileURL);
        }
        // The form stays as it was.
        QCOMPARE(m_state->referenceCount(), 4);
    }

    void uploadsEndingOutOfOrderKeepTheirPlaces()
    {
        attach(3);
        // The first upload to reach the stand-in ends last.
        m_uploads->queueFault(UploadFault::HoldPut);
        QVERIFY(generate("out of order"));
        QTRY_COMPARE(m_uploads->heldCount(), 1);
        QTRY_COMPARE(m_uploads->putRequests().size(), 3);
        // Two uploads are through and the third is still held. A run that did not wait for all of
        // its uploads would already have sent the generate request by now, so the list is checked
        // at this point, before the release.
        QTRY_COMPARE(
            int(std::count_if(m_uploads->putRequests().cbegin(), m_uploads->putRequests().cend(),
                              [](const auto &put) { return put.accepted; })),
            2);
        QVERIFY(m_images->generateRequests().isEmpty());
        m_uploads->releaseHeld();
        QVERIFY(idle());
        QCOMPARE(error(), QString());
        const GalleryImage item = m_state->imageGenerationGalleryItems().first();
        const QJsonArray urls =
            m_images->generateRequests().first().inner.value("init_image").toArray();
        // The held upload was the last to end, so a list filled in the order of completion would
        // have it in the wrong place. Each index must still carry the address of its own file.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(item.referenceImages.at(i).publicURL->endsWith(
                QStringLiteral("/ref%1.png").arg(i)));
            QCOMPARE(urls.at(i).toString(), *item.referenceImages.at(i).publicURL);
        }
    }

    void oneFailingUploadAbortsItsSiblings()
    {
        attach(3);
        // Two of the three uploads are held and the other is refused, so the run fails while its
        // siblings are still on their way.
        m_uploads->queueFault(UploadFault::HoldPut);
        m_uploads->queueFault(UploadFault::HoldPut);
        m_uploads->queueFault(UploadFault::PutRefused);
        QVERIFY(generate("one fails"));
        QVERIFY(idle());
        QCOMPARE(error(), QStringLiteral("Image upload failed. Please try again."));
        // The run does not just report the failure: by the time it is over the held uploads have
        // been given up as well, and none is left running in the client.
        QCOMPARE(m_controller->client()->uploads().runningCount(), 0);
        // The held siblings' answers come too late to change anything.
        m_uploads->releaseHeld();
        QTRY_COMPARE(m_uploads->heldCount(), 0);
        QCOMPARE(error(), QStringLiteral("Image upload failed. Please try again."));
        QVERIFY(m_images->generateRequests().isEmpty());
        QCOMPARE(m_state->galleryCount(), 0);
        QVERIFY(!m_state->imageGenerationIsGenerating());
    }

    // The image client requires both addresses: an answer without the public one does not
    // decode, unlike the composer's lenient reading.
    void aPresignAnswerWithoutAPublicAddressFails()
    {
        attach(1);
        m_uploads->queueFault(UploadFault::MissingPublicUrl);
        QVERIFY(generate("no public address"));
        QVERIFY(idle());
        QCOMPARE(error(), QStringLiteral(
                              "The data couldn’t be read because it isn’t in the correct format."));
        // The answer is decoded as a whole before anything is sent, so having only the upload
        // address does not start a PUT.
        QVERIFY(m_uploads->putRequests().isEmpty());
        QVERIFY(m_images->generateRequests().isEmpty());
        QCOMPARE(storedCount(), 0);
    }

    // Fetches may overlap while the list is empty; each non-empty answer replaces the list.
    void theLastLibraryAnswerWins()
    {
        m_controller->references()->loadLibraryImagesIfNeeded();
        m_controller->references()->loadLibraryImagesIfNeeded();
        // The second call is not held back by the first one's missing answer. As long as the list
        // is empty, each call starts a read of its own.
        QCOMPARE(m_libraryReads.size(), 2);
        // All the test libraries have one image at the same address, so the prompt alone tells
        // which answer is in the list.
        const auto library = [](const QString &prompt) {
            LibraryImage image;
            image.prompt = prompt;
            image.url = QStringLiteral("https://cdn.example.org/a.png");
            return QList<LibraryImage>{image};
        };
        m_libraryReads.at(0)(library("first"));
        QCOMPARE(m_state->imageGenerationLibraryImages().first().prompt, QStringLiteral("first"));
        // An empty answer must not wipe a list that another read has already filled. The same
        // callback is then called again with an image, which does replace the list.
        m_libraryReads.at(1)({});
        QCOMPARE(m_state->imageGenerationLibraryImages().first().prompt, QStringLiteral("first"));
        m_libraryReads.at(1)(library("second"));
        QCOMPARE(m_state->imageGenerationLibraryImages().first().prompt, QStringLiteral("second"));
        // Filled: showing the screen again reads nothing.
        m_controller->screenShown();
        QCOMPARE(m_libraryReads.size(), 2);
    }

    // Checked for size before decoding, as a picked file is.
    void aDroppedPictureOverTheLimitSaysSo()
    {
        // The padding makes the data exactly one byte larger than the limit. Cutting that last
        // zero byte further down gives the same picture at exactly the limit, which is accepted;
        // the size is thus the only difference between the two drops.
        QByteArray bytes = pngBytes();
        bytes.append(
            QByteArray(ImageGenerationAPI::maxReferenceFileBytes + 1 - bytes.size(), '\0'));
        m_controller->references()->handleDroppedImageData(bytes);
        QTRY_COMPARE(error(), QStringLiteral("Each reference image must be 20 MB or smaller."));
        QCOMPARE(m_state->referenceCount(), 0);
        m_controller->references()->handleDroppedImageData(
            bytes.left(ImageGenerationAPI::maxReferenceFileBytes));
        QTRY_COMPARE(m_state->referenceCount(), 1);
    }

    void failuresShowTheirText_data()
    {
        // Each row breaks one side only, and 0 stands for no fault in that column. The body of the
        // test reads a non-zero uploadFault as the sign that a reference is needed.
        QTest::addColumn<int>("imageFault");
        QTest::addColumn<int>("uploadFault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server error")
            << int(ImageFault::ServerError) << 0 << "The image service is busy.";
        // A body that is no message from the server is not shown, a plain text is.
        QTest::newRow("text body")
            << int(ImageFault::TextBody) << 0 << "Generation failed (HTTP 500): Upstream exploded";
        QTest::newRow("empty body")
            << int(ImageFault::EmptyBody) << 0 << "Generation failed with HTTP 500.";
        QTest::newRow("unsuccessful")
            << int(ImageFault::Unsuccessful) << 0 << "Image generation failed.";
        QTest::newRow("other status")
            << int(ImageFault::OtherStatus) << 0 << "The job was rejected.";
        // A 2xx answer that is no envelope shows its first 200 characters.
        QTest::newRow("html") << int(ImageFault::HtmlBody) << 0
                              << "<html><body>" + QString(188, 'x');
        // A file: link counts as no output at all, so a job that reports success can still end in
        // an error here.
        QTest::newRow("file link")
            << int(ImageFault::FileLink) << 0 << "Image generation did not return an output.";
        QTest::newRow("presign 403")
            << 0 << int(UploadFault::PresignRefused) << "Image upload failed. Please try again.";
        QTest::newRow("presign unsuccessful")
            << 0 << int(UploadFault::PresignUnsuccessful) << "Unable to prepare image upload.";
        QTest::newRow("put refused")
            << 0 << int(UploadFault::PutRefused) << "Image upload failed. Please try again.";
        // Refused like a missing address: the envelope's own message is shown.
        QTest::newRow("file: put address") << 0 << int(UploadFault::FileAddress) << "Presigned.";
    }
    void failuresShowTheirText()
    {
        QFETCH(int, imageFault);
        QFETCH(int, uploadFault);
        QFETCH(QString, expected);
        // Without a reference a run uploads nothing and the queued upload fault would not be met.
        // The picture is attached only in these rows, so that the others go straight to the
        // generate request.
        if (uploadFault) {
            attach(1);
            m_uploads->queueFault(UploadFault(uploadFault));
        }
        // In the upload rows this queues the value 0, which makes no difference: those runs end
        // before any generate request is sent, as checked further down.
        m_images->queueFault(ImageFault(imageFault));
        QVERIFY(generate("fails"));
        QVERIFY(idle());
        QCOMPARE(error(), expected);
        // A failed run leaves nothing behind: no gallery item, no record in the store and no
        // successful action for the review hooks to count.
        QCOMPARE(m_state->galleryCount(), 0);
        QCOMPARE(storedCount(), 0);
        QCOMPARE(MilestoneReviewManager::recordedActionCount(), 0);
        QCOMPARE(UserDefaults::settingsSuite().integer("successfulQueryReviewCount"), 0);
        if (uploadFault)
            QVERIFY(m_images->generateRequests().isEmpty());
        // Qt's network access can also handle file: addresses, where a PUT writes a local file.
        // That nothing exists at these paths shows that neither the upload address nor the output
        // link was followed to the disk.
        QVERIFY(!QFileInfo::exists(m_uploads->badAddressPath()));
        QVERIFY(!QFileInfo::exists("/tmp/standin-image-output.png"));
    }

    void twentyProcessingAnswersTimeOut()
    {
        m_images->queueFault(ImageFault::ProcessingForever);
        QVERIFY(generate("never done"));
        QVERIFY(idle());
        QCOMPARE(error(),
                 QStringLiteral("Image generation is still processing. Please try again shortly."));
        TestSupport::processPendingEvents(); // idle: no poll is left to ask again
        // The run gives up after twenty status requests. The events processed just before would
        // have let a twenty-first arrive if a timer had still been running.
        QCOMPARE(m_images->fetchRequests().size(), 20);
    }

    void stopEndsEverythingSilently_data()
    {
        QTest::addColumn<bool>("duringUpload");
        QTest::newRow("during the upload") << true;
        QTest::newRow("while polling") << false;
    }
    void stopEndsEverythingSilently()
    {
        QFETCH(bool, duringUpload);
        if (duringUpload) {
            attach(2);
            m_uploads->queueFault(UploadFault::HoldPut);
            QVERIFY(generate("stop me"));
            QTRY_COMPARE(m_uploads->heldCount(), 1);
        } else {
            // Stopped while the stand-in holds a status request it has not answered yet: the
            // run has no other request out, so every request it sent has been counted. (A stop
            // at any other moment may leave one on its way that arrives after the count.)
            m_images->queueFault(ImageFault::ProcessingForever);
            bool stopped = false;
            const QMetaObject::Connection stopAtFetch =
                connect(m_images, &StandinImageBackend::fetchReceived, this, [&](int index) {
                    // The signal may come again for later requests, so the flag makes sure that
                    // the run is stopped only once.
                    if (index >= 1 && !stopped) {
                        stopped = true;
                        m_controller->run()->stopGeneration();
                    }
                });
            QVERIFY(generate("stop me"));
            QTRY_VERIFY(stopped);
            // The lambda refers to the local variable stopped, so the connection must not outlive
            // this block.
            disconnect(stopAtFetch);
        }
        if (duringUpload)
            m_controller->run()->stopGeneration();
        // Stopping takes effect within the call. The state is idle at once, before the event loop
        // has run again.
        QVERIFY(!m_state->imageGenerationIsGenerating());
        // The count is taken right after the stop and compared once the held upload is released
        // and the pending events are handled. A poll that survived the stop would raise it.
        const qsizetype fetches = m_images->fetchRequests().size();
        m_uploads->releaseHeld();
        TestSupport::processPendingEvents();
        // A stop is the user's own wish and no failure, so it leaves no error text.
        QCOMPARE(error(), QString());
        QCOMPARE(m_state->galleryCount(), 0);
        QCOMPARE(storedCount(), 0);
        QCOMPARE(m_images->fetchRequests().size(), fetches);
        if (duringUpload)
            QVERIFY(m_images->generateRequests().isEmpty());
    }

    void aStoppedRunCannotTouchTheNextOne()
    {
        m_images->setSlowDelay(150);
        m_images->queueFault(ImageFault::Slow);
        QVERIFY(generate("first"));
        // The first request has to arrive before the stop. Otherwise the slow answer queued for it
        // would still be waiting and would be given to the second run instead.
        QTRY_COMPARE(m_images->generateRequests().size(), 1);
        m_controller->run()->stopGeneration();
        m_images->queueFault(ImageFault::ProcessingForever);
        // The spy is in place before the second run starts, so the late answer cannot slip by
        // before anyone listens for it.
        QSignalSpy lateAnswer(m_images, &StandinImageBackend::slowAnswerSent);
        QVERIFY(generate("second"));
        // The first job's slow answer arrives now; the second run goes on.
        QTRY_COMPARE(lateAnswer.size(), 1);
        TestSupport::processPendingEvents();
        // The late answer belongs to the first job. Had it been taken as the second run's, that
        // run would have ended or shown an error here.
        QVERIFY(m_state->imageGenerationIsGenerating());
        QCOMPARE(error(), QString());
        m_controller->run()->stopGeneration();
        QCOMPARE(m_state->galleryCount(), 0);
    }

    void picksAndDropsCountThePlaces()
    {
        attach(2);
        // Two places of four are taken and three files are offered: the form is filled up to four
        // and the surplus is reported, instead of the whole pick being refused.
        m_controller->references()->addImageFiles({file("a.png"), file("b.png"), file("c.png")});
        QTRY_VERIFY(!m_controller->references()->isReadingReferences());
        QCOMPARE(m_state->referenceCount(), 4);
        QCOMPARE(error(), QStringLiteral("Only 4 reference images are allowed."));
        m_controller->references()->openImagePicker();
        // With all places taken the file dialog is not even opened, and the text differs from the
        // one for a pick with too many files.
        QCOMPARE(m_panels->openCount, 0);
        QCOMPARE(error(), QStringLiteral("You can add up to 4 reference images."));

        m_controller->references()->removeAllReferenceImages();
        // The added 21,000,000 bytes put the file above 20 MB however that is counted, be it
        // 20,000,000 or 20,971,520 bytes.
        const QString large = file("large.png", pngBytes() + QByteArray(21'000'000, '\0'));
        // The two bad files do not stop the good one after them. Both fail, and the text shown is
        // that of the large file, the later of the two.
        m_panels->files = {file("bad.png", "text"), large, file("good.png")};
        m_controller->references()->openImagePicker();
        QTRY_VERIFY(!m_controller->references()->isReadingReferences());
        QCOMPARE(m_state->referenceCount(), 1);
        QCOMPARE(error(), QStringLiteral("Each reference image must be 20 MB or smaller."));
        m_panels->files = {file("fine.png")};
        m_controller->references()->openImagePicker();
        QTRY_VERIFY(!m_controller->references()->isReadingReferences());
        // A pick without any failure also clears the text that the pick before it left.
        QCOMPARE(error(), QString());

        // Dropped files are read off the main thread, under their temporary copy's name; a
        // pick made meanwhile is read after them and finds no place left.
        QMimeData drop;
        QList<QUrl> urls;
        for (int i = 0; i < 2; ++i)
            urls << QUrl::fromLocalFile(file(QStringLiteral("drop%1.png").arg(i)));
        drop.setUrls(urls);
        m_controller->references()->handleDroppedImages(drop);
        // Still the two from the picks above: the drop returns before its files are read. They
        // then fill places three and four, and the pick made in the meantime finds none left.
        QCOMPARE(m_state->referenceCount(), 2);
        m_controller->references()->addImageFiles({file("pick.png")});
        QTRY_VERIFY(!m_controller->references()->isReadingReferences());
        QTRY_COMPARE(m_state->referenceCount(), 4);
        QCOMPARE(error(), QStringLiteral("Only 4 reference images are allowed."));
        // Index 3 is the second dropped file. Its name comes from the temporary copy, so only the
        // suffix is certain.
        const ReferenceImage dropped = m_state->imageGenerationReferenceImages().at(3);
        QVERIFY(dropped.fileName != QStringLiteral("drop1.png"));
        QVERIFY(dropped.fileName.endsWith(".png"));

        // Picture data stands in for a file.
        m_controller->references()->removeAllReferenceImages();
        QMimeData picture;
        QImage image(6, 6, QImage::Format_RGB32);
        image.fill(Qt::green);
        // The drop carries pixels and no file address. It is taken in as a PNG, so the reference's
        // type is "image/png" although no file was dropped.
        picture.setImageData(image);
        m_controller->references()->handleDroppedImages(picture);
        QTRY_COMPARE(m_state->referenceCount(), 1);
        QCOMPARE(m_state->imageGenerationReferenceImages().first().mimeType,
                 QStringLiteral("image/png"));
    }

    // Reading happens off the main thread: the action returns at once with the loader shown,
    // and the actions' references land in the order the actions came, each action's files in
    // their own order.
    void readsLandInTheOrderOfTheActions()
    {
        // Counts how often the loader changes over all three actions. The later two are queued
        // while the first is still reading, so the flag must not fall in between.
        QSignalSpy reading(m_controller->references(),
                           &ImageReferenceController::isReadingReferencesChanged);
        m_controller->references()->addImageFiles({file("first.png"), file("second.png")});
        QVERIFY(m_controller->references()->isReadingReferences());
        // Checked before the event loop has run again, so nothing can have landed yet: the call
        // has only started the reading.
        QCOMPARE(m_state->referenceCount(), 0);
        m_controller->references()->handleDroppedUrls({QUrl::fromLocalFile(file("third.png"))});
        m_controller->references()->addImageFiles({file("fourth.png")});
        QTRY_VERIFY(!m_controller->references()->isReadingReferences());
        QCOMPARE(reading.size(), 2); // on once, off once
        QCOMPARE(m_state->referenceCount(), 4);
        const QList<ReferenceImage> references = m_state->imageGenerationReferenceImages();
        QCOMPARE(references.at(0).fileName, QStringLiteral("first.png"));
        QCOMPARE(references.at(1).fileName, QStringLiteral("second.png"));
        QVERIFY(references.at(2).fileName != QStringLiteral("third.png")); // the temporary copy
        QCOMPARE(references.at(3).fileName, QStringLiteral("fourth.png"));
        QCOMPARE(error(), QString());
    }

    // Every taken file is read; the accepted ones are appended together and the last failure's
    // text is shown.
    void theLastFailuresTextWins_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<int>("accepted");
        QTest::addColumn<QString>("expected");
        const QString tooLarge = QStringLiteral("Each reference image must be 20 MB or smaller.");
        const QString unreadable = QStringLiteral("Unable to read the selected image.");
        const QString unsupported = QStringLiteral("Only image files are supported.");
        // The last failure is meant in the order of the files, not by gravity. This row and the
        // next hold the same kinds in a different order, and the text changes with it.
        QTest::newRow("large, then unreadable")
            << QStringList{"large", "good", "unreadable"} << 1 << unreadable;
        QTest::newRow("unreadable, then large")
            << QStringList{"unreadable", "large", "good"} << 1 << tooLarge;
        QTest::newRow("not a picture last")
            << QStringList{"good", "large", "text"} << 1 << unsupported;
        QTest::newRow("all fine") << QStringList{"good", "good"} << 2 << QString();
    }

    void theLastFailuresTextWins()
    {
        QFETCH(QStringList, kinds);
        QFETCH(int, accepted);
        QFETCH(QString, expected);
        // Puts an old text in place, so that the row without failures proves that it is cleared
        // and the other rows prove that it is replaced.
        m_state->setImageGenerationError(QStringLiteral("an older error"));
        QStringList paths;
        for (int i = 0; i < kinds.size(); ++i) {
            const QString &kind = kinds.at(i);
            // The index keeps the names apart: two good files become "0-good.png" and "1-good.png"
            // instead of overwriting each other.
            const QString name = QStringLiteral("%1-%2").arg(i).arg(kind);
            // The suffix matters as much as the content. Words under ".png" fail in decoding and
            // give the unreadable text, while words under ".txt" are turned down as no image file.
            // Any other kind becomes a valid PNG.
            if (kind == "large")
                paths << file(name + ".png", pngBytes() + QByteArray(21'000'000, '\0'));
            else if (kind == "unreadable")
                paths << file(name + ".png", "not a picture");
            else if (kind == "text")
                paths << file(name + ".txt", "plain words");
            else
                paths << file(name + ".png");
        }
        m_controller->references()->addImageFiles(paths);
        QTRY_VERIFY(!m_controller->references()->isReadingReferences());
        QCOMPARE(m_state->referenceCount(), accepted);
        QCOMPARE(error(), expected);
    }

    // The preview is decoded at its size, not the file's.
    void aLargePictureIsKeptAtPreviewSize()
    {
        QImage image(3000, 1500, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        m_controller->references()->addImageFiles(
            {file("wide.png", TestSupport::encodedImage(image))});
        QTRY_VERIFY(!m_controller->references()->isReadingReferences());
        // The longer side is brought to 512 and the proportions are kept: 3000 by 1500 gives 512
        // by 1500 * 512 / 3000 = 256.
        QCOMPARE(m_state->imageGenerationReferenceImages().first().image.size(), QSize(512, 256));
    }

    void enhancementRewritesThePrompt()
    {
        m_state->setImageGenerationPrompt("  a fox  ");
        m_controller->run()->enhancePrompt();
        m_controller->run()->enhancePrompt();
        QVERIFY(m_state->imageGenerationIsEnhancingPrompt());
        // The helper also writes the prompt field, so the form reads "a fox" without its outer
        // spaces from here on, even though no run starts.
        QVERIFY(!generate("a fox")); // refused while enhancing
        QTRY_VERIFY(!m_state->imageGenerationIsEnhancingPrompt());
        // Two presses made one request: the second was ignored while the first was still being
        // worked on.
        QCOMPARE(m_chat->requests().size(), 1);
        const QJsonObject payload = m_chat->requests().first().payload;
        QCOMPARE(payload.value("model").toString(), QStringLiteral("dudava-sonnet-4-6"));
        // The default of true makes the check fail when the key is missing as well. Web search has
        // to be switched off explicitly.
        QCOMPARE(payload.value("web_search").toBool(true), false);
        QCOMPARE(m_chat->requests().first().lastUserText,
                 QString::fromLatin1(ImageRunController::enhanceInstruction) + "a fox");
        QVERIFY(m_state->imageGenerationPrompt().startsWith("A vivid, detailed scene of a fox"));
        QVERIFY(!m_state->imageGenerationPromptEnhanceSocket());
        QVERIFY(m_images->generateRequests().isEmpty());
    }

    void enhancementEvents_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("error");
        // The stand-in's error event carries no "content": the fixed text shows.
        QTest::newRow("error event") << int(StandinChatBackend::Fault::ErrorEvent) << "a fox"
                                     << "Prompt enhancement failed. Please try again.";
        QTest::newRow("refused handshake")
            << int(StandinChatBackend::Fault::RefuseHandshake) << "a fox"
            << "Prompt enhancement failed. Please try again.";
        // A connection that closes early shows no text, unlike an error event or a refused
        // handshake. The form is simply free again, with the prompt as typed.
        QTest::newRow("drop mid-stream is silent")
            << int(StandinChatBackend::Fault::CloseBeforeFirstChunk) << "a fox"
            << "";
        // As long as the composer's rewrite may be: a longer answer replaces nothing.
        QTest::newRow("answer past the limit")
            << int(StandinChatBackend::Fault::None) << "a fox #long-answer=600"
            << "Prompt enhancement failed. Please try again.";
    }
    void enhancementEvents()
    {
        QFETCH(int, fault);
        QFETCH(QString, prompt);
        QFETCH(QString, error);
        // A refused handshake never gets as far as a request, so its fault must be queued for the
        // connection; a fault queued for a request would not be met. The other faults act once the
        // request is there.
        if (StandinChatBackend::isHandshakeFault(StandinChatBackend::Fault(fault)))
            m_chat->queueConnectionFault(StandinChatBackend::Fault(fault));
        else
            m_chat->queueRequestFault(StandinChatBackend::Fault(fault));
        m_chat->setChunkSize(16 * 1024);
        m_state->setImageGenerationPrompt(prompt);
        m_controller->run()->enhancePrompt();
        QTRY_VERIFY(!m_state->imageGenerationIsEnhancingPrompt());
        // The column fetched above is a local variable named error and hides the helper of the
        // same name, so the helper is called through this.
        QCOMPARE(this->error(), error);
        // In every row the typed prompt survives. A rewrite that fails, breaks off or is too long
        // replaces nothing.
        QCOMPARE(m_state->imageGenerationPrompt(), prompt);
    }

    // The enhancement ends after a minute without any event: each event starts the minute
    // again, so an answer still coming is never cut, and a silent connection frees the form.
    void enhancementEndsAfterAMinuteOfSilence()
    {
        using namespace std::chrono_literals;
        m_chat->queueRequestFault(StandinChatBackend::Fault::NoReply);
        m_state->setImageGenerationPrompt("a fox");
        m_controller->run()->enhancePrompt();
        QTRY_COMPARE(m_chat->requests().size(), 1);
        const int live = m_chat->requests().first().connectionId;
        // One millisecond short of the minute, so the enhancement must still be running.
        m_clock.advance(59'999ms);
        TestSupport::processPendingEvents();
        QVERIFY(m_state->imageGenerationIsEnhancingPrompt());
        QVERIFY(m_chat->sendText(live, R"({"type":"chunk","content":"A fox in "})"));
        // The chunk travels over a real socket, so its arrival has to be waited for. Only 1 ms was
        // left before it; a timer due in the full 60,000 ms again shows that the event restarted
        // the minute. Without this wait the next advance could end the enhancement.
        QTRY_COMPARE(m_clock.nextDueIn(), std::optional(60'000ms));
        m_clock.advance(59'999ms);
        // By now 119,998 ms have passed since the request, almost two minutes, without the
        // enhancement being cut off.
        QVERIFY(m_state->imageGenerationIsEnhancingPrompt());
        QVERIFY(m_chat->sendText(live, R"({"type":"complete","content":"A fox in snow"})"));
        QTRY_VERIFY(!m_state->imageGenerationIsEnhancingPrompt());
        // The complete event carries the whole text and replaces the prompt. It is not added to
        // the chunk received before it.
        QCOMPARE(m_state->imageGenerationPrompt(), QStringLiteral("A fox in snow"));
        QCOMPARE(error(), QString());

        m_chat->queueRequestFault(StandinChatBackend::Fault::NoReply);
        m_controller->run()->enhancePrompt();
        QTRY_COMPARE(m_chat->requests().size(), 2);
        m_clock.advance(59'999ms);
        TestSupport::processPendingEvents();
        QVERIFY(m_state->imageGenerationIsEnhancingPrompt());
        // The last missing millisecond ends the enhancement within the call to advance(), without
        // any help from the event loop. The prompt keeps its earlier text, and the open connection
        // is closed from this side.
        m_clock.advance(1ms);
        QVERIFY(!m_state->imageGenerationIsEnhancingPrompt());
        QCOMPARE(error(), QStringLiteral("Prompt enhancement failed. Please try again."));
        QCOMPARE(m_state->imageGenerationPrompt(), QStringLiteral("A fox in snow"));
        QVERIFY(!m_state->imageGenerationPromptEnhanceSocket());
        QTRY_COMPARE(m_chat->openConnectionCount(), 0);
    }

    void savingNamesFilesAndStopsAtTheFirstFailure()
    {
        QVERIFY(generate("Harbour at dusk"));
        QVERIFY(idle());
        const GalleryImage good = m_state->imageGenerationGalleryItems().first();
        GalleryImage asJpg = good;
        asJpg.outputURL = QUrl(good.outputURL->toString().replace(".png", ".jpg"));
        QDir folder(m_dir.filePath("out"));
        QVERIFY(folder.mkpath("."));
        m_panels->folder = folder.path();
        // The third item has no address and is passed over, so two are saved and counted. Both
        // have the same prompt, so the second gets "-1" in its name rather than overwriting the
        // first.
        m_controller->gallery()->downloadImages({good, good, GalleryImage()});
        QTRY_VERIFY(!m_state->imageGenerationIsDownloading());
        QCOMPARE(m_state->imageGenerationDownloadSuccessMessage(),
                 std::optional<QString>("2 generated images were saved successfully."));
        // entryList() sorts by name, and "-" comes before ".", so the numbered file stands first.
        QCOMPARE(folder.entryList(QDir::Files),
                 (QStringList{"Harbour-at-dusk-1.png", "Harbour-at-dusk.png"}));

        // A PNG served as ".jpg": ".png" in a batch; a 404 second ends the batch.
        GalleryImage missing = good;
        missing.outputURL = QUrl(good.outputURL->toString().replace(".png", "9.png"));
        m_controller->gallery()->downloadImages({asJpg, missing, good});
        QTRY_VERIFY(!m_state->imageGenerationIsDownloading());
        QCOMPARE(error(), QStringLiteral("Image download failed. Please try again."));
        // Two files from the first batch and one from this one. The first item was saved before
        // the failure and stays, and the third was not tried any more.
        QCOMPARE(folder.entryList(QDir::Files).size(), 3);
        QVERIFY(folder.exists("Harbour-at-dusk-2.png"));

        // One item goes under the panel's name, unconverted.
        m_panels->saveFile = m_dir.filePath("mine.jpg");
        m_controller->gallery()->downloadImages({asJpg});
        // The proposed name takes its extension from the address, since nothing has been
        // downloaded when the panel is shown. The bytes read back below are still a PNG under the
        // name "mine.jpg": a single item is not renamed by its content as in a batch.
        QCOMPARE(m_panels->proposedName, QStringLiteral("Harbour-at-dusk.jpg"));
        QTRY_VERIFY(!m_state->imageGenerationIsDownloading());
        QCOMPARE(m_state->imageGenerationDownloadSuccessMessage(),
                 std::optional<QString>("The generated image was saved successfully."));
        // A finished run selects its item, so an empty selection here comes from the saving.
        QVERIFY(!m_state->imageGenerationSelectedOutput());
        QFile saved(m_dir.filePath("mine.jpg"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(ImageGenerationAPI::sniffImageExtension(saved.readAll()),
                 std::optional<QString>("png"));

        // With nothing to download the error is there as soon as the call returns, so it is not
        // waited for.
        m_controller->gallery()->downloadImages({GalleryImage()});
        QCOMPARE(error(), QStringLiteral("No generated image URLs are available to download."));
    }

    void savingStopsAtThePictureLimit_data()
    {
        QTest::addColumn<qint64>("announced");
        QTest::newRow("just over the limit") << qint64(ImageGenerationAPI::maxImageBytes + 1);
        // 2 to the 40th is 1,099,511,627,776. A length squeezed into 32 bits would come out as 0
        // and pass for a small picture, so this row holds only if the size is kept in a wider
        // type.
        QTest::newRow("a terabyte") << (qint64(1) << 40);
    }

    void savingStopsAtThePictureLimit()
    {
        QFETCH(qint64, announced);
        TestSupport::HostileHttpServer hostile;
        QVERIFY(hostile.listenLocally());
        hostile.announcedLength = announced;
        // The item is put together by hand and points straight at the other server, so no run is
        // needed before the download.
        GalleryImage item;
        item.prompt = QStringLiteral("Harbour at dusk");
        item.outputURL = hostile.url("/picture.png");
        m_panels->saveFile = m_dir.filePath("big.png");
        m_controller->gallery()->downloadImages({item});
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->imageGenerationIsDownloading(), 20000);
        QCOMPARE(error(), QStringLiteral("The server's answer is too large."));
        // Nothing may be left under the chosen name after the refusal, not even an empty file, and
        // the single request shows that the download is not tried again.
        QVERIFY(!QFileInfo::exists(*m_panels->saveFile));
        QCOMPARE(hostile.requestCount(), 1);
        // Refused on the announced length alone: the server sends nothing more and holds the
        // connection open, and the client closes it.
        QTRY_COMPARE_WITH_TIMEOUT(hostile.closedByClient(), 1, 20000);
        QCOMPARE(hostile.bodyBytesSent(), 0);
    }

    void deletingRemovesRecordsOnly()
    {
        // The form keeps its references after a run, so the three items made below all share this
        // one file.
        attach(1);
        const QString reference =
            m_state->imageGenerationReferenceImages().first().fileURL.toLocalFile();
        for (const char *prompt : {"one", "two", "three"}) {
            QVERIFY(generate(prompt));
            QVERIFY(idle());
        }
        const QList<GalleryImage> items = m_state->imageGenerationGalleryItems();
        QSignalSpy dialog(m_state.get(),
                          &ImageGenerationState::imageGenerationShowingDeleteHistoryDialogChanged);
        // An empty set of ids asks for nothing, so no dialog opens.
        m_controller->gallery()->confirmDelete({});
        QCOMPARE(dialog.count(), 0);

        m_state->setImageGenerationIsSelectingGallery(true);
        // Two items are selected, but the deletion below names only the first. The pending ids are
        // those handed to confirmDelete(), not the selection, so the count is 1.
        m_state->setImageGenerationSelectedGalleryIDs({items.at(0).id, items.at(2).id});
        m_controller->gallery()->confirmDelete({items.at(0).id});
        QVERIFY(m_state->imageGenerationShowingDeleteHistoryDialog());
        QCOMPARE(m_state->pendingDeleteCount(), 1);
        m_controller->gallery()->cancelDelete();
        QCOMPARE(m_state->galleryCount(), 3);
        // The count is -1, not 0, while no deletion is pending. Cancelling has to bring it back to
        // that and leave all three items in place.
        QCOMPARE(m_state->pendingDeleteCount(), -1);

        m_controller->gallery()->confirmDelete({items.at(0).id});
        m_controller->gallery()->deletePendingGalleryItems();
        QCOMPARE(m_state->galleryCount(), 2);
        QCOMPARE(storedCount(), 2);
        // The deleted id also leaves the selection. The other selected item is still there, so the
        // selecting mode stays on.
        QCOMPARE(m_state->imageGenerationSelectedGalleryIDs(), QSet<QUuid>{items.at(2).id});
        QVERIFY(m_state->imageGenerationIsSelectingGallery());

        m_controller->gallery()->confirmDelete({items.at(2).id});
        m_controller->gallery()->deletePendingGalleryItems();
        // With the last selected item gone the selecting mode ends by itself, although one item is
        // still in the gallery.
        QVERIFY(!m_state->imageGenerationIsSelectingGallery());
        QCOMPARE(m_state->imageGenerationGalleryItems().first().id, items.at(1).id);
        QVERIFY(!m_state->imageGenerationShowingDeleteHistoryDialog());
        // Deleting takes away the records and leaves the reference file on the disk. The remaining
        // item still refers to it, and so does the form.
        QVERIFY(QFileInfo::exists(reference));
    }
};

LANTERNFOX_TEST_MAIN(TestImageGenerationController)
#include "tst_ImageGenerationController.moc"
