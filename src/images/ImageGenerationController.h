#pragma once

#include "ImageGalleryController.h"
#include "ImageGenerationState.h"
#include "ImageReferenceController.h"
#include "ImageRunController.h"
#include "ImageScreenLayout.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class ClockTimers;
class ImageGenerationClient;
class ImageGenerationPanels;
class MainViewModel;
class RemoteConfigurationService;
class QJSEngine;
class QQmlEngine;

// The image screen's face for its views: it holds the screen's three parts (the run, the
// references and library, the gallery and viewer), which the views call directly, and keeps
// what is the screen's own: its showing, the style tiles and the layout rules.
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
    // Style tiles: style (the enum value), title, picture.
    Q_PROPERTY(QVariantList selectableStyles READ selectableStyles CONSTANT)

public:
    struct Services {
        ImageGenerationState *state = nullptr;
        MainViewModel *main = nullptr;
        ImageGenerationClient *client = nullptr;             // none: one of its own
        std::shared_ptr<ImageGenerationPanels> panels;       // none: the shared panels
        QString enhanceSocketURL;                            // empty: the chat endpoint
        RemoteConfigurationService *configuration = nullptr; // none: the shared one
        // Tests: the library's read in place of the configuration's.
        ImageReferenceController::LibraryFetch fetchLibrary;
        // When a generation is stored, and the prompt enhancement's wait; none: the system's.
        // Must outlive the controller.
        ClockTimers *clock = nullptr;
    };

    static ImageGenerationController &shared();
    static ImageGenerationController *create(QQmlEngine *, QJSEngine *);
    // Tests: the instance shared() and QML get while it lives (owned by the caller).
    static void setSharedForTesting(ImageGenerationController *controller);

    explicit ImageGenerationController(Services services, QObject *parent = nullptr);
    ~ImageGenerationController() override;

    ImageGenerationState *state() const { return m_state; }
    ImageGenerationClient *client() const { return m_client; }
    ImageRunController *run() const { return m_run; }
    ImageReferenceController *references() const { return m_references; }
    ImageGalleryController *gallery() const { return m_gallery; }
    int maxReferenceImages() const;
    QVariantList selectableStyles() const;

    // Shown: reload the gallery, then fetch the library while it is empty.
    Q_INVOKABLE void screenShown();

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

private:
    ImageGenerationState *m_state;
    ImageGenerationClient *m_client;
    ImageRunController *m_run;
    ImageReferenceController *m_references;
    ImageGalleryController *m_gallery;
};
