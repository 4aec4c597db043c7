/*
 * Holds what the image screen shows and does in one QObject, readable from C++ with its full types
 * and from QML in simpler ones. C++ uses the plain getters and setters; where a type doesn't suit
 * QML, a private pair of methods converts it for the property. The reference, gallery and library
 * lists leave here for QML only as counts. Properties without WRITE, among them the generating,
 * enhancing and downloading flags, can be changed from C++ alone. A setter stores first and
 * signals afterwards, and the signals carry no value, so a listener reads the getter again.
 */
#pragma once

#include "backend/WebSocketService.h"
#include "core/GalleryImage.h"
#include "core/ImageStyle.h"
#include "core/LibraryImage.h"
#include "core/ReferenceImage.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QJSEngine;
class QQmlEngine;

// The whole state of the image screen, kept for the life of the process so a run or an
// enhancement goes on and lands here while other screens show. Every member announces its
// changes. For QML an absent optional reads as null (or -1 for the style) and is cleared by
// assigning null; id sets are lists of upper-case UUID texts. Main thread only.
class ImageGenerationState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString imageGenerationPrompt READ imageGenerationPrompt WRITE
                   setImageGenerationPrompt NOTIFY imageGenerationPromptChanged)
    Q_PROPERTY(int imageGenerationSelectedStyle READ selectedStyleForQml WRITE
                   setSelectedStyleFromQml NOTIFY imageGenerationSelectedStyleChanged)
    Q_PROPERTY(int referenceCount READ referenceCount NOTIFY imageGenerationReferenceImagesChanged)
    Q_PROPERTY(int galleryCount READ galleryCount NOTIFY imageGenerationGalleryItemsChanged)
    Q_PROPERTY(int libraryCount READ libraryCount NOTIFY imageGenerationLibraryImagesChanged)
    Q_PROPERTY(bool imageGenerationIsDropTargeted READ imageGenerationIsDropTargeted WRITE
                   setImageGenerationIsDropTargeted NOTIFY imageGenerationIsDropTargetedChanged)
    Q_PROPERTY(bool imageGenerationIsGenerating READ imageGenerationIsGenerating NOTIFY
                   imageGenerationIsGeneratingChanged)
    Q_PROPERTY(bool imageGenerationIsEnhancingPrompt READ imageGenerationIsEnhancingPrompt NOTIFY
                   imageGenerationIsEnhancingPromptChanged)
    Q_PROPERTY(bool imageGenerationIsDownloading READ imageGenerationIsDownloading NOTIFY
                   imageGenerationIsDownloadingChanged)
    Q_PROPERTY(QVariant imageGenerationError READ errorForQml WRITE setErrorFromQml NOTIFY
                   imageGenerationErrorChanged)
    Q_PROPERTY(bool imageGenerationShowingGallery READ imageGenerationShowingGallery WRITE
                   setImageGenerationShowingGallery NOTIFY imageGenerationShowingGalleryChanged)
    Q_PROPERTY(
        bool imageGenerationShowingGalleryMenu READ imageGenerationShowingGalleryMenu WRITE
            setImageGenerationShowingGalleryMenu NOTIFY imageGenerationShowingGalleryMenuChanged)
    Q_PROPERTY(
        bool imageGenerationIsSelectingGallery READ imageGenerationIsSelectingGallery WRITE
            setImageGenerationIsSelectingGallery NOTIFY imageGenerationIsSelectingGalleryChanged)
    Q_PROPERTY(QStringList imageGenerationSelectedGalleryIDs READ selectedGalleryIDsForQml NOTIFY
                   imageGenerationSelectedGalleryIDsChanged)
    Q_PROPERTY(bool imageGenerationShowingDeleteHistoryDialog READ
                   imageGenerationShowingDeleteHistoryDialog WRITE
                       setImageGenerationShowingDeleteHistoryDialog NOTIFY
                           imageGenerationShowingDeleteHistoryDialogChanged)
    Q_PROPERTY(
        bool imageGenerationShowingReferencePreview READ imageGenerationShowingReferencePreview
            WRITE setImageGenerationShowingReferencePreview NOTIFY
                imageGenerationShowingReferencePreviewChanged)
    Q_PROPERTY(
        bool hasSelectedOutput READ hasSelectedOutput NOTIFY imageGenerationSelectedOutputChanged)
    Q_PROPERTY(
        QVariant imageGenerationDownloadSuccessMessage READ downloadSuccessMessageForQml WRITE
            setDownloadSuccessMessageFromQml NOTIFY imageGenerationDownloadSuccessMessageChanged)
    Q_PROPERTY(int pendingDeleteCount READ pendingDeleteCount NOTIFY
                   imageGenerationPendingGalleryDeleteIDsChanged)

