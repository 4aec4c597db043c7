/*
 * Runs the gallery of generated pictures: listing, selecting, viewing, saving, deleting and
 * recreating. Lists and flags live in the shared ImageGenerationState; the methods here change it,
 * and its change signals refresh the row model and the viewer. A save is a chain: downloadImages
 * picks items and destination, downloadNext fetches and writes one picture and calls itself for
 * the next, and finishDownload ends the chain on success or at the first error. Deletion takes two
 * steps: confirmDelete records the IDs and opens the dialog, then deletePendingGalleryItems
 * removes them from state and store.
 */
#include "ImageGalleryController.h"

#include "ImageGenerationAPI.h"
#include "ImageGenerationClient.h"
#include "ImageGenerationPanels.h"
#include "ImageGenerationState.h"
#include "ImageRunController.h"
#include "backend/ReplyLimits.h"
#include "platform/FileWriter.h"
#include "shell/LanguageHandler.h"
#include "store/ImageGenerationDataService.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>

namespace {

QString localized(const char *english)
{
    return LanguageHandler::localized(QString::fromUtf8(english));
}

} // namespace

ImageGalleryController::ImageGalleryController(ImageGenerationState *state,
                                               ImageGenerationClient *client,
                                               std::shared_ptr<ImageGenerationPanels> panels,
                                               ImageRunController *run, QObject *parent)
    : QObject(parent), m_state(state), m_client(client), m_panels(std::move(panels)), m_run(run)
{
    // The closure rebuilds all rows from the state at each refresh. An address that isAcceptable
    // turns down becomes an empty string, but its row stays, so the picture can still be selected
    // and deleted.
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
    const auto refreshGallery = [this] { m_galleryModel->refresh(); };
    connect(m_state, &ImageGenerationState::imageGenerationGalleryItemsChanged, this,
            refreshGallery);
    connect(m_state, &ImageGenerationState::imageGenerationSelectedGalleryIDsChanged, this,
            refreshGallery);
    connect(m_state, &ImageGenerationState::imageGenerationSelectedOutputChanged, this,
            &ImageGalleryController::selectedOutputChanged);
    // The signals report later changes only, so items already in the state need this first
    // refresh.
    m_galleryModel->refresh();
}

ImageGalleryController::~ImageGalleryController()
{
    // abort() can emit finished at once, so the handler set in downloadNext may still run from
    // here and reach m_state; the state has to outlive this controller.
    if (m_download.reply)
        m_download.reply->abort();
}

void ImageGalleryController::loadPersistedGenerations()
{
    QList<GalleryImage> items;
    for (const PersistedGeneratedImage &record : ImageGenerationDataService().loadAll())
        items.append(GalleryImage::fromRecord(record));
    // Replaces the whole list: an item present only in the state and not in the store is gone
    // afterwards.
    m_state->setImageGenerationGalleryItems(items);
}

// --- saving -------------------------------------------------------------------------------

void ImageGalleryController::downloadImages(const QList<GalleryImage> &items)
{
    // m_download holds one job, and a second start would overwrite the items and index of the
    // running one.
    if (m_state->imageGenerationIsDownloading())
        return;
    // Items without an address drop out before the count is taken: two pictures of which one has
    // no address are saved as a single file, through the file panel.
    QList<GalleryImage> kept;
    for (const GalleryImage &item : items)
        if (item.outputURL)
            kept.append(item);
    if (kept.isEmpty()) {
        m_state->setImageGenerationError(
            localized("No generated image URLs are available to download."));
        return;
    }
    // Panels given to the constructor win over the shared ones.
    const std::shared_ptr<ImageGenerationPanels> panels =
        m_panels ? m_panels : ImageGenerationPanels::shared();
    std::optional<QString> destination;
    if (kept.size() == 1)
        destination = panels->chooseSaveFile(ImageGenerationAPI::baseFileName(kept.first()) +
                                             QLatin1Char('.') +
                                             ImageGenerationAPI::fileExtension(kept.first()));
    else
        destination = panels->chooseFolder(localized("Choose Download Folder"), localized("Save"));
    // A dismissed panel ends the save quietly, before the downloading flag is set, so there is
    // nothing to undo.
    if (!destination || destination->isEmpty())
        return;
    m_state->setImageGenerationIsDownloading(true);
    // The job must be complete before downloadNext runs, which reads everything from it. For one
    // item destination is the file itself, otherwise the folder that takes the files.
    m_download = Download{kept, *destination, kept.size() == 1, 0, nullptr};
    downloadNext();
}

