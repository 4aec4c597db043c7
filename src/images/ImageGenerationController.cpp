#include "ImageGenerationController.h"

#include "ImageGenerationAPI.h"
#include "ImageGenerationClient.h"
#include "ImageGenerationPanels.h"
#include "ImageGenerationState.h"
#include "ImagesLogging.h"
#include "backend/AESEncryption.h"
#include "backend/AnalyticsManager.h"
#include "backend/RemoteConfigurationService.h"
#include "backend/WebSocketService.h"
#include "core/WSRequestMessage.h"
#include "core/WSRequestPayload.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/ImageGenerationDataService.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace {

QString localized(const char *english)
{
    return LanguageHandler::localized(QString::fromUtf8(english));
}

QString withLimit(const char *english)
{
    return localized(english).replace(QLatin1String("%d"),
                                      QString::number(ImageGenerationAPI::maxReferenceImages));
}

std::function<void()> &sharedAfterSuccess()
{
    static std::function<void()> hook;
    return hook;
}

// The run's task handle: its network work and the references' URLs once uploaded.
class GenerationTask : public QObject {
public:
    using QObject::QObject;
    QPointer<ImageGenerationRun> run;
};

} // namespace

namespace {
QPointer<ImageGenerationController> &testingInstance()
{
    static QPointer<ImageGenerationController> instance;
    return instance;
}
} // namespace

void ImageGenerationController::setSharedForTesting(ImageGenerationController *controller)
{
    testingInstance() = controller;
}

ImageGenerationController &ImageGenerationController::shared()
{
    if (testingInstance())
        return *testingInstance();
    static ImageGenerationController *instance = [] {
        Services services;
        services.state = &ImageGenerationState::shared();
        services.main = &MainViewModel::shared();
        services.afterSuccess = [] {
            if (sharedAfterSuccess())
                sharedAfterSuccess()();
        };
        return new ImageGenerationController(services);
    }();
    return *instance;
}

