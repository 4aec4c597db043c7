/*
 * Takes picked files, dropped items and library entries into the image screen's state. Picks and
 * drops share one path: the free places are counted, the surplus is cut off, startRead reads the
 * rest on a background thread, and appendReferences puts the results into the state on the main
 * thread. The limit is checked again there, because other reads may have landed in between. The
 * reading functions are static and touch neither controller nor state. Row models for QML are
 * rebuilt from the state whenever its lists change, and library entries only set the prompt and
 * clear the style.
 */
#include "ImageReferenceController.h"

#include "ImageGenerationAPI.h"
#include "ImageGenerationClient.h"
#include "ImageGenerationPanels.h"
#include "ImageGenerationState.h"
#include "shell/LanguageHandler.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

// Reads each item on a worker of its own beside the calling one, leaving a core to the
// window; with two cores or fewer they are read one after the other.
template <typename Item, typename Read>
QList<ImageGenerationOutcome<ReferenceImage>> readEach(const QList<Item> &items, Read read)
{
    // First asked for on a reading thread, so it has no parent; it lives as long as the program.
    static QThreadPool *const helpers = [] {
        // A pool apart from the single reading thread, which takes items itself. With 8 cores
        // there are 6 helpers and the reading thread, 7 in all, leaving one core free; with 3
        // cores there is one helper.
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 2));
        return pool;
    }();
    if (items.size() < 2 || QThread::idealThreadCount() <= 2) {
        QList<ImageGenerationOutcome<ReferenceImage>> outcomes;
        for (const Item &item : items)
            outcomes.append(read(item));
        return outcomes;
    }
    // Blocks until all items are read and returns the outcomes in the order of the items, so
    // references keep the order in which they were picked.
    return QtConcurrent::blockingMapped<QList<ImageGenerationOutcome<ReferenceImage>>>(helpers,
                                                                                       items, read);
}

// The text is looked up with its %d still in place and the number is put in afterwards. The lookup
// key must therefore keep the %d, and so must each translation if the number is to appear.
QString withLimit(const char *english)
{
    return LanguageHandler::localized(QString::fromUtf8(english))
        .replace(QLatin1String("%d"), QString::number(ImageGenerationAPI::maxReferenceImages));
}

} // namespace

ImageReferenceController::ImageReferenceController(ImageGenerationState *state,
                                                   ImageGenerationClient *client,
                                                   std::shared_ptr<ImageGenerationPanels> panels,
                                                   LibraryFetch fetchLibrary, QObject *parent)
    : QObject(parent), m_state(state), m_client(client), m_panels(std::move(panels)),
      m_fetchLibrary(std::move(fetchLibrary))
{
    // The role names given here must match the keys of the rows built below. The rows are produced
    // from the state on demand, so the model needs no list of its own kept in step by this class.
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
            // An entry whose address fails the check keeps its row with an empty url. Dropping the
            // row would shift the later ones, and useLibraryImage() takes a row number as an index
            // into the state's list.
            for (const LibraryImage &image : m_state->imageGenerationLibraryImages())
                rows.append(
                    {{"prompt", image.prompt},
                     {"url", ImageGenerationAPI::isShowableURL(image.url, m_client->backendBase())
                                 ? image.url
                                 : QString()}});
            return rows;
        },
        this);
    connect(m_state, &ImageGenerationState::imageGenerationReferenceImagesChanged, this,
            [this] { m_referencesModel->refresh(); });
    connect(m_state, &ImageGenerationState::imageGenerationLibraryImagesChanged, this,
            [this] { m_libraryModel->refresh(); });
    // The state may already hold references and library images from before this controller
    // existed, and no signal will come for those.
    m_referencesModel->refresh();
    m_libraryModel->refresh();
}

void ImageReferenceController::openImagePicker()
{
    // Checked before the dialog opens, so nobody picks files that can't be added. addImageFiles()
    // checks again, as the modal dialog runs an event loop in which an earlier read may land.
    if (m_state->referenceCount() >= ImageGenerationAPI::maxReferenceImages) {
        m_state->setImageGenerationError(withLimit("You can add up to %d reference images."));
        return;
    }
    const QStringList chosen =
        (m_panels ? m_panels : ImageGenerationPanels::shared())->chooseImageFiles();
    if (!chosen.isEmpty())
        addImageFiles(chosen);
}

void ImageReferenceController::addImageFiles(const QStringList &paths)
{
    if (m_state->referenceCount() >= ImageGenerationAPI::maxReferenceImages) {
        m_state->setImageGenerationError(withLimit("You can add up to %d reference images."));
        return;
    }
    // With a limit of 4 and 3 references held, two paths give free = 1: the first is read, the
    // second is dropped unread and overLimit becomes true. Reads still under way aren't counted
    // here; appendReferences() deals with those.
    const int free = ImageGenerationAPI::maxReferenceImages - m_state->referenceCount();
    startRead([taken = paths.mid(0, free)] { return readPicked(taken); }, paths.size() > free,
              true);
}

