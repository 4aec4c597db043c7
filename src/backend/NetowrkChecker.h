#pragma once

#include "backend/NetworkPathSource.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

// Whether the machine has a usable network path. False at creation; the first reading
// arrives on a later turn of the event loop. Every reading is assigned and announced, also
// an unchanged one, and only ever on this object's (the main) thread.
class NetowrkChecker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program entry creates the one reachability monitor.")
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
public:
    // Watches the system (SystemNetworkPathSource).
    explicit NetowrkChecker(QObject *parent = nullptr);
    // Watches the given source, which it owns and starts.
    explicit NetowrkChecker(std::unique_ptr<NetworkPathSource> source, QObject *parent = nullptr);

    bool isConnected() const { return m_isConnected; }
    NetworkPathSource *source() const { return m_source; }

signals:
    void isConnectedChanged();

private:
    void assign(bool satisfied);

    bool m_isConnected = false;
    NetworkPathSource *m_source;
};
