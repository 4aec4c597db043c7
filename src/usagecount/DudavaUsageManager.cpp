/*
 * Records the time of each query and turns the list into rolling day and week counts, daily totals
 * for the current year, chart buckets and export tables. Construction loads the stored lists,
 * imports timestamps from the chats once on a worker thread, and then settles by backfilling,
 * writing and recounting. A new query, a timer tick and a refresh all pass through
 * recomputeUsage(), which refreshes the derived data, publishes the counts, records a snapshot,
 * writes what is pending and emits recounted(). Writes collect in m_pendingWrites until
 * flushPersisted() hands them over together, so a persist call alone stores nothing.
 */
#include "DudavaUsageManager.h"

#include "UsageChatImport.h"

#include "core/Publish.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QHash>
#include <QJSEngine>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

// Bucket keys: the start instant for hours, the local date's Julian day for days and weeks
// (one zone lookup per timestamp instead of one midnight search).
qint64 bucketKey(const UsageCalendar &calendar, UsageBucketUnit unit, qint64 msecs)
{
    switch (unit) {
    case UsageBucketUnit::Hour:
        return calendar.startOfHour(msecs);
    case UsageBucketUnit::Day:
        return calendar.localJulianDay(msecs);
    case UsageBucketUnit::Week:
        return calendar.weekStartDate(calendar.localDate(msecs)).toJulianDay();
    }
    return msecs;
}

// Has to agree with bucketKey() for the timestamps inside the bucket, or walkBuckets() would look
// up the wrong key and show 0.
qint64 keyOfBucketStart(const UsageCalendar &calendar, UsageBucketUnit unit, qint64 start)
{
    return unit == UsageBucketUnit::Hour ? start : calendar.localDate(start).toJulianDay();
}

// Visits each bucket from first to last, both included, so gaps show up as zeros: counts at 10:00
// and 12:00 give three points, with 11:00 at 0. Both bounds have to be bucket starts.
QList<UsageBucketPoint> walkBuckets(const UsageCalendar &calendar, UsageBucketUnit unit,
                                    qint64 first, qint64 last, const QHash<qint64, qint64> &counts)
{
    QList<UsageBucketPoint> points;
    qint64 start = first;
    while (start <= last) {
        points.append({start, counts.value(keyOfBucketStart(calendar, unit, start), 0)});
        const qint64 next = calendar.nextBucket(unit, start);
        if (next <= start)
            break; // the calendar gave no later bucket
        start = next;
    }
    return points;
}

template <typename T> QList<T> lastN(const QList<T> &list, int n)
{
    return list.size() > n ? list.mid(list.size() - n) : list;
}

} // namespace

DudavaUsageManager::Services DudavaUsageManager::Services::standard()
{
    Services services;
    return services;
}

DudavaUsageManager &DudavaUsageManager::shared()
{
    // Created on first use and never deleted, so no destructor runs against Qt objects that are
    // already gone at exit.
    static DudavaUsageManager *instance = [] {
        auto *manager = new DudavaUsageManager(Services::standard());
        // The first caller may be on another thread; the manager and its child timer are moved to
        // the application's thread, where queued recounts then run.
        if (auto *app = QCoreApplication::instance())
            manager->moveToThread(app->thread());
        return manager;
    }();
    return *instance;
}

DudavaUsageManager *DudavaUsageManager::create(QQmlEngine *, QJSEngine *)
{
    DudavaUsageManager *manager = &shared();
    QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    return manager;
}

