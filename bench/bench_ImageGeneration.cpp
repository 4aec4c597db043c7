// Figures for the image screen: reading a gallery of 500 stored generations with four
// references each (the work of every showing of the screen), and the intake of one 20 MB
// PNG. Prints times; never passes or fails on them.
#include "BenchEnvironment.h"
#include "images/ImageGenerationAPI.h"
#include "images/ImageGenerationController.h"
#include "images/ImageGenerationState.h"
#include "store/ImageGenerationDataService.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Reads the nanosecond count because elapsed() would round down to whole milliseconds. The timer
// keeps running, so a later call on it gives a larger figure.
double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

long maxRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, so 204800 becomes 200. It is the highest value since the
    // process started and does not fall when memory is freed.
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QGuiApplication app(argc, argv);
    environment.applicationCreated();
    // Deleted with its contents when main returns, so the file paths stored below are valid only
    // during the run.
    QTemporaryDir dir;

    // References on disk, as the local image store keeps them.
    QStringList referenceFiles;
    for (int i = 0; i < 4; ++i) {
        QImage image(1024, 1024, QImage::Format_RGB32);
        // Hues 0, 60, 120 and 180, so the four files differ in content.
        image.fill(QColor::fromHsv(i * 60, 200, 200));
        const QString path = dir.filePath(QStringLiteral("ref%1.png").arg(i));
        image.save(path);
        referenceFiles << path;
    }
    ImageGenerationDataService store;
    QElapsedTimer t;
    // The save figure covers the whole loop body: building each item, its prompt and its reference
    // ids as well as store.save.
    t.start();
    for (int n = 0; n < 500; ++n) {
        GalleryImage item;
        item.originalPrompt = QStringLiteral("A detailed prompt number %1 about a harbour").arg(n);
        item.prompt =
            ImageGenerationAPI::promptByAppendingStyle(item.originalPrompt, ImageStyle::Wood);
        item.style = ImageStyle::Wood;
        item.outputURL = QUrl(QStringLiteral("https://cdn.example/out/%1.png").arg(n));
        // Each item is dated about a second before the previous one, down to 499 s back, so
        // creation times differ.
        item.createdAt = QDateTime::currentDateTimeUtc().addSecs(-n);
        for (const QString &path : referenceFiles)
            item.referenceImages.append({QUuid::createUuid(), QUrl::fromLocalFile(path),
                                         QStringLiteral("https://cdn.example/ref.png"), QImage()});
        item.hasReferences = true;
        store.save(item.persistedRecord());
    }
    std::printf("save 500 generations (4 references each): %.1f ms\n", ms(t));

    // Declared before the controller that points to it, so it is destroyed after it.
    ImageGenerationState state(nullptr);
    ImageGenerationController::Services services;
    services.state = &state;
    ImageGenerationController controller(services);
    // Each run is printed by itself, so a costlier first load stays visible.
    for (int run = 0; run < 3; ++run) {
        t.restart();
        controller.gallery()->loadPersistedGenerations();
        std::printf("loadPersistedGenerations, 500 items, run %d: %.1f ms (gallery rows %d)\n",
                    run + 1, ms(t), state.galleryCount());
    }

    // One PNG padded to exactly the size limit.
    QImage picture(2048, 2048, QImage::Format_RGB32);
    // A single flat colour compresses to far less than the limit, which leaves room for the
    // padding.
    picture.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The zeros follow the PNG's end chunk: they add file size but no pixels.
    bytes.append(QByteArray(ImageGenerationAPI::maxReferenceFileBytes - bytes.size(), '\0'));
    const QString big = dir.filePath(QStringLiteral("big.png"));
    QFile file(big);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    // Flushes buffered bytes to disk before the intake is timed.
    file.close();
    t.restart();
    const auto outcome = ImageGenerationAPI::prepareReferenceImage(big);
    std::printf("intake of one 20 MB PNG (check, decode, copy): %.1f ms, %s\n", ms(t),
                std::holds_alternative<ReferenceImage>(outcome) ? "accepted" : "rejected");
    // A peak for the whole process, saves and gallery loads included, not for the intake alone.
    std::printf("peak memory: %ld MB\n", maxRssMB());
    return 0;
}
