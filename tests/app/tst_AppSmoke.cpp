#include "ProgramRun.h"
#include "StandinChatBackend.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "StandinUpdateFeed.h"
#include "TestEnvironment.h"

#include "app/CrashReporter.h"
#include "app/LaunchOptions.h"
#include "platform/UserDefaults.h"
#include "shell/Preferences.h"
#include "store/ChatStoreReader.h"
#include "store/PersistenceController.h"
#include "updates/UpdateLogger.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <csignal>

// Starts the real program as a user would, headless, against the stand-in backend, with
// every Qt warning fatal, and lets it quit once its start-up routine has ended.
class TestAppSmoke : public QObject {
    Q_OBJECT

    StandinServer m_standin;

    // Runs the program once, by default to the end of its start-up; its exit code.
    int runProgram(QString *output, const QProcessEnvironment &overrides = {},
                   const QStringList &arguments = {LaunchOptions::quitAfterStartupFlag})
    {
        QProcessEnvironment env = TestSupport::StandinEnvironment::forProgram(m_standin);
        env.insert(QStringLiteral("QT_FATAL_WARNINGS"), QStringLiteral("1"));
        env.insert(overrides);
        return TestSupport::runProgram(QStringLiteral(LANTERNFOX_PROGRAM), arguments, env, output);
    }

    // The program run with the test's hand inside it (PasteDriverPlugin) doing `task`.
    QProcessEnvironment withDriver(const QString &task)
    {
        QProcessEnvironment overrides;
        overrides.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(PASTE_DRIVER_PLUGINS));
        overrides.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), task);
        return overrides;
    }

