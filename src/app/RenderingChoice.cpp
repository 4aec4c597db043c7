/*
 * Decides whether Qt Quick draws in software and how fast such frames may follow each other.
 * current() gathers the facts, the checks judge only the Facts they are given, and apply() acts on
 * the outcome through Qt's settings.
 */
#include "app/RenderingChoice.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

RenderingChoice::Facts RenderingChoice::current()
{
    Facts facts;
    facts.platformName = QGuiApplication::platformName();
    facts.quickBackend = qgetenv("QT_QUICK_BACKEND");
    facts.rhiBackend = qgetenv("QSG_RHI_BACKEND");
    facts.alwaysSoftware = qgetenv("LIBGL_ALWAYS_SOFTWARE");
    facts.galliumDriver = qgetenv("GALLIUM_DRIVER");
    // Device nodes are listed only with QDir::System; without it the list would be empty even with
    // a GPU.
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
    // Any other text counts as a yes, such as "1" or "true".
    if (!forced.isEmpty() && forced != "0" && forced != "false")
        return true;
    const QByteArray driver = facts.galliumDriver.trimmed().toLower();
    if (driver == "llvmpipe" || driver == "softpipe" || driver == "swr")
        return true;
    return !facts.hasRenderNode;
}

bool RenderingChoice::drawsWithSoftware(const Facts &facts)
{
    // prefersSoftware() says no as soon as a backend is set, so the user's own "software" needs
    // its own test.
    return facts.quickBackend.trimmed().toLower() == "software" || prefersSoftware(facts);
}

int RenderingChoice::frameIntervalMs(qreal refreshRate)
{
    // A screen that tells no rate (or an odd one) is taken as 60 Hz.
    if (!(refreshRate >= 10 && refreshRate <= 1000))
        refreshRate = 60;
    // Rounded down: 60 Hz gives 16 ms and 144 Hz gives 6.
    return qMax(1, int(1000 / refreshRate));
}

void RenderingChoice::apply()
{
    const Facts facts = current();
    if (prefersSoftware(facts))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Qt reads this once, at the first frame any window asks for; the user's value stands.
    if (drawsWithSoftware(facts) && !qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // Without a screen the rate is 0, which is taken as 60 Hz and gives 16 ms.
        qputenv("QT_QPA_UPDATE_IDLE_TIME",
                QByteArray::number(frameIntervalMs(screen ? screen->refreshRate() : 0)));
    }
}
