#include "SystemNetworkPathSource.h"

#include <QNetworkInterface>

SystemNetworkPathSource::Hooks SystemNetworkPathSource::systemHooks()
{
    Hooks hooks;
    hooks.loadBackend = []() -> QNetworkInformation * {
        // Not the default backend: that one needs NetworkManager on the system bus.
        if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            return nullptr;
        return QNetworkInformation::instance();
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
    connect(&m_pollTimer, &QTimer::timeout, this, &SystemNetworkPathSource::poll);
}

void SystemNetworkPathSource::start()
{
    if (m_started)
        return;
    m_started = true;
    m_backend = m_hooks.loadBackend ? m_hooks.loadBackend() : nullptr;
    if (!m_backend) {
        startPolling();
        return;
    }
    connect(m_backend, &QNetworkInformation::reachabilityChanged, this,
            &SystemNetworkPathSource::applyReachability);
    applyReachability(m_backend->reachability());
}

std::optional<bool>
SystemNetworkPathSource::satisfied(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Online:
        return true;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
        return false;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return std::nullopt;
}

void SystemNetworkPathSource::applyReachability(QNetworkInformation::Reachability reachability)
{
    const std::optional<bool> answer = satisfied(reachability);
    if (!answer) {
        startPolling();
        return;
    }
    m_pollTimer.stop();
    m_lastPolled.reset();
    emit pathUpdated(*answer);
}

void SystemNetworkPathSource::startPolling()
{
    if (m_pollTimer.isActive())
        return;
    m_pollTimer.start();
    poll(); // the first reading now, not one interval late
}

void SystemNetworkPathSource::poll()
{
    const bool usable =
        anyUsable(m_hooks.interfaces ? m_hooks.interfaces() : QList<InterfaceState>{});
    // Polling reads the same state again and again; only a change is a new path.
    if (m_lastPolled == usable)
        return;
    m_lastPolled = usable;
    emit pathUpdated(usable);
}

bool SystemNetworkPathSource::anyUsable(const QList<InterfaceState> &interfaces)
{
    for (const InterfaceState &i : interfaces)
        if (i.up && i.running && !i.loopback && i.addressCount > 0)
            return true;
    return false;
}

SystemNetworkPathSource::InterfaceState
SystemNetworkPathSource::stateOf(const QNetworkInterface &interface)
{
    const QNetworkInterface::InterfaceFlags flags = interface.flags();
    return InterfaceState{
        flags.testFlag(QNetworkInterface::IsUp), flags.testFlag(QNetworkInterface::IsRunning),
        flags.testFlag(QNetworkInterface::IsLoopBack), int(interface.addressEntries().size())};
}
