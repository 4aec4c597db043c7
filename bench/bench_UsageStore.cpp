// Figures for the query usage store at its caps (50,000 timestamps over 370 days, 5,000
// snapshots): the manager's construction and one recordQuery() (prune, persist, recompute,
// snapshot, per-day values), which runs on the main thread at every send; the lists are
// encoded and the file written by the settings' writing thread. Prints times and
// bytes written; never passes or fails on them.
#include "BenchEnvironment.h"
#include "platform/ClockTimers.h"

#include "core/Clock.h"
#include "platform/FileWriter.h"
#include "platform/UserDefaults.h"
#include "usagecount/DudavaUsageManager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// The standard writer, counting what it writes.
class CountingWriter : public FileWriter {
public:
    qint64 bytes = 0;
    int writes = 0;
    bool writeFileExplaining(const QString &path, const QByteArray &data, QString &error) override
    {
        bytes += data.size();
        ++writes;
        return FileWriter::writeFileExplaining(path, data, error);
    }
};

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QGuiApplication app(argc, argv);
    environment.applicationCreated(); // prints the cores and the load

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("standard.json"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The bench moves time on by hand, as a test does.
    // The benchmark sets the time; waits run on the real timers.
    struct BenchClock final : ClockTimers {
        qint64 msecs = 0;
        qint64 nowMSecs() const override { return msecs; }
        QTimeZone timeZone() const override { return Clock::system().timeZone(); }
        QLocale locale() const override { return QLocale(); }
        std::unique_ptr<Timer> makeTimer(std::function<void()> onTimeout) override
        {
            return ClockTimers::system().makeTimer(std::move(onTimeout));
        }
    } benchClock;
    benchClock.msecs = now;
    qint64 &clock = benchClock.msecs;

    {
        UserDefaults seed(path, FileWriter::standard());
        QList<qint64> events;
        const qint64 span = 369LL * 86'400'000;
        for (int i = 0; i < DudavaUsageManager::maxQueryEventCount; ++i)
            events.append(now - span + span * i / DudavaUsageManager::maxQueryEventCount);
        QList<UsageSnapshot> snapshots;
        for (int i = 0; i < DudavaUsageManager::maxSnapshotCount; ++i)
            snapshots.append(
                {now - span + span * i / DudavaUsageManager::maxSnapshotCount, i % 300, i % 2000});
        seed.setValue(DudavaUsageManager::queryEventsStoreKey,
                      UsageStoredForm::encodeTimestamps(events));
        seed.setValue(DudavaUsageManager::snapshotsStoreKey,
                      UsageStoredForm::encodeSnapshots(snapshots));
        seed.setValue(DudavaUsageManager::didBootstrapStoreKey, true);
    }

    auto writer = std::make_shared<CountingWriter>();
    QElapsedTimer timer;
    timer.start();
    UserDefaults defaults(path, writer);
    DudavaUsageManager usage(DudavaUsageManager::Services{&defaults, {}, &benchClock});
    QCoreApplication::processEvents(); // the refresh the construction starts
    std::printf("%-52s %10.1f ms\n", "construction at the caps (load, prune, refresh)", ms(timer));

    constexpr int rounds = 40;
    QList<double> times;
    writer->bytes = 0;
    writer->writes = 0;
    for (int i = 0; i < rounds; ++i) {
        clock += 1000; // a query a second: every one changes the counts
        timer.restart();
        usage.recordQuery();
        times.append(ms(timer));
    }
    std::sort(times.begin(), times.end());
    // The call is the whole of the send's main-thread work here: its longest is the worst frame.
    std::printf("%-52s %10.1f ms main thread (median), worst frame %.1f ms\n",
                "recordQuery() at the caps", times.at(rounds / 2), times.last());
    timer.restart();
    defaults.flush();
    std::printf("%-52s %10.1f ms\n", "waiting for the writing thread afterwards", ms(timer));
    std::printf("%-52s %10.0f KB in %.1f writes per query\n", "written per query",
                double(writer->bytes) / rounds / 1024.0, double(writer->writes) / rounds);

    timer.restart();
    const QByteArray encodedEvents = UsageStoredForm::encodeTimestamps(usage.queryEvents());
    std::printf("%-52s %10.1f ms (%lld KB)\n", "encoding 50,000 timestamps", ms(timer),
                qlonglong(encodedEvents.size() / 1024));
    timer.restart();
    const QByteArray encodedSnapshots = UsageStoredForm::encodeSnapshots(usage.usageSnapshots());
    std::printf("%-52s %10.1f ms (%lld KB)\n", "encoding 5,000 snapshots", ms(timer),
                qlonglong(encodedSnapshots.size() / 1024));
    timer.restart();
    defaults.setValue(QStringLiteral("probe"), true);
    std::printf("%-52s %10.1f ms\n", "one write of the whole domain", ms(timer));
    timer.restart();
    usage.recomputeUsage(false);
    std::printf("%-52s %10.1f ms\n", "recomputeUsage() without a snapshot", ms(timer));

    timer.restart();
    for (int hours : {5, 24, 168, 720})
        usage.queryBuckets(hours);
    std::printf("%-52s %10.1f ms\n", "queryBuckets() for the four ranges", ms(timer));
    timer.restart();
    const UsageExportData data = usage.exportUsageData();
    std::printf("%-52s %10.1f ms (%lld hourly points kept)\n", "exportUsageData()", ms(timer),
                qlonglong(data.hourlyBuckets.size()));
    return 0;
}