ImageGenerationController *ImageGenerationController::create(QQmlEngine *, QJSEngine *)
{
    ImageGenerationController *controller = &shared();
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

void ImageGenerationController::setSharedAfterSuccess(std::function<void()> hook)
{
    sharedAfterSuccess() = std::move(hook);
}

ImageGenerationController::ImageGenerationController(Services services, QObject *parent)
    : QObject(parent), m_state(services.state), m_main(services.main),
      m_client(services.client ? services.client : new ImageGenerationClient(this)),
      m_panels(std::move(services.panels)), m_afterSuccess(std::move(services.afterSuccess)),
      m_configuration(services.configuration),
      m_enhanceSocketURL(services.enhanceSocketURL.isEmpty()
                             ? WebSocketService::chatEndpointAddress()
                             : services.enhanceSocketURL)
{
    Q_ASSERT(m_state);
    m_galleryModel = new ImageRowsModel(
        {"id", "prompt", "originalPrompt", "outputURL", "selected"},
        [this] {
            QList<QVariantMap> rows;
            const QSet<QUuid> &selected = m_state->imageGenerationSelectedGalleryIDs();
            for (const GalleryImage &item : m_state->imageGenerationGalleryItems()) {
                const QString url = item.outputURL ? item.outputURL->toString() : QString();
                rows.append({{"id", ImageGenerationState::uuidText(item.id)},
                             {"prompt", item.prompt},
                             {"originalPrompt", item.originalPrompt},
                             {"outputURL", isAcceptable(url) ? url : QString()},
                             {"selected", selected.contains(item.id)}});
            }
            return rows;
        },
        this);
    m_referencesModel = new ImageRowsModel(
        {"fileURL", "fileName"},
        [this] {
            QList<QVariantMap> rows;
            for (const ReferenceImage &reference : m_state->imageGenerationReferenceImages())
                rows.append(
                    {{"fileURL", reference.fileURL.toString()}, {"fileName", reference.fileName}});
            return rows;
        },
        this);
    m_libraryModel = new ImageRowsModel(
        {"prompt", "url"},
        [this] {
            QList<QVariantMap> rows;
            for (const LibraryImage &image : m_state->imageGenerationLibraryImages())
                rows.append({{"prompt", image.prompt},
                             {"url", isAcceptable(image.url) ? image.url : QString()}});
            return rows;
        },
        this);
    const auto refreshGallery = [this] { m_galleryModel->refresh(); };
    connect(m_state, &ImageGenerationState::imageGenerationGalleryItemsChanged, this,
            refreshGallery);
    connect(m_state, &ImageGenerationState::imageGenerationSelectedGalleryIDsChanged, this,
            refreshGallery);
    connect(m_state, &ImageGenerationState::imageGenerationReferenceImagesChanged, this,
            [this] { m_referencesModel->refresh(); });
    connect(m_state, &ImageGenerationState::imageGenerationLibraryImagesChanged, this,
            [this] { m_libraryModel->refresh(); });
    connect(m_state, &ImageGenerationState::imageGenerationSelectedOutputChanged, this,
            &ImageGenerationController::selectedOutputChanged);
    for (const auto signal : {&ImageGenerationState::imageGenerationPromptChanged,
                              &ImageGenerationState::imageGenerationIsEnhancingPromptChanged,
                              &ImageGenerationState::imageGenerationIsGeneratingChanged})
        connect(m_state, signal, this, &ImageGenerationController::formChanged);
    m_galleryModel->refresh();
    m_referencesModel->refresh();
    m_libraryModel->refresh();
}

ImageGenerationController::~ImageGenerationController()
{
    if (m_download.reply)
        m_download.reply->abort();
}

int ImageGenerationController::maxReferenceImages() const
{
    return ImageGenerationAPI::maxReferenceImages;
}

bool ImageGenerationController::askForConsent()
{
    if (!m_main || m_main->hasAcknowledgedDataRetention())
        return false;
    m_main->setShouldSendPendingMessageAfterDataRetention(false);
    m_main->setShowDataRetentionAlert(true);
    return true;
}

// --- the run ------------------------------------------------------------------------------

void ImageGenerationController::attemptGenerateImage()
{
    if (askForConsent())
        return;
    if (m_state->imageGenerationPrompt().trimmed().isEmpty()) {
        m_state->setImageGenerationError(localized("Enter a prompt before generating."));
        return;
    }
    generateImage();
}

void ImageGenerationController::generateImage()
{
    if (m_state->imageGenerationIsGenerating() || m_state->imageGenerationIsEnhancingPrompt())
        return;
    const QString prompt = m_state->imageGenerationPrompt().trimmed();
    if (prompt.isEmpty()) {
        m_state->setImageGenerationError(localized("Enter a prompt before generating."));
        return;
    }
    m_state->setImageGenerationIsGenerating(true);
    m_state->setImageGenerationError(std::nullopt);
    if (auto *previous = static_cast<GenerationTask *>(m_state->imageGenerationTask());
        previous && previous->run)
        previous->run->cancel();

    const QList<ReferenceImage> references = m_state->imageGenerationReferenceImages();
    const std::optional<ImageStyle::Value> style = m_state->imageGenerationSelectedStyle();
    const QString styledPrompt = ImageGenerationAPI::promptByAppendingStyle(prompt, style);
    const quint64 token = ++m_runToken;

    auto *task = new GenerationTask;
    auto *run = m_client->createRun(task);
    task->run = run;
    m_state->setImageGenerationTask(task);

    connect(run, &ImageGenerationRun::failed, this,
            [this, token](const ImageGenerationError &error) { onRunFailed(token, error); });
    connect(run, &ImageGenerationRun::uploaded, this,
            [this, run, styledPrompt](const QStringList &urls) {
                if (run->isCancelled())
                    return;
                run->setProperty("publicURLs", urls);
                run->generateImage(styledPrompt, urls);
            });
    connect(run, &ImageGenerationRun::finished, this,
            [this, token, run, references, style, prompt,
             styledPrompt](const ImageGenerationResult &result) {
                if (run->isCancelled() || token != m_runToken)
                    return;
                const QStringList urls = run->property("publicURLs").toStringList();
                GalleryImage item;
                item.prompt = styledPrompt;
                item.originalPrompt = prompt;
                item.style = style;
                item.hasReferences = !references.isEmpty();
                item.outputURL = result.outputURL;
                for (int i = 0; i < references.size(); ++i) {
                    GalleryReferenceImage reference;
                    reference.localURL = references.at(i).fileURL;
                    if (i < urls.size())
                        reference.publicURL = urls.at(i);
                    reference.image = references.at(i).image;
                    item.referenceImages.append(reference);
                }
                item.createdAt = QDateTime::currentDateTimeUtc();
                item.generationID = result.id;
                item.generationStatus = result.status;
                item.generationTime = result.generationTime;
                item.fetchResultURL = result.fetchResultURL;

                QList<GalleryImage> gallery = m_state->imageGenerationGalleryItems();
                gallery.prepend(item);
                m_state->setImageGenerationGalleryItems(gallery);
                ImageGenerationDataService().save(item.persistedRecord());
                m_state->setImageGenerationSelectedOutput(item);
                if (m_main)
                    m_main->setImageGenerationQueriesCount(m_main->imageGenerationQueriesCount() +
                                                           1);
                m_state->setImageGenerationIsGenerating(false);
                qCInfo(lcImages) << "generation stored";
                if (m_afterSuccess)
                    m_afterSuccess();
                emit generationSucceeded(item.id);
            });
    run->uploadImages(references);
}

void ImageGenerationController::onRunFailed(quint64 token, const ImageGenerationError &error)
{
    if (token != m_runToken)
        return;
    m_state->setImageGenerationIsGenerating(false);
    if (!error.isCancellation())
        m_state->setImageGenerationError(error.localizedDescription());
}

void ImageGenerationController::stopGeneration()
{
    if (auto *task = static_cast<GenerationTask *>(m_state->imageGenerationTask());
        task && task->run)
        task->run->cancel();
    m_state->setImageGenerationIsGenerating(false);
}

void ImageGenerationController::loadPersistedGenerations()
{
    QList<GalleryImage> items;
    for (const PersistedGeneratedImage &record : ImageGenerationDataService().loadAll())
        items.append(GalleryImage::fromRecord(record));
    m_state->setImageGenerationGalleryItems(items);
}

// --- references ---------------------------------------------------------------------------

void ImageGenerationController::openImagePicker()
{
    if (m_state->referenceCount() >= ImageGenerationAPI::maxReferenceImages) {
        m_state->setImageGenerationError(withLimit("You can add up to %d reference images."));
        return;
    }
    const std::shared_ptr<ImageGenerationPanels> panels =
        m_panels ? m_panels : ImageGenerationPanels::shared();
    const QStringList chosen = panels->chooseImageFiles();
    if (!chosen.isEmpty())
        addImageFiles(chosen);
}

void ImageGenerationController::addImageFiles(const QStringList &paths)
{
    if (m_state->referenceCount() >= ImageGenerationAPI::maxReferenceImages) {
        m_state->setImageGenerationError(withLimit("You can add up to %d reference images."));
        return;
    }
    const int free = ImageGenerationAPI::maxReferenceImages - m_state->referenceCount();
    QList<ReferenceImage> accepted;
    std::optional<QString> failure;
    for (const QString &path : paths.mid(0, free)) {
        const auto outcome = ImageGenerationAPI::prepareReferenceImage(path);
        if (const auto *error = std::get_if<ImageGenerationError>(&outcome))
            failure = error->localizedDescription();
        else
            accepted.append(std::get<ReferenceImage>(outcome));
    }
    appendReferences(accepted, paths.size() > free, failure, true);
}

void ImageGenerationController::appendReferences(const QList<ReferenceImage> &accepted,
                                                 bool overLimit,
                                                 const std::optional<QString> &failure,
                                                 bool clearWhenFine)
{
    QList<ReferenceImage> list = m_state->imageGenerationReferenceImages();
    const qsizetype room = ImageGenerationAPI::maxReferenceImages - list.size();
    // A pick made while a drop loaded may have used the places the drop counted on.
    if (accepted.size() > room)
        overLimit = true;
    list.append(accepted.mid(0, std::max<qsizetype>(room, 0)));
    if (!accepted.isEmpty())
        m_state->setImageGenerationReferenceImages(list);
    if (overLimit)
        m_state->setImageGenerationError(withLimit("Only %d reference images are allowed."));
    else if (failure)
        m_state->setImageGenerationError(failure);
    else if (clearWhenFine)
        m_state->setImageGenerationError(std::nullopt);
}

void ImageGenerationController::handleDroppedImages(const QMimeData &data)
{
    QList<DropItem> items;
    if (data.hasUrls()) {
        for (const QUrl &url : data.urls())
            items.append(DropItem{url.isLocalFile() ? url.toLocalFile() : QString(), {}});
    } else if (data.hasImage()) {
        items.append(DropItem{{}, qvariant_cast<QImage>(data.imageData())});
    }
    if (!items.isEmpty())
        startDropLoad(items);
}

void ImageGenerationController::handleDroppedUrls(const QList<QUrl> &urls)
{
    QList<DropItem> items;
    for (const QUrl &url : urls)
        items.append(DropItem{url.isLocalFile() ? url.toLocalFile() : QString(), {}});
    if (!items.isEmpty())
        startDropLoad(items);
}

void ImageGenerationController::handleDroppedImageData(const QByteArray &bytes)
{
    // Bounded like a picked file; an unreadable picture ends in the intake's own error.
    QImage image;
    if (bytes.size() <= ImageGenerationAPI::maxReferenceFileBytes)
        image = QImage::fromData(bytes);
    startDropLoad({DropItem{{}, image}});
}

QString ImageGenerationController::droppedImageFormat(const QStringList &formats)
{
    for (const QString &format : formats) {
        if (format.startsWith(QLatin1String("image/")))
            return format;
    }
    return {};
}

void ImageGenerationController::startDropLoad(const QList<DropItem> &items)
{
    if (m_state->referenceCount() >= ImageGenerationAPI::maxReferenceImages) {
        m_state->setImageGenerationError(withLimit("You can add up to %d reference images."));
        return;
    }
    m_state->setImageGenerationError(std::nullopt);
    const int free = ImageGenerationAPI::maxReferenceImages - m_state->referenceCount();
    QMetaObject::invokeMethod(
        this, [this, items, free] { loadDrop(items, free); }, Qt::QueuedConnection);
}

void ImageGenerationController::loadDrop(const QList<DropItem> &items, int freePlaces)
{
    QList<ReferenceImage> accepted;
    std::optional<QString> failure;
    for (const DropItem &item : items.mid(0, freePlaces)) {
        ImageGenerationOutcome<QString> copy =
            ImageGenerationError(ImageGenerationError::Case::unreadableImage);
        if (!item.path.isEmpty() && QFileInfo(item.path).isFile())
            copy = ImageGenerationAPI::copyToTemporaryFile(item.path);
        else if (!item.image.isNull())
            copy = ImageGenerationAPI::writeTemporaryPng(item.image);
        if (const auto *error = std::get_if<ImageGenerationError>(&copy)) {
            failure = error->localizedDescription();
            continue;
        }
        const auto outcome = ImageGenerationAPI::prepareReferenceImage(std::get<QString>(copy));
        if (const auto *error = std::get_if<ImageGenerationError>(&outcome))
            failure = error->localizedDescription();
        else
            accepted.append(std::get<ReferenceImage>(outcome));
    }
    appendReferences(accepted, items.size() > freePlaces, failure, false);
}

void ImageGenerationController::removeReferenceImage(int index)
{
    QList<ReferenceImage> list = m_state->imageGenerationReferenceImages();
    if (index < 0 || index >= list.size())
        return;
    list.removeAt(index);
    m_state->setImageGenerationReferenceImages(list);
}

void ImageGenerationController::removeAllReferenceImages()
{
    m_state->setImageGenerationReferenceImages({});
}

// --- enhancement --------------------------------------------------------------------------

void ImageGenerationController::enhancePrompt()
{
    if (askForConsent())
        return;
    const QString prompt = m_state->imageGenerationPrompt().trimmed();
    if (prompt.isEmpty())
        return;
    if (m_state->imageGenerationIsEnhancingPrompt() || m_state->imageGenerationIsGenerating())
        return;
    m_state->setImageGenerationIsEnhancingPrompt(true);
    const quint64 token = ++m_enhanceToken;
    auto *socket = new WebSocketService;
    m_state->setImageGenerationPromptEnhanceSocket(socket);
    auto collected = std::make_shared<QString>();
    auto opened = std::make_shared<bool>(false);
    const QString text = QString::fromLatin1(enhanceInstruction) + prompt;

    const auto failNow = [this, token] {
        if (token != m_enhanceToken)
            return;
        m_state->setImageGenerationError(localized("Prompt enhancement failed. Please try again."));
        finishPromptEnhancement();
    };
    socket->onConnected = [this, token, text, opened, failNow,
                           weak = QPointer<WebSocketService>(socket)] {
        if (!weak || token != m_enhanceToken)
            return;
        *opened = true;
        // The service drops what it cannot encrypt without a word; do not wait for ever.
        if (!AESEncryption::shared().encrypt(text))
            return failNow();
        weak->send(WSRequestPayload::make({WSRequestMessage::userText(text)},
                                          QString::fromLatin1(enhanceModel), false,
                                          AnalyticsManager::shared().stableDistinctID()));
    };
    socket->onEvent = [this, token, collected](const WSIncomingEvent &event) {
        if (token != m_enhanceToken)
            return;
        if (event.type == QLatin1String("chunk")) {
            *collected += event.content.value_or(QString());
        } else if (event.type == QLatin1String("complete")) {
            const QString answer =
                (event.content && !event.content->isEmpty() ? *event.content : *collected)
                    .trimmed();
            if (!answer.isEmpty())
                m_state->setImageGenerationPrompt(answer);
            finishPromptEnhancement();
        } else if (event.type == QLatin1String("error")) {
            m_state->setImageGenerationError(
                event.content ? *event.content
                              : localized("Prompt enhancement failed. Please try again."));
            finishPromptEnhancement();
        }
    };
    socket->onDisconnected = [this, token, opened, failNow] {
        if (token != m_enhanceToken)
            return;
        // Never opened (refused, unreachable): say so; a drop after opening stays silent.
        if (!*opened)
            return failNow();
        finishPromptEnhancement();
    };
    socket->connect(m_enhanceSocketURL);
    if (socket->state() == WebSocketService::State::Closed)
        QMetaObject::invokeMethod(this, failNow, Qt::QueuedConnection);
}

void ImageGenerationController::finishPromptEnhancement()
{
    ++m_enhanceToken;
    m_state->setImageGenerationIsEnhancingPrompt(false);
    if (WebSocketService *socket = m_state->imageGenerationPromptEnhanceSocket()) {
        socket->onConnected = nullptr;
        socket->onEvent = nullptr;
        socket->onDisconnected = nullptr;
        socket->disconnect();
    }
    m_state->setImageGenerationPromptEnhanceSocket(nullptr);
}

// --- saving -------------------------------------------------------------------------------

void ImageGenerationController::downloadImages(const QList<GalleryImage> &items)
{
    if (m_state->imageGenerationIsDownloading())
        return;
    QList<GalleryImage> kept;
    for (const GalleryImage &item : items)
        if (item.outputURL)
            kept.append(item);
    if (kept.isEmpty()) {
        m_state->setImageGenerationError(
            localized("No generated image URLs are available to download."));
        return;
    }
    const std::shared_ptr<ImageGenerationPanels> panels =
        m_panels ? m_panels : ImageGenerationPanels::shared();
    std::optional<QString> destination;
    if (kept.size() == 1)
        destination = panels->chooseSaveFile(ImageGenerationAPI::baseFileName(kept.first()) +
                                             QLatin1Char('.') +
                                             ImageGenerationAPI::fileExtension(kept.first()));
    else
        destination = panels->chooseFolder(localized("Choose Download Folder"), localized("Save"));
    if (!destination || destination->isEmpty())
        return;
    m_state->setImageGenerationIsDownloading(true);
    m_download = Download{kept, *destination, kept.size() == 1, 0, nullptr};
    downloadNext();
}

void ImageGenerationController::downloadNext()
{
    if (m_download.next >= m_download.items.size())
        return finishDownload(std::nullopt);
    const GalleryImage item = m_download.items.at(m_download.next);
    const QUrl url = *item.outputURL;
    if (!ImageGenerationAPI::isAcceptableRemoteURL(url, m_client->backendBase()))
        return finishDownload(ImageGenerationError(ImageGenerationError::Case::downloadFailed));
    QNetworkReply *reply =
        m_client->send("GET", url, QString(), QByteArray(), ImageGenerationAPI::maxImageBytes);
    m_download.reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, item] {
        reply->deleteLater();
        if (m_download.reply != reply)
            return;
        m_download.reply = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (const auto limited = ImageGenerationClient::limitError(reply))
            return finishDownload(*limited);
        if (reply->error() != QNetworkReply::NoError && status == 0)
            return finishDownload(ImageGenerationError::other(reply->errorString()));
        if (status < 200 || status > 299)
            return finishDownload(ImageGenerationError(ImageGenerationError::Case::downloadFailed));
        if (reply->error() != QNetworkReply::NoError) // cut off: never saved as if whole
            return finishDownload(ImageGenerationError::other(reply->errorString()));
        const QByteArray bytes = reply->readAll();
        QString target = m_download.destination;
        if (!m_download.single) {
            const QString extension = ImageGenerationAPI::sniffImageExtension(bytes).value_or(
                ImageGenerationAPI::fileExtension(item));
            const QString base = ImageGenerationAPI::baseFileName(item);
            const QDir folder(m_download.destination);
            target = folder.filePath(base + QLatin1Char('.') + extension);
            for (int n = 1; QFileInfo::exists(target); ++n)
                target = folder.filePath(base + QLatin1Char('-') + QString::number(n) +
                                         QLatin1Char('.') + extension);
        }
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return finishDownload(ImageGenerationError::other(file.errorString()));
        ++m_download.next;
        downloadNext();
    });
}

