#pragma once

#include "ImageGalleryController.h"
#include "ImageGenerationState.h"
#include "ImageReferenceController.h"
#include "ImageRowsModel.h"
#include "ImageRunController.h"
#include "ImageScreenLayout.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class ImageGenerationClient;
class ImageGenerationPanels;
class MainViewModel;
class RemoteConfigurationService;
class QJSEngine;
class QQmlEngine;

// The image screen's face for its views: it holds the screen's three parts (the run, the
// references and library, the gallery and viewer) and passes the views' calls on to them.
// Main thread only.
class ImageGenerationController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ImageGenerationState *state READ state CONSTANT)
    Q_PROPERTY(ImageRunController *run READ run CONSTANT)
    Q_PROPERTY(ImageReferenceController *references READ references CONSTANT)
    Q_PROPERTY(ImageGalleryController *gallery READ gallery CONSTANT)
    Q_PROPERTY(int maxReferenceImages READ maxReferenceImages CONSTANT)
    Q_PROPERTY(ImageRowsModel *galleryModel READ galleryModel CONSTANT)
    Q_PROPERTY(ImageRowsModel *referencesModel READ referencesModel CONSTANT)
    Q_PROPERTY(ImageRowsModel *libraryModel READ libraryModel CONSTANT)
    // Style tiles: style (the enum value), title, picture.
    Q_PROPERTY(QVariantList selectableStyles READ selectableStyles CONSTANT)
    Q_PROPERTY(QVariantMap selectedOutput READ selectedOutput NOTIFY selectedOutputChanged)
    Q_PROPERTY(bool canEnhance READ canEnhance NOTIFY formChanged)
    Q_PROPERTY(bool canClearPrompt READ canClearPrompt NOTIFY formChanged)

