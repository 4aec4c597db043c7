/*
 * Keeps the times of chat queries in memory and derives two rolling counts from them. recordQuery
 * and resetForTesting change the list and then call recomputeUsage, the one place that sets the
 * counts and sends the signals. A query that grows too old therefore stays counted until the next
 * recompute.
 */
#include "DudavaUsageManager.h"

#include "platform/AppConstants.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJSEngine>
#include <QUrl>

DudavaUsageManager &DudavaUsageManager::shared()
{
    static DudavaUsageManager *instance = [] {
        auto *manager = new DudavaUsageManager;
        // The first call may come from another thread; the object is moved so that its queued
        // signals and slots run on the application's thread.
        if (auto *app = QCoreApplication::instance())
            manager->moveToThread(app->thread());
        return manager;
    }();
    return *instance;
}

DudavaUsageManager *DudavaUsageManager::create(QQmlEngine *, QJSEngine *)
{
    DudavaUsageManager *manager = &shared();
    // Without this the QML engine could delete an object that C++ callers still use.
    QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    return manager;
}

void DudavaUsageManager::recordQuery(const QDateTime &at)
{
    m_queryTimes.append(at.isValid() ? at : QDateTime::currentDateTime());
    recomputeUsage(false);
}

void DudavaUsageManager::recomputeUsage(bool)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime dayAgo = now.addSecs(-86400);
    const QDateTime weekAgo = now.addSecs(-7 * 86400);
    int day = 0;
    int week = 0;
    for (const QDateTime &time : std::as_const(m_queryTimes)) {
        // Both limits are inclusive: a query 25 hours old counts for the week only.
        if (time >= dayAgo)
            ++day;
        if (time >= weekAgo)
            ++week;
    }
    const bool dayChanged = day != m_currentSessionCount;
    const bool weekChanged = week != m_weeklyCount;
    // Both counts are stored before the first signal, so a slot reads a matching pair.
    m_currentSessionCount = day;
    m_weeklyCount = week;
    emit changed();
    if (dayChanged)
        emit currentSessionCountChanged();
    if (weekChanged)
        emit weeklyCountChanged();
}

void DudavaUsageManager::openApp()
{
    // The program entry registers the handler of its own scheme, so this stays in-process.
    QDesktopServices::openUrl(
        QUrl(QString::fromLatin1(AppConstants::urlScheme) + QStringLiteral("://openApp")));
}

void DudavaUsageManager::resetForTesting()
{
    DudavaUsageManager &manager = shared();
    manager.m_queryTimes.clear();
    manager.recomputeUsage(false);
}
