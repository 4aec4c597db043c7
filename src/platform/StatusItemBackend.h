#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

// One item of the desktop's tray (status area): an icon with a short title and a menu.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    // The short text the item shows with its icon; empty for the icon alone.
    virtual void setTitle(const QString &title) = 0;
    virtual QString title() const = 0;
    // Where the item is on screen; empty when the tray does not say.
    virtual QRect geometry() const = 0;
};

// Makes tray items. The program's one backend is the desktop tray; tests use their own.
class StatusItemBackend {
public:
    struct Command {
        std::function<QString()> title; // read each time the menu opens
        std::function<void()> action;
    };
    struct Callbacks {
        std::function<void()> activated; // a click on the item
        QList<Command> menu;             // the item's context menu
    };

    virtual ~StatusItemBackend() = default;

    // Whether a tray is there to take an item now.
    virtual bool isAvailable() const = 0;
    // Whether one may still appear (a desktop whose tray starts after the program); false
    // where there can never be one, such as the headless platform.
    virtual bool mayBecomeAvailable() const = 0;
    // A new item in the tray, or none when no tray is available.
    virtual std::unique_ptr<StatusItem> createItem(Callbacks callbacks) = 0;
};
