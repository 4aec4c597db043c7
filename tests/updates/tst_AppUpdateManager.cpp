/*
 * Drives AppUpdateManager from both sides, with callbacks as an updater would make them and with
 * the choices a user makes, and checks what comes out. A Fixture builds the manager on a scripted
 * updater and sends its analytics, activations and replies into a Recorder. One table describes
 * the driver callbacks, another the user's actions. The log is a file on disk shared by all tests,
 * so it has to be removed before a check that counts its lines.
 */
#include "ScriptedUpdater.h"
#include "TestEnvironment.h"

#include "updates/AppUpdateManager.h"
#include "updates/UpdateLogger.h"

#include <QFile>

namespace {

// Collects what the manager sends out. Replies are kept as lists and the rest as counts, so that a
// handler called twice shows up as well as one not called.
struct Recorder {
    QList<QPair<QString, QVariantMap>> events;
    int activations = 0;
    QList<UpdateChoice> updateReplies;
    QList<UpdateChoice> readyReplies;
    int cancellations = 0;
    int acknowledgements = 0;
};

// The closures made here hold this object's address, so a Fixture must stay where it was
// constructed and outlive every handler it gives out. The recorder is declared before the manager
// and is therefore destroyed after it.
struct Fixture {
    Recorder rec;
    // Not owned: the manager receives the updater, and this pointer is for looking at its counters
    // while the manager lives.
    TestSupport::ScriptedUpdater *updater = nullptr;
    std::unique_ptr<AppUpdateManager> manager;

    Fixture()
    {
        AppUpdateManager::Services services;
        // Runs while the manager is being constructed. The raw pointer is taken before the return
        // hands ownership over.
        services.makeUpdater = [this](UpdateUserDriver &) {
            auto u = std::make_unique<TestSupport::ScriptedUpdater>();
            u->startSucceeds = false; // a failed start must not matter
            updater = u.get();
            return u;
        };
        services.analytics = [this](const QString &e, const QVariantMap &p) {
            rec.events.append({e, p});
        };
        services.activate = [this] { ++rec.activations; };
        manager = std::make_unique<AppUpdateManager>(std::move(services));
    }

