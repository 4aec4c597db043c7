/*
 * Routes named notifications to callbacks held in a hash keyed by token. A post made on the
 * center's own thread calls the matching observers before it returns; one from another thread
 * queues a copy to run there. The hash has no lock, so observers must be added and removed on the
 * center's thread.
 */
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Never deleted, so the reference stays valid until the process ends. Without an application
    // object at the first call, the center stays on the calling thread.
    static NotificationCenter *center = [] {
        auto *c = new NotificationCenter;
        if (QCoreApplication::instance())
            c->moveToThread(QCoreApplication::instance()->thread());
        return c;
    }();
    return *center;
}

int NotificationCenter::addObserver(const QString &name, QObject *context, Observer observer)
{
    const int token = m_nextToken++;
    m_observers.insert(token, Entry{name, context, context != nullptr, std::move(observer)});
    if (context) {
        connect(context, &QObject::destroyed, this, [this, token] { removeObserver(token); });
    }
    return token;
}

void NotificationCenter::removeObserver(int token)
{
    m_observers.remove(token);
}

void NotificationCenter::post(const QString &name, const QVariantMap &userInfo)
{
    const Notification notification{name, userInfo};
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, notification] { deliver(notification); }, Qt::QueuedConnection);
        return;
    }
    deliver(notification);
}

void NotificationCenter::deliver(const Notification &notification)
{
    // Copy first: an observer may add or remove observers while being called.
    const QList<int> tokens = m_observers.keys();
    for (int token : tokens) {
        const auto it = m_observers.constFind(token);
        if (it == m_observers.constEnd() || it->name != notification.name)
            continue;
        // If the context dies on another thread, its removal is queued and the entry outlives it
        // for a while.
        if (it->hasContext && !it->context)
            continue;
        // The copy keeps the callback alive even if it removes its own entry while running.
        const Observer observer = it->observer;
        observer(notification);
    }
}
