#include "NetowrkChecker.h"

#include "backend/SystemNetworkPathSource.h"

NetowrkChecker::NetowrkChecker(QObject *parent)
    : NetowrkChecker(std::make_unique<SystemNetworkPathSource>(), parent)
{}

NetowrkChecker::NetowrkChecker(std::unique_ptr<NetworkPathSource> source, QObject *parent)
    : QObject(parent), m_source(source.release())
{
    m_source->setParent(this);
    // Queued: a source may report from another thread, and even a reading taken during
    // start() must reach the value only on a later turn.
    connect(m_source, &NetworkPathSource::pathUpdated, this, &NetowrkChecker::assign,
            Qt::QueuedConnection);
    m_source->start();
}

void NetowrkChecker::assign(bool satisfied)
{
    m_isConnected = satisfied;
    emit isConnectedChanged();
}