void ImageGenerationController::finishDownload(const std::optional<ImageGenerationError> &error)
{
    const int count = int(m_download.items.size());
    const bool single = m_download.single;
    m_download = Download{};
    m_state->setImageGenerationIsDownloading(false);
    if (error) {
        m_state->setImageGenerationError(error->localizedDescription());
        return;
    }
    m_state->setImageGenerationSelectedOutput(std::nullopt);
    m_state->setImageGenerationDownloadSuccessMessage(
        single ? localized("The generated image was saved successfully.")
               : QString::number(count) + QLatin1Char(' ') +
                     localized("generated images were saved successfully."));
}

// --- deleting -----------------------------------------------------------------------------

void ImageGenerationController::confirmDelete(const QSet<QUuid> &ids)
{
    if (ids.isEmpty())
        return;
    m_state->setImageGenerationPendingGalleryDeleteIDs(ids);
    m_state->setImageGenerationShowingDeleteHistoryDialog(true);
}

void ImageGenerationController::cancelDelete()
{
    m_state->setImageGenerationPendingGalleryDeleteIDs(std::nullopt);
    m_state->setImageGenerationShowingDeleteHistoryDialog(false);
}

void ImageGenerationController::deletePendingGalleryItems()
{
    QSet<QUuid> ids;
    if (const auto &pending = m_state->imageGenerationPendingGalleryDeleteIDs())
        ids = *pending;
    else
        for (const GalleryImage &item : m_state->imageGenerationGalleryItems())
            ids.insert(item.id);
    if (ids.isEmpty()) {
        m_state->setImageGenerationShowingDeleteHistoryDialog(false);
        return;
    }
    QList<GalleryImage> kept;
    for (const GalleryImage &item : m_state->imageGenerationGalleryItems())
        if (!ids.contains(item.id))
            kept.append(item);
    m_state->setImageGenerationGalleryItems(kept);
    ImageGenerationDataService().deleteRecords(ids);
    m_state->setImageGenerationSelectedGalleryIDs(m_state->imageGenerationSelectedGalleryIDs() -
                                                  ids);
    if (m_state->imageGenerationSelectedGalleryIDs().isEmpty())
        m_state->setImageGenerationIsSelectingGallery(false);
    m_state->setImageGenerationPendingGalleryDeleteIDs(std::nullopt);
    m_state->setImageGenerationShowingDeleteHistoryDialog(false);
}