public:
    struct Services {
        ImageGenerationState *state = nullptr;
        MainViewModel *main = nullptr;
        ImageGenerationClient *client = nullptr;       // none: one of its own
        std::shared_ptr<ImageGenerationPanels> panels; // none: the shared panels
        // Run after each successful generation (the review hooks); the app installs them.
        std::function<void()> afterSuccess;
        QString enhanceSocketURL;                            // empty: the chat endpoint
        RemoteConfigurationService *configuration = nullptr; // none: the shared one
        // Tests: the library's read in place of the configuration's.
        ImageReferenceController::LibraryFetch fetchLibrary;
    };

    static ImageGenerationController &shared();
    static ImageGenerationController *create(QQmlEngine *, QJSEngine *);
    // Tests: the instance shared() and QML get while it lives (owned by the caller).
    static void setSharedForTesting(ImageGenerationController *controller);
    // The app's hooks for the shared controller.
    static void setSharedAfterSuccess(std::function<void()> hook);

    explicit ImageGenerationController(Services services, QObject *parent = nullptr);
    ~ImageGenerationController() override;

    ImageGenerationState *state() const { return m_state; }
    ImageGenerationClient *client() const { return m_client; }
    ImageRunController *run() const { return m_run; }
    ImageReferenceController *references() const { return m_references; }
    ImageGalleryController *gallery() const { return m_gallery; }
    int maxReferenceImages() const;

    // The run.
    Q_INVOKABLE void attemptGenerateImage() { m_run->attemptGenerateImage(); }
    Q_INVOKABLE void stopGeneration() { m_run->stopGeneration(); }
    Q_INVOKABLE void enhancePrompt() { m_run->enhancePrompt(); }
    bool canEnhance() const { return m_run->canEnhance(); }
    bool canClearPrompt() const { return m_run->canClearPrompt(); }

    // References and the library.
    ImageRowsModel *referencesModel() const { return m_references->referencesModel(); }
    ImageRowsModel *libraryModel() const { return m_references->libraryModel(); }
    Q_INVOKABLE void openImagePicker() { m_references->openImagePicker(); }
    Q_INVOKABLE void handleDroppedUrls(const QList<QUrl> &urls)
    {
        m_references->handleDroppedUrls(urls);
    }
    Q_INVOKABLE void handleDroppedImageData(const QByteArray &bytes)
    {
        m_references->handleDroppedImageData(bytes);
    }
    Q_INVOKABLE static QString droppedImageFormat(const QStringList &formats)
    {
        return ImageReferenceController::droppedImageFormat(formats);
    }
    Q_INVOKABLE void removeReferenceImage(int index) { m_references->removeReferenceImage(index); }
    Q_INVOKABLE void removeAllReferenceImages() { m_references->removeAllReferenceImages(); }
    Q_INVOKABLE void loadLibraryImagesIfNeeded() { m_references->loadLibraryImagesIfNeeded(); }
    Q_INVOKABLE void useLibraryImage(int row) { m_references->useLibraryImage(row); }

    // The gallery and the viewer.
    ImageRowsModel *galleryModel() const { return m_gallery->galleryModel(); }
    QVariantMap selectedOutput() const { return m_gallery->selectedOutput(); }
    Q_INVOKABLE void loadPersistedGenerations() { m_gallery->loadPersistedGenerations(); }
    Q_INVOKABLE void openGallery() { m_gallery->openGallery(); }
    Q_INVOKABLE void toggleGallerySelection(const QString &id)
    {
        m_gallery->toggleGallerySelection(id);
    }
    Q_INVOKABLE void cancelGallerySelection() { m_gallery->cancelGallerySelection(); }
    Q_INVOKABLE void downloadSelected() { m_gallery->downloadSelected(); }
    Q_INVOKABLE void downloadAll() { m_gallery->downloadAll(); }
    Q_INVOKABLE void deleteSelected() { m_gallery->deleteSelected(); }
    Q_INVOKABLE void deleteAll() { m_gallery->deleteAll(); }
    Q_INVOKABLE void cancelDelete() { m_gallery->cancelDelete(); }
    Q_INVOKABLE void deletePendingGalleryItems() { m_gallery->deletePendingGalleryItems(); }
    Q_INVOKABLE void openOutput(const QString &id) { m_gallery->openOutput(id); }
    Q_INVOKABLE void closeOutput() { m_gallery->closeOutput(); }
    Q_INVOKABLE void downloadOutput() { m_gallery->downloadOutput(); }
    Q_INVOKABLE void recreateGeneration(const QString &id) { m_gallery->recreateGeneration(id); }

    // The screen.
    QVariantList selectableStyles() const;
    // Shown: reload the gallery, then fetch the library while it is empty.
    Q_INVOKABLE void screenShown();
    // Left: references still being read are dropped.
    Q_INVOKABLE void screenLeft() { m_references->dropPendingReads(); }

    // Layout rules, for the views.
    Q_INVOKABLE static int galleryColumnCount(qreal width)
    {
        return ImageScreenLayout::galleryColumnCount(width);
    }
    Q_INVOKABLE static int libraryColumnCount(qreal width)
    {
        return ImageScreenLayout::libraryColumnCount(width);
    }
    Q_INVOKABLE static qreal previewSide(qreal width)
    {
        return ImageScreenLayout::previewSide(width);
    }
    Q_INVOKABLE static qreal viewerPromptHeight(qreal room, qreal textHeight)
    {
        return ImageScreenLayout::viewerPromptHeight(room, textHeight);
    }
    Q_INVOKABLE static QPointF tooltipOrigin(QSizeF size, QRectF anchor, QRectF frame)
    {
        return ImageScreenLayout::tooltipOrigin(size, anchor, frame);
    }

signals:
    // A run stored and opened its item.
    void generationSucceeded(const QUuid &id);
    void selectedOutputChanged();
    void formChanged();

private:
    ImageGenerationState *m_state;
    ImageGenerationClient *m_client;
    ImageRunController *m_run;
    ImageReferenceController *m_references;
    ImageGalleryController *m_gallery;
};
