#include "app/RenderingChoice.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>

RenderingChoice::Facts RenderingChoice::current()
{
    Facts facts;
    facts.platformName = QGuiApplication::platformName();
    facts.quickBackend = qgetenv("QT_QUICK_BACKEND");
    facts.rhiBackend = qgetenv("QSG_RHI_BACKEND");
    facts.alwaysSoftware = qgetenv("LIBGL_ALWAYS_SOFTWARE");
    facts.galliumDriver = qgetenv("GALLIUM_DRIVER");
    facts.hasRenderNode = !QDir(QStringLiteral("/dev/dri"))
                               .entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files)
                               .isEmpty();
    return facts;
}

bool RenderingChoice::prefersSoftware(const Facts &facts)
{
    if (!facts.quickBackend.isEmpty() || !facts.rhiBackend.isEmpty())
        return false;
    // Other platform plugins pick their own way (offscreen, framebuffers).
    if (facts.platformName != QLatin1String("xcb") &&
        facts.platformName != QLatin1String("wayland"))
        return false;
    const QByteArray forced = facts.alwaysSoftware.trimmed().toLower();
    if (!forced.isEmpty() && forced != "0" && forced != "false")
        return true;
    const QByteArray driver = facts.galliumDriver.trimmed().toLower();
    if (driver == "llvmpipe" || driver == "softpipe" || driver == "swr")
        return true;
    return !facts.hasRenderNode;
}

void RenderingChoice::apply()
{
    if (prefersSoftware(current()))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