// --- the screen ---------------------------------------------------------------------------

bool ImageGenerationController::isAcceptable(const QString &url) const
{
    return !url.isEmpty() && ImageGenerationAPI::isAcceptableRemoteURL(QUrl(url, QUrl::StrictMode),
                                                                       m_client->backendBase());
}

QVariantList ImageGenerationController::selectableStyles() const
{
    QVariantList styles;
    for (const ImageStyle::Value style : ImageStyle::selectableStyles())
        styles.append(QVariantMap{{"style", int(style)},
                                  {"title", ImageStyle::title(style)},
                                  {"picture", stylePicture(style)}});
    return styles;
}

QString ImageGenerationController::stylePicture(ImageStyle::Value style)
{
    return QStringLiteral("qrc:/qt/qml/Lanternfox/images/assets/styles/") +
           ImageStyle::rawValue(style) + QStringLiteral(".svg");
}

QVariantMap ImageGenerationController::outputMap(const GalleryImage &item) const
{
    QVariantList references;
    for (const GalleryReferenceImage &reference : item.referenceImages) {
        const QString local = reference.localURL ? reference.localURL->toString() : QString();
        references.append(QVariantMap{
            {"fileURL",
             reference.localURL && reference.localURL->isLocalFile() ? local : QString()},
            {"publicURL", isAcceptable(reference.publicURL.value_or(QString()))
                              ? *reference.publicURL
                              : QString()}});
    }
    const QString url = item.outputURL ? item.outputURL->toString() : QString();
    return {{"id", ImageGenerationState::uuidText(item.id)},
            {"prompt", item.prompt},
            {"originalPrompt", item.originalPrompt},
            {"outputURL", isAcceptable(url) ? url : QString()},
            {"styleTitle", item.style ? ImageStyle::title(*item.style) : QString()},
            {"stylePicture", item.style ? stylePicture(*item.style) : QString()},
            {"styleDescription", item.style ? ImageStyle::description(*item.style) : QString()},
            {"references", references},
            {"full", item.style.has_value() || item.hasReferences}};
}