// Handles the picture at index next, so pictures are fetched one after another in list order. With
// three items next goes 0, 1, 2, and the call that finds 3 reports success. A failure ends the
// whole job, but files written before it stay on disk.
void ImageGalleryController::downloadNext()
{
    if (m_download.next >= m_download.items.size())
        return finishDownload(std::nullopt);
    const GalleryImage item = m_download.items.at(m_download.next);
    // Dereferenced without a check, since downloadImages kept only items that have an address.
    const QUrl url = *item.outputURL;
    // Checked for each picture just before its request, against the backend address in force at
    // that moment.
    if (!ImageGenerationAPI::isAcceptableRemoteURL(url, m_client->backendBase()))
        return finishDownload(ImageGenerationError(ImageGenerationError::Case::downloadFailed));
    QNetworkReply *reply =
        m_client->send("GET", url, QString(), QByteArray(), ImageGenerationAPI::maxImageBytes);
    m_download.reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, item] {
        reply->deleteLater();
        // A reply that is no longer the job's current one must neither write a file nor advance
        // the index.
        if (m_download.reply != reply)
            return;
        m_download.reply = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Asked before the general checks, so that an exceeded limit is reported as such and not
        // as an ordinary failure.
        if (const auto limited = ImageGenerationClient::limitError(reply))
            return finishDownload(*limited);
        // A missing status reads as 0, meaning no HTTP answer came, and the network's own text is
        // shown. An answer such as 404 also sets an error in Qt, but has a status and falls to the
        // next check, which gives the general failure instead.
        if (reply->error() != QNetworkReply::NoError && status == 0)
            return finishDownload(ImageGenerationError::other(reply->errorString()));
        if (status < 200 || status > 299)
            return finishDownload(ImageGenerationError(ImageGenerationError::Case::downloadFailed));
        if (reply->error() != QNetworkReply::NoError) // cut off: never saved as if whole
            return finishDownload(ImageGenerationError::other(reply->errorString()));
        const QByteArray bytes = ReplyLimits::body(reply);
        QString target = m_download.destination;
        if (!m_download.single) {
            // In a folder the extension follows the bytes received, and the item's own guess
            // serves only when they are not recognised. A single file keeps the name chosen in the
            // panel.
            const QString extension = ImageGenerationAPI::sniffImageExtension(bytes).value_or(
                ImageGenerationAPI::fileExtension(item));
            const QString base = ImageGenerationAPI::baseFileName(item);
            const QDir folder(m_download.destination);
            target = folder.filePath(base + QLatin1Char('.') + extension);
            // Steps past names already taken: with base.png and base-1.png present the picture
            // goes to base-2.png. Files this job wrote earlier count too, so items with equal base
            // names do not replace each other.
            for (int n = 1; QFileInfo::exists(target); ++n)
                target = folder.filePath(base + QLatin1Char('-') + QString::number(n) +
                                         QLatin1Char('.') + extension);
        }
        QString reason;
        if (!FileWriter::standard()->writeFileExplaining(target, bytes, reason))
            return finishDownload(ImageGenerationError::other(reason));
        // Advanced only after a successful write, so next also equals the number of pictures saved
        // so far.
        ++m_download.next;
        downloadNext();
    });
}

