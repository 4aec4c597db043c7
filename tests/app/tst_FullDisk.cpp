// The program's writes on a real full disk (a small tmpfs of the test's own, filled up): each
// action leaves every file it found as it was and says that it failed, as the program says
// any failed save. Qt's save file once took a write still in its buffer for written, and put
// an empty or short file in place of the old one.
#include "FullDisk.h"
#include "ProgramRun.h"
#include "ScriptedSaveDialog.h"
#include "StandinChatApp.h"
#include "StandinEnvironment.h"
#include "StoredAppState.h"
#include "StoredChats.h"
#include "TestEnvironment.h"

#include "app/QuitGuard.h"
#include "app/SaveFailureAlerts.h"
#include "chat/ChatViewModel.h"
#include "chatactions/ChatActions.h"
#include "platform/FileWriter.h"
#include "platform/SaveDialogService.h"
#include "platform/UserDefaults.h"
#include "settings/DataControlController.h"
#include "shell/MainViewModel.h"
#include "shell/Preferences.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"
#include "updates/UpdateLogger.h"

#include <QApplication>
#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <sqlite3.h>

namespace {

QUuid chatId(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Every file on the small disk with its bytes, but the filler, the store with its log
// (compared by what it holds: the log takes commits in place) and Qt's cache of compiled QML
// (which Qt writes as it wrote ours, and checks as it reads).
QMap<QString, QByteArray> filesOnDisk()
{
    QMap<QString, QByteArray> files;
    const QString store = PersistenceController::stableStoreURL();
    QDirIterator it(TestSupport::FullDisk::root(), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(store) || it.fileName() == QLatin1String(".filler") ||
            path.contains(QLatin1String("/qmlcache/")))
            continue;
        QFile file(path);
        files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>");
    }
    return files;
}

// The chats in the store file as a new start would read them, through a connection of its own.
QStringList storedChats()
{
    QStringList titles;
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(PersistenceController::stableStoreURL());
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT title FROM CDChatSession ORDER BY title", -1, &stmt,
                           nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            titles.append(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return titles;
}

// The files of before that are not as they were (the update log, which only ever grows,
// keeps what it held); empty when all are.
QString differences(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
{
    QStringList changed;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QByteArray now = after.value(it.key());
        if (!after.contains(it.key()))
            changed << it.key() + QStringLiteral(": gone");
        else if (it.key() == UpdateLogger::filePath() ? !now.startsWith(it.value())
                                                      : now != it.value())
            changed << it.key() + QStringLiteral(": %1 bytes, was %2")
                                      .arg(after.value(it.key()).size())
                                      .arg(it.value().size());
    }
    return changed.join(QLatin1Char('\n'));
}

} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT

    TestSupport::StandinChatApp m_standin;

private slots:
    void initTestCase()
    {
        QVERIFY(m_standin.start(TestSupport::StandinEnvironment::ConfigDatabase |
                                TestSupport::StandinEnvironment::Analytics));
    }

    void init() { TestSupport::failOnAnyWarning(); }

