#pragma once

#include "StatusItemBackend.h"

#include <QImage>
#include <QString>

// Tray items on QSystemTrayIcon. A tray icon has no text beside it, so the title is painted
// onto the icon and repeated in its tooltip.
class SystemTrayStatusItemBackend : public StatusItemBackend {
public:
    bool isAvailable() const override;
    bool mayBecomeAvailable() const override;
    std::unique_ptr<StatusItem> createItem(Callbacks callbacks) override;

    // The app icon at the given size with title painted along its bottom edge; the icon
    // alone for an empty title.
    static QImage iconImage(const QString &title, int size = 64);
    // The item's tooltip: the app's name, and the title on a second line when there is one.
    static QString toolTip(const QString &title);
};