QVariantMap ImageGenerationController::selectedOutput() const
{
    const std::optional<GalleryImage> &output = m_state->imageGenerationSelectedOutput();
    return output ? outputMap(*output) : QVariantMap();
}

bool ImageGenerationController::canEnhance() const
{
    return !m_state->imageGenerationIsEnhancingPrompt() &&
           !m_state->imageGenerationPrompt().trimmed().isEmpty();
}

bool ImageGenerationController::canClearPrompt() const
{
    return !m_state->imageGenerationIsEnhancingPrompt() &&
           !m_state->imageGenerationIsGenerating() && !m_state->imageGenerationPrompt().isEmpty();
}

void ImageGenerationController::screenShown()
{
    loadPersistedGenerations();
    loadLibraryImagesIfNeeded();
}

void ImageGenerationController::loadLibraryImagesIfNeeded()
{
    if (!m_state->imageGenerationLibraryImages().isEmpty())
        return;
    RemoteConfigurationService &configuration =
        m_configuration ? *m_configuration : RemoteConfigurationService::shared();
    configuration.retrieveLibraryImages(this, [this](const QList<LibraryImage> &images) {
        if (!images.isEmpty() && m_state->imageGenerationLibraryImages().isEmpty())
            m_state->setImageGenerationLibraryImages(images);
    });
}

