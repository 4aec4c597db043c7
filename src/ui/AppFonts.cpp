#include "AppFonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QJSEngine>
#include <QQmlEngine>
#include <QResource>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

struct Face {
    const QString &name;
    int weight;
    const char *file;
};

const Face faces[] = {
    {AppFonts::regular, 400, "GoogleSansFlex-Regular.ttf"},
    {AppFonts::medium, 500, "GoogleSansFlex-Medium.ttf"},
    {AppFonts::semiBold, 600, "GoogleSansFlex-SemiBold.ttf"},
    {AppFonts::bold, 700, "GoogleSansFlex-Bold.ttf"},
};

// A face stored uncompressed in the resources is handed over in place, so that neither the
// font database nor the font engine keeps a copy of the file.
int addFace(const QString &path)
{
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression &&
        resource.data())
        return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
            reinterpret_cast<const char *>(resource.data()), resource.size()));
    return QFontDatabase::addApplicationFont(path);
}

// Parsing the system's configuration files is most of the font database's first use; a
// start that ends before that use still waits for the thread on the way out.
struct ConfigurationReader {
    std::thread thread;
    ~ConfigurationReader() { wait(); }
    void wait()
    {
        if (thread.joinable())
            thread.join();
    }
};

ConfigurationReader &configurationReader()
{
    static ConfigurationReader reader;
    return reader;
}

} // namespace

void AppFonts::readConfigurationAhead()
{
    ConfigurationReader &reader = configurationReader();
    if (!reader.thread.joinable())
        reader.thread = std::thread([] { FcInit(); });
}

AppFonts::AppFonts(QObject *parent) : QObject(parent) {}

AppFonts *AppFonts::instance()
{
    static AppFonts *fonts = new AppFonts;
    return fonts;
}

AppFonts *AppFonts::create(QQmlEngine *, QJSEngine *)
{
    AppFonts *fonts = instance();
    QJSEngine::setObjectOwnership(fonts, QJSEngine::CppOwnership);
    return fonts;
}

QString AppFonts::defaultDirectory()
{
    return QStringLiteral(":/lanternfox/fonts");
}

QStringList AppFonts::faceNames()
{
    QStringList names;
    for (const Face &f : faces)
        names.append(f.name);
    return names;
}

int AppFonts::weightOf(const QString &face)
{
    for (const Face &f : faces) {
        if (f.name == face)
            return f.weight;
    }
    return -1;
}

bool AppFonts::loadBundledFonts(const QString &directory)
{
    if (bundledFontsLoaded())
        return true;
    configurationReader().wait();
    const QDir dir(directory);
    QList<int> ids;
    for (const Face &f : faces) {
        const QString path = dir.filePath(QString::fromLatin1(f.file));
        // A missing file is the normal case of a build without the fonts: no warning.
        if (!QFile::exists(path))
            break;
        const int id = addFace(path);
        if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(bundledFamily)) {
            if (id >= 0)
                QFontDatabase::removeApplicationFont(id);
            break;
        }
        ids.append(id);
    }
    if (ids.size() != static_cast<qsizetype>(std::size(faces))) {
        for (int id : std::as_const(ids))
            QFontDatabase::removeApplicationFont(id);
        return false;
    }
    m_fontIds = ids;
    emit familyChanged();
    return true;
}

QString AppFonts::family() const
{
    if (bundledFontsLoaded())
        return bundledFamily;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont AppFonts::font(const QString &face, qreal size) const
{
    QFont f(family());
    const int weight = weightOf(face);
    f.setWeight(static_cast<QFont::Weight>(weight > 0 ? weight : 400));
    // Sizes are points of the layout, which are logical pixels in our views.
    const qreal points = std::isfinite(size) ? std::clamp<qreal>(size, 1.0, 1000.0) : 1.0;
    f.setPixelSize(static_cast<int>(std::lround(points)));
    return f;
}

void AppFonts::unloadForTesting()
{
    if (m_fontIds.isEmpty())
        return;
    for (int id : std::as_const(m_fontIds))
        QFontDatabase::removeApplicationFont(id);
    m_fontIds.clear();
    emit familyChanged();
}
