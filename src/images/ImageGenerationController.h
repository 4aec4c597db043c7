#pragma once

#include "ImageGenerationError.h"
#include "ImageGenerationResult.h"
#include "ImageGenerationState.h"
#include "ImageRowsModel.h"
#include "core/GalleryImage.h"
#include "core/ReferenceImage.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariantList>
#include <QVariantMap>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class ImageGenerationClient;
class ImageGenerationPanels;
class ImageGenerationState;
class MainViewModel;
class RemoteConfigurationService;
class QJSEngine;
class QMimeData;
class QNetworkReply;
class QQmlEngine;

// The image screen's actions: a run (Generate, Stop), the gallery's loading, saving and
// deleting, the intake of reference images and the prompt's enhancement. It writes only into
// its ImageGenerationState and the consent flags of MainViewModel. Main thread only.
class ImageGenerationController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ImageGenerationState *state READ state CONSTANT)
    Q_PROPERTY(int maxReferenceImages READ maxReferenceImages CONSTANT)
    // Gallery rows: id, prompt, originalPrompt, outputURL ("" unless safe to load), selected.
    Q_PROPERTY(ImageRowsModel *galleryModel READ galleryModel CONSTANT)
    // Reference rows: fileURL, fileName.
    Q_PROPERTY(ImageRowsModel *referencesModel READ referencesModel CONSTANT)
    // Library rows: prompt, url ("" unless safe to load).
    Q_PROPERTY(ImageRowsModel *libraryModel READ libraryModel CONSTANT)
    // Style tiles: style (the enum value), title, picture.
    Q_PROPERTY(QVariantList selectableStyles READ selectableStyles CONSTANT)
    // The open viewer's item: prompt, originalPrompt, outputURL, styleTitle, stylePicture,
    // references (list of {fileURL, publicURL}), canRecreate; empty while none is open.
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
    int maxReferenceImages() const;
    static constexpr const char *enhanceModel = "dudava-sonnet-4-6";
    static constexpr const char *enhanceInstruction =
        "Rewrite this image-generation prompt so it is vivid, specific, and directly useful for "
        "an image-to-image generation model.\nPreserve the user's intent. Return only the "
        "enhanced prompt text.\n\nPrompt:\n";

    // The run.
    Q_INVOKABLE void attemptGenerateImage();
    void generateImage();
    Q_INVOKABLE void stopGeneration();
    Q_INVOKABLE void loadPersistedGenerations();

    // References.
    Q_INVOKABLE void openImagePicker();
    void addImageFiles(const QStringList &paths);
    // Dropped file URLs and picture data, in drop order; loaded on a later turn.
    void handleDroppedImages(const QMimeData &data);
    Q_INVOKABLE void handleDroppedUrls(const QList<QUrl> &urls);
    // Picture bytes dragged from another program (no file behind them), in one of the formats
    // droppedImageFormat() picked.
    Q_INVOKABLE void handleDroppedImageData(const QByteArray &bytes);
    // The first picture format among a drag's formats, else empty.
    Q_INVOKABLE static QString droppedImageFormat(const QStringList &formats);
    Q_INVOKABLE void removeReferenceImage(int index);
    Q_INVOKABLE void removeAllReferenceImages();

    // Enhancement.
    Q_INVOKABLE void enhancePrompt();
    void finishPromptEnhancement();

    // Saving.
    void downloadImages(const QList<GalleryImage> &items);

    // Deleting.
    void confirmDelete(const QSet<QUuid> &ids);
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void deletePendingGalleryItems();

    // The screen.
    ImageRowsModel *galleryModel() const { return m_galleryModel; }
    ImageRowsModel *referencesModel() const { return m_referencesModel; }
    ImageRowsModel *libraryModel() const { return m_libraryModel; }
    QVariantList selectableStyles() const;
    QVariantMap selectedOutput() const;
    bool canEnhance() const;
    bool canClearPrompt() const;
    // Shown: reload the gallery, then fetch the library while it is empty.
    Q_INVOKABLE void screenShown();
    Q_INVOKABLE void loadLibraryImagesIfNeeded();
    // A library tile: its prompt into the form, no style; references stay.
    Q_INVOKABLE void useLibraryImage(int row);
    Q_INVOKABLE void openGallery();
    Q_INVOKABLE void toggleGallerySelection(const QString &id);
    QList<GalleryImage> selectedGalleryItems() const;
    Q_INVOKABLE void cancelGallerySelection();
    Q_INVOKABLE void downloadSelected() { downloadImages(selectedGalleryItems()); }
    Q_INVOKABLE void downloadAll();
    Q_INVOKABLE void deleteSelected()
    {
        confirmDelete(m_state->imageGenerationSelectedGalleryIDs());
    }
    Q_INVOKABLE void deleteAll();
    Q_INVOKABLE void openOutput(const QString &id);
    Q_INVOKABLE void closeOutput();
    Q_INVOKABLE void downloadOutput();
    // Restores the item into the form and generates again on the next turn; a stored
    // reference that can no longer be read closes the viewer and shows the error instead.
    Q_INVOKABLE void recreateGeneration(const QString &id);

    // Layout rules.
    Q_INVOKABLE static int galleryColumnCount(qreal width);
    Q_INVOKABLE static int libraryColumnCount(qreal width);
    Q_INVOKABLE static qreal previewSide(qreal width);
    // Top-left of a tooltip bubble of this size centred above the anchor (y grows downward),
    // flipped below when it leaves the frame, then kept 6 inside it (left and bottom win).
    Q_INVOKABLE static QPointF tooltipOrigin(QSizeF size, QRectF anchor, QRectF frame);

signals:
    // A run stored and opened its item.
    void generationSucceeded(const QUuid &id);
    void selectedOutputChanged();
    void formChanged();

private:
    struct DropItem {
        QString path; // a dropped file
        QImage image; // or dropped picture data
    };
    void startDropLoad(const QList<DropItem> &items);
    void loadDrop(const QList<DropItem> &items, int freePlaces);
    void appendReferences(const QList<ReferenceImage> &accepted, bool overLimit,
                          const std::optional<QString> &failure, bool clearWhenFine);
    void onRunSucceeded(quint64 token, const ImageGenerationResult &result,
                        const QStringList &urls);
    void onRunFailed(quint64 token, const ImageGenerationError &error);
    bool askForConsent();
    void downloadNext();
    void finishDownload(const std::optional<ImageGenerationError> &error);

    bool isAcceptable(const QString &url) const;
    static QString stylePicture(ImageStyle::Value style);
    QVariantMap outputMap(const GalleryImage &item) const;

    ImageGenerationState *m_state;
    ImageRowsModel *m_galleryModel = nullptr;
    ImageRowsModel *m_referencesModel = nullptr;
    ImageRowsModel *m_libraryModel = nullptr;
    MainViewModel *m_main;
    ImageGenerationClient *m_client;
    std::shared_ptr<ImageGenerationPanels> m_panels;
    std::function<void()> m_afterSuccess;
    RemoteConfigurationService *m_configuration;
    QString m_enhanceSocketURL;

    // Only the current run writes shared state; a stopped run's late return is dropped.
    quint64 m_runToken = 0;
    quint64 m_enhanceToken = 0;

    // The save in progress.
    struct Download {
        QList<GalleryImage> items;
        QString destination;
        bool single = false;
        int next = 0;
        QPointer<QNetworkReply> reply;
    } m_download;
};
