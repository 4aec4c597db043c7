#include "MenuBarManager.h"

#include "backend/RemoteConfigurationService.h"
#include "core/SharedSlot.h"
#include "platform/SystemTrayStatusItemBackend.h"
#include "platform/WindowSystem.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "ui/ImageResource.h"
#include "usagecount/DudavaUsageManager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQuickView>
#include <QScreen>
#include <algorithm>

namespace {

using Slot = MenuBarManager *;

const QUrl popoverContent(QStringLiteral("qrc:/qt/qml/Lanternfox/tray/MenuBarUsageView.qml"));

} // namespace

MenuBarManager &MenuBarManager::shared()
{
    return *sharedSlot<Slot>([] {
        return new MenuBarManager(std::make_unique<SystemTrayStatusItemBackend>(
            [](QSize size) { return ImageResource::render(QStringLiteral("icon"), size); }));
    });
}

void MenuBarManager::destroyShared()
{
    delete sharedSlot<Slot>();
    sharedSlot<Slot>() = nullptr;
}

MenuBarManager::MenuBarManager(std::unique_ptr<StatusItemBackend> backend, QObject *parent)
    : QObject(parent), m_backend(std::move(backend))
{
    // Launch at login may start the program before the desktop's tray is up.
    m_trayRetry.setInterval(std::chrono::seconds(5));
    connect(&m_trayRetry, &QTimer::timeout, this, &MenuBarManager::followShowMenuBar);
}

MenuBarManager::~MenuBarManager()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    if (m_popover)
        m_popover->hide();
    m_statusItem.reset();
    delete m_popover;
}

void MenuBarManager::setup(MainViewModel *mainViewModel, DudavaUsageManager *usage,
                           RemoteConfigurationService *configuration)
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_mainViewModel = mainViewModel;
    m_usage = usage;

    // Only what the item shows: the two preferences and the count. Queued, so that each
    // refresh reads the values after the change that was announced.
    if (mainViewModel) {
        const Preferences *preferences = mainViewModel->preferences();
        m_connections.append(connect(preferences, &Preferences::showMenuBarChanged, this,
                                     &MenuBarManager::followShowMenuBar, Qt::QueuedConnection));
        m_connections.append(connect(preferences, &Preferences::showPercentageInMenuBarChanged,
                                     this, &MenuBarManager::updateTitle, Qt::QueuedConnection));
    }
    if (usage)
        m_connections.append(connect(usage, &DudavaUsageManager::currentSessionCountChanged, this,
                                     &MenuBarManager::updateTitle, Qt::QueuedConnection));
    if (configuration)
        m_connections.append(connect(configuration,
                                     &RemoteConfigurationService::applicationConfigChanged, this,
                                     &MenuBarManager::updateTitle, Qt::QueuedConnection));

    followShowMenuBar();
}

void MenuBarManager::followShowMenuBar()
{
    updateVisibility(m_mainViewModel && m_mainViewModel->preferences()->showMenuBar());
}

void MenuBarManager::updateVisibility(bool visible)
{
    if (!visible) {
        m_trayRetry.stop();
        if (!m_statusItem)
            return;
        // The popover goes before the item it hangs from; it is kept for the next item.
        if (m_popover)
            m_popover->hide();
        m_statusItem.reset();
        emit statusItemChanged();
        return;
    }
    if (m_statusItem)
        return;

    StatusItemBackend::Callbacks callbacks;
    callbacks.activated = [this] { togglePopover(); };
    callbacks.menu.append(
        {[] { return LanguageHandler::localized(QStringLiteral("Check for Updates…")); },
         [this] {
             if (m_checkForUpdates)
                 m_checkForUpdates();
         }});
    m_statusItem = m_backend->isAvailable() ? m_backend->createItem(std::move(callbacks)) : nullptr;
    if (!m_statusItem) {
        if (m_backend->mayBecomeAvailable() && !m_trayRetry.isActive())
            m_trayRetry.start();
        return;
    }
    m_trayRetry.stop();
    emit statusItemChanged();
    updateTitle();
}

void MenuBarManager::updateTitle()
{
    if (!m_statusItem || !m_mainViewModel || !m_usage)
        return;
    m_statusItem->setTitle(m_mainViewModel->preferences()->showPercentageInMenuBar()
                               ? QString::number(m_usage->currentSessionCount())
                               : QString());
}

bool MenuBarManager::isPopoverShown() const
{
    return m_popover && m_popover->isVisible();
}

void MenuBarManager::togglePopover()
{
    if (!m_statusItem)
        return;
    if (!m_popover)
        m_popover = makePopover();
    if (!m_popover)
        return;
    if (m_popover->isVisible()) {
        m_popover->hide();
        return;
    }
    placePopover();
    m_popover->show();
    if (!WindowSystem::isHeadless())
        m_popover->raise();
    m_popover->requestActivate();
}

QQuickWindow *MenuBarManager::makePopover()
{
    QQuickWindow *window = nullptr;
    if (m_popoverFactory) {
        window = m_popoverFactory();
    } else if (m_popoverEngine) {
        auto *view = new QQuickView(m_popoverEngine, nullptr);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setSource(popoverContent);
        window = view;
    }
    if (!window)
        return nullptr;
    window->setObjectName(popoverObjectName);
    window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->resize(popoverWidth, popoverHeight);
    window->setMinimumSize(QSize(popoverWidth, popoverHeight));
    window->setMaximumSize(QSize(popoverWidth, popoverHeight));
    // Transient: it closes once the user turns to another window.
    connect(window, &QWindow::activeChanged, window, [window] {
        if (!window->isActive() && window->property("wasActive").toBool())
            window->hide();
        window->setProperty("wasActive", window->isActive());
    });
    connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible)
            window->setProperty("wasActive", false);
    });
    return window;
}

void MenuBarManager::placePopover()
{
    // Trays often do not say where the item is; then the pointer (which just clicked it)
    // stands in. Under Wayland the desktop places the window itself.
    const QRect item = m_statusItem ? m_statusItem->geometry() : QRect();
    const QPoint anchor = item.isValid() ? item.center() : QCursor::pos();
    QScreen *screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame(0, 0, popoverWidth, popoverHeight);
    const bool hangBelow = anchor.y() < area.center().y();
    const int edge = item.isValid() ? (hangBelow ? item.bottom() + 1 : item.top()) : anchor.y();
    frame.moveTopLeft(
        QPoint(anchor.x() - popoverWidth / 2, hangBelow ? edge : edge - popoverHeight));
    frame.moveLeft(std::clamp(frame.left(), area.left(),
                              std::max(area.left(), area.right() - popoverWidth + 1)));
    frame.moveTop(std::clamp(frame.top(), area.top(),
                             std::max(area.top(), area.bottom() - popoverHeight + 1)));
    m_popover->setPosition(frame.topLeft());
}

void MenuBarManager::setPopoverEngine(QQmlEngine *engine)
{
    m_popoverEngine = engine;
}

void MenuBarManager::setPopoverFactory(PopoverFactory factory)
{
    m_popoverFactory = std::move(factory);
}

void MenuBarManager::setCheckForUpdatesAction(std::function<void()> action)
{
    m_checkForUpdates = std::move(action);
}

void MenuBarManager::setTrayRetryInterval(std::chrono::milliseconds interval)
{
    m_trayRetry.setInterval(interval);
}