    void anActionOnAFullDiskKeepsEveryFile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("told"); // the start of what the user is told
        QTest::newRow("send") << "send"
                              << "Couldn't Save: Your changes could not be saved (database or "
                                 "disk is full)";
        QTest::newRow("rename") << "rename"
                                << "Couldn't Save: Your changes could not be saved (database or "
                                   "disk is full)";
        QTest::newRow("Unpin All") << "Unpin All"
                                   << "Couldn't Unpin Chats: Your chats could not be unpinned";
        QTest::newRow("Archive All") << "Archive All"
                                     << "Couldn't Archive Chats: Your chats could not be archived";
        QTest::newRow("Delete All") << "Delete All"
                                    << "Couldn't Delete Chats: Your chats could not be deleted";
        QTest::newRow("export of all chats") << "export of all chats"
                                             << "Export Failed: No space left on device";
        QTest::newRow("export of one chat") << "export of one chat"
                                            << "Export Failed: No space left on device";
    }

    void anActionOnAFullDiskKeepsEveryFile()
    {
        LANTERNFOX_ON_FULL_DISK();
        QFETCH(QString, action);
        QFETCH(QString, told);
        TestSupport::StoredAppState app;
        app.begin();
        // Before: three chats, long enough that an export of them does not fit, the first
        // pinned and the second archived, and an earlier export where the new one goes.
        const QString longAnswer = QStringLiteral("A lamp with a protective case. ").repeated(700);
        for (int n = 1; n <= 3; ++n)
            QVERIFY(ChatDataService::shared().saveSession(
                chatId(n), QStringLiteral("Chat %1").arg(n),
                {StoredChats::turn(ChatMessage::MessageRole::user, QStringLiteral("Lanterns?")),
                 StoredChats::turn(ChatMessage::MessageRole::assistant, longAnswer)},
                QDateTime::fromSecsSinceEpoch(1700000000 + n), std::nullopt));
        app.main->chatLists()->setPinnedChatIDs({chatId(1)});
        app.main->chatLists()->setArchivedChatIDs({chatId(2)});
        app.main->chatLists()->saveChatFlags();
        app.main->chatLists()->loadRecentChats();
        auto dialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        dialog->answer = TestSupport::FullDisk::root() + QStringLiteral("/Exports/chats.txt");
        SaveDialogService::setShared(dialog);
        const auto restoreDialog = qScopeGuard([] { SaveDialogService::setShared(nullptr); });
        QVERIFY(FileWriter::standard()->writeFile(*dialog->answer, "an earlier export\n"));
        ChatViewModel::Options options;
        options.socketURL = m_standin.server().webSocketBase().toString() + "/prod/";
        ChatViewModel session(options);
        QTRY_VERIFY(session.webSocketService()->isConnected());
        UserDefaults::flushAll();
        QVERIFY(UserDefaults::settingsSuite().lastWriteSucceeded());
        const QMap<QString, QByteArray> before = filesOnDisk();
        const QStringList chatsBefore = storedChats();
        QCOMPARE(chatsBefore, (QStringList{"Chat 1", "Chat 2", "Chat 3"}));

        // What the user is told: the program's alerts, counted as they are raised, and what
        // the one shown says in the end.
        QStringList shown;
        connect(app.main.get(), &MainViewModel::showAlertChanged, this, [&] {
            if (app.main->showAlert())
                shown << app.main->alertTitle();
        });
        SaveFailureAlerts::presentStoreFailures(*app.main);
        // Both settings files, as the program watches them.
        SaveFailureAlerts::watchSettingsWrites(UserDefaults::settingsSuite(), *app.main);
        SaveFailureAlerts::watchSettingsWrites(UserDefaults::standard(), *app.main);
        const auto restorePresenter = qScopeGuard([] {
            PersistenceController::setSaveFailurePresenter({});
            PersistenceController::setRecoveryPresenter({});
        });
        ChatActions actions;
        connect(&actions, &ChatActions::exportAlertMessageChanged, this, [&] {
            if (actions.exportAlertMessage())
                shown << QStringLiteral("Export Failed: ") + *actions.exportAlertMessage();
        });
        DataControlController bulk;
        QVERIFY(TestSupport::FullDisk::fill(0));

        if (action == QLatin1String("send")) {
            session.setComposerText(QStringLiteral("Hello on a full disk"));
            QVERIFY(session.sendMessage());
            QTRY_VERIFY(!session.isStreaming());
        } else if (action == QLatin1String("rename")) {
            QVERIFY(actions.rename(chatId(3), QStringLiteral("Renamed")));
        } else if (action == QLatin1String("export of all chats")) {
            bulk.exportAllChats();
        } else if (action == QLatin1String("export of one chat")) {
            actions.exportStoredChat(chatId(3), ChatExportFormat::plainText);
        } else {
            bulk.setPendingAction(action == QLatin1String("Unpin All")     ? bulk.UnpinAll
                                  : action == QLatin1String("Archive All") ? bulk.ArchiveAll
                                                                           : bulk.DeleteAll);
            bulk.confirm();
        }
        QTRY_VERIFY(!shown.isEmpty());
        // Once every write asked for has ended and been told: one alert, the program's own.
        UserDefaults::flushAll();
        bool settled = false;
        UserDefaults::settingsSuite().whenWritten(this, [&settled](bool) { settled = true; });
        QTRY_VERIFY(settled);
        if (app.main->showAlert())
            shown.last() = app.main->alertTitle() + QStringLiteral(": ") + app.main->alertMsg();
        QVERIFY2(shown.size() == 1 && shown.first().startsWith(told), qPrintable(shown.join('\n')));
        // Each cause said once, in the user's words: the files are named in the log.
        const QStringList causes = shown.first().split(QStringLiteral("\n\n"));
        QVERIFY2(QSet<QString>(causes.cbegin(), causes.cend()).size() == causes.size() &&
                     !shown.first().contains(TestSupport::FullDisk::root()),
                 qPrintable(shown.first()));
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY2(!widget->isVisible(), qPrintable(widget->metaObject()->className()));
        const QMap<QString, QByteArray> after = filesOnDisk();
        QVERIFY2(differences(before, after).isEmpty(), qPrintable(differences(before, after)));
        QCOMPARE(storedChats(), chatsBefore);
        // The lists show what the files hold.
        QCOMPARE(app.main->chatLists()->pinnedChatIDs(), QSet<QUuid>{chatId(1)});
        QCOMPARE(app.main->chatLists()->archivedChatIDs(), QSet<QUuid>{chatId(2)});
        qInfo("%s: %s", qPrintable(action), qPrintable(shown.join(QStringLiteral(" / "))));
        TestSupport::FullDisk::makeRoom();
    }

    void anExportOfAllChatsHoldsTheChatsNotYetSaved_data()
    {
        QTest::addColumn<bool>("toAnotherDisk");
        QTest::addColumn<QString>("told"); // what the user is told; empty: nothing
        QTest::newRow("to another disk") << true << QString();
        QTest::newRow("to the full disk") << false << "Export Failed: No space left on device";
    }

    // A chat sent after the disk filled up is kept unsaved; an export of all chats holds it
    // with the stored ones, and one that cannot be written says why.
    void anExportOfAllChatsHoldsTheChatsNotYetSaved()
    {
        LANTERNFOX_ON_FULL_DISK();
        QFETCH(bool, toAnotherDisk);
        QFETCH(QString, told);
        TestSupport::StoredAppState app;
        app.begin();
        QVERIFY(ChatDataService::shared().saveSession(
            chatId(1), QStringLiteral("Stored before"),
            {StoredChats::turn(ChatMessage::MessageRole::user, QStringLiteral("Lanterns?")),
             StoredChats::turn(ChatMessage::MessageRole::assistant, QStringLiteral("Stored."))},
            QDateTime::fromSecsSinceEpoch(1700000000), std::nullopt));
        ChatViewModel::Options options;
        options.socketURL = m_standin.server().webSocketBase().toString() + "/prod/";
        ChatViewModel session(options);
        QTRY_VERIFY(session.webSocketService()->isConnected());
        QVERIFY(TestSupport::FullDisk::fill(0));
        session.setComposerText(QStringLiteral("Hello on a full disk"));
        QVERIFY(session.sendMessage());
        QTRY_VERIFY(!session.isStreaming());
        const QString reply = session.messages().at(1).content;
        QVERIFY(!reply.isEmpty());
        QVERIFY(PersistenceController::shared().viewContext().hasChanges());
        QCOMPARE(storedChats(), QStringList{"Stored before"});

        // Another disk: the machine's own, beside the small one.
        QTemporaryDir elsewhere(QFileInfo(TestSupport::FullDisk::root()).absolutePath() +
                                QStringLiteral("/export-XXXXXX"));
        QVERIFY(elsewhere.isValid());
        auto dialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        dialog->answer = (toAnotherDisk ? elsewhere.path() : TestSupport::FullDisk::root()) +
                         QStringLiteral("/chats.txt");
        SaveDialogService::setShared(dialog);
        const auto restoreDialog = qScopeGuard([] { SaveDialogService::setShared(nullptr); });
        DataControlController bulk;
        QSignalSpy finished(&bulk, &DataControlController::exportFinished);
        bulk.exportAllChats();
        QVERIFY(finished.wait(60'000));
        QCOMPARE(finished.first().first().toBool(), told.isEmpty());
        const QString shown =
            app.main->showAlert()
                ? app.main->alertTitle() + QStringLiteral(": ") + app.main->alertMsg()
                : QString();
        QVERIFY2(shown.startsWith(told) && shown.isEmpty() == told.isEmpty(), qPrintable(shown));
        QFile file(*dialog->answer);
        if (toAnotherDisk) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (const QString &part : {QStringLiteral("Stored."), QStringLiteral("Lanterns?"),
                                        QStringLiteral("Hello on a full disk"), reply})
                QVERIFY2(text.contains(part),
                         qPrintable(part + QStringLiteral(" missing in:\n") + text));
        } else {
            QVERIFY(!file.exists());
        }
        // The export wrote nothing to the store.
        QCOMPARE(storedChats(), QStringList{"Stored before"});
        TestSupport::FullDisk::makeRoom();
    }

    // A stored chat "Before", then a full disk, then its rename to "Renamed": the rename is
    // kept in memory only.
    static bool renameOnAFullDisk(ChatActions &actions)
    {
        return ChatDataService::shared().saveSession(
                   chatId(1), QStringLiteral("Before"),
                   {StoredChats::turn(ChatMessage::MessageRole::user, QStringLiteral("Lanterns?"))},
                   QDateTime::fromSecsSinceEpoch(1700000000), std::nullopt) &&
               TestSupport::FullDisk::fill(0) &&
               actions.rename(chatId(1), QStringLiteral("Renamed"));
    }

    void aQuitOnAFullDiskWaitsForTheUsersAnswer_data()
    {
        QTest::addColumn<bool>("tryAgain");
        QTest::newRow("try again once there is room") << true;
        QTest::newRow("quit without saving") << false;
    }

    // A change kept in memory after its save failed is written at quit; when that fails too,
    // the program does not end before its alert has said so, with both ways out: "Try Again"
    // once there is room writes the change and ends the program, "Quit Without Saving" ends it
    // without the change.
    void aQuitOnAFullDiskWaitsForTheUsersAnswer()
    {
        LANTERNFOX_ON_FULL_DISK();
        QFETCH(bool, tryAgain);
        TestSupport::StoredAppState app;
        app.begin();
        SaveFailureAlerts::presentStoreFailures(*app.main);
        const auto restorePresenter =
            qScopeGuard([] { PersistenceController::setSaveFailurePresenter({}); });
        ChatActions actions;
        QVERIFY(renameOnAFullDisk(actions));
        QTRY_VERIFY(app.main->showAlert());
        QVERIFY(app.main->alertMsg().startsWith("Your changes could not be saved"));
        app.main->setShowAlert(false);

        int windowShown = 0;
        QuitGuard guard(*app.main, [&windowShown] { ++windowShown; });
        guard.install();
        QStringList told;
        connect(&guard, &QuitGuard::isHoldingQuitChanged, this, [&] {
            if (!guard.isHoldingQuit())
                return;
            told << app.main->alertTitle() + QStringLiteral(": ") + app.main->alertMsg();
            QVERIFY(app.main->showAlert());
            if (tryAgain) {
                TestSupport::FullDisk::makeRoom();
                guard.tryAgain();
            } else {
                guard.quitWithoutSaving();
            }
        });
        // What the chat screen keeps as the loop ends (a reply cut short), left to the last save.
        PersistenceController::setSaveScheduler([](const std::function<void()> &) {});
        const auto restoreScheduler =
            qScopeGuard([] { PersistenceController::setSaveScheduler({}); });
        connect(qApp, &QCoreApplication::aboutToQuit, &guard, [] {
            ChatDataService::shared().saveSessionAfterFrame(
                chatId(2), QStringLiteral("Kept as it ended"), {},
                QDateTime::fromSecsSinceEpoch(1700000100), std::nullopt);
        });
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        // Only a fault here leaves the loop waiting: it ends the test rather than hanging it.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
        watchdog.start(60'000);
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith("Couldn't Save: Your changes could not be saved "
                                         "(database or disk is full). Try again once there is "
                                         "room, or quit and lose them."),
                 qPrintable(told.first()));
        QCOMPARE(windowShown, 1);
        QVERIFY(!app.main->showAlert());
        QCOMPARE(storedChats(), QStringList{tryAgain ? "Renamed" : "Before"});
        // The program's last save writes that too, but not after "Quit Without Saving", even
        // with room by then.
        const QStringList atTheEnd =
            tryAgain ? QStringList{"Kept as it ended", "Renamed"} : QStringList{"Before"};
        TestSupport::FullDisk::makeRoom();
        guard.writeWhatIsLeft();
        QCOMPARE(storedChats(), atTheEnd);
        PersistenceController::saveBeforeQuit();
        QCOMPARE(storedChats(), atTheEnd);
        TestSupport::FullDisk::makeRoom();
    }

    void aQuitBySignalOnAFullDiskAsksNothing_data()
    {
        QTest::addColumn<bool>("whileAsking");
        QTest::newRow("at once") << false;
        QTest::newRow("while the alert asks") << true;
    }

    // A quit no one answers (the session's end) on a full disk: the program ends without
    // asking, even when its alert asks already, and the changes it could not write are named
    // in the log.
    void aQuitBySignalOnAFullDiskAsksNothing()
    {
        LANTERNFOX_ON_FULL_DISK();
        QFETCH(bool, whileAsking);
        TestSupport::StoredAppState app;
        app.begin();
        ChatActions actions;
        QVERIFY(renameOnAFullDisk(actions));

        int windowShown = 0;
        QuitGuard guard(*app.main, [&windowShown] { ++windowShown; });
        guard.install();
        int asked = 0;
        connect(&guard, &QuitGuard::isHoldingQuitChanged, this, [&] {
            if (guard.isHoldingQuit() && ++asked == 1)
                guard.quitUnattended();
        });
        QTimer::singleShot(0, qApp, [&guard, whileAsking] {
            if (whileAsking)
                QCoreApplication::quit();
            else
                guard.quitUnattended();
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
        watchdog.start(60'000);
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(asked, whileAsking ? 1 : 0);
        QCOMPARE(windowShown, asked);
        QVERIFY(!guard.isHoldingQuit());
        QVERIFY(!app.main->showAlert());
        QTest::ignoreMessage(QtWarningMsg, "The changes that could not be saved are lost "
                                           "(database or disk is full)");
        guard.writeWhatIsLeft();
        QCOMPARE(storedChats(), QStringList{"Before"});
        TestSupport::FullDisk::makeRoom();
    }

    // The program started on a full disk, where its store cannot open and it stops saying so,
    // and on one with room for the store but not for its settings, where it tells that they
    // could not be saved (its "Couldn't Save" box): either way the settings file stays as it
    // was, and the next start with room finds every mark and setting of before rather than
    // keeping an empty file aside as damaged.
    void aStartOnAFullDiskKeepsTheSettings_data()
    {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<int>("pins");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("told"); // in the program's output; %1: the settings file
        QTest::newRow("full") << qint64(0) << 3 << 1
                              << "The chat store could not be opened (disk I/O error): the "
                                 "disk is full. Nothing was changed; once there is free disk "
                                 "space";
        // The settings file with 6,000 pins is over 230,000 bytes; the room left leaves the
        // store's opening, and whatever else the start writes first, a wide margin.
        QTest::newRow("room for the store only")
            << qint64(160 * 1024) << 6000 << 0 << "UserDefaults: %1 could not be written";
    }

    void aStartOnAFullDiskKeepsTheSettings()
    {
        LANTERNFOX_ON_FULL_DISK();
        QFETCH(qint64, free);
        QFETCH(int, pins);
        QFETCH(int, exitCode);
        QFETCH(QString, told);
        // Every warning is fatal, but where the program shows an alert box: the headless
        // platform warns as it shows a window.
        const auto runProgram = [this](QString *output, bool alerts = false) {
            QProcessEnvironment env =
                TestSupport::StandinEnvironment::forProgram(m_standin.server());
            if (!alerts)
                env.insert(QStringLiteral("QT_FATAL_WARNINGS"), QStringLiteral("1"));
            return TestSupport::runProgram(QStringLiteral(LANTERNFOX_PROGRAM),
                                           {"--quit-after-startup"}, env, output);
        };
        QString output;
        QVERIFY2(runProgram(&output) == 0, qPrintable(output));
        // The marked chats are in the store, as a start drops the marks of chats it does not
        // hold; it is closed again before the program opens it, leaving no log beside it.
        const QUuid archived = chatId(4000);
        QSet<QUuid> marked{archived};
        QStringList pinned;
        for (int n = 1; n <= pins; ++n) {
            marked.insert(chatId(n));
            pinned << chatId(n).toString(QUuid::WithoutBraces).toUpper();
        }
        for (const QUuid &id : std::as_const(marked))
            QVERIFY(ChatDataService::shared().saveSession(id, QStringLiteral("Marked"), {},
                                                          QDateTime::fromSecsSinceEpoch(1700000000),
                                                          std::nullopt));
        PersistenceController::resetSharedForTesting();
        // Marks and settings of before.
        UserDefaults::resetForTesting();
        UserDefaults &settings = UserDefaults::settingsSuite();
        QVERIFY(settings.setValue(ChatLists::pinnedChatIDsKey, pinned));
        QVERIFY(settings.setValue(ChatLists::archivedChatIDsKey,
                                  QStringList{archived.toString(QUuid::WithoutBraces)}));
        QVERIFY(settings.lastWriteSucceeded());
        const qint64 launches = settings.integer(Preferences::appLaunchCounterKey);
        const QMap<QString, QByteArray> before = filesOnDisk();

        QVERIFY(TestSupport::FullDisk::fill(free));
        const int exited = runProgram(&output, true);
        QVERIFY2(exited == exitCode,
                 qPrintable(QStringLiteral("exit code %1: %2").arg(exited).arg(output)));
        QVERIFY2(output.contains(QString(told).replace(QStringLiteral("%1"), settings.filePath())),
                 qPrintable(output));
        const QMap<QString, QByteArray> after = filesOnDisk();
        QVERIFY2(differences(before, after).isEmpty(), qPrintable(differences(before, after)));

        TestSupport::FullDisk::makeRoom();
        QVERIFY2(runProgram(&output) == 0, qPrintable(output));
        UserDefaults::resetForTesting();
        UserDefaults &reread = UserDefaults::settingsSuite();
        QCOMPARE(reread.array(ChatLists::pinnedChatIDsKey).size(), pins);
        QCOMPARE(reread.array(ChatLists::archivedChatIDsKey).size(), 1);
        QCOMPARE(reread.integer(Preferences::appLaunchCounterKey), launches + 1);
        QDirIterator damaged(TestSupport::FullDisk::root(), {"*.damaged-*"}, QDir::Files,
                             QDirIterator::Subdirectories);
        QVERIFY(!damaged.hasNext());
    }
};

LANTERNFOX_TEST_MAIN(TestFullDisk)
#include "tst_FullDisk.moc"
