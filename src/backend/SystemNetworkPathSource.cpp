/*
 * Reports whether the machine has a usable network interface, through pathUpdated. Change notices,
 * or a poll timer when watching is impossible or fails, both lead to interfacesChanged, which
 * takes a whole new reading and compares it with the last one.
 */
#include "SystemNetworkPathSource.h"

#include "platform/NetworkChangeWatcher.h"

#include <QNetworkInterface>

SystemNetworkPathSource::Hooks SystemNetworkPathSource::systemHooks()
{
    Hooks hooks;
    hooks.watch = [](SystemNetworkPathSource *source) {
        auto *watcher = new NetworkChangeWatcher(source);
        // False makes start() poll instead; the watcher is deleted here, as it would otherwise
        // stay with its parent, the source.
        if (!watcher->isWatching()) {
            delete watcher;
            return false;
        }
        connect(watcher, &NetworkChangeWatcher::changed, source,
                &SystemNetworkPathSource::interfacesChanged);
        connect(watcher, &NetworkChangeWatcher::failed, source,
                &SystemNetworkPathSource::watchFailed);
        return true;
    };
    hooks.interfaces = [] {
        QList<InterfaceState> states;
        for (const QNetworkInterface &i : QNetworkInterface::allInterfaces())
            states << stateOf(i);
        return states;
    };
    return hooks;
}

SystemNetworkPathSource::SystemNetworkPathSource(Hooks hooks, QObject *parent)
    : NetworkPathSource(parent), m_hooks(std::move(hooks))
{
    m_pollTimer.setInterval(m_hooks.pollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, &SystemNetworkPathSource::interfacesChanged);
}

void SystemNetworkPathSource::start()
{
    if (m_started)
        return;
    m_started = true;
    // Watching first: a change between the first reading and the watch would go unseen.
    if (!m_hooks.watch || !m_hooks.watch(this))
        m_pollTimer.start();
    interfacesChanged();
}

void SystemNetworkPathSource::watchFailed()
{
    // Already polling, so a repeated failure changes nothing.
    if (m_pollTimer.isActive())
        return;
    m_pollTimer.start();
    interfacesChanged(); // whatever the lost notices said
}

void SystemNetworkPathSource::interfacesChanged()
{
    // Without an interfaces hook the list is empty, which reads as not usable.
    const bool usable =
        anyUsable(m_hooks.interfaces ? m_hooks.interfaces() : QList<InterfaceState>{});
    // Notices and polls often read the same state again; only a change is a new path.
    if (m_lastReading == usable)
        return;
    // Stored before the signal, so a reading triggered by a receiver compares with the new state.
    m_lastReading = usable;
    emit pathUpdated(usable);
}

// One interface must meet all the conditions by itself: a loopback with an address beside a
// running adapter without one gives false.
bool SystemNetworkPathSource::anyUsable(const QList<InterfaceState> &interfaces)
{
    for (const InterfaceState &i : interfaces)
        if (i.up && i.running && !i.loopback && i.addressCount > 0)
            return true;
    return false;
}

// The values are given by position, so their order must match the fields of InterfaceState.
SystemNetworkPathSource::InterfaceState
SystemNetworkPathSource::stateOf(const QNetworkInterface &interface)
{
    const QNetworkInterface::InterfaceFlags flags = interface.flags();
    return InterfaceState{
        flags.testFlag(QNetworkInterface::IsUp), flags.testFlag(QNetworkInterface::IsRunning),
        flags.testFlag(QNetworkInterface::IsLoopBack), int(interface.addressEntries().size())};
}
