#include "AppEnvironment.h"

#include "app/RenderingChoice.h"
#include "platform/AppConstants.h"
#include "ui/AppFonts.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace AppEnvironment {

void configureProcessEnvironment()
{
    // Qt Multimedia's default GStreamer backend cannot decode our media with Debian's packages.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // Qt Quick sizes its atlas of small images after the screen (2048x1024, 8 MiB, for a
    // 1080p one); our icons and thumbnails fit a 512x512 one, and a full atlas falls back to
    // separate textures.
    for (const char *name : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT"}) {
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, "512");
    }
    // Our views draw their own look; the Basic style takes customisation without warnings.
    // Named here rather than through the controls' library, which then loads with the first
    // view that uses a control instead of before the first frame.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    // Views compiled at load time (debug builds) are not cached on disk: on a nearly full
    // disk the cache files Qt had begun to write crashed its type loader at the next load.
    // Release builds carry their views compiled ahead, so nothing is lost there.
    if (!qEnvironmentVariableIsSet("QML_DISABLE_DISK_CACHE"))
        qputenv("QML_DISABLE_DISK_CACHE", "1");
}

void configureApplication(BundledFonts fonts)
{
    QCoreApplication::setApplicationName(QString::fromLatin1(AppConstants::appName));
    // The window caption and the desktop's task switcher show the app's name.
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(AppConstants::displayName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(AppConstants::bundleIdentifier));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(AppConstants::appVersion));
    if (fonts == BundledFonts::LoadNow)
        AppFonts::instance()->loadBundledFonts();
    RenderingChoice::apply();
}

} // namespace AppEnvironment
