/*
 * Creates one low-priority pool on first use and never deletes it, so no pool destructor waits for
 * tasks at exit.
 */
#include "UtilityQueue.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>

QThreadPool &UtilityQueue::pool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setThreadPriority(QThread::LowPriority);
        // Eight ideal threads give 4; a single one gives 0, raised to 2.
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        return p;
    }();
    return *pool;
}