// Every started save ends here, with an error or with none for success, and this is where the
// downloading flag goes down again.
void ImageGalleryController::finishDownload(const std::optional<ImageGenerationError> &error)
{
    // Both values are read before the reset below, which empties the job they come from.
    const int count = int(m_download.items.size());
    const bool single = m_download.single;
    // Cleared before the flag changes, so a save started in response to the flag would not have
    // its new job wiped.
    m_download = Download{};
    m_state->setImageGenerationIsDownloading(false);
    if (error) {
        m_state->setImageGenerationError(error->localizedDescription());
        return;
    }
    // Success also closes the viewer if a picture is open there; after an error it stays open.
    m_state->setImageGenerationSelectedOutput(std::nullopt);
    m_state->setImageGenerationDownloadSuccessMessage(
        single ? localized("The generated image was saved successfully.")
               : QString::number(count) + QLatin1Char(' ') +
                     localized("generated images were saved successfully."));
}

// --- deleting -----------------------------------------------------------------------------

void ImageGalleryController::confirmDelete(const QSet<QUuid> &ids)
{
    // With nothing to delete the dialog is not opened at all.
    if (ids.isEmpty())
        return;
    m_state->setImageGenerationPendingGalleryDeleteIDs(ids);
    m_state->setImageGenerationShowingDeleteHistoryDialog(true);
}

void ImageGalleryController::cancelDelete()
{
    m_state->setImageGenerationPendingGalleryDeleteIDs(std::nullopt);
    m_state->setImageGenerationShowingDeleteHistoryDialog(false);
}

void ImageGalleryController::deletePendingGalleryItems()
{
    QSet<QUuid> ids;
    // IDs that were never recorded mean the whole gallery, whereas a recorded but empty set means
    // nothing and only closes the dialog.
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
    // Deleted IDs must leave the selection too, or it would name pictures that are gone. A
    // selection of A, B and C less B keeps A and C and selection mode stays on; once none remain,
    // the mode ends.
    m_state->setImageGenerationSelectedGalleryIDs(m_state->imageGenerationSelectedGalleryIDs() -
                                                  ids);
    if (m_state->imageGenerationSelectedGalleryIDs().isEmpty())
        m_state->setImageGenerationIsSelectingGallery(false);
    m_state->setImageGenerationPendingGalleryDeleteIDs(std::nullopt);
    m_state->setImageGenerationShowingDeleteHistoryDialog(false);
}

// --- the screen ---------------------------------------------------------------------------

// --- the gallery and the viewer -------------------------------------------------------------

bool ImageGalleryController::isAcceptable(const QString &url) const
{
    // Verdicts are remembered because each refresh asks again for every row. They depend on the
    // backend address, so a change of it empties the memory.
    const QUrl backend = m_client->backendBase();
    // Bounded: a gallery keeps far fewer pictures (and references) than this.
    if (backend != m_acceptableFor || m_acceptable.size() >= 8192) {
        m_acceptable.clear();
        m_acceptableFor = backend;
    }
    // Looked up by iterator, so that a remembered false is told apart from an address not yet
    // judged.
    if (const auto known = m_acceptable.constFind(url); known != m_acceptable.constEnd())
        return *known;
    const bool acceptable = ImageGenerationAPI::isShowableURL(url, backend);
    m_acceptable.insert(url, acceptable);
    return acceptable;
}

QString ImageGalleryController::stylePicture(ImageStyle::Value style)
{
    // The style's raw value doubles as the picture's file name, so changing one requires changing
    // the other.
    return QStringLiteral("qrc:/qt/qml/Lanternfox/images/assets/styles/") +
           ImageStyle::rawValue(style) + QStringLiteral(".svg");
}

