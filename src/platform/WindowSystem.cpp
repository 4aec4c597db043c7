#include "WindowSystem.h"

#include <QGuiApplication>

namespace WindowSystem {

bool isHeadless()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace WindowSystem
