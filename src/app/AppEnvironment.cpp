#include "AppEnvironment.h"

#include "platform/AppConstants.h"
#include "ui/AppFonts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickStyle>

namespace AppEnvironment {

void configureProcessEnvironment()
{
    // Qt Multimedia's default GStreamer backend cannot decode our media with Debian's packages.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

void configureApplication()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(AppConstants::appName));
    // The window caption and the desktop's task switcher show the app's name.
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(AppConstants::displayName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(AppConstants::bundleIdentifier));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(AppConstants::appVersion));
    // Our views draw their own look; the Basic style takes customisation without warnings.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    AppFonts::instance()->loadBundledFonts();
}

} // namespace AppEnvironment