DudavaUsageManager::DudavaUsageManager(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_autoRefresh(this)
{
    connect(&m_autoRefresh, &QTimer::timeout, this, [this] { recomputeUsage(true); });
    loadSnapshots();
    loadQueryEvents();
    bootstrapUsageFromChatsIfNeeded();
    // While an import runs, finishImport() does the settling, so the backfill sees the imported
    // queries as well.
    if (!m_importing)
        settleAfterLoad();
    startAutoRefresh();
}

void DudavaUsageManager::settleAfterLoad()
{
    // Comes first, because it works just on an empty snapshot list and the recount requested below
    // adds a snapshot.
    backfillSnapshotsFromQueryEventsIfNeeded();
    flushPersisted();
    refreshUsage();
}

DudavaUsageManager::~DudavaUsageManager()
{
    m_autoRefresh.stop();
}

bool DudavaUsageManager::hasAnyUsageData() const
{
    if (!m_queryEvents.isEmpty() || m_currentSessionCount > 0 || m_weeklyCount > 0)
        return true;
    // Snapshots holding only zeros do not count, since a recount without any query records one of
    // those too.
    return std::any_of(
        m_usageSnapshots.cbegin(), m_usageSnapshots.cend(),
        [](const UsageSnapshot &s) { return s.sessionCount > 0 || s.weeklyCount > 0; });
}

ClockTimers &DudavaUsageManager::clock() const
{
    return m_services.clock ? *m_services.clock : ClockTimers::system();
}

void DudavaUsageManager::setClock(ClockTimers *clock)
{
    m_services.clock = clock;
}

UserDefaults *DudavaUsageManager::defaults() const
{
    return m_services.defaults ? m_services.defaults : &UserDefaults::standard();
}

void DudavaUsageManager::loadSnapshots()
{
    const qint64 now = clock().nowMSecs();
    const std::optional<QList<UsageSnapshot>> stored =
        defaults()->contains(snapshotsStoreKey)
            ? UsageStoredForm::decodeSnapshots(defaults()->data(snapshotsStoreKey))
            : std::nullopt;
    if (stored) {
        setSnapshots(*stored);
        pruneSnapshots(now);
    } else {
        setSnapshots({});
    }
    refreshDerivedData();
}

void DudavaUsageManager::loadQueryEvents()
{
    const std::optional<QList<qint64>> stored =
        defaults()->contains(queryEventsStoreKey)
            ? UsageStoredForm::decodeTimestamps(defaults()->data(queryEventsStoreKey))
            : std::nullopt;
    m_queryEvents = stored.value_or(QList<qint64>{});
    if (!stored)
        return;
    // Tens of thousands of timestamps at 10,000 chats: the settings keep the list, not also
    // its bytes.
    defaults()->holdDataAsDeferred(queryEventsStoreKey,
                                   UserDefaultsDeferredData{[events = *stored] {
                                       return UsageStoredForm::encodeTimestamps(events);
                                   }});
    pruneQueryEvents(clock().nowMSecs());
}

void DudavaUsageManager::bootstrapUsageFromChatsIfNeeded()
{
    // The flag is set in finishImport(), so an import cut short by the program's end starts over
    // next time.
    if (defaults()->boolean(didBootstrapStoreKey))
        return;
    // Decoding every stored conversation takes seconds at 10,000 chats: the window keeps
    // drawing meanwhile.
    UsageChatImport::Job job =
        m_services.loadAllSessions
            ? [load = m_services.loadAllSessions] { return UsageChatImport::timestampsOf(load()); }
            : UsageChatImport::forSharedStore();
    m_importing = true;
    // The pointer travels through the worker but is tested in the queued call on the application's
    // thread, so a manager destroyed during the import is skipped.
    QPointer<DudavaUsageManager> self(this);
    (void)QtConcurrent::run([job = std::move(job), self] {
        const QList<qint64> imported = job();
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return; // the program ended meanwhile
        // Posted to the application object, because the manager itself may be gone by now.
        QMetaObject::invokeMethod(
            app,
            [self, imported] {
                if (self)
                    self->finishImport(imported);
            },
            Qt::QueuedConnection);
    });
}

void DudavaUsageManager::finishImport(const QList<qint64> &imported)
{
    if (!imported.isEmpty()) {
        m_queryEvents.append(imported);
        pruneQueryEvents(clock().nowMSecs());
        persistQueryEvents();
    }
    // Joins the imported events in the pending writes, so the flush in settleAfterLoad() hands
    // over flag and events in one call.
    m_pendingWrites.insert(didBootstrapStoreKey, true);
    m_importing = false;
    settleAfterLoad();
    emit importFinished();
}

void DudavaUsageManager::backfillSnapshotsFromQueryEventsIfNeeded()
{
    if (!m_usageSnapshots.isEmpty() || m_queryEvents.isEmpty())
        return;
    const qint64 now = clock().nowMSecs();
    const UsageCalendar calendar = UsageCalendar::of(clock());
    QList<qint64> sorted = m_queryEvents;
    std::sort(sorted.begin(), sorted.end());

    // Sample times: from the hour of the oldest query in fixed steps, with now added unless the
    // last step fell on it. A first query at 08:20 gives a first sample at 08:00, whose counts are
    // still 0.
    QList<qint64> points;
    const qint64 start = calendar.startOfHour(sorted.first());
    const qint64 end = calendar.startOfHour(now);
    constexpr qint64 step = backfillStepHours * UsageCalendar::hourMSecs;
    for (qint64 t = start; t <= end; t += step)
        points.append(t);
    if (points.isEmpty() || points.last() != now)
        points.append(now);

    QList<UsageSnapshot> snapshots;
    snapshots.reserve(points.size());
    // Samples and timestamps both ascend, so the three indexes only move forward and one pass is
    // enough. For a sample at hour 100 and queries at hours 70, 80 and 99, upper is 3, dayLower 1
    // and weekLower 0: two queries in the day, three in the week.
    qsizetype upper = 0, dayLower = 0, weekLower = 0;
    const qsizetype count = sorted.size();
    for (const qint64 t : std::as_const(points)) {
        while (upper < count && sorted[upper] <= t)
            ++upper;
        while (dayLower < upper && sorted[dayLower] < t - UsageCalendar::dayMSecs)
            ++dayLower;
        while (weekLower < upper && sorted[weekLower] < t - 7 * UsageCalendar::dayMSecs)
            ++weekLower;
        snapshots.append({t, qint64(upper - dayLower), qint64(upper - weekLower)});
    }
    setSnapshots(std::move(snapshots));
    pruneSnapshots(now);
    refreshDerivedData();
    persistSnapshots();
}

void DudavaUsageManager::startAutoRefresh()
{
    m_autoRefresh.stop();
    m_autoRefresh.setInterval(autoRefreshIntervalMSecs);
    m_autoRefresh.start();
}

void DudavaUsageManager::pruneQueryEvents(qint64 now)
{
    // A query exactly as old as the retention time is kept. If the list is still too long, entries
    // go from its front, the ones recorded first.
    const qint64 cutoff = now - retentionMSecs;
    m_queryEvents.removeIf([cutoff](qint64 t) { return t < cutoff; });
    if (m_queryEvents.size() > maxQueryEventCount)
        m_queryEvents.remove(0, m_queryEvents.size() - maxQueryEventCount);
}

// The lists are encoded by the settings' writing thread, from a shared copy: a query does
// not rewrite 50,000 timestamps on the main thread.
void DudavaUsageManager::persistQueryEvents()
{
    m_pendingWrites.insert(queryEventsStoreKey,
                           QVariant::fromValue(UserDefaultsDeferredData{[events = m_queryEvents] {
                               return UsageStoredForm::encodeTimestamps(events);
                           }}));
}

void DudavaUsageManager::flushPersisted()
{
    if (!m_pendingWrites.isEmpty())
        defaults()->setValues(m_pendingWrites);
    m_pendingWrites.clear();
}

void DudavaUsageManager::recordQuery(const QDateTime &at)
{
    const qint64 now = clock().nowMSecs();
    // An invalid time means now. A valid one may lie in the past, so the list follows the order of
    // recording, not of time; code that needs time order sorts a copy or searches for the minimum.
    m_queryEvents.append(at.isValid() ? at.toMSecsSinceEpoch() : now);
    pruneQueryEvents(now);
    persistQueryEvents();
    recomputeUsage(true); // writes both lists at once
}

void DudavaUsageManager::refreshUsage()
{
    // Queued even on the manager's own thread, so the constructor can ask for a recount and
    // listeners still have time to connect to recounted().
    QMetaObject::invokeMethod(
        this, [this] { recomputeUsage(true); }, Qt::QueuedConnection);
}

void DudavaUsageManager::recomputeUsage(bool recordSnapshot)
{
    const qint64 now = clock().nowMSecs();
    const qint64 dayStart = now - UsageCalendar::dayMSecs;
    const qint64 weekStart = now - 7 * UsageCalendar::dayMSecs;
    // Both windows include their lower edge: a query 24 hours old to the millisecond is in both,
    // one 30 hours old just in the week.
    qint64 day = 0, week = 0;
    for (const qint64 t : std::as_const(m_queryEvents)) {
        if (t >= dayStart)
            ++day;
        if (t >= weekStart)
            ++week;
    }
    // Derived first, so that every announcement below finds it current.
    refreshDerivedData();
    publish(m_currentSessionCount, int(day), this, &DudavaUsageManager::currentSessionCountChanged);
    publish(m_weeklyCount, int(week), this, &DudavaUsageManager::weeklyCountChanged);
    // The snapshot comes before the flush so that it goes out in the same write, and recounted()
    // comes last so that listeners read finished data.
    if (recordSnapshot)
        this->recordSnapshot(now, day, week);
    flushPersisted();
    emit recounted();
}

void DudavaUsageManager::recordSnapshot(qint64 now, qint64 sessionCount, qint64 weeklyCount)
{
    if (!m_usageSnapshots.isEmpty()) {
        const UsageSnapshot &last = m_usageSnapshots.last();
        // Unchanged counts are recorded again after the minimum interval; a changed count is
        // recorded at once.
        if (last.sessionCount == sessionCount && last.weeklyCount == weeklyCount &&
            now - last.timestampMSecs < minSnapshotIntervalMSecs)
            return;
    }
    QList<UsageSnapshot> snapshots = m_usageSnapshots;
    snapshots.append({now, sessionCount, weeklyCount});
    setSnapshots(std::move(snapshots));
    pruneSnapshots(now);
    persistSnapshots();
}

void DudavaUsageManager::pruneSnapshots(qint64 now)
{
    const qint64 cutoff = now - retentionMSecs;
    QList<UsageSnapshot> kept = m_usageSnapshots;
    kept.removeIf([cutoff](const UsageSnapshot &s) { return s.timestampMSecs < cutoff; });
    setSnapshots(kept);
    if (kept.size() > maxSnapshotCount)
        setSnapshots(kept.mid(kept.size() - maxSnapshotCount));
}

void DudavaUsageManager::persistSnapshots()
{
    m_pendingWrites.insert(
        snapshotsStoreKey,
        QVariant::fromValue(UserDefaultsDeferredData{[snapshots = m_usageSnapshots] {
            return UsageStoredForm::encodeSnapshots(snapshots);
        }}));
}

void DudavaUsageManager::setSnapshots(QList<UsageSnapshot> snapshots)
{
    m_usageSnapshots = std::move(snapshots);
}

void DudavaUsageManager::refreshDerivedData()
{
    const UsageCalendar calendar = UsageCalendar::of(clock());
    const int year = calendar.localDate(clock().nowMSecs()).year();
    const qint64 yearStart = calendar.startOfDay(QDate(year, 1, 1));
    const qint64 nextYearStart = calendar.startOfDay(QDate(year + 1, 1, 1));
    // Runs of one day are counted without hashing: the list is in order of recording.
    QHash<qint64, qint64> perDay; // Julian day -> count
    // A run is added to the hash when the day changes, and += joins runs of one day: the sequence
    // A, A, B, A adds 2, 1 and 1, giving A 3 and B 1.
    qint64 runDay = 0, runCount = 0;
    for (const qint64 t : std::as_const(m_queryEvents)) {
        if (t < yearStart || t >= nextYearStart)
            continue;
        const qint64 julian = calendar.localJulianDay(t);
        if (runCount > 0 && julian == runDay) {
            ++runCount;
            continue;
        }
        if (runCount > 0)
            perDay[runDay] += runCount;
        runDay = julian;
        runCount = 1;
    }
    if (runCount > 0)
        perDay[runDay] += runCount;
    QList<qint64> days = perDay.keys();
    std::sort(days.begin(), days.end());
    m_dailyUsage.clear();
    m_dailyUsage.reserve(days.size());
    m_maxDailyUsage = 0;
    for (const qint64 day : std::as_const(days)) {
        const qint64 count = perDay.value(day);
        m_dailyUsage.append({calendar.startOfDay(QDate::fromJulianDay(day)), count});
        m_maxDailyUsage = std::max(m_maxDailyUsage, count);
    }
}

QList<UsageBucketPoint> DudavaUsageManager::queryBuckets(int hours) const
{
    const qint64 now = clock().nowMSecs();
    const UsageCalendar calendar = UsageCalendar::of(clock());
    const UsageBucketUnit unit = hours <= 24    ? UsageBucketUnit::Hour
                                 : hours <= 720 ? UsageBucketUnit::Day
                                                : UsageBucketUnit::Week;
    // The window is widened to whole buckets: 5 hours at 14:20 reach back to 09:20, so first is
    // 09:00, last is 14:00 and the chart has six points.
    const qint64 windowStart = now - qint64(hours) * UsageCalendar::hourMSecs;
    const qint64 first = calendar.bucketStart(unit, windowStart);
    const qint64 last = calendar.bucketStart(unit, now);
    QHash<qint64, qint64> counts;
    for (const qint64 t : std::as_const(m_queryEvents)) {
        // Compared with first and not with windowStart, so the first bucket is counted in full.
        if (t >= first && t <= now)
            ++counts[bucketKey(calendar, unit, t)];
    }
    return walkBuckets(calendar, unit, first, last, counts);
}

QList<UsageBucketPoint> DudavaUsageManager::bucketCounts(UsageBucketUnit unit, qint64 now,
                                                         const UsageCalendar &calendar) const
{
    if (m_queryEvents.isEmpty())
        return {};
    const qint64 oldest = *std::min_element(m_queryEvents.cbegin(), m_queryEvents.cend());
    QHash<qint64, qint64> counts;
    for (const qint64 t : std::as_const(m_queryEvents))
        ++counts[bucketKey(calendar, unit, t)];
    return walkBuckets(calendar, unit, calendar.bucketStart(unit, oldest),
                       calendar.bucketStart(unit, now), counts);
}

UsageExportData DudavaUsageManager::exportUsageData() const
{
    const qint64 now = clock().nowMSecs();
    const UsageCalendar calendar = UsageCalendar::of(clock());
    UsageExportData data;
    data.eventDates = m_queryEvents;
    std::sort(data.eventDates.begin(), data.eventDates.end());
    // The tables keep the latest buckets, empty ones included, so these are 24 consecutive hours
    // and not the 24 busiest; a shorter history gives fewer rows.
    data.hourlyBuckets = lastN(bucketCounts(UsageBucketUnit::Hour, now, calendar), 24);
    data.dailyBuckets = lastN(bucketCounts(UsageBucketUnit::Day, now, calendar), 7);
    data.weeklyBuckets = lastN(bucketCounts(UsageBucketUnit::Week, now, calendar), 7);
    return data;
}

void DudavaUsageManager::resetForTesting()
{
    DudavaUsageManager &manager = shared();
    // m_importing is cleared by a call queued on the application, so events have to be processed
    // for the wait to end.
    while (manager.m_importing) // its events would land after the reset
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    manager.m_queryEvents.clear();
    manager.persistQueryEvents();
    manager.setSnapshots({});
    manager.persistSnapshots();
    // Passing false keeps the recount from adding a snapshot to the list just emptied.
    manager.recomputeUsage(false);
    manager.flushPersisted();
}
