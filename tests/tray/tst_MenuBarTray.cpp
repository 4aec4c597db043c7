/*
 * Tests the tray item from its wait for a tray to its removal, with one executable in two roles
 * that main picks by an environment variable. The parent starts the X server, then the child, and
 * reads the child's output until it says WAITING. Only then does it start the tray host, so the
 * child has certainly begun without a tray. The child finds the tray by retrying, clicks the icon
 * and prints DONE, and the parent judges it by its exit code and that last word.
 */
#include "MenuBarTestSupport.h"
#include "TestEnvironment.h"

#include "platform/SystemTrayStatusItemBackend.h"
#include "platform/UserDefaults.h"
#include "shell/MainViewModel.h"
#include "tray/MenuBarManager.h"
#include "ui/ImageResource.h"
#include "usagecount/DudavaUsageManager.h"

#include <QApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cstdio>

// The tray item on a real X server: Xvfb with the small tray host wmsystemtray. The test
// process stays headless and runs a second copy of itself on the X server (the child), so
// that the tray comes up after the program, as it does when launch at login starts the
// program early.
namespace {

// Only the presence of the variable counts in main, not its value.
const char *childVariable = "LANTERNFOX_TRAY_CHILD";

// Output to a pipe is buffered in blocks. Without the flush WAITING could stay in the buffer, with
// the parent waiting for the word and the child for the tray.
void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Qt gives no public access to the widget behind a QSystemTrayIcon, so it is found by its class
// name, which is internal to Qt. Returns null while no such widget is visible, so callers have to
// retry.
QWidget *trayIconWidget()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (QByteArray(widget->metaObject()->className()).contains("SystemTray") &&
            widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

// Runs on the X server.
class TrayChild : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void theItemWaitsForTheTrayThenOpensThePopover()
    {
        MainViewModel::Services services;
        services.settingsSuite = UserDefaults::settingsSuiteIfAvailable();
        services.standardDomain = &UserDefaults::standard();
        MainViewModel state(services);
        // Makes the item carry a title, which is compared with "0" further down.
        state.preferences()->setShowPercentageInMenuBar(true);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        MenuBarManager manager(std::make_unique<SystemTrayStatusItemBackend>());
        manager.setPopoverEngine(&engine);
        manager.setTrayRetryInterval(std::chrono::milliseconds(200));

        setupWithUsage(manager, &state);
        QVERIFY(!manager.statusItem());
        QVERIFY(manager.isWaitingForTray());
        say("WAITING"); // the parent now starts the tray host

        QTRY_VERIFY_WITH_TIMEOUT(manager.statusItem(), 20000);
        QCOMPARE(manager.statusItem()->title(), QStringLiteral("0"));
        QWidget *icon = nullptr;
        // The assignment is part of the condition, so each retry searches again and icon holds the
        // widget found. An item can exist before its widget is visible.
        QTRY_VERIFY_WITH_TIMEOUT((icon = trayIconWidget()) != nullptr, 10000);

        // A click on the item.
        QTest::mouseClick(icon, Qt::LeftButton);
        QQuickWindow *popover = manager.popover();
        QVERIFY(popover);
        // The X server reports exposure some time after the window is shown, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(popover->isExposed(), 10000);
        QCOMPARE(popover->size(), QSize(280, 400));
        QVERIFY(popover->screen()->geometry().contains(popover->geometry()));

        // A second click closes it; switching the item off removes it from the tray.
        QTest::mouseClick(icon, Qt::LeftButton);
        QVERIFY(!manager.isPopoverShown());
        state.preferences()->setShowMenuBar(false);
        QTRY_VERIFY(!manager.statusItem());
        // A failed check returns from the function early, so this word is printed only when all
        // the checks above have passed.
        say("DONE");
    }
};

// Runs headless and drives the X server, the tray host and the child.
class TestMenuBarTray : public QObject {
    Q_OBJECT

    QProcess m_xvfb;
    QProcess m_trayHost;
    QString m_display;

