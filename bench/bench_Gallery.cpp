// The image gallery over 500 stored generations whose pictures the stand-in serves: the time
// from showing the gallery to its first frame (main-thread CPU and wall; its first showing,
// then the median of 7 more), then the memory once it has been scrolled to the end and every
// picture it showed on the way has loaded. The same window with an empty item beside it gives
// the base. Prints figures; never passes or fails on them.

#include "BenchEnvironment.h"
#include "BenchFigures.h"
#include "StandinMediaHost.h"
#include "StandinServer.h"

#include "images/ImageGenerationController.h"
#include "images/ImageGenerationState.h"
#include "store/ImageGenerationDataService.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <ctime>
#include <functional>

Q_IMPORT_QML_PLUGIN(LanternfoxPlugin)

namespace {

constexpr int itemCount = 500;

QByteArray png(int n)
{
    QImage image(512, 512, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct FrameCost {
    double wallMs = 0;
    double cpuMs = 0; // the main thread's
};

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs action and waits for the window's next frame: the wall time and the main thread's CPU
// time it took.
FrameCost toNextFrame(QQuickWindow &window, const std::function<void()> &action)
{
    QEventLoop loop;
    const auto connection =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    const double cpu = threadCpuMs();
    action();
    window.update();
    loop.exec();
    QObject::disconnect(connection);
    return {double(wall.nsecsElapsed()) / 1e6, threadCpuMs() - cpu};
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    environment.applicationCreated();

    StandinServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "the stand-in cannot listen\n");
        return 1;
    }
    StandinMediaHost *media = server.module<StandinMediaHost>();
    ImageGenerationDataService store;
    for (int n = 0; n < itemCount; ++n) {
        const QString name = QStringLiteral("gallery-%1.png").arg(n);
        media->put(name, png(n), "image/png");
        GalleryImage item;
        item.originalPrompt = QStringLiteral("A harbour at dawn, picture %1").arg(n);
        item.prompt = item.originalPrompt;
        QUrl url = server.httpBase();
        url.setPath(StandinMediaHost::path(name));
        item.outputURL = url;
        item.createdAt = QDateTime::currentDateTimeUtc().addSecs(-n);
        store.save(item.persistedRecord());
    }

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    window.resize(1100, 760);
    window.show();
    settle(300);
    const double baseMiB = BenchFigures::residentMiB();

    ImageGenerationController &controller = ImageGenerationController::shared();
    std::unique_ptr<QQuickItem> root;
    const auto show = [&] {
        controller.gallery()->loadPersistedGenerations();
        controller.gallery()->openGallery();
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/images/GalleryScreen.qml")));
        QObject *created = component.create();
        if (!created) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        root.reset(qobject_cast<QQuickItem *>(created));
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1100, 760));
    };
    // The first showing loads the screen's views; the later ones are the gallery shown again.
    // Each is left to settle (its pictures arriving) before the next.
    BenchFigures::Series firstWall, firstCpu, againWall, againCpu;
    for (int run = 0; run < BenchFigures::minimumRuns + 1; ++run) {
        if (run > 0) {
            root.reset();
            settle(300);
        }
        const BenchFigures::Load load = BenchFigures::machineLoad();
        const FrameCost cost = toNextFrame(window, show);
        (run == 0 ? firstWall : againWall).add(cost.wallMs, load);
        (run == 0 ? firstCpu : againCpu).add(cost.cpuMs, load);
        settle(300);
    }
    const double openedMiB = BenchFigures::residentMiB();

    QQuickItem *grid = findItem(root.get(), QStringLiteral("galleryGrid"));
    if (!grid) {
        std::fprintf(stderr, "no gallery grid\n");
        return 1;
    }
    // A page at a time to the end, each page's pictures given time to arrive.
    QElapsedTimer scrolling;
    scrolling.start();
    while (!grid->property("atYEnd").toBool()) {
        toNextFrame(window, [&] {
            grid->setProperty("contentY", grid->property("contentY").toReal() + grid->height());
        });
        settle(40);
    }
    settle(1500);
    const double scrolledMiB = BenchFigures::residentMiB();

    std::printf("gallery of %d stored generations, pictures 512x512 PNG from the stand-in\n",
                itemCount);
    std::printf(
        "  first frame after its first showing: %.1f ms main-thread CPU, %.1f ms wall (%s)\n",
        firstCpu.median(), firstWall.median(),
        BenchFigures::describe(BenchFigures::machineLoad()).c_str());
    std::printf("  first frame when shown again, main-thread CPU: %s\n",
                againCpu.text("ms").c_str());
    std::printf("  first frame when shown again, wall:            %s\n",
                againWall.text("ms").c_str());
    std::printf("  scrolled to the end in %.0f ms; pictures requested: %d\n",
                double(scrolling.elapsed()), media->requestCount());
    std::printf("  memory: window alone %.1f MiB, gallery shown %.1f MiB, scrolled to the end "
                "%.1f MiB (+%.1f MiB over the window)\n",
                baseMiB, openedMiB, scrolledMiB, scrolledMiB - baseMiB);
    std::printf("SUMMARY gallery: first frame %.1f ms main-thread CPU at its first showing, "
                "median %.1f ms shown again (aim <= 150 ms), memory after scrolling +%.1f MiB\n",
                firstCpu.median(), againCpu.median(), scrolledMiB - baseMiB);
    root.reset();
    return 0;
}
