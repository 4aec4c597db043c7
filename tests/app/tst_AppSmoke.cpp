#include "ProgramRun.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "StandinUpdateFeed.h"
#include "TestEnvironment.h"

#include "app/CrashReporter.h"
#include "app/LaunchOptions.h"
#include "platform/UserDefaults.h"
#include "shell/Preferences.h"
#include "updates/UpdateLogger.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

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