    // Asks the process to end, and kills it if it is still there after three seconds. Does nothing
    // for a process that never started, so cleanup can call it after a skipped setup.
    static void stop(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void initTestCase()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString trayHost = QStandardPaths::findExecutable(QStringLiteral("wmsystemtray"));
        if (xvfb.isEmpty() || trayHost.isEmpty())
            QSKIP("Xvfb or wmsystemtray is not installed (scripts/install-deps.sh adds them)");
        // Xvfb picks a free display and writes its number once it accepts clients.
        m_xvfb.start(xvfb,
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1280x800x24"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_xvfb.waitForStarted(5000))
            QSKIP("Xvfb did not start");
        // Loops because a read may bring only part of the line. It also ends when Xvfb exits, and
        // the number is then empty and the test is skipped. A line "99" gives the display ":99".
        while (!m_xvfb.canReadLine() && m_xvfb.state() == QProcess::Running)
            m_xvfb.waitForReadyRead(10000);
        const QByteArray number = m_xvfb.readLine().trimmed();
        if (number.isEmpty())
            QSKIP("Xvfb did not report a display");
        m_display = QLatin1Char(':') + QString::fromLatin1(number);
    }

    void cleanupTestCase()
    {
        // The tray host is a client of the X server, so it is stopped first.
        stop(m_trayHost);
        stop(m_xvfb);
    }

    void theTrayItemWorksWhereATrayExists()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // No session bus: the tray icon is embedded in the X tray host.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

        QProcess child;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // Puts error output into the same text, so a failed check below prints everything the
        // child wrote.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(10000));

        QByteArray output;
        // Collects output until the marker appears, the child exits or 60 seconds pass. The last
        // read after the loop catches what was written just before an exit. The text stays in
        // output, where DONE is looked for later.
        const auto readUntil = [&](const QByteArray &marker) {
            QDeadlineTimer deadline(60000);
            while (!output.contains(marker) && child.state() == QProcess::Running &&
                   !deadline.hasExpired()) {
                child.waitForReadyRead(200);
                output += child.readAll();
            }
            output += child.readAll();
            return output.contains(marker);
        };
        QVERIFY2(readUntil("WAITING\n"), output.constData());

        QProcessEnvironment hostEnv = QProcessEnvironment::systemEnvironment();
        hostEnv.insert(QStringLiteral("DISPLAY"), m_display);
        m_trayHost.setProcessEnvironment(hostEnv);
        m_trayHost.setProcessChannelMode(QProcess::MergedChannels);
        m_trayHost.start(QStandardPaths::findExecutable(QStringLiteral("wmsystemtray")), {});
        // A host that starts but exits within half a second counts as not started. One still
        // running after that is taken to be up.
        if (!m_trayHost.waitForStarted(5000) ||
            (m_trayHost.waitForFinished(500) && m_trayHost.state() == QProcess::NotRunning)) {
            // The child would otherwise go on waiting for a tray that isn't coming.
            stop(child);
            QSKIP(qPrintable(QStringLiteral("the tray host did not start: ") +
                             QString::fromLocal8Bit(m_trayHost.readAll())));
        }

        // The child's own timed waits add up to at most 20 + 10 + 10 + 5 = 45 seconds, so it can
        // report its own failure before this limit.
        QVERIFY(child.waitForFinished(90000));
        output += child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
        // The exit code alone would not show that the child's test ran to its last step.
        QVERIFY2(output.contains("DONE"), output.constData());
    }
};

int main(int argc, char **argv)
{
    TestSupport::TestEnvironment environment;
    QApplication app(argc, argv);
    TestSupport::prepareApplication();
    QTEST_SET_MAIN_SOURCE_PATH
    if (qEnvironmentVariableIsSet(childVariable)) {
        // The child never builds the parent's test class, so it can't start a further copy of
        // itself.
        TrayChild child;
        return environment.finish(QTest::qExec(&child, argc, argv));
    }
    TestMenuBarTray tc;
    return environment.finish(QTest::qExec(&tc, argc, argv));
}

#include "tst_MenuBarTray.moc"
