// Figures for the first start after an update: the one-time import of past queries from
// 10,000 stored chats of 20 turns, as main-thread time and the worst frame (two passes, see
// MainThreadProbe), beside the way it was done before (every conversation decoded on the main
// thread), with the memory it leaves behind. Prints figures; never passes or fails on them.
#include "BenchEnvironment.h"
#include "BenchFigures.h"
#include "BenchStore.h"
#include "MainThreadProbe.h"

#include "platform/FileWriter.h"
#include "platform/HeapMemory.h"
#include "platform/UserDefaults.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"
#include "usagecount/DudavaUsageManager.h"
#include "usagecount/UsageChatImport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    environment.applicationCreated(); // prints the cores and the load
    std::printf("aim: the import off the main thread, no frame over 16.7 ms, memory back within "
                "20 MB of a normal start\n");

    MainViewModel::Services services;
    services.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
    services.standardDomain = &UserDefaults::standard();
    services.languageHandler = &LanguageHandler::shared();
    services.loadAllSessions = [] { return ChatDataService::shared().loadChatSummaries(); };
    MainViewModel state(services);
    MainViewModel::setShared(&state);

    QElapsedTimer timer;
    timer.start();
    fillBenchStore(state, 10000, plainConversation(20));
    std::printf("store 10,000 chats of 20 turns (set-up) %.0f ms\n",
                double(timer.nsecsElapsed()) / 1e6);
    QCoreApplication::processEvents();
    HeapMemory::releaseFreed();
    const double normal = BenchFigures::residentMiB();

    MainThreadProbe probe;
    qsizetype before = 0;
    {
        probe.start();
        before = UsageChatImport::timestampsOf(ChatDataService::shared().loadAllSessions()).size();
        probe.stop();
        printProbe("before: every chat decoded on the main thread", probe,
                   QStringLiteral("%1 queries").arg(before));
    }
    HeapMemory::releaseFreed();
    const double start = BenchFigures::residentMiB();

    // Each pass is a first start: settings of its own, without the import's mark.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<UserDefaults> defaults;
    double peak = start;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { peak = std::max(peak, BenchFigures::residentMiB()); });
    sampler.start(20);
    qsizetype imported = 0;
    probe.measureWaiting(
        [&] {
            defaults.reset();
            dir = std::make_unique<QTemporaryDir>();
            defaults = std::make_unique<UserDefaults>(
                dir->filePath(QStringLiteral("standard.json")), FileWriter::standard());
        },
        [&] {
            DudavaUsageManager::Services usageServices;
            usageServices.defaults = defaults.get();
            DudavaUsageManager usage(usageServices);
            while (usage.isImporting())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            imported = usage.queryEvents().size();
        });
    sampler.stop();
    printProbe("after: workers with connections of their own", probe,
               QStringLiteral("%1 queries (%2), %3 workers at most")
                   .arg(imported)
                   .arg(imported == qMin<qsizetype>(before, 50000) ? QStringLiteral("same")
                                                                   : QStringLiteral("DIFFERENT"))
                   .arg(UsageChatImport::workerCount()));
    UserDefaults::flushAll();
    std::printf("memory: %.0f MiB with the store filled, during the import +%.0f MiB at most, "
                "after it +%.1f MiB\n",
                normal, peak - start, BenchFigures::residentMiB() - start);
    MainViewModel::setShared(nullptr);
    return 0;
}
