#pragma once

#include "backend/NetworkPathSource.h"

#include <QList>
#include <QNetworkInformation>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkInterface;

// The system's reachability from Qt's network-information backend. When no backend can be
// loaded, or the backend does not know, the network interfaces are polled instead. Every
// backend reading is a path; a poll is one only when its reading differs from the last
// poll's (the first poll after the fallback starts always is).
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
        // A loaded backend that reports reachability, or nullptr when none can be loaded.
        std::function<QNetworkInformation *()> loadBackend;
        // The current interfaces, for the fallback.
        std::function<QList<InterfaceState>()> interfaces;
        std::chrono::milliseconds pollInterval{std::chrono::seconds(2)};
    };
    static Hooks systemHooks();

    explicit SystemNetworkPathSource(Hooks hooks = systemHooks(), QObject *parent = nullptr);

    void start() override;
    bool isPolling() const { return m_pollTimer.isActive(); }
    bool hasBackend() const { return m_backend != nullptr; }

    // Online is usable; Disconnected, Local and Site are not; Unknown has no answer.
    static std::optional<bool> satisfied(QNetworkInformation::Reachability reachability);
    // Connected when an interface is up, running, not loopback and has an address.
    static bool anyUsable(const QList<InterfaceState> &interfaces);
    static InterfaceState stateOf(const QNetworkInterface &interface);

public slots:
    // A reading of the backend: reported, or handed to the fallback when it is Unknown.
    void applyReachability(QNetworkInformation::Reachability reachability);

private:
    void startPolling();
    void poll();

    Hooks m_hooks;
    QNetworkInformation *m_backend = nullptr;
    QTimer m_pollTimer;
    std::optional<bool> m_lastPolled;
    bool m_started = false;
};
