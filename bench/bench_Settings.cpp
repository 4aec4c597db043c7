// Figures for the settings screen, as main-thread time and the worst frame (the longest
// stretch the event loop could not turn; an action that waits on workers runs twice, see
// MainThreadProbe): the Archived page over 10,000 archived chats (opened by a click on its
// row in the main window's settings screen, to its first frame; its model's open, one search
// keystroke, an unarchive, leaving the page), "Archive all"
// over them, and the all-chats export of 1,000 chats of 200 messages from the store, beside
// the way they were done before (every conversation decoded, the whole text built and
// written on the main thread). Prints figures; never passes or fails on them.
#include "BenchEnvironment.h"
#include "BenchFigures.h"
#include "BenchStore.h"
#include "MainThreadProbe.h"
#include "MainWindowScene.h"

#include "platform/FileWriter.h"
#include "platform/SaveDialogService.h"
#include "platform/UserDefaults.h"
#include "settings/AllChatsExport.h"
#include "settings/ArchivedChatsModel.h"
#include "settings/DataControlController.h"
#include "shell/ChatLists.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"
#include "shell/SettingsOptions.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstdio>

namespace {

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void line(const char *what, double millis, const QString &extra = {})
{
    std::printf("%-58s %10.1f ms  %s\n", what, millis, extra.toUtf8().constData());
    std::fflush(stdout);
}

class FixedSaveDialog : public SaveDialogService {
public:
    QString path;
    std::optional<QString> chooseSaveLocation(const QString &, const QStringList &) override
    {
        return path;
    }
};

} // namespace

