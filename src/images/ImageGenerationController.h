#pragma once

#include "ImageGenerationError.h"
#include "ImageGenerationResult.h"
#include "ImageGenerationState.h"
#include "core/GalleryImage.h"
#include "core/ReferenceImage.h"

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

public:
    struct Services {
        ImageGenerationState *state = nullptr;
        MainViewModel *main = nullptr;
        ImageGenerationClient *client = nullptr;       // none: one of its own
        std::shared_ptr<ImageGenerationPanels> panels; // none: the shared panels
        // Run after each successful generation (the review hooks); the app installs them.
        std::function<void()> afterSuccess;
        QString enhanceSocketURL; // empty: the chat endpoint
    };

    static ImageGenerationController &shared();
    static ImageGenerationController *create(QQmlEngine *, QJSEngine *);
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

signals:
    // A run stored and opened its item.
    void generationSucceeded(const QUuid &id);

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

    ImageGenerationState *m_state;
    MainViewModel *m_main;
    ImageGenerationClient *m_client;
    std::shared_ptr<ImageGenerationPanels> m_panels;
    std::function<void()> m_afterSuccess;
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
