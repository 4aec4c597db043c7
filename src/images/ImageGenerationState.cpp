/*
 * Stores each new value of the image screen's state and announces it, for C++ callers and for QML
 * alike. Most setters hand the member, the value and its signal to publish; the references, the
 * gallery and the selected output are assigned and announced directly. Values coming from QML are
 * first translated by the FromQml methods, which then call the ordinary setter, so both routes end
 * in the same signal. The run and the socket are held differently: the state takes over the first
 * and merely points at the second.
 */
#include "ImageGenerationState.h"

#include "backend/WebSocketService.h"
#include "core/Publish.h"

#include <QQmlEngine>
#include <algorithm>

namespace {

// QML's undefined arrives as an invalid QVariant and its null as a valid one holding nullptr; both
// mean that the value is to be cleared.
bool isAbsent(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

// Built on the first call and deliberately never deleted, so no destructor runs during static
// teardown when the program exits. As a QObject it belongs to the thread of that first call, which
// therefore has to be the main one.
ImageGenerationState &ImageGenerationState::shared()
{
    static ImageGenerationState *instance = new ImageGenerationState(nullptr);
    return *instance;
}

ImageGenerationState *ImageGenerationState::create(QQmlEngine *, QJSEngine *)
{
    ImageGenerationState *state = &shared();
    // Without this the QML engine would take ownership of the singleton and delete it with itself,
    // leaving shared() with a dangling reference.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    return state;
}

ImageGenerationState::ImageGenerationState(QObject *parent) : QObject(parent) {}

ImageGenerationState::~ImageGenerationState() = default;

QString ImageGenerationState::uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QStringList ImageGenerationState::uuidTexts(const QSet<QUuid> &ids)
{
    QStringList texts;
    for (const QUuid &id : ids)
        texts << uuidText(id);
    // A QSet has no fixed order, so sorting gives the same list for the same ids on every read.
    std::sort(texts.begin(), texts.end());
    return texts;
}

void ImageGenerationState::setImageGenerationPrompt(const QString &prompt)
{
    publish(m_prompt, prompt, this, &ImageGenerationState::imageGenerationPromptChanged);
}

void ImageGenerationState::setImageGenerationSelectedStyle(std::optional<ImageStyle::Value> style)
{
    publish(m_style, style, this, &ImageGenerationState::imageGenerationSelectedStyleChanged);
}

void ImageGenerationState::setSelectedStyleFromQml(int style)
{
    // A number outside the list of styles means none: -1 clears the style, and with five styles 0
    // to 4 would be taken and 5 would clear it too. The check also keeps the cast below from
    // producing a value that is no style.
    if (style >= 0 && style < ImageStyle::allCases().size())
        setImageGenerationSelectedStyle(static_cast<ImageStyle::Value>(style));
    else
        setImageGenerationSelectedStyle(std::nullopt);
}

void ImageGenerationState::setImageGenerationReferenceImages(const QList<ReferenceImage> &images)
{
    // Announced on every call, even when the new list equals the old one, so listeners must cope
    // with a signal that changes nothing.
    m_references = images;
    emit imageGenerationReferenceImagesChanged();
}

void ImageGenerationState::setImageGenerationGalleryItems(const QList<GalleryImage> &items)
{
    m_gallery = items;
    emit imageGenerationGalleryItemsChanged();
}

void ImageGenerationState::setImageGenerationLibraryImages(const QList<LibraryImage> &images)
{
    publish(m_library, images, this, &ImageGenerationState::imageGenerationLibraryImagesChanged);
}

void ImageGenerationState::setImageGenerationIsDropTargeted(bool targeted)
{
    publish(m_isDropTargeted, targeted, this,
            &ImageGenerationState::imageGenerationIsDropTargetedChanged);
}

void ImageGenerationState::setImageGenerationIsGenerating(bool generating)
{
    publish(m_isGenerating, generating, this,
            &ImageGenerationState::imageGenerationIsGeneratingChanged);
}

void ImageGenerationState::setImageGenerationIsEnhancingPrompt(bool enhancing)
{
    publish(m_isEnhancing, enhancing, this,
            &ImageGenerationState::imageGenerationIsEnhancingPromptChanged);
}

void ImageGenerationState::setImageGenerationIsDownloading(bool downloading)
{
    publish(m_isDownloading, downloading, this,
            &ImageGenerationState::imageGenerationIsDownloadingChanged);
}

void ImageGenerationState::setImageGenerationError(const std::optional<QString> &error)
{
    publish(m_error, error, this, &ImageGenerationState::imageGenerationErrorChanged);
}

QVariant ImageGenerationState::errorForQml() const
{
    // An invalid QVariant would read as undefined in QML; wrapping nullptr makes it null, which
    // bindings can compare with.
    return m_error ? QVariant(*m_error) : QVariant::fromValue(nullptr);
}

void ImageGenerationState::setErrorFromQml(const QVariant &value)
{
    // Only null and undefined clear the error. An empty string is kept as an error with an empty
    // text.
    setImageGenerationError(isAbsent(value) ? std::nullopt
                                            : std::optional<QString>(value.toString()));
}

void ImageGenerationState::setImageGenerationShowingGallery(bool showing)
{
    publish(m_showingGallery, showing, this,
            &ImageGenerationState::imageGenerationShowingGalleryChanged);
}

void ImageGenerationState::setImageGenerationShowingGalleryMenu(bool showing)
{
    publish(m_showingGalleryMenu, showing, this,
            &ImageGenerationState::imageGenerationShowingGalleryMenuChanged);
}

void ImageGenerationState::setImageGenerationIsSelectingGallery(bool selecting)
{
    publish(m_isSelectingGallery, selecting, this,
            &ImageGenerationState::imageGenerationIsSelectingGalleryChanged);
}

void ImageGenerationState::setImageGenerationSelectedGalleryIDs(const QSet<QUuid> &ids)
{
    publish(m_selectedGalleryIDs, ids, this,
            &ImageGenerationState::imageGenerationSelectedGalleryIDsChanged);
}

void ImageGenerationState::setImageGenerationShowingDeleteHistoryDialog(bool showing)
{
    publish(m_showingDeleteDialog, showing, this,
            &ImageGenerationState::imageGenerationShowingDeleteHistoryDialogChanged);
}

void ImageGenerationState::setImageGenerationShowingReferencePreview(bool showing)
{
    publish(m_showingReferencePreview, showing, this,
            &ImageGenerationState::imageGenerationShowingReferencePreviewChanged);
}

void ImageGenerationState::setImageGenerationSelectedOutput(
    const std::optional<GalleryImage> &output)
{
    m_output = output;
    emit imageGenerationSelectedOutputChanged();
}

void ImageGenerationState::setImageGenerationTask(QObject *task)
{
    // Setting the current run again must stop here, or the code below would schedule that same
    // object for deletion.
    if (m_task == task)
        return;
    QObject *previous = m_task;
    m_task = task;
    if (task)
        task->setParent(this);
    // Deleted through the event loop rather than at once, because the replacement may be set from
    // within a call or signal of the previous run. m_task already points at the new run by then,
    // so listeners never read the old one from here.
    if (previous)
        previous->deleteLater();
    emit imageGenerationTaskChanged();
}

void ImageGenerationState::setImageGenerationPromptEnhanceSocket(WebSocketService *socket)
{
    if (m_socket == socket)
        return;
    // Unlike the run, the socket is neither reparented nor deleted; replacing it just moves the
    // pointer.
    m_socket = socket;
    emit imageGenerationPromptEnhanceSocketChanged();
}

void ImageGenerationState::setImageGenerationDownloadSuccessMessage(
    const std::optional<QString> &message)
{
    publish(m_downloadMessage, message, this,
            &ImageGenerationState::imageGenerationDownloadSuccessMessageChanged);
}

QVariant ImageGenerationState::downloadSuccessMessageForQml() const
{
    return m_downloadMessage ? QVariant(*m_downloadMessage) : QVariant::fromValue(nullptr);
}

void ImageGenerationState::setDownloadSuccessMessageFromQml(const QVariant &value)
{
    setImageGenerationDownloadSuccessMessage(
        isAbsent(value) ? std::nullopt : std::optional<QString>(value.toString()));
}

void ImageGenerationState::setImageGenerationPendingGalleryDeleteIDs(
    const std::optional<QSet<QUuid>> &ids)
{
    publish(m_pendingDeleteIDs, ids, this,
            &ImageGenerationState::imageGenerationPendingGalleryDeleteIDsChanged);
}