public:
    // The one instance the app and QML use.
    static ImageGenerationState &shared();
    // Called by the QML engine to obtain the singleton. It hands out the object shared() returns,
    // so QML and C++ work on the same state.
    static ImageGenerationState *create(QQmlEngine *, QJSEngine *);

    // No default parent: QML would build an instance of its own instead of asking create().
    explicit ImageGenerationState(QObject *parent);
    ~ImageGenerationState() override;

    QString imageGenerationPrompt() const { return m_prompt; }
    void setImageGenerationPrompt(const QString &prompt);
    // nullopt means that no style is chosen, which differs from the first style, whose number is
    // 0.
    std::optional<ImageStyle::Value> imageGenerationSelectedStyle() const { return m_style; }
    void setImageGenerationSelectedStyle(std::optional<ImageStyle::Value> style);
    // Refers to the live list, which the next set replaces. To change it, copy it, edit the copy
    // and pass that to the setter, as the setter is what notifies listeners.
    const QList<ReferenceImage> &imageGenerationReferenceImages() const { return m_references; }
    void setImageGenerationReferenceImages(const QList<ReferenceImage> &images);
    const QList<GalleryImage> &imageGenerationGalleryItems() const { return m_gallery; }
    void setImageGenerationGalleryItems(const QList<GalleryImage> &items);
    const QList<LibraryImage> &imageGenerationLibraryImages() const { return m_library; }
    void setImageGenerationLibraryImages(const QList<LibraryImage> &images);
    bool imageGenerationIsDropTargeted() const { return m_isDropTargeted; }
    void setImageGenerationIsDropTargeted(bool targeted);
    // QML can read this flag but not set it. It is a plain stored value: setting it neither starts
    // nor stops a run.
    bool imageGenerationIsGenerating() const { return m_isGenerating; }
    void setImageGenerationIsGenerating(bool generating);
    bool imageGenerationIsEnhancingPrompt() const { return m_isEnhancing; }
    void setImageGenerationIsEnhancingPrompt(bool enhancing);
    bool imageGenerationIsDownloading() const { return m_isDownloading; }
    void setImageGenerationIsDownloading(bool downloading);
    // An optional holding an empty text is still an error; only nullopt means there is none.
    std::optional<QString> imageGenerationError() const { return m_error; }
    void setImageGenerationError(const std::optional<QString> &error);
    bool imageGenerationShowingGallery() const { return m_showingGallery; }
    void setImageGenerationShowingGallery(bool showing);
    bool imageGenerationShowingGalleryMenu() const { return m_showingGalleryMenu; }
    void setImageGenerationShowingGalleryMenu(bool showing);
    bool imageGenerationIsSelectingGallery() const { return m_isSelectingGallery; }
    void setImageGenerationIsSelectingGallery(bool selecting);
    const QSet<QUuid> &imageGenerationSelectedGalleryIDs() const { return m_selectedGalleryIDs; }
    // Replaces the whole set; there is no call here for adding or removing a single id. The ids
    // aren't checked against the gallery items.
    void setImageGenerationSelectedGalleryIDs(const QSet<QUuid> &ids);
    bool imageGenerationShowingDeleteHistoryDialog() const { return m_showingDeleteDialog; }
    void setImageGenerationShowingDeleteHistoryDialog(bool showing);
    bool imageGenerationShowingReferencePreview() const { return m_showingReferencePreview; }
    void setImageGenerationShowingReferencePreview(bool showing);
    const std::optional<GalleryImage> &imageGenerationSelectedOutput() const { return m_output; }
    // Keeps a copy of the item, so a later change to the gallery list doesn't alter or clear the
    // output; whoever removes that item has to reset this too.
    void setImageGenerationSelectedOutput(const std::optional<GalleryImage> &output);
    // The latest run; owned here, replaced by each start and never cleared.
    QObject *imageGenerationTask() const { return m_task; }
    // Takes ownership: the task is reparented to this object and the previous one is scheduled for
    // deletion. A caller must not delete either of them or keep a bare pointer to the previous
    // one. Reparenting requires the task to live in this object's thread and not to be a widget.
    void setImageGenerationTask(QObject *task);
    // The running enhancement's connection, which the enhancement owns and closes.
    WebSocketService *imageGenerationPromptEnhanceSocket() const { return m_socket; }
    // Takes no ownership. Pass nullptr, or let the socket be destroyed, to end the association; in
    // the second case the getter turns null without a signal.
    void setImageGenerationPromptEnhanceSocket(WebSocketService *socket);
    std::optional<QString> imageGenerationDownloadSuccessMessage() const
    {
        return m_downloadMessage;
    }
    void setImageGenerationDownloadSuccessMessage(const std::optional<QString> &message);
    // Three situations are told apart: nullopt when no deletion is pending, an empty set, and a
    // set of the ids concerned.
    const std::optional<QSet<QUuid>> &imageGenerationPendingGalleryDeleteIDs() const
    {
        return m_pendingDeleteIDs;
    }
    void setImageGenerationPendingGalleryDeleteIDs(const std::optional<QSet<QUuid>> &ids);

    // The list sizes are 64-bit on 64-bit platforms and are narrowed to int, the type QML
    // properties use for whole numbers.
    int referenceCount() const { return int(m_references.size()); }
    int galleryCount() const { return int(m_gallery.size()); }
    int libraryCount() const { return int(m_library.size()); }
    bool hasSelectedOutput() const { return m_output.has_value(); }
    int pendingDeleteCount() const
    {
        // No pending deletion gives -1, an empty set 0 and three ids 3, so QML can tell "nothing
        // pending" from "pending but empty".
        return m_pendingDeleteIDs ? int(m_pendingDeleteIDs->size()) : -1;
    }

    // Static, so that other code can build id texts in exactly the form the QML properties use;
    // comparing them as strings fails if the case or the braces differ.
    static QStringList uuidTexts(const QSet<QUuid> &ids);
    static QString uuidText(const QUuid &id);