ImageReferenceController::ReadOutcome ImageReferenceController::readPicked(const QStringList &paths)
{
    // Several taken at once cost about as long as the largest where there are cores to spare.
    return gather(readEach(paths, &ImageGenerationAPI::prepareReferenceImage));
}

// Splits the outcomes without stopping at a failure, so one bad file doesn't cost the others. Of
// several failures the last one in item order is kept.
ImageReferenceController::ReadOutcome
ImageReferenceController::gather(const QList<ImageGenerationOutcome<ReferenceImage>> &outcomes)
{
    ReadOutcome read;
    for (const auto &outcome : outcomes) {
        if (const auto *error = std::get_if<ImageGenerationError>(&outcome))
            read.failure = *error;
        else
            read.accepted.append(std::get<ReferenceImage>(outcome));
    }
    return read;
}

// Queues a read and returns at once. The read function runs on another thread, so it must carry
// its own data and leave the controller and the state alone; the two flags are passed on unchanged
// to appendReferences().
void ImageReferenceController::startRead(std::function<ReadOutcome()> read, bool overLimit,
                                         bool clearWhenFine)
{
    // One action at a time, in the order they came: their references append in that order.
    static QThreadPool *const readers = [] {
        auto *pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
        return pool;
    }();
    // Signals only when the first read begins; its counterpart below signals when the last one
    // ends. With two reads queued the count goes 0, 1, 2, 1, 0 and listeners hear of it twice.
    if (m_pendingReads++ == 0)
        emit isReadingReferencesChanged();
    // Whatever screen shows by then, the references land: the list outlives the image screen.
    QPointer<ImageReferenceController> self(this);
    (void)QtConcurrent::run(readers, [read = std::move(read), self, overLimit, clearWhenFine] {
        ReadOutcome outcome = read();
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return; // the program ended meanwhile
        // Posted to the application object, whose thread is the main one, rather than to the
        // controller, which may be destroyed while the file is read. The guarded pointer is tested
        // only over there, in the thread where the controller lives, so it can't vanish between
        // the test and its use.
        QMetaObject::invokeMethod(
            app,
            [self, overLimit, clearWhenFine, outcome = std::move(outcome)] {
                if (!self)
                    return; // the controller is gone
                // The counter is raised and lowered on the main thread only, so it needs no lock.
                if (--self->m_pendingReads == 0)
                    emit self->isReadingReferencesChanged();
                const std::optional<QString> failure =
                    outcome.failure
                        ? std::optional<QString>(outcome.failure->localizedDescription())
                        : std::nullopt;
                self->appendReferences(outcome.accepted, overLimit, failure, clearWhenFine);
            },
            Qt::QueuedConnection);
    });
}

