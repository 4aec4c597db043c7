#include "ImageResource.h"
#include "ui/UiLogging.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QMutex>
#include <QPainter>
#include <QQmlEngine>
#include <QSvgRenderer>
#include <memory>

namespace {

// Multi-colour artwork; everything else is a single-colour line icon.
const QStringList fullColourImages = {QStringLiteral("icon"), QStringLiteral("onBoardingBG")};

QSvgRenderer *rendererFor(const QString &name)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        const QString path = ImageResource::filePath(name);
        auto renderer = path.isEmpty() ? nullptr : std::make_shared<QSvgRenderer>(path);
        if (renderer && !renderer->isValid())
            renderer.reset();
        it = cache.insert(name, renderer);
    }
    return it->get();
}

} // namespace

ImageResource::ImageResource(QObject *parent) : QObject(parent) {}

ImageResource *ImageResource::instance()
{
    static ImageResource *resource = new ImageResource;
    return resource;
}

ImageResource *ImageResource::create(QQmlEngine *, QJSEngine *)
{
    ImageResource *resource = instance();
    QJSEngine::setObjectOwnership(resource, QJSEngine::CppOwnership);
    return resource;
}

QString ImageResource::directory()
{
    return QStringLiteral(":/qt/qml/Lanternfox/ui/assets/icons");
}

QStringList ImageResource::names()
{
    static const QStringList all = [] {
        QStringList list;
        const QStringList files =
            QDir(directory()).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
        for (const QString &file : files)
            list.append(file.chopped(4));
        return list;
    }();
    return all;
}

bool ImageResource::contains(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return false;
    // One look-up in the resource tree, not the folder's list: listing it matches a pattern
    // against every file, which the splash's icon would pay before its first frame. The
    // resources never change, and every icon asks several times: each answer is kept (names
    // can come from data, so within a bound).
    static QMutex lock;
    static QHash<QString, bool> known;
    const QMutexLocker locked(&lock);
    auto it = known.constFind(name);
    if (it == known.cend()) {
        if (known.size() >= 4096)
            known.clear();
        it = known.insert(
            name,
            QFileInfo(directory() + QLatin1Char('/') + name + QStringLiteral(".svg")).isFile());
    }
    return *it;
}

bool ImageResource::isTemplate(const QString &name)
{
    return contains(name) && !fullColourImages.contains(name);
}

QString ImageResource::filePath(const QString &name)
{
    if (!contains(name))
        return {};
    return directory() + QLatin1Char('/') + name + QStringLiteral(".svg");
}

QImage ImageResource::render(const QString &name, const QSize &pixelSize, const QColor &tint)
{
    // Icons are drawn where they are painted, on the render thread when there is one, and a
    // list shows the same icon on every row: each drawing is kept, up to about 8 MiB.
    static QMutex lock;
    static QCache<QString, QImage> drawn(8 * 1024);
    const QMutexLocker locked(&lock);
    const QString key = name + QLatin1Char('/') + QString::number(pixelSize.width()) +
                        QLatin1Char('x') + QString::number(pixelSize.height()) + QLatin1Char('/') +
                        (tint.isValid() ? QString::number(quint64(tint.rgba64()), 16) : QString());
    if (const QImage *image = drawn.object(key))
        return *image;
    QSvgRenderer *renderer = rendererFor(name);
    if (!renderer || pixelSize.isEmpty())
        return {};
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(pixelSize)));
    if (tint.isValid() && isTemplate(name)) {
        // Keep the drawing's coverage, take the colour from the tint.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    painter.end();
    drawn.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

QUrl ImageResource::url(const QString &name) const
{
    if (!contains(name)) {
        qCWarning(lcUi, "ImageResource: no image named \"%s\"", qPrintable(name));
        return {};
    }
    return QUrl(QStringLiteral("qrc") + filePath(name));
}