int main(int argc, char **argv)
{
    BenchEnvironment environment;
    QApplication app(argc, argv);
    environment.applicationCreated(); // prints the cores and the load

    MainViewModel state(benchServices());
    MainViewModel::setShared(&state);

    // --- Archived page ---
    constexpr int archivedCount = 10000;
    QElapsedTimer timer;
    timer.start();
    const QList<QUuid> ids = fillBenchStore(state, archivedCount, plainConversation(20));
    state.chatLists()->setArchivedChatIDs(QSet<QUuid>(ids.cbegin(), ids.cend()));
    line("store 10,000 chats of 20 turns (set-up)", ms(timer));
    QCoreApplication::processEvents();

    MainThreadProbe probe;
    {
        timer.restart();
        const QList<RecentChat> all = ChatDataService::shared().loadAllSessions();
        line("before: every chat decoded to list the archived ones", ms(timer),
             QStringLiteral("%1 chats").arg(all.size()));
    }
    {
        // As a click opens it: in the settings screen, from "Personalization" to "Archived".
        MainWindowScene scene(state);
        scene.click(QStringLiteral("entrySettings"));
        scene.settle();
        const auto row = [&](SettingsOptions::Value option) {
            return scene.find(QStringLiteral("settingsSidebarRow"), "option", int(option));
        };
        BenchFigures::Series cpu, wall;
        double first = 0;
        for (int run = 0; run < BenchFigures::minimumRuns; ++run) {
            const BenchFigures::Load load = BenchFigures::machineLoad();
            const FrameCost cost = scene.click(row(SettingsOptions::Archived));
            cpu.add(cost.cpuMs, load);
            wall.add(cost.wallMs, load);
            if (run == 0)
                first = cost.cpuMs;
            scene.click(row(SettingsOptions::Personalization));
            scene.settle();
        }
        std::printf("Archived page over 10,000 archived chats, opened by a click, %d runs:\n",
                    BenchFigures::minimumRuns);
        std::printf("  click to its first frame, main-thread CPU: %s; first opening %.1f ms\n",
                    cpu.text("ms", 1).c_str(), first);
        std::printf("    wall: %s\n", wall.text("ms", 1).c_str());
    }
    const double memoryBefore = BenchFigures::residentMiB();
    {
        ArchivedChatsModel model;
        probe.start();
        model.reload();
        probe.stop();
        printProbe("Archived page: open over 10,000 archived chats", probe,
                   QStringLiteral("%1 rows").arg(model.count()));
        probe.start();
        model.setSearchText(QStringLiteral("9"));
        probe.stop();
        printProbe("Archived page: one search keystroke", probe,
                   QStringLiteral("%1 rows").arg(model.count()));
        probe.start();
        model.setSearchText({});
        probe.stop();
        printProbe("Archived page: the search erased", probe,
                   QStringLiteral("%1 rows").arg(model.count()));
        probe.start();
        model.unarchive(ids.at(5).toString(QUuid::WithoutBraces));
        probe.stop();
        printProbe("Archived page: unarchive one chat", probe,
                   QStringLiteral("%1 rows").arg(model.count()));
    }
    line("Archived page: memory kept after leaving", 0,
         QStringLiteral("%1 MiB").arg(BenchFigures::residentMiB() - memoryBefore, 0, 'f', 1));

    {
        DataControlController controller;
        // Until the marks are taken: the ids are read on a worker, the marks written on the
        // settings' writing thread, and the lists change when both are done.
        QSignalSpy taken(state.chatLists(), &ChatLists::archivedChatIDsChanged);
        probe.measureWaiting(
            [&] {
                state.chatLists()->setArchivedChatIDs({});
                taken.clear();
            },
            [&] {
                controller.perform(DataControlController::ArchiveAll);
                while (taken.isEmpty())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            });
        printProbe("Archive all over 10,000 chats, until the marks are taken", probe,
                   QStringLiteral("%1 archived").arg(state.chatLists()->archivedChatIDs().size()));
    }

    // --- All-chats export, from the store ---
    constexpr int exportChats = 1000;
    PersistenceController::resetSharedForTesting();
    QFile::remove(PersistenceController::stableStoreURL());
    QFile::remove(PersistenceController::stableStoreURL() + QStringLiteral("-wal"));
    QFile::remove(PersistenceController::stableStoreURL() + QStringLiteral("-shm"));
    timer.restart();
    fillBenchStore(state, exportChats, plainConversation(200));
    line("store 1,000 chats of 200 turns (set-up)", ms(timer));
    const QDateTime base = QDateTime::currentDateTimeUtc();
    const ChatExportService::ExportDate date{base, QLocale(QStringLiteral("en_US")),
                                             QTimeZone::utc()};
    QTemporaryDir out;
    {
        probe.start();
        const QString text = AllChatsExport::buildStructuredChatText(
            AllChatsExport::oldestFirst(ChatDataService::shared().loadAllSessions()), date);
        QString reason;
        const QByteArray bytes = text.toUtf8();
        FileWriter::standard()->writeFileExplaining(out.filePath("before.txt"), bytes, reason);
        probe.stop();
        printProbe("before: export decoded, built and written at once", probe,
                   QStringLiteral("%1 MB").arg(double(bytes.size()) / 1e6, 0, 'f', 1));
    }
    auto dialog = std::make_shared<FixedSaveDialog>();
    dialog->path = out.filePath("after.txt");
    SaveDialogService::setShared(dialog);
    {
        DataControlController controller;
        controller.setExportDateSource([date] { return date; });
        QSignalSpy finished(&controller, &DataControlController::exportFinished);
        const double memoryAtStart = BenchFigures::residentMiB();
        double peak = memoryAtStart;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout,
                         [&] { peak = std::max(peak, BenchFigures::residentMiB()); });
        sampler.start(20);
        probe.measureWaiting(
            [&] {
                QFile::remove(dialog->path);
                finished.clear();
            },
            [&] {
                controller.exportAllChats();
                while (finished.isEmpty())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            });
        printProbe("export: streamed chat by chat on a worker", probe,
                   QStringLiteral("%1 MB, %2, memory +%3 MiB at most")
                       .arg(double(QFile(dialog->path).size()) / 1e6, 0, 'f', 1)
                       .arg(finished.first().first().toBool() ? QStringLiteral("written")
                                                              : QStringLiteral("FAILED"))
                       .arg(peak - memoryAtStart, 0, 'f', 0));
    }

    MainViewModel::setShared(nullptr);
    return 0;
}