    // Makes a reply that does nothing until the manager calls it, then records the choice. The
    // three functions below work alike, so a test can tell a handler that is held from one that
    // was called.
    UpdateUserDriver::Reply updateReply()
    {
        return [this](UpdateChoice c) { rec.updateReplies.append(c); };
    }
    UpdateUserDriver::Reply readyReply()
    {
        return [this](UpdateChoice c) { rec.readyReplies.append(c); };
    }
    UpdateUserDriver::Handler cancellation()
    {
        return [this] { ++rec.cancellations; };
    }
    UpdateUserDriver::Handler acknowledgement()
    {
        return [this] { ++rec.acknowledgements; };
    }
};

// Reads the log back without the prefix of each line: everything up to and including the first "]
// " is cut, so "[x] showDownloadInitiated" becomes "showDownloadInitiated". A file that can't be
// opened gives an empty list, which is how a removed log counts as nothing written.
QStringList logLines()
{
    QFile f(UpdateLogger::filePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    // By reference, so that the cut changes the lines in the list.
    for (QString &line : lines)
        line = line.mid(line.indexOf("] ") + 2);
    return lines;
}

// Its message, "It broke", must come back in the error state and in the event's properties.
const UpdateError sampleError{"TestDomain", 7, "It broke", {{"k", "v"}}};

using Callback = std::function<void(Fixture &)>;

// One driver callback with everything it may cause: the state is set to before, fire makes the
// call, and the other fields say what must be seen afterwards.
struct Row {
    const char *name;
    UpdateUIState before;
    Callback fire;
    UpdateUIState after;
    QString logLine; // empty: no line
    QString event;   // empty: no event
    // Compared only when an event is expected.
    QVariantMap properties;
    // Stands for exactly one activation or none.
    bool activates;
    // Slots after the callback: update reply, ready reply, cancellation, acknowledgement.
    std::array<bool, 4> held;
};

// Builds the table anew on each call. callbacks_data() and callbacks() each call it and share only
// an index, so the order must not vary between calls.
QList<Row> rows()
{
    using K = UpdateUIState::Kind;
    const auto S = UpdateUIState::of;
    // Made by the logger itself, so the rows fix the text before the error details and leave their
    // format to the logger.
    const auto err = UpdateLogger::errorSuffix(sampleError);
    return {
        {"permission request",
         S(K::Idle),
         [](Fixture &f) {
             // The manager must answer at once by itself. The answer is filed as if it were an
             // analytics event, so the event columns below can check it: checks allowed, profile
             // refused.
             f.manager->showUpdatePermissionRequest([&f](bool checks, bool profile) {
                 f.rec.events.append({"permission", {{"checks", checks}, {"profile", profile}}});
             });
         },
         S(K::Idle),
         {},
         "permission",
         {{"checks", true}, {"profile", false}},
         false,
         {false, false, false, false}},
        {"user check started",
         S(K::Idle),
         [](Fixture &f) { f.manager->showUserInitiatedUpdateCheck(f.cancellation()); },
         S(K::Checking),
         {},
         {},
         {},
         true,
         {false, false, true, false}},
        {"update found",
         S(K::Checking),
         [](Fixture &f) {
             // Not downloaded and not information only, so both flags of the expected state are
             // false; the next row turns both on.
             f.manager->showUpdateFound({"2.0", "200", false}, UpdateStage::NotDownloaded,
                                        f.updateReply());
         },
         UpdateUIState::updateFound("2.0", "200", false, false),
         "showUpdateFound: version=2.0 build=200 stage=notDownloaded infoOnly=false",
         "Update Available",
         {{"version", "2.0"}},
         true,
         {true, false, false, false}},
        {"update found downloaded, information only",
         S(K::Idle),
         [](Fixture &f) {
             // The Downloaded stage has to arrive in the state as already downloaded, next to the
             // information-only flag.
             f.manager->showUpdateFound({"2.1", "210", true}, UpdateStage::Downloaded,
                                        f.updateReply());
         },
         UpdateUIState::updateFound("2.1", "210", true, true),
         "showUpdateFound: version=2.1 build=210 stage=downloaded infoOnly=true",
         "Update Available",
         {{"version", "2.1"}},
         true,
         {true, false, false, false}},
        {"release notes",
         S(K::Checking),
         [](Fixture &f) { f.manager->showUpdateReleaseNotes(); },
         S(K::Checking),
         {},
         {},
         {},
         false,
         {false, false, false, false}},
        {"release notes failed",
         S(K::Checking),
         [](Fixture &f) { f.manager->showUpdateReleaseNotesFailedToDownload(sampleError); },
         S(K::Checking),
         {},
         {},
         {},
         false,
         {false, false, false, false}},
        {"not found",
         S(K::Checking),
         [](Fixture &f) { f.manager->showUpdateNotFound(sampleError, f.acknowledgement()); },
         S(K::NotFound),
         "showUpdateNotFound" + err,
         "Update Not Found",
         {},
         true,
         {false, false, false, true}},
        {"updater error",
         UpdateUIState::extracting(0.5),
         [](Fixture &f) { f.manager->showUpdaterError(sampleError, f.acknowledgement()); },
         UpdateUIState::error("It broke"),
         "showUpdaterError (state before: extracting(progress: 0.5))" + err,
         "Update Error",
         {{"error", "It broke"}},
         true,
         {false, false, false, true}},
        {"download initiated",
         S(K::UpdateFound),
         [](Fixture &f) { f.manager->showDownloadInitiated(f.cancellation()); },
         UpdateUIState::downloading(std::nullopt, 0),
         "showDownloadInitiated",
         "Update Download Started",
         {},
         true,
         {false, false, true, false}},
        {"length while downloading keeps bytes",
         UpdateUIState::downloading(std::nullopt, 40),
         [](Fixture &f) { f.manager->showDownloadDidReceiveExpectedContentLength(100); },
         UpdateUIState::downloading(100, 40),
         {},
         {},
         {},
         false,
         {false, false, false, false}},
        {"length while not downloading starts at 0",
         S(K::Checking),
         [](Fixture &f) { f.manager->showDownloadDidReceiveExpectedContentLength(100); },
         UpdateUIState::downloading(100, 0),
         {},
         {},
         {},
         false,
         {false, false, false, false}},
        {"data while downloading",
         UpdateUIState::downloading(100, 40),
         [](Fixture &f) { f.manager->showDownloadDidReceiveData(10); },
         UpdateUIState::downloading(100, 50),
         {},
         {},
         {},
         false,
         {false, false, false, false}},
        {"data while not downloading",
         UpdateUIState::extracting(0.2),
         [](Fixture &f) { f.manager->showDownloadDidReceiveData(10); },
         UpdateUIState::extracting(0.2),
         {},
         {},
         {},
         false,
         {false, false, false, false}},
        {"extraction started",
         UpdateUIState::downloading(100, 100),
         [](Fixture &f) { f.manager->showDownloadDidStartExtractingUpdate(); },
         UpdateUIState::extracting(0),
         "showDownloadDidStartExtractingUpdate",
         {},
         {},
         false,
         {false, false, false, false}},
        {"extraction progress",
         UpdateUIState::extracting(0),
         [](Fixture &f) { f.manager->showExtractionReceivedProgress(0.75); },
         UpdateUIState::extracting(0.75),
         {},
         {},
         {},
         false,
         {false, false, false, false}},
        {"ready to install",
         UpdateUIState::extracting(1),
         [](Fixture &f) { f.manager->showReadyToInstallAndRelaunch(f.readyReply()); },
         S(K::ReadyToInstall),
         "showReadyToInstallAndRelaunch",
         "Update Ready To Install",
         {},
         true,
         {false, true, false, false}},
        {"installing",
         S(K::ReadyToInstall),
         [](Fixture &f) { f.manager->showInstallingUpdate(true, f.cancellation()); },
         S(K::Installing),
         "showInstallingUpdate: applicationTerminated=true",
         "Update Installing",
         {},
         true,
         {false, false, false, false}},
        {"installed and relaunched",
         S(K::Idle),
         [](Fixture &f) {
             // The acknowledgement is called during the callback, so this row expects no held
             // handler although it passes one.
             f.manager->showUpdateInstalledAndRelaunched(false, f.acknowledgement());
         },
         S(K::Idle),
         "showUpdateInstalledAndRelaunched: relaunched=false",
         {},
         {},
         false,
         {false, false, false, false}},
        {"dismiss installation",
         UpdateUIState::updateFound("3", "3", false, false),
         [](Fixture &f) { f.manager->dismissUpdateInstallation(); },
         S(K::Idle),
         "dismissUpdateInstallation (state before: updateFound(version: \"3\", build: \"3\", "
         "informationOnly: false, alreadyDownloaded: false))",
         {},
         {},
         false,
         {false, false, false, false}},
    };
}

} // namespace

// Each test makes its own Fixture, so handlers and counts don't carry over; only the log file
// does.
class TestAppUpdateManager : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        // Rows that expect no log line would otherwise read the lines of an earlier test.
        QFile::remove(UpdateLogger::filePath());
    }

    // The scripted updater reports a failed start, yet the manager must be configured, idle and
    // able to pass on a background check.
    void constructionConfiguresAndStartsTheUpdater()
    {
        Fixture f;
        QVERIFY(f.updater);
        QCOMPARE(f.updater->starts, 1);
        QVERIFY(f.updater->automaticChecks);
        QVERIFY(!f.updater->automaticDownloads);
        QVERIFY(f.manager->state().isIdle());
        // Still usable after the failed start.
        f.manager->checkForUpdatesInBackground();
        QCOMPARE(f.updater->backgroundChecks, 1);
    }

    // Passes the row's position alone, as a Row holds a std::function and would need registering
    // as a metatype to be a test column.
    void callbacks_data()
    {
        QTest::addColumn<int>("index");
        const auto all = rows();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name) << i;
    }

    // Runs one row on a fresh manager. The counts cover the whole life of the fixture, so neither
    // construction nor setState() may log, report or activate.
    void callbacks()
    {
        QFETCH(int, index);
        const Row row = rows().at(index);
        Fixture f;
        f.manager->setState(row.before);
        row.fire(f);

        // On failure the message shows the state reached, in its debug form.
        QVERIFY2(f.manager->state() == row.after, qPrintable(f.manager->state().debugText()));
        const QStringList lines = logLines();
        if (row.logLine.isEmpty()) {
            QVERIFY2(lines.isEmpty(), qPrintable(lines.join('|')));
        } else {
            // Compares the whole list, so a second line fails as much as a wrong one.
            QCOMPARE(lines, QStringList{row.logLine});
        }
        if (row.event.isEmpty()) {
            QVERIFY(f.rec.events.isEmpty());
        } else {
            QCOMPARE(f.rec.events.size(), 1);
            QCOMPARE(f.rec.events[0].first, row.event);
            QCOMPARE(f.rec.events[0].second, row.properties);
        }
        QCOMPARE(f.rec.activations, row.activates ? 1 : 0);
        // The slots start empty, so these four show just what this one callback stored.
        QCOMPARE(f.manager->hasPendingUpdateReply(), row.held[0]);
        QCOMPARE(f.manager->hasPendingReadyToInstallReply(), row.held[1]);
        QCOMPARE(f.manager->hasPendingCancellation(), row.held[2]);
        QCOMPARE(f.manager->hasPendingAcknowledgement(), row.held[3]);
        // Only the installed-and-relaunched acknowledgement is called at once; the
        // installing callback's retry handler is let go uncalled.
        QCOMPARE(f.rec.acknowledgements, QByteArray(row.name) == "installed and relaunched");
        // Storing a cancellation must not trigger it.
        QCOMPARE(f.rec.cancellations, 0);
    }

    // The check and the download share one cancellation slot. The download's handler takes the
    // check's place, so a cancel reaches the download's alone, once, and the manager returns to
    // idle.
    void aSecondHandlerReplacesTheFirstWithoutCallingIt()
    {
        Fixture f;
        int first = 0;
        f.manager->showUserInitiatedUpdateCheck([&] { ++first; });
        f.manager->showDownloadInitiated(f.cancellation());
        f.manager->userCancelledInProgressCheck();
        QCOMPARE(first, 0);
        QCOMPARE(f.rec.cancellations, 1);
        QVERIFY(f.manager->state().isIdle());
    }

    // Choices and states are listed as integers. In these rows an update reply of 0 is a skip, 1
    // an acceptance and 2 a dismissal. Each row expects what happens when all four slots are
    // filled; the test derives the empty case itself.
    void actions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QList<int>>("updateReplies");
        QTest::addColumn<QList<int>>("readyReplies");
        QTest::addColumn<int>("cancellations");
        QTest::addColumn<int>("acknowledgements");
        QTest::addColumn<bool>("becomesIdle");
        using K = UpdateUIState::Kind;
        // The state stays as it was after an acceptance, as it does for the relaunch row; the
        // choices that end the matter go to idle.
        QTest::newRow("install") << "install" << int(K::UpdateFound) << "Update Accepted"
                                 << QList<int>{1} << QList<int>{} << 0 << 0 << false;
        // Dismissing depends on the state: when ready to install, the ready slot is answered with
        // 2 and the update reply and acknowledgement stay uncalled.
        QTest::newRow("dismiss ready")
            << "dismiss" << int(K::ReadyToInstall) << "Update Install Postponed" << QList<int>{}
            << QList<int>{2} << 0 << 0 << true;
        // In this state a dismissal answers the update slot and also calls the acknowledgement;
        // the ready slot is left alone.
        QTest::newRow("dismiss found") << "dismiss" << int(K::UpdateFound) << "Update Dismissed"
                                       << QList<int>{2} << QList<int>{} << 0 << 1 << true;
        QTest::newRow("dismiss not found") << "dismiss" << int(K::NotFound) << "Update Dismissed"
                                           << QList<int>{2} << QList<int>{} << 0 << 1 << true;
        // Unlike a dismissal, a skip leaves the acknowledgement uncalled.
        QTest::newRow("skip") << "skip" << int(K::UpdateFound) << "Update Skipped" << QList<int>{0}
                              << QList<int>{} << 0 << 0 << true;
        QTest::newRow("relaunch") << "relaunch" << int(K::ReadyToInstall)
                                  << "Update Install Confirmed" << QList<int>{} << QList<int>{1}
                                  << 0 << 0 << false;
        // The empty event name means that cancelling a check reports nothing.
        QTest::newRow("cancel") << "cancel" << int(K::Checking) << QString() << QList<int>{}
                                << QList<int>{} << 1 << 0 << true;
    }

    void actions()
    {
        QFETCH(QString, action);
        QFETCH(int, before);
        QFETCH(QString, event);
        QFETCH(QList<int>, updateReplies);
        QFETCH(QList<int>, readyReplies);
        QFETCH(int, cancellations);
        QFETCH(int, acknowledgements);
        QFETCH(bool, becomesIdle);

        // Each action runs with all four handlers waiting and again with none, on a new fixture
        // each time.
        for (bool filled : {true, false}) {
            Fixture f;
            if (filled) {
                // Four callbacks fill one slot each: update reply, ready reply, cancellation,
                // acknowledgement. A later callback must not empty an earlier slot, or the
                // expected replies would not come.
                f.manager->showUpdateFound({"2", "2", false}, UpdateStage::NotDownloaded,
                                           f.updateReply());
                f.manager->showReadyToInstallAndRelaunch(f.readyReply());
                f.manager->showUserInitiatedUpdateCheck(f.cancellation());
                f.manager->showUpdateNotFound(sampleError, f.acknowledgement());
            }
            // Built from the kind alone. It replaces the state that the filling callbacks left
            // behind.
            const UpdateUIState start = UpdateUIState::of(UpdateUIState::Kind(before));
            f.manager->setState(start);
            // Filling the slots has itself reported events and written log lines; both are cleared
            // so that the checks see the action alone.
            f.rec.events.clear();
            QFile::remove(UpdateLogger::filePath());

            // The last branch takes any name not listed above it, so a new action needs a branch
            // of its own.
            if (action == "install")
                f.manager->userChoseInstall();
            else if (action == "dismiss")
                f.manager->userChoseDismiss();
            else if (action == "skip")
                f.manager->userChoseSkip();
            else if (action == "relaunch")
                f.manager->userConfirmedInstallAndRelaunch();
            else
                f.manager->userCancelledInProgressCheck();

            QList<int> gotUpdate, gotReady;
            for (auto c : f.rec.updateReplies)
                gotUpdate << int(c);
            for (auto c : f.rec.readyReplies)
                gotReady << int(c);
            // Answers to empty slots do nothing, and the action still reports and moves on.
            QCOMPARE(gotUpdate, filled ? updateReplies : QList<int>{});
            // Comparing whole lists also proves that the other reply slot was not called.
            QCOMPARE(gotReady, filled ? readyReplies : QList<int>{});
            QCOMPARE(f.rec.cancellations, filled ? cancellations : 0);
            QCOMPARE(f.rec.acknowledgements, filled ? acknowledgements : 0);
            QCOMPARE(f.rec.events.size(), event.isEmpty() ? 0 : 1);
            if (!event.isEmpty())
                QCOMPARE(f.rec.events[0].first, event);
            // Either idle or equal to the state set before the action, with nothing in between.
            QVERIFY(f.manager->state() == (becomesIdle ? UpdateUIState::idle() : start));
            QVERIFY(logLines().isEmpty()); // actions write no log line
        }
    }

    // A check started by the user writes one log line, reports one event without properties and
    // asks the updater once. The updater's counter shows that the request was passed on and not
    // merely reported.
    void dialogCheckLogsReportsAndChecks()
    {
        Fixture f;
        f.manager->startUserInitiatedCheck();
        QCOMPARE(logLines(), QStringList{"checkForUpdates() (user-initiated)"});
        QCOMPARE(f.rec.events.size(), 1);
        QCOMPARE(f.rec.events[0].first, QStringLiteral("Update Check Started"));
        QVERIFY(f.rec.events[0].second.isEmpty());
        QCOMPARE(f.updater->userChecks, 1);
    }
};

LANTERNFOX_TEST_MAIN(TestAppUpdateManager)
#include "tst_AppUpdateManager.moc"