QVariantMap ImageGalleryController::outputMap(const GalleryImage &item) const
{
    QVariantList references;
    for (const GalleryReferenceImage &reference : item.referenceImages) {
        const QString local = reference.localURL ? reference.localURL->toString() : QString();
        // A local address is passed on only when it names a file, and a public one only when
        // isAcceptable agrees; the other cases become empty strings.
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

QVariantMap ImageGalleryController::selectedOutput() const
{
    const std::optional<GalleryImage> &output = m_state->imageGenerationSelectedOutput();
    // An empty map stands for no open picture.
    return output ? outputMap(*output) : QVariantMap();
}

void ImageGalleryController::openGallery()
{
    m_state->setImageGenerationShowingGallery(true);
    m_state->setImageGenerationIsSelectingGallery(false);
    m_state->setImageGenerationShowingGalleryMenu(false);
}

void ImageGalleryController::toggleGallerySelection(const QString &id)
{
    // Text that is not a UUID parses to a null one and leaves the selection alone.
    const QUuid uuid(id);
    if (uuid.isNull())
        return;
    // Works on a copy and hands it back whole. remove() tells whether the ID was there: if so, the
    // toggle is done; if not, the ID is added.
    QSet<QUuid> selection = m_state->imageGenerationSelectedGalleryIDs();
    if (!selection.remove(uuid))
        selection.insert(uuid);
    m_state->setImageGenerationSelectedGalleryIDs(selection);
}

// Walks the gallery and not the set, which has no order, so the result follows the gallery and
// skips IDs it no longer holds.
QList<GalleryImage> ImageGalleryController::selectedGalleryItems() const
{
    QList<GalleryImage> items;
    for (const GalleryImage &item : m_state->imageGenerationGalleryItems())
        if (m_state->imageGenerationSelectedGalleryIDs().contains(item.id))
            items.append(item);
    return items;
}

void ImageGalleryController::cancelGallerySelection()
{
    m_state->setImageGenerationIsSelectingGallery(false);
    m_state->setImageGenerationSelectedGalleryIDs({});
}

void ImageGalleryController::downloadAll()
{
    downloadImages(m_state->imageGenerationGalleryItems());
    m_state->setImageGenerationShowingGalleryMenu(false);
}

void ImageGalleryController::deleteSelected()
{
    confirmDelete(m_state->imageGenerationSelectedGalleryIDs());
}

void ImageGalleryController::deleteAll()
{
    // The IDs are listed now, not left unset, so a picture that arrives while the dialog is open
    // is not deleted with the rest.
    QSet<QUuid> ids;
    for (const GalleryImage &item : m_state->imageGenerationGalleryItems())
        ids.insert(item.id);
    confirmDelete(ids);
    m_state->setImageGenerationShowingGalleryMenu(false);
}

// An ID that is not in the gallery leaves the viewer as it is.
void ImageGalleryController::openOutput(const QString &id)
{
    for (const GalleryImage &item : m_state->imageGenerationGalleryItems())
        if (item.id == QUuid(id))
            return m_state->setImageGenerationSelectedOutput(item);
}

void ImageGalleryController::closeOutput()
{
    m_state->setImageGenerationSelectedOutput(std::nullopt);
}

void ImageGalleryController::downloadOutput()
{
    // The job gets its own copy of the picture, so closing the viewer during the save does not
    // disturb it.
    if (const auto &output = m_state->imageGenerationSelectedOutput())
        downloadImages({*output});
}

// Brings back the inputs a picture was made from and starts a new run with them; an unknown ID
// does nothing.
void ImageGalleryController::recreateGeneration(const QString &id)
{
    std::optional<GalleryImage> item;
    for (const GalleryImage &candidate : m_state->imageGenerationGalleryItems())
        if (candidate.id == QUuid(id))
            item = candidate;
    // The open picture need not be in the gallery list, so the viewer's copy serves as a fallback.
    if (!item && m_state->imageGenerationSelectedOutput() &&
        m_state->imageGenerationSelectedOutput()->id == QUuid(id))
        item = m_state->imageGenerationSelectedOutput();
    if (!item)
        return;
    // All references are rebuilt before any input is touched: if the second of three fails, the
    // error is shown and the current prompt, style and references stay as they were.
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
    // Queued, so the run starts from the event loop after this call has returned, with all inputs
    // in place and the old error cleared.
    QMetaObject::invokeMethod(m_run, &ImageRunController::attemptGenerateImage,
                              Qt::QueuedConnection);
}
