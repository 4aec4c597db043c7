#pragma once

#include "ImageGenerationError.h"
#include "ImageRowsModel.h"
#include "core/GalleryImage.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class ImageGenerationClient;
class ImageGenerationPanels;
class ImageGenerationState;
class ImageRunController;
class QNetworkReply;

// The image screen's gallery and viewer: loading the stored generations, selection, saving
// to disk, deleting, the open item and its regeneration. It writes only into its
// ImageGenerationState and the store. Main thread only.
class ImageGalleryController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the image screen's controller")
    // Gallery rows: id, prompt, originalPrompt, outputURL ("" unless safe to load), selected.
    Q_PROPERTY(ImageRowsModel *galleryModel READ galleryModel CONSTANT)
    // The open viewer's item: prompt, originalPrompt, outputURL, styleTitle, stylePicture,
    // references (list of {fileURL, publicURL}), full; empty while none is open.
    Q_PROPERTY(QVariantMap selectedOutput READ selectedOutput NOTIFY selectedOutputChanged)

public:
    // No panels: the shared ones. A regeneration starts through run.
    ImageGalleryController(ImageGenerationState *state, ImageGenerationClient *client,
                           std::shared_ptr<ImageGenerationPanels> panels, ImageRunController *run,
                           QObject *parent = nullptr);
    ~ImageGalleryController() override;

    ImageRowsModel *galleryModel() const { return m_galleryModel; }
    QVariantMap selectedOutput() const;
    static QString stylePicture(ImageStyle::Value style);

    Q_INVOKABLE void loadPersistedGenerations();
    Q_INVOKABLE void openGallery();
    Q_INVOKABLE void toggleGallerySelection(const QString &id);
    QList<GalleryImage> selectedGalleryItems() const;
    Q_INVOKABLE void cancelGallerySelection();

    // Saving.
    void downloadImages(const QList<GalleryImage> &items);
    Q_INVOKABLE void downloadSelected() { downloadImages(selectedGalleryItems()); }
    Q_INVOKABLE void downloadAll();

    // Deleting.
    void confirmDelete(const QSet<QUuid> &ids);
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void deleteAll();
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void deletePendingGalleryItems();

    // The viewer.
    Q_INVOKABLE void openOutput(const QString &id);
    Q_INVOKABLE void closeOutput();
    Q_INVOKABLE void downloadOutput();
    // Restores the item into the form and generates again on the next turn; a stored
    // reference that can no longer be read closes the viewer and shows the error instead.
    Q_INVOKABLE void recreateGeneration(const QString &id);

signals:
    void selectedOutputChanged();

private:
    void downloadNext();
    void finishDownload(const std::optional<ImageGenerationError> &error);
    bool isAcceptable(const QString &url) const;
    QVariantMap outputMap(const GalleryImage &item) const;

    ImageGenerationState *m_state;
    ImageGenerationClient *m_client;
    std::shared_ptr<ImageGenerationPanels> m_panels;
    ImageRunController *m_run;
    ImageRowsModel *m_galleryModel;
    // The verdicts of isAcceptable() for the backend they were given for: every change of the
    // gallery or its selection lists each picture again.
    mutable QHash<QString, bool> m_acceptable;
    mutable QUrl m_acceptableFor;

    // The save in progress.
    struct Download {
        QList<GalleryImage> items;
        QString destination;
        bool single = false;
        int next = 0;
        QPointer<QNetworkReply> reply;
    } m_download;
};
