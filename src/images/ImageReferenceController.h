#pragma once

#include "ImageGenerationError.h"
#include "ImageRowsModel.h"
#include "core/LibraryImage.h"
#include "core/ReferenceImage.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class ImageGenerationClient;
class ImageGenerationPanels;
class ImageGenerationState;
class QMimeData;

// The image screen's intake: reference images from the picker and from drops, their removal,
// and the library's sample prompts. It writes only into its ImageGenerationState. Main
// thread only; the files of a pick or a drop are checked, decoded and copied on a worker, one
// action after the other, and appended together when all of them are read, whatever screen
// shows by then.
class ImageReferenceController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the image screen's controller")
    // Reference rows: fileURL, fileName.
    Q_PROPERTY(ImageRowsModel *referencesModel READ referencesModel CONSTANT)
    // Library rows: prompt, url ("" unless safe to load).
    Q_PROPERTY(ImageRowsModel *libraryModel READ libraryModel CONSTANT)
    // A pick or a drop is being read; the form shows the loader.
    Q_PROPERTY(bool isReadingReferences READ isReadingReferences NOTIFY isReadingReferencesChanged)

public:
    // Reads the library's samples and answers later, unless context is gone by then.
    using LibraryFetch = std::function<void(
        QObject *context, std::function<void(const QList<LibraryImage> &images)> done)>;

    // No panels: the shared ones.
    ImageReferenceController(ImageGenerationState *state, ImageGenerationClient *client,
                             std::shared_ptr<ImageGenerationPanels> panels,
                             LibraryFetch fetchLibrary, QObject *parent = nullptr);

    ImageRowsModel *referencesModel() const { return m_referencesModel; }
    ImageRowsModel *libraryModel() const { return m_libraryModel; }
    bool isReadingReferences() const { return m_pendingReads > 0; }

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

    // Fetches the library while it is empty. Fetches may overlap (the screen shown again
    // before an answer): each non-empty answer replaces the list, so the last one wins.
    Q_INVOKABLE void loadLibraryImagesIfNeeded();
    // A library tile: its prompt into the form, no style; references stay.
    Q_INVOKABLE void useLibraryImage(int row);

signals:
    void isReadingReferencesChanged();

private:
    struct DropItem {
        QString path;     // a dropped file
        QImage image;     // or a dropped picture
        QByteArray bytes; // or dropped picture data, decoded on the worker
        // Picture data over the size limit, refused before decoding.
        bool tooLarge = false;
    };
    // What one action's files gave: the accepted ones in order, and the last failure.
    struct ReadOutcome {
        QList<ReferenceImage> accepted;
        std::optional<ImageGenerationError> failure;
    };
    static ReadOutcome readPicked(const QStringList &paths);
    static ReadOutcome readDropped(const QList<DropItem> &items);
    static ImageGenerationOutcome<ReferenceImage> readDroppedItem(const DropItem &item);
    static ReadOutcome gather(const QList<ImageGenerationOutcome<ReferenceImage>> &outcomes);
    void startDropLoad(const QList<DropItem> &items);
    void startRead(std::function<ReadOutcome()> read, bool overLimit, bool clearWhenFine);
    void appendReferences(const QList<ReferenceImage> &accepted, bool overLimit,
                          const std::optional<QString> &failure, bool clearWhenFine);

    ImageGenerationState *m_state;
    ImageGenerationClient *m_client;
    std::shared_ptr<ImageGenerationPanels> m_panels;
    LibraryFetch m_fetchLibrary;
    ImageRowsModel *m_referencesModel;
    ImageRowsModel *m_libraryModel;
    int m_pendingReads = 0;
};