void ImageGenerationController::useLibraryImage(int row)
{
    if (m_state->imageGenerationIsGenerating() || row < 0 ||
        row >= m_state->imageGenerationLibraryImages().size())
        return;
    m_state->setImageGenerationPrompt(m_state->imageGenerationLibraryImages().at(row).prompt);
    m_state->setImageGenerationSelectedStyle(std::nullopt);
}

void ImageGenerationController::openGallery()
{
    m_state->setImageGenerationShowingGallery(true);
    m_state->setImageGenerationIsSelectingGallery(false);
    m_state->setImageGenerationShowingGalleryMenu(false);
}

void ImageGenerationController::toggleGallerySelection(const QString &id)
{
    const QUuid uuid(id);
    if (uuid.isNull())
        return;
    QSet<QUuid> selection = m_state->imageGenerationSelectedGalleryIDs();
    if (!selection.remove(uuid))
        selection.insert(uuid);
    m_state->setImageGenerationSelectedGalleryIDs(selection);
}

QList<GalleryImage> ImageGenerationController::selectedGalleryItems() const
{
    QList<GalleryImage> items;
    for (const GalleryImage &item : m_state->imageGenerationGalleryItems())
        if (m_state->imageGenerationSelectedGalleryIDs().contains(item.id))
            items.append(item);
    return items;
}

