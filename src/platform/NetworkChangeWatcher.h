#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

// Tells when the kernel reports a change of links, addresses or routes (route netlink), so the
// network's state is read again only when it may have changed, and without Qt's
// network-information plugins: Qt loads every one of them, and the one that answers without
// NetworkManager on the system bus brings GLib's GIO into the process.
class NetworkChangeWatcher : public QObject {
    Q_OBJECT
public:
    // Subscribes to the kernel's notices; isWatching() is false when they can't be had.
    explicit NetworkChangeWatcher(QObject *parent = nullptr);
    // Watches the given non-blocking datagram socket instead, and owns it.
    NetworkChangeWatcher(int socket, QObject *parent);
    ~NetworkChangeWatcher() override;

    bool isWatching() const { return m_notifier != nullptr; }

signals:
    // Once for each burst of notices read together, however many it held.
    void changed();
    // Reading failed; nothing more will be reported.
    void failed();

private:
    void watch(int socket);
    void drain();
    void close();

    int m_socket = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
