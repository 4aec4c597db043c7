/*
 * Assembles the image screen from its run, reference and gallery parts and gives QML one instance
 * of the whole. The parts share one state and one client, and the gallery is also given the run.
 * C++ callers and the QML engine both come through shared(), which prefers a test instance while
 * one lives.
 */
#include "ImageGenerationController.h"

#include "ImageGenerationAPI.h"
#include "ImageGenerationClient.h"
#include "backend/RemoteConfigurationService.h"
#include "platform/ApplicationTeardown.h"
#include "shell/MainViewModel.h"

#include <QPointer>
#include <QQmlEngine>

namespace {

// A QPointer turns null when the test deletes its controller, and shared() then goes back to the
// application's instance.
QPointer<ImageGenerationController> &testingInstance()
{
    static QPointer<ImageGenerationController> instance;
    return instance;
}

} // namespace

void ImageGenerationController::setSharedForTesting(ImageGenerationController *controller)
{
    testingInstance() = controller;
}

ImageGenerationController &ImageGenerationController::shared()
{
    if (testingInstance())
        return *testingInstance();
    // Its client's network access manager has a thread of its own: it goes while the
    // application object still exists.
    static QPointer<ImageGenerationController> instance;
    // Built on first use. A deleted instance reads as null here, so a later call would build a new
    // one.
    if (!instance) {
        Services services;
        services.state = &ImageGenerationState::shared();
        services.main = &MainViewModel::shared();
        instance = new ImageGenerationController(services);
        ApplicationTeardown::deleteBeforeApplicationEnds(instance);
    }
    return *instance;
}

ImageGenerationController *ImageGenerationController::create(QQmlEngine *, QJSEngine *)
{
    ImageGenerationController *controller = &shared();
    // Without this the QML engine would own the singleton and could delete an object that shared()
    // still hands out.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

// A client made here is a child of the controller; one passed in is only pointed to, so it must
// outlive the controller's use of it.
ImageGenerationController::ImageGenerationController(Services services, QObject *parent)
    : QObject(parent), m_state(services.state),
      m_client(services.client ? services.client : new ImageGenerationClient(this))
{
    Q_ASSERT(m_state);
    m_run = new ImageRunController(m_state, services.main, m_client, services.enhanceSocketURL,
                                   services.clock, this);
    ImageReferenceController::LibraryFetch fetchLibrary = std::move(services.fetchLibrary);
    // The shared service is looked up at each fetch, not at construction. A configuration passed
    // in is captured as a plain pointer and must still exist when the library is fetched.
    if (!fetchLibrary)
        fetchLibrary = [configuration = services.configuration](QObject *context, auto done) {
            (configuration ? *configuration : RemoteConfigurationService::shared())
                .retrieveLibraryImages(context, std::move(done));
        };
    m_references = new ImageReferenceController(m_state, m_client, services.panels,
                                                std::move(fetchLibrary), this);
    m_gallery = new ImageGalleryController(m_state, m_client, services.panels, m_run, this);
}

ImageGenerationController::~ImageGenerationController() = default;

int ImageGenerationController::maxReferenceImages() const
{
    return ImageGenerationAPI::maxReferenceImages;
}

QVariantList ImageGenerationController::selectableStyles() const
{
    QVariantList styles;
    for (const ImageStyle::Value style : ImageStyle::selectableStyles())
        styles.append(QVariantMap{{"style", int(style)},
                                  {"title", ImageStyle::title(style)},
                                  {"picture", ImageGalleryController::stylePicture(style)}});
    return styles;
}

void ImageGenerationController::screenShown()
{
    m_gallery->loadPersistedGenerations();
    m_references->loadLibraryImagesIfNeeded();
}
