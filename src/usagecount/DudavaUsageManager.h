#pragma once

#include "UsageBucketPoint.h"
#include "UsageCalendar.h"
#include "UsageDailyUsage.h"
#include "UsageExportData.h"
#include "UsageSnapshot.h"
#include "core/RecentChat.h"
#include "platform/ClockTimers.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;
class UserDefaults;

// The usage statistics: one timestamp per chat query sent, kept 370 days (at most 50,000)
// in the standard defaults domain, with the counts of the last 24 hours and 7 days, a
// snapshot history of those counts (at most 5,000), the query buckets of the chart and the
// export, and the per-day counts of the current year. The past queries of the stored chats
// are imported once, on worker threads; the import's events join the list when it ends.
// Main thread only; the time, zone and locale come from its clock.
//
// Signals: each count's own signal when it changes; `recounted()` once at the end of every
// recount (a query, a refresh, the import's end), changed or not, since the time the counts
// and buckets run back from has moved. Everything published is current when they arrive.
class DudavaUsageManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int currentSessionCount READ currentSessionCount NOTIFY currentSessionCountChanged)
    Q_PROPERTY(int weeklyCount READ weeklyCount NOTIFY weeklyCountChanged)
    Q_PROPERTY(bool hasAnyUsageData READ hasAnyUsageData NOTIFY recounted)
    Q_PROPERTY(
        int cachedMaxDailyUsageCurrentYear READ cachedMaxDailyUsageCurrentYear NOTIFY recounted)
public:
    struct Services {
        // Where the three keys live; none: the standard domain (not the settings suite), looked
        // up at each use, since tests replace it.
        UserDefaults *defaults = nullptr;
        // Every stored chat with its conversation, newest first (empty on failure); read once,
        // for the import, on a worker thread. None: the shared store, read by workers through
        // connections of their own.
        std::function<QList<RecentChat>()> loadAllSessions;
        // The system's when none; it must outlive the manager.
        ClockTimers *clock = nullptr;

        static Services standard();
    };

    static inline const QString snapshotsStoreKey = QStringLiteral("app.usageSnapshots.v2");
    static inline const QString queryEventsStoreKey = QStringLiteral("app.queryEvents.v1");
    static inline const QString didBootstrapStoreKey =
        QStringLiteral("app.usageBootstrapFromChats.v1");
    static constexpr qint64 retentionMSecs = 31'968'000'000; // 370 days
    static constexpr int maxQueryEventCount = 50'000;
    static constexpr int maxSnapshotCount = 5'000;
    static constexpr qint64 minSnapshotIntervalMSecs = 300'000;
    static constexpr int autoRefreshIntervalMSecs = 300'000;
    static constexpr int backfillStepHours = 6;

    static DudavaUsageManager &shared();
    static DudavaUsageManager *create(QQmlEngine *, QJSEngine *);

    // Loads, imports once (off the main thread), back-fills, then refreshes later and every
    // 300 s.
    explicit DudavaUsageManager(Services services, QObject *parent = nullptr);
    ~DudavaUsageManager() override;

    int currentSessionCount() const { return m_currentSessionCount; }
    int weeklyCount() const { return m_weeklyCount; }
    const QList<UsageSnapshot> &usageSnapshots() const { return m_usageSnapshots; }
    const QList<qint64> &queryEvents() const { return m_queryEvents; }
    bool hasAnyUsageData() const;
    const QList<UsageDailyUsage> &cachedDailyUsageCurrentYear() const { return m_dailyUsage; }
    int cachedMaxDailyUsageCurrentYear() const { return int(m_maxDailyUsage); }

    // Counts one chat query sent now (tests may give the moment), stores it and recomputes.
    void recordQuery(const QDateTime &at = {});
    // Recomputes (and may record a snapshot) from the event loop, soon after this returns.
    Q_INVOKABLE void refreshUsage();
    // Recomputes both counts now; with recordSnapshot, follows the snapshot rule.
    Q_INVOKABLE void recomputeUsage(bool recordSnapshot = false);

    // The buckets of the last `hours` (hour buckets up to 24 h, day buckets up to 720 h,
    // week buckets beyond), oldest first, empty ones included, ending with now's bucket.
    QList<UsageBucketPoint> queryBuckets(int hours) const;
    UsageExportData exportUsageData() const;

    // Where the statistics and the pages that show them read the time, zone and locale, and
    // where those pages wait.
    ClockTimers &clock() const;
    // The system's when none (it must outlive this); takes effect at the next recompute.
    void setClock(ClockTimers *clock);

    // True while the one-time import runs; importFinished() follows its end.
    bool isImporting() const { return m_importing; }

    bool isAutoRefreshRunning() const { return m_autoRefresh.isActive(); }
    int autoRefreshInterval() const { return m_autoRefresh.interval(); }

    // Tests: forgets every recorded query and snapshot of the shared instance, in memory and
    // in the store (the import stays done; a running one is waited for).
    static void resetForTesting();

signals:
    void recounted();
    void currentSessionCountChanged();
    void weeklyCountChanged();
    void importFinished();

private:
    UserDefaults *defaults() const;
    void loadSnapshots();
    void loadQueryEvents();
    void bootstrapUsageFromChatsIfNeeded();
    void finishImport(const QList<qint64> &imported);
    // The steps of construction after the import.
    void settleAfterLoad();
    void backfillSnapshotsFromQueryEventsIfNeeded();
    void startAutoRefresh();
    void pruneQueryEvents(qint64 now);
    void persistQueryEvents();
    // Writes the keys marked by the persist steps of one operation in one go.
    void flushPersisted();
    void recordSnapshot(qint64 now, qint64 sessionCount, qint64 weeklyCount);
    void refreshDerivedData();
    void pruneSnapshots(qint64 now);
    void persistSnapshots();
    void setSnapshots(QList<UsageSnapshot> snapshots);
    QList<UsageBucketPoint> bucketCounts(UsageBucketUnit unit, qint64 now,
                                         const UsageCalendar &calendar) const;

    Services m_services;
    int m_currentSessionCount = 0;
    int m_weeklyCount = 0;
    QList<UsageSnapshot> m_usageSnapshots;
    QList<qint64> m_queryEvents; // ms since 1970, in order of recording
    QTimer m_autoRefresh;
    QList<UsageDailyUsage> m_dailyUsage;
    qint64 m_maxDailyUsage = 0;
    QVariantMap m_pendingWrites;
    bool m_importing = false;
};
