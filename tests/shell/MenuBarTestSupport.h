#pragma once

#include "shell/MainViewModel.h"
#include "shell/MenuBarManager.h"
#include "ui/ImageResource.h"
#include "usagecount/DudavaUsageManager.h"

#include <QImage>

// The program's own wiring of the tray item to the usage figures, for the tray tests.
inline void setupWithUsage(MenuBarManager &manager, MainViewModel *state)
{
    DudavaUsageManager &usage = DudavaUsageManager::shared();
    manager.setup(state, [&usage] { return usage.currentSessionCount(); });
    QObject::connect(&usage, &DudavaUsageManager::changed, &manager, &MenuBarManager::updateTitle,
                     Qt::UniqueConnection);
}

inline QImage appIcon()
{
    return ImageResource::render(QStringLiteral("icon"), QSize(64, 64));
}
