// Figures for taking a large picture as a reference image: a 4000×3000 PNG of about 19 MB
// picked into the image form, as main-thread time and the worst frame (two passes of the
// same pick: the probe's turns would add their own cost to the time), beside the way it was done
// before (decoded whole, scaled smoothly and copied on the main thread). Prints figures; never
// passes or fails on them.
#include "BenchEnvironment.h"
#include "MainThreadProbe.h"

#include "images/ImageGenerationAPI.h"
#include "images/ImageGenerationClient.h"
#include "images/ImageGenerationState.h"
#include "images/ImageReferenceController.h"
#include "platform/ImageFileReader.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <string_view>

namespace {

// Made at run time: a gradient with noise in the low bits of every channel (four, four and
// two), which does not compress, so the file is about 19 MB as a photo's PNG is.
QString largePng(const QString &path)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 noise = random.generate();
            line[x] = qRgb(((x / 16) & 0xff) ^ int(noise & 0xf),
                           ((y / 12) & 0xff) ^ int((noise >> 8) & 0xf), int((noise >> 16) & 0x3));
        }
    }
    if (!image.save(path, "PNG"))
        return {};
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    environment.applicationCreated(); // prints the cores and the load
    std::printf("aim: at most 16.7 ms of main-thread time per pick or drop\n");
    QTemporaryDir dir;
    const QString path = largePng(dir.filePath(QStringLiteral("large.png")));
    if (path.isEmpty()) {
        std::fprintf(stderr, "the picture could not be written\n");
        return 1;
    }
    std::printf("picture: 4000x3000 PNG, %.1f MB\n", double(QFile(path).size()) / 1e6);

    MainThreadProbe probe;
    {
        probe.start();
        const QImage full = ImageFileReader::decodeFile(path);
        const QImage preview = full.scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const auto copy = ImageGenerationAPI::copyToLocalImageStore(path);
        probe.stop();
        printProbe("before: decoded whole, scaled and copied at once", probe,
                   QStringLiteral("preview %1x%2%3")
                       .arg(preview.width())
                       .arg(preview.height())
                       .arg(std::holds_alternative<QString>(copy) ? QString() : " (copy FAILED)"));
    }

    ImageGenerationState state(nullptr);
    auto *client = new ImageGenerationClient(&app);
    ImageReferenceController references(&state, client, nullptr, [](QObject *, auto) {});
    for (const char *how :
         {"after: one file picked, read on a worker", "after: four files picked at once"}) {
        const bool four = std::string_view(how).find("four") != std::string_view::npos;
        const QStringList paths = four ? QStringList{path, path, path, path} : QStringList{path};
        probe.measureWaiting([&] { state.setImageGenerationReferenceImages({}); },
                             [&] {
                                 references.addImageFiles(paths);
                                 while (references.isReadingReferences())
                                     QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                             });
        printProbe(how, probe,
                   QStringLiteral("%1 added, error: %2")
                       .arg(state.referenceCount())
                       .arg(state.imageGenerationError().value_or(QStringLiteral("none"))));
    }
    return 0;
}