signals:
    void imageGenerationPromptChanged();
    void imageGenerationSelectedStyleChanged();
    // Also the notifier of referenceCount, so that property is announced even when a new list has
    // the same length.
    void imageGenerationReferenceImagesChanged();
    void imageGenerationGalleryItemsChanged();
    void imageGenerationLibraryImagesChanged();
    void imageGenerationIsDropTargetedChanged();
    void imageGenerationIsGeneratingChanged();
    void imageGenerationIsEnhancingPromptChanged();
    void imageGenerationIsDownloadingChanged();
    void imageGenerationErrorChanged();
    void imageGenerationShowingGalleryChanged();
    void imageGenerationShowingGalleryMenuChanged();
    void imageGenerationIsSelectingGalleryChanged();
    void imageGenerationSelectedGalleryIDsChanged();
    void imageGenerationShowingDeleteHistoryDialogChanged();
    void imageGenerationShowingReferencePreviewChanged();
    void imageGenerationSelectedOutputChanged();
    // This signal and the socket's have no QML property behind them; they can be observed from C++
    // by connecting to them.
    void imageGenerationTaskChanged();
    void imageGenerationPromptEnhanceSocketChanged();
    void imageGenerationDownloadSuccessMessageChanged();
    void imageGenerationPendingGalleryDeleteIDsChanged();

private:
    // The converters for QML can stay private, since the property code moc generates is part of
    // this class. The style travels as its enum number, and -1 stands outside that range for none.
    int selectedStyleForQml() const { return m_style ? int(*m_style) : -1; }
    void setSelectedStyleFromQml(int style);
    QVariant errorForQml() const;
    void setErrorFromQml(const QVariant &value);
    // Builds and sorts a new list on every read, so a binding that uses it repeatedly should keep
    // the result.
    QStringList selectedGalleryIDsForQml() const { return uuidTexts(m_selectedGalleryIDs); }
    QVariant downloadSuccessMessageForQml() const;
    void setDownloadSuccessMessageFromQml(const QVariant &value);

    // The values below start empty, false or absent, and nothing in this class saves or loads
    // them, so a new process begins with a blank screen.
    QString m_prompt;
    std::optional<ImageStyle::Value> m_style;
    QList<ReferenceImage> m_references;
    QList<GalleryImage> m_gallery;
    QList<LibraryImage> m_library;
    bool m_isDropTargeted = false;
    bool m_isGenerating = false;
    bool m_isEnhancing = false;
    bool m_isDownloading = false;
    std::optional<QString> m_error;
    bool m_showingGallery = false;
    bool m_showingGalleryMenu = false;
    bool m_isSelectingGallery = false;
    QSet<QUuid> m_selectedGalleryIDs;
    bool m_showingDeleteDialog = false;
    bool m_showingReferencePreview = false;
    std::optional<GalleryImage> m_output;
    // A QPointer turns null if the run is destroyed elsewhere, so neither the getter nor the
    // setter's cleanup can touch a deleted object.
    QPointer<QObject> m_task;
    // The socket belongs to someone else and may go away at any moment; the QPointer then reads as
    // null rather than dangling.
    QPointer<WebSocketService> m_socket;
    std::optional<QString> m_downloadMessage;
    // The optional around the set carries meaning of its own, so clearing the set is not the same
    // as resetting the optional.
    std::optional<QSet<QUuid>> m_pendingDeleteIDs;
};
