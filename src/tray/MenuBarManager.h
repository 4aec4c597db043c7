#pragma once

#include "platform/StatusItemBackend.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class DudavaUsageManager;
class MainViewModel;
class RemoteConfigurationService;

// The program's tray item and the usage popover it opens. The item exists while
// "showMenuBar" is on; its title is the number of queries of the last 24 hours while
// "showPercentageInMenuBar" is on, and empty otherwise. A click opens or closes the
// 280 by 400 popover with MenuBarUsageView. Main thread only.
class MenuBarManager : public QObject {
    Q_OBJECT
public:
    using PopoverFactory = std::function<QQuickWindow *()>;

    static constexpr int popoverWidth = 280;
    static constexpr int popoverHeight = 400;
    // The popover window's name; the window searches of the application delegate skip it.
    static inline const QString popoverObjectName = QStringLiteral("menuBarStatusItemPopover");

    static MenuBarManager &shared();
    // Drops the shared instance with its item and popover (at exit, and between tests).
    static void destroyShared();

    explicit MenuBarManager(std::unique_ptr<StatusItemBackend> backend, QObject *parent = nullptr);
    ~MenuBarManager() override;

    // Keeps the state and the usage store, follows the two preferences and the 24-hour count
    // (and the remote configuration, when given) and shows or hides the item.
    void setup(MainViewModel *mainViewModel, DudavaUsageManager *usage,
               RemoteConfigurationService *configuration = nullptr);

    // Sets the item's title from the preferences and the 24-hour count.
    void updateTitle();
    // The item's action: opens the popover, or closes it when it is shown.
    void togglePopover();

    // The engine that builds the popover's view (the window's engine, so the singletons are
    // the same). Without one, and without a factory, no popover is built.
    void setPopoverEngine(QQmlEngine *engine);
    void setPopoverFactory(PopoverFactory factory);
    // What the item's menu runs for "Check for Updates…".
    void setCheckForUpdatesAction(std::function<void()> action);
    // How often to look for a tray again while the item is wanted and none is there.
    void setTrayRetryInterval(std::chrono::milliseconds interval);

    StatusItem *statusItem() const { return m_statusItem.get(); }
    QQuickWindow *popover() const { return m_popover; }
    bool isPopoverShown() const;
    bool isWaitingForTray() const { return m_trayRetry.isActive(); }
    StatusItemBackend &backend() const { return *m_backend; }

signals:
    // The item came or went.
    void statusItemChanged();

private:
    void updateVisibility(bool visible);
    void followShowMenuBar();
    QQuickWindow *makePopover();
    void placePopover();

    std::unique_ptr<StatusItemBackend> m_backend;
    std::unique_ptr<StatusItem> m_statusItem;
    QPointer<QQuickWindow> m_popover;
    QPointer<MainViewModel> m_mainViewModel;
    QPointer<DudavaUsageManager> m_usage;
    QList<QMetaObject::Connection> m_connections;
    QPointer<QQmlEngine> m_popoverEngine;
    PopoverFactory m_popoverFactory;
    std::function<void()> m_checkForUpdates;
    QTimer m_trayRetry;
};