// Adds what still fits and then settles the error text. Exceeding the limit outranks a failed
// file, so only one message shows when both happened. With neither, the old error is cleared for a
// pick but left alone for a drop, which cleared it when it started.
void ImageReferenceController::appendReferences(const QList<ReferenceImage> &accepted,
                                                bool overLimit,
                                                const std::optional<QString> &failure,
                                                bool clearWhenFine)
{
    QList<ReferenceImage> list = m_state->imageGenerationReferenceImages();
    const qsizetype room = ImageGenerationAPI::maxReferenceImages - list.size();
    // A pick made while a drop loaded may have used the places the drop counted on.
    if (accepted.size() > room)
        overLimit = true;
    // If the list is already over the limit, room is negative, and mid() with a negative length
    // would return the whole list; the maximum with 0 makes it append nothing. With a limit of 4,
    // 3 held and 2 accepted, room is 1 and just the first is added.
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

// File addresses take precedence over picture data when a drop offers both. Everything needed is
// taken out of the mime data here, before the background read starts. An address that isn't a
// local file becomes an item with an empty path, which later ends as an unreadable image instead
// of being skipped silently.
void ImageReferenceController::handleDroppedImages(const QMimeData &data)
{
    QList<DropItem> items;
    if (data.hasUrls()) {
        for (const QUrl &url : data.urls())
            items.append(DropItem{url.isLocalFile() ? url.toLocalFile() : QString(), {}, {}});
    } else if (data.hasImage()) {
        items.append(DropItem{{}, qvariant_cast<QImage>(data.imageData()), {}});
    }
    if (!items.isEmpty())
        startDropLoad(items);
}

void ImageReferenceController::handleDroppedUrls(const QList<QUrl> &urls)
{
    QList<DropItem> items;
    for (const QUrl &url : urls)
        items.append(DropItem{url.isLocalFile() ? url.toLocalFile() : QString(), {}, {}});
    if (!items.isEmpty())
        startDropLoad(items);
}

void ImageReferenceController::handleDroppedImageData(const QByteArray &bytes)
{
    // Bounded like a picked file, whose size is checked before it is decoded; an unreadable
    // picture ends in the intake's own error.
    if (bytes.size() > ImageGenerationAPI::maxReferenceFileBytes)
        return startDropLoad({DropItem{{}, {}, {}, true}});
    startDropLoad({DropItem{{}, {}, bytes, false}});
}

// Gives the first image type in the order offered, or a null string when there is none.
QString ImageReferenceController::droppedImageFormat(const QStringList &formats)
{
    for (const QString &format : formats) {
        if (format.startsWith(QLatin1String("image/")))
            return format;
    }
    return {};
}

void ImageReferenceController::startDropLoad(const QList<DropItem> &items)
{
    if (m_state->referenceCount() >= ImageGenerationAPI::maxReferenceImages) {
        m_state->setImageGenerationError(withLimit("You can add up to %d reference images."));
        return;
    }
    // Cleared at the start, with false passed below as clearWhenFine. An error that appears while
    // the drop is being read is therefore not wiped by the drop's success.
    m_state->setImageGenerationError(std::nullopt);
    const int free = ImageGenerationAPI::maxReferenceImages - m_state->referenceCount();
    startRead([taken = items.mid(0, free)] { return readDropped(taken); }, items.size() > free,
              false);
}

ImageReferenceController::ReadOutcome
ImageReferenceController::readDropped(const QList<DropItem> &items)
{
    return gather(readEach(items, &ImageReferenceController::readDroppedItem));
}

// Runs on a reading thread. A dropped file or picture is first written to a temporary file, and
// the reference is prepared from that copy, so it doesn't depend on the dropped original staying
// in place.
ImageGenerationOutcome<ReferenceImage>
ImageReferenceController::readDroppedItem(const DropItem &item)
{
    // Starts out as the error to report if no branch below applies. A folder, a path that no
    // longer exists and an item with nothing in it all end as unreadableImage.
    ImageGenerationOutcome<QString> copy =
        ImageGenerationError(item.tooLarge ? ImageGenerationError::Case::imageTooLarge
                                           : ImageGenerationError::Case::unreadableImage);
    // Too large: no path and no picture, refused as it is.
    if (!item.path.isEmpty() && QFileInfo(item.path).isFile())
        copy = ImageGenerationAPI::copyToTemporaryFile(item.path);
    else if (!item.image.isNull())
        copy = ImageGenerationAPI::writeTemporaryPng(item.image);
    else if (!item.bytes.isEmpty())
        copy = ImageGenerationAPI::writeTemporaryPng(QImage::fromData(item.bytes));
    if (const auto *error = std::get_if<ImageGenerationError>(&copy))
        return *error;
    return ImageGenerationAPI::prepareReferenceImage(std::get<QString>(copy));
}

void ImageReferenceController::removeReferenceImage(int index)
{
    QList<ReferenceImage> list = m_state->imageGenerationReferenceImages();
    // A row number from the screen may be out of date after the list has changed, so one outside
    // the list is ignored.
    if (index < 0 || index >= list.size())
        return;
    list.removeAt(index);
    m_state->setImageGenerationReferenceImages(list);
}

void ImageReferenceController::removeAllReferenceImages()
{
    m_state->setImageGenerationReferenceImages({});
}

// --- the library --------------------------------------------------------------------------

void ImageReferenceController::loadLibraryImagesIfNeeded()
{
    if (!m_state->imageGenerationLibraryImages().isEmpty())
        return;
    // An empty answer is not stored, so the next call tries again. Nothing marks a fetch as
    // running: calls made before the first answer arrives each ask for the library anew.
    m_fetchLibrary(this, [this](const QList<LibraryImage> &images) {
        if (!images.isEmpty())
            m_state->setImageGenerationLibraryImages(images);
    });
}

// Ignored during a run and for a row outside the list. Otherwise the entry's prompt replaces the
// current one entirely, and the chosen style is cleared so that the prompt stands alone.
void ImageReferenceController::useLibraryImage(int row)
{
    if (m_state->imageGenerationIsGenerating() || row < 0 ||
        row >= m_state->imageGenerationLibraryImages().size())
        return;
    m_state->setImageGenerationPrompt(m_state->imageGenerationLibraryImages().at(row).prompt);
    m_state->setImageGenerationSelectedStyle(std::nullopt);
}
