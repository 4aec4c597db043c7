#pragma once

#include "backend/NetworkPathSource.h"

#include <QList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkInterface;

// The system's network path, read from its interfaces: at start, and again whenever the
// kernel reports a change of links, addresses or routes. Where those reports can't be had, or
// stop, the interfaces are polled instead. A reading is a path when it differs from the last
// one; the first always is.
class SystemNetworkPathSource : public NetworkPathSource {
    Q_OBJECT
public:
    struct InterfaceState {
        bool up = false;
        bool running = false;
        bool loopback = false;
        int addressCount = 0;
    };

    struct Hooks {
        // Begins reporting changes to the source's interfacesChanged() and a lost watch to its
        // watchFailed(); false when changes can't be watched.
        std::function<bool(SystemNetworkPathSource *)> watch;
        // The current interfaces.
        std::function<QList<InterfaceState>()> interfaces;
        std::chrono::milliseconds pollInterval{std::chrono::seconds(2)};
    };
    static Hooks systemHooks();

    explicit SystemNetworkPathSource(Hooks hooks = systemHooks(), QObject *parent = nullptr);

    void start() override;
    bool isPolling() const { return m_pollTimer.isActive(); }

    // Connected when an interface is up, running, not loopback and has an address.
    static bool anyUsable(const QList<InterfaceState> &interfaces);
    static InterfaceState stateOf(const QNetworkInterface &interface);

public slots:
    // The interfaces may have changed: they are read again.
    void interfacesChanged();
    // Changes are no longer reported: the interfaces are polled from now on.
    void watchFailed();

private:
    Hooks m_hooks;
    QTimer m_pollTimer;
    std::optional<bool> m_lastReading;
    bool m_started = false;
};
