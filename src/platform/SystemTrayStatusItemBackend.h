#pragma once

#include "StatusItemBackend.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

// Tray items on QSystemTrayIcon. A tray icon has no text beside it, so the title is painted
// onto the icon and repeated in its tooltip.
class SystemTrayStatusItemBackend : public StatusItemBackend {
public:
    // Draws the app icon at a size; given by the app, which owns the artwork.
    using IconRenderer = std::function<QImage(QSize)>;

    explicit SystemTrayStatusItemBackend(IconRenderer icon = {}) : m_icon(std::move(icon)) {}

    bool isAvailable() const override;
    bool mayBecomeAvailable() const override;
    std::unique_ptr<StatusItem> createItem(Callbacks callbacks) override;

    // The icon at its own size with title painted along its bottom edge; the icon alone for
    // an empty title. A null icon gives a transparent square of the given size.
    static QImage iconImage(const QImage &icon, const QString &title, int size = 64);
    // The item's tooltip: the app's name, and the title on a second line when there is one.
    static QString toolTip(const QString &title);

private:
    IconRenderer m_icon;
};