private slots:
    void initTestCase() { QVERIFY(m_standin.listen()); }

    void init() { TestSupport::failOnAnyWarning(); }

    void theProgramStartsUpAndQuitsCleanly()
    {
        for (int launch = 1; launch <= 2; ++launch) {
            QString output;
            const int exitCode = runProgram(&output);
            QVERIFY2(exitCode == 0, qPrintable(output));
            // Nothing QML printed: a warning the message handler let through still fails.
            for (const char *sign : {"qrc:/", "TypeError", "Binding loop", "ReferenceError"})
                QVERIFY2(!output.contains(QLatin1String(sign)), qPrintable(output));

            // It went through its whole start-up: the launch was counted and the
            // background update check was logged.
            UserDefaults::resetForTesting();
            QCOMPARE(UserDefaults::settingsSuite().value("appLaunchCounter").toInt(), launch);
            QFile log(UpdateLogger::filePath());
            QVERIFY(log.open(QIODevice::ReadOnly));
            QCOMPARE(log.readAll().count("] checkForUpdatesInBackground()\n"), launch);
        }
        QVERIFY(m_standin.requestLog().join('\n').contains(QStringLiteral("/configdb")));
        QVERIFY(QDir(CrashReporter::defaultDirectory()).entryList(QDir::Files).isEmpty());
    }

    // The start-up's update check finds a newer release and its answer comes before the user
    // quits: the update alert is shown and the window brought forward, without a warning (the
    // headless platform warns when asked to raise a window). The hand inside the program quits
    // once the alert is up.
    void anUpdateFoundAtStartIsShownWithoutWarnings()
    {
        auto *feed = m_standin.module<StandinUpdateFeed>();
        QVERIFY(feed);
        feed->addRelease(QStringLiteral("999.0"), QByteArray("a newer release"), true);
        QString output;
        const int exitCode = runProgram(&output, withDriver(QStringLiteral("updatewatch")), {});
        feed->clearReleases();
        QVERIFY2(exitCode == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("update watch: update alert shown\n")),
                 qPrintable(output));
        for (const char *sign : {"qrc:/", "TypeError", "Binding loop", "ReferenceError"})
            QVERIFY2(!output.contains(QLatin1String(sign)), qPrintable(output));
        QFile log(UpdateLogger::filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("showUpdateFound: version=999.0"));
    }

    // A returning user who has seen the launch-at-login notice but not yet continued past the
    // welcome card: the card is clicked away, then a text far longer than a pasted-text card
    // keeps is pasted with Ctrl+V into the new chat's composer. It becomes a card, the
    // application's alert says it was trimmed, Return dismisses it, and nothing is printed
    // on the way (a binding loop once was, at every such paste).
    void aLongPasteShowsTheTrimAlertWithoutWarnings()
    {
        UserDefaults::resetForTesting();
        UserDefaults &settings = UserDefaults::settingsSuite();
        QVERIFY(settings.setValue(Preferences::launchAtLoginKey, true));
        QVERIFY(settings.setValue(Preferences::hasShownLaunchAtLoginIntroKey, true));
        settings.remove(Preferences::hasAcknowledgedOnboardingKey);
        settings.flush();

        QString output;
        const int exitCode = runProgram(&output, withDriver(QStringLiteral("pastedriver")), {});
        QVERIFY2(exitCode == 0, qPrintable(output));
        const QStringList steps = {"welcome card continued", "welcome card gone",
                                   "pasted 16384 characters", "alert \"Text Trimmed\"",
                                   "alert dismissed, card shown"};
        qsizetype at = 0;
        for (const QString &step : steps) {
            at = output.indexOf(QStringLiteral("paste driver: ") + step + '\n', at);
            QVERIFY2(at >= 0, qPrintable(step + QStringLiteral(" missing in:\n") + output));
        }
        for (const char *sign : {"qrc:/", "TypeError", "Binding loop", "ReferenceError"})
            QVERIFY2(!output.contains(QLatin1String(sign)), qPrintable(output));
    }

    // The session's end (SIGTERM) comes while a reply comes in: the program ends as its own
    // quit does, and the stored chat holds the reply so far, once. SIGINT and SIGHUP take the
    // same path (tst_TerminationSignals).
    void aSignalQuitKeepsTheReplySoFar()
    {
        const int signal = SIGTERM;
        UserDefaults::resetForTesting();
        UserDefaults &settings = UserDefaults::settingsSuite();
        QVERIFY(settings.setValue(Preferences::launchAtLoginKey, true));
        QVERIFY(settings.setValue(Preferences::hasShownLaunchAtLoginIntroKey, true));
        QVERIFY(settings.setValue(Preferences::hasAcknowledgedOnboardingKey, true));
        QVERIFY(settings.setValue(Preferences::hasAcknowledgedDataRetentionKey, true));
        settings.flush();
        const auto storedChats = [] {
            ChatStoreReader reader(PersistenceController::stableStoreURL());
            return reader.chatSummaries().value_or(QList<RecentChat>());
        };
        QSet<QUuid> before;
        for (const RecentChat &chat : storedChats())
            before.insert(chat.id);

        // The reply: chunks sent by hand once the question is in, and no end to it.
        auto *backend = m_standin.module<StandinChatBackend>();
        QVERIFY(backend);
        backend->reset();
        backend->setStandingFault(StandinChatBackend::Fault::NoReply);
        const auto restore = qScopeGuard([backend] { backend->reset(); });
        QStringList chunks;
        for (int n = 1; n <= 36; ++n)
            chunks << QStringLiteral("Lanterns, part %1. ").arg(n);
        chunks << QStringLiteral("Lanternsend");
        const QMetaObject::Connection replying =
            connect(backend, &StandinChatBackend::requestReceived, this, [&](int index) {
                const int connection = backend->requests().at(index).connectionId;
                for (const QString &chunk : std::as_const(chunks))
                    backend->sendText(
                        connection, QString::fromUtf8(QJsonDocument(QJsonObject{{"type", "chunk"},
                                                                                {"content", chunk},
                                                                                {"done", false}})
                                                          .toJson()));
            });
        // The handler reads this test's locals: it goes with them.
        const auto unhook = qScopeGuard([replying] { QObject::disconnect(replying); });

        QProcessEnvironment env = TestSupport::StandinEnvironment::forProgram(m_standin);
        env.insert(QStringLiteral("QT_FATAL_WARNINGS"), QStringLiteral("1"));
        env.insert(withDriver(QStringLiteral("senddriver")));
        env.insert(QStringLiteral("SEND_DRIVER_WORD"), chunks.last());
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        QSignalSpy finished(&program, &QProcess::finished);
        program.start(QStringLiteral(LANTERNFOX_PROGRAM), {});
        QVERIFY2(program.waitForStarted(30000), qPrintable(program.errorString()));
        QString output;
        connect(&program, &QProcess::readyRead, this,
                [&] { output += QString::fromLocal8Bit(program.readAll()); });
        const auto stop = qScopeGuard([&program] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished();
            }
        });
        QTRY_VERIFY2_WITH_TIMEOUT(output.contains(QStringLiteral("send driver: reply on screen")) ||
                                      !finished.isEmpty(),
                                  qPrintable(output), 120000);
        QVERIFY2(finished.isEmpty(), qPrintable(output));
        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        QVERIFY2(finished.wait(120000), qPrintable(output));
        output += QString::fromLocal8Bit(program.readAll());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 qPrintable(output));

        QList<RecentChat> added;
        for (const RecentChat &chat : storedChats())
            if (!before.contains(chat.id))
                added << chat;
        QCOMPARE(added.size(), 1);
        ChatStoreReader reader(PersistenceController::stableStoreURL());
        const std::optional<RecentChat> chat = reader.chat(added.first().id);
        QVERIFY(chat);
        QCOMPARE(chat->messages.size(), 2);
        QCOMPARE(chat->messages.at(0).content, QStringLiteral("Tell me about lanterns"));
        QCOMPARE(chat->messages.at(1).role, ChatMessage::MessageRole::assistant);
        QCOMPARE(chat->messages.at(1).content, chunks.join(QString()));
    }

    // A plain address for another computer stops the start with a clear message; nothing is
    // sent to it.
    void aPlainRemoteAddressIsRefusedAtStart()
    {
        QProcessEnvironment overrides;
        overrides.insert(QStringLiteral("LANTERNFOX_BACKEND_URL"),
                         QStringLiteral("http://api.example.org"));
        QString output;
        const int exitCode = runProgram(&output, overrides);
        QVERIFY2(exitCode == 2, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("The address http://api.example.org "
                                                "(LANTERNFOX_BACKEND_URL) is not protected.")),
                 qPrintable(output));
    }
};

LANTERNFOX_TEST_MAIN(TestAppSmoke)
#include "tst_AppSmoke.moc"
