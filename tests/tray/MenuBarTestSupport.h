#pragma once

#include "shell/MainViewModel.h"
#include "tray/MenuBarManager.h"
#include "ui/ImageResource.h"
#include "usagecount/DudavaUsageManager.h"

#include <QImage>

// The program's own wiring of the tray item to the state and the usage figures.
inline void setupWithUsage(MenuBarManager &manager, MainViewModel *state)
{
    manager.setup(state, &DudavaUsageManager::shared());
}

inline QImage appIcon()
{
    return ImageResource::render(QStringLiteral("icon"), QSize(64, 64));
}