void ImageGenerationController::cancelGallerySelection()
{
    m_state->setImageGenerationIsSelectingGallery(false);
    m_state->setImageGenerationSelectedGalleryIDs({});
}

void ImageGenerationController::downloadAll()
{
    downloadImages(m_state->imageGenerationGalleryItems());
    m_state->setImageGenerationShowingGalleryMenu(false);
}

void ImageGenerationController::deleteAll()
{
    QSet<QUuid> ids;
    for (const GalleryImage &item : m_state->imageGenerationGalleryItems())
        ids.insert(item.id);
    confirmDelete(ids);
    m_state->setImageGenerationShowingGalleryMenu(false);
}

void ImageGenerationController::openOutput(const QString &id)
{
    for (const GalleryImage &item : m_state->imageGenerationGalleryItems())
        if (item.id == QUuid(id))
            return m_state->setImageGenerationSelectedOutput(item);
}

void ImageGenerationController::closeOutput()
{
    m_state->setImageGenerationSelectedOutput(std::nullopt);
}

void ImageGenerationController::downloadOutput()
{
    if (const auto &output = m_state->imageGenerationSelectedOutput())
        downloadImages({*output});
}

void ImageGenerationController::recreateGeneration(const QString &id)
{
    std::optional<GalleryImage> item;
    for (const GalleryImage &candidate : m_state->imageGenerationGalleryItems())
        if (candidate.id == QUuid(id))
            item = candidate;
    if (!item && m_state->imageGenerationSelectedOutput() &&
        m_state->imageGenerationSelectedOutput()->id == QUuid(id))
        item = m_state->imageGenerationSelectedOutput();
    if (!item)
        return;
    QList<ReferenceImage> references;
    for (const GalleryReferenceImage &stored : item->referenceImages) {
        const auto rebuilt = ImageGenerationAPI::makeReferenceImage(stored);
        if (const auto *error = std::get_if<ImageGenerationError>(&rebuilt)) {
            m_state->setImageGenerationSelectedOutput(std::nullopt);
            m_state->setImageGenerationError(error->localizedDescription());
            return;
        }
        references.append(std::get<ReferenceImage>(rebuilt));
    }
    m_state->setImageGenerationPrompt(item->originalPrompt);
    m_state->setImageGenerationSelectedStyle(item->style);
    m_state->setImageGenerationReferenceImages(references);
    m_state->setImageGenerationShowingGallery(false);
    m_state->setImageGenerationSelectedOutput(std::nullopt);
    m_state->setImageGenerationError(std::nullopt);
    QMetaObject::invokeMethod(this, &ImageGenerationController::attemptGenerateImage,
                              Qt::QueuedConnection);
}

int ImageGenerationController::galleryColumnCount(qreal width)
{
    return std::max(1, int(std::floor((width + 8) / 223)));
}

int ImageGenerationController::libraryColumnCount(qreal width)
{
    return std::max(1, int(std::floor((width + 8) / 198)));
}

qreal ImageGenerationController::previewSide(qreal width)
{
    return std::clamp(width * 0.22, 176.0, 264.0);
}

QPointF ImageGenerationController::tooltipOrigin(QSizeF size, QRectF anchor, QRectF frame)
{
    constexpr qreal gap = 6;
    qreal x = anchor.center().x() - size.width() / 2;
    qreal y = anchor.top() - gap - size.height();
    if (y < frame.top())
        y = anchor.bottom() + gap;
    x = std::max(std::min(x, frame.right() - size.width() - gap), frame.left() + gap);
    y = std::min(std::max(y, frame.top() + gap), frame.bottom() - size.height() - gap);
    return {x, y};
}
