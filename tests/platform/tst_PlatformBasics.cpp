/*
 * Tests several small platform services side by side: notifications, network change notices,
 * showing a file in its folder, deployment addresses and the computer's name. They are driven
 * through real channels where that is possible, such as a socket pair, a private D-Bus daemon,
 * environment variables and files in temporary folders. The two helper objects record the calls
 * that would otherwise reach the desktop. Some of this state belongs to the whole process, such as
 * the notification center, the URL handler and the environment, so tests that run later see what
 * is left set.
 */
#include "TestEnvironment.h"

#include "platform/ComputerName.h"
#include "platform/DeploymentSettings.h"
#include "platform/FileRevealer.h"
#include "platform/NetworkChangeWatcher.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <sys/socket.h>
#include <unistd.h>

// The file manager's D-Bus face, as much of it as "Show in Folder" calls.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Grows with each call and is never cleared, so its size also tells that a later request did
    // not come here.
    QStringList shown;
public slots:
    // The slot is exported under its own name and parameter types, which have to match the method
    // called over the bus: a list of strings, then a string. The second argument is not needed
    // here.
    void ShowItems(const QStringList &uris, const QString &) { shown += uris; }
};

// Takes the folders the desktop would open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Called by its name, given as text to setUrlHandler(), so it must remain a slot that takes
    // one QUrl.
    void open(const QUrl &url) { urls.append(url); }
};

class TestPlatformBasics : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void notificationsReachObserversSynchronously()
    {
        // One center serves the whole process, so an observer left behind could still be called in
        // later tests with references to locals that are gone.
        NotificationCenter &center = NotificationCenter::defaultCenter();
        QList<QVariantMap> seen;
        // Made on the heap so the test can end its life midway and see the observer go with it.
        auto *context = new QObject;
        center.addObserver(Notifications::milestoneReviewReached, context,
                           [&](const Notification &n) { seen.append(n.userInfo); });
        // A different name, posted first, must leave the list empty; the count of 1 below covers
        // both posts.
        center.post(Notifications::triggerPendingMessage);
        center.post(Notifications::milestoneReviewReached, {{Notifications::milestoneKey, 100}});
        QCOMPARE(seen.size(), 1); // synchronous, and only for its name
        QCOMPARE(seen.first().value("milestone").toInt(), 100);

        delete context; // gone with its context
        center.post(Notifications::milestoneReviewReached);
        QCOMPARE(seen.size(), 1);
    }

    void postFromAWorkerIsDeliveredOnTheMainThread()
    {
        NotificationCenter &center = NotificationCenter::defaultCenter();
        // Declared before the context, and so destroyed after it: the observer's reference stays
        // valid as long as the observer does.
        QThread *deliveredOn = nullptr;
        QObject context;
        center.addObserver("X", &context,
                           [&](const Notification &) { deliveredOn = QThread::currentThread(); });
        QThread *worker = QThread::create([&] { center.post("X"); });
        worker->start();
        // Blocks the main thread without running its event loop. The post therefore has to return
        // without waiting for delivery, or the two threads would wait on each other forever.
        worker->wait();
        delete worker;
        // Runs the event loop, which is what lets a notice queued for the main thread arrive.
        QTRY_VERIFY(deliveredOn != nullptr);
        QCOMPARE(deliveredOn, qApp->thread());
    }

    void networkNoticesAreReadInBoundedBursts()
    {
        int ends[2];
        // Datagrams keep their borders, so each one-byte send is one notice to be read. The
        // sockets do not block, so reading past the last notice returns at once.
        QCOMPARE(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
        NetworkChangeWatcher watcher(ends[0], nullptr);
        QVERIFY(watcher.isWatching());
        QSignalSpy changed(&watcher, &NetworkChangeWatcher::changed);
        const auto send = [&](int count) {
            for (int i = 0; i < count; ++i)
                QCOMPARE(::send(ends[1], "n", 1, 0), 1);
        };
        // All three are waiting before the event loop runs again, so the watcher finds them
        // together when it wakes.
        send(3);
        QTRY_COMPARE(changed.size(), 1); // one burst, one change
        // A little more time for a second signal to show up, since the check above stops at the
        // first.
        QTest::qWait(20);
        QCOMPARE(changed.size(), 1);

        // A flood is read a bounded part at a time, and all of it in the end.
        send(100);
        // One signal was counted already, so three in total means at least two for the flood.
        QTRY_VERIFY(changed.size() >= 3); // 100 notices: at least two wake-ups
        char rest;
        // With nothing left, recv() returns -1 at once because of MSG_DONTWAIT, where a plain read
        // could wait.
        QCOMPARE(::recv(ends[0], &rest, 1, MSG_DONTWAIT), -1);
        ::close(ends[1]);
    }

    void showInFolderNeverWaitsOnTheBus()
    {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            QSKIP("dbus-daemon is not installed");
        // A session bus of the test's own, with nothing to start on demand.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile config(dir.filePath("bus.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                     "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                     "<busconfig><type>session</type><listen>unix:dir=" +
                     dir.path().toUtf8() +
                     "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                     "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        config.close();
        QProcess daemon;
        // Without forking, the daemon stays the child process that terminate() reaches. It prints
        // its address to standard output, from where the test reads it.
        daemon.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork",
                                     "--nopidfile", "--print-address=1"});
        QVERIFY(daemon.waitForStarted());
        // A failed check returns from the function early, so stopping the daemon is left to a
        // guard that runs on every way out.
        const auto stop = qScopeGuard([&] {
            daemon.terminate();
            daemon.waitForFinished();
        });
        // Output may come in parts, so this waits until a whole line is there and fails if none
        // arrives within the wait's time limit.
        while (!daemon.canReadLine())
            QVERIFY(daemon.waitForReadyRead());
        const QString address = QString::fromUtf8(daemon.readLine().trimmed());
        // Must be set before the first use of sessionBus(): Qt makes that connection once and
        // keeps it, so a later change of the variable would have no effect.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        QVERIFY(QDBusConnection::sessionBus().isConnected());

        OpenedUrls opened;
        // Takes file URLs away from the real desktop, so the fallback can be seen and no window
        // opens.
        QDesktopServices::setUrlHandler("file", &opened, "open");
        const auto unhandle = qScopeGuard([] { QDesktopServices::unsetUrlHandler("file"); });

        // A file manager on the bus shows the file; no folder opens.
        QDBusConnection side = QDBusConnection::connectToBus(address, "file-manager");
        FakeFileManager manager;
        QVERIFY(side.registerObject("/org/freedesktop/FileManager1", &manager,
                                    QDBusConnection::ExportAllSlots));
        // The object is registered before the name, so whoever sees the name finds an object that
        // answers.
        QVERIFY(side.registerService("org.freedesktop.FileManager1"));
        // The file is never created; only its address is compared, in the encoded form sent over
        // the bus.
        const QUrl first = QUrl::fromLocalFile(dir.filePath("a/first.md"));
        FileRevealer::shared().reveal(first);
        QTRY_COMPARE(manager.shown, QStringList{first.toString(QUrl::FullyEncoded)});

        // None: the bus says so later, and the folder opens then, not during the click.
        QVERIFY(side.unregisterService("org.freedesktop.FileManager1"));
        const QUrl second = QUrl::fromLocalFile(dir.filePath("b/second.md"));
        FileRevealer::shared().reveal(second);
        // No event loop has run since the call, so this shows that reveal() returned without
        // opening the folder itself. The answer is handled only in the wait below.
        QVERIFY(opened.urls.isEmpty());
        QTRY_COMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(dir.filePath("b"))});
        // Still the one from the first request: the second did not reach the file manager.
        QCOMPARE(manager.shown.size(), 1);
        QDBusConnection::disconnectFromBus("file-manager");
    }

    void deploymentDefaultsPointAtTheLocalStandIn()
    {
        const TestSupport::BuiltInDeployment builtIn;
        // There is no such file, so what is loaded has to come from the defaults.
        const DeploymentSettings d = DeploymentSettings::load("/nonexistent/deployment.json");
        QCOMPARE(d.chatWebSocketBase.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(d.chatWebSocketBase.scheme(), QStringLiteral("ws"));
        QCOMPARE(d.backendBase.port(), int(DeploymentSettings::standinPort));
        QCOMPARE(DeploymentSettings::join(d.backendBase, "/prod/upload").toString(),
                 QStringLiteral("http://127.0.0.1:18400/prod/upload"));
        // A base with a path of its own keeps it: "/a/" and "b" give "/a/b". The case above has a
        // base without a path and a part that starts with a slash.
        QCOMPARE(DeploymentSettings::join(QUrl("http://h:1/a/"), "b").toString(),
                 QStringLiteral("http://h:1/a/b"));
    }

    // The built-in addresses are the stand-in's list, which scripts/run-app.sh reads as well:
    // every setting has its entry there, on the stand-in's port.
    void deploymentBuiltInIsTheStandinList()
    {
        const DeploymentSettings d = DeploymentSettings::builtIn();
        // Holds the addresses of the fields in d, not their values, so two settings with equal
        // URLs still count as two. The pointers hold because d stays in place.
        QSet<const QUrl *> listed;
        for (const StandinAddress &entry : standinAddresses) {
            const QUrl *url = d.address(entry.setting);
            QVERIFY2(url, entry.setting);
            QCOMPARE(url->toString(),
                     QStringLiteral("%1://127.0.0.1:18400%2")
                         .arg(QLatin1String(entry.scheme), QLatin1String(entry.path)));
            listed.insert(url);
        }
        // Written out by hand: a new address field has to be added here, or its lack of an entry
        // in the list goes unnoticed.
        for (const QUrl *field :
             {&d.chatWebSocketBase, &d.backendBase, &d.configDatabaseBase, &d.analyticsBase,
              &d.storeBase, &d.updateFeedUrl, &d.videoHostBase})
            QVERIFY(listed.contains(field));
        // An unknown name gives null, which is what makes the null check in the loop above
        // meaningful.
        QCOMPARE(d.address("LANTERNFOX_NO_SUCH_URL"), nullptr);
    }

    void deploymentReadsEnvironmentBeforeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("deployment.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Three sources meet in one load: the chat address is set by the environment, the backend
        // by this file, and the analytics text is no usable address, so that setting keeps its
        // built-in value.
        f.write("{\"backend\":\"https://files.example:8443\",\"analytics\":\"not a url\"}");
        f.close();
        const TestSupport::BuiltInDeployment builtIn;
        qputenv("LANTERNFOX_CHAT_WS_URL", "wss://chat.example");
        const DeploymentSettings d = DeploymentSettings::load(path);
        // Removed before the comparisons, since a failing one returns at once and would leave the
        // variable set for later tests.
        qunsetenv("LANTERNFOX_CHAT_WS_URL");
        QCOMPARE(d.chatWebSocketBase.toString(), QStringLiteral("wss://chat.example"));
        QCOMPARE(d.backendBase.toString(), QStringLiteral("https://files.example:8443"));
        QCOMPARE(d.analyticsBase, DeploymentSettings::builtIn().analyticsBase);
    }

    void computerName_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        // An empty name, an absent entry and a missing file all fall back to this host name.
        const QString host = QSysInfo::machineHostName();
        QTest::newRow("quoted") << QByteArray("PRETTY_HOSTNAME=\"Ada's Laptop\"\n")
                                << "Ada's Laptop";
        QTest::newRow("plain") << QByteArray("CHASSIS=laptop\nPRETTY_HOSTNAME=Box\n") << "Box";
        QTest::newRow("empty") << QByteArray("PRETTY_HOSTNAME=\n") << host;
        QTest::newRow("absent") << QByteArray("CHASSIS=vm\n") << host;
    }

    void computerName()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QFile f(dir.filePath("machine-info"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        QCOMPARE(ComputerName::fromMachineInfo(f.fileName()), expected);
        QCOMPARE(ComputerName::fromMachineInfo(dir.filePath("missing")),
                 QSysInfo::machineHostName());
    }

    // Plain ws:// and http:// only reach this computer; anything else outside it is refused.
    void unprotectedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("wss") << "wss://chat.example.org" << true;
        QTest::newRow("https") << "https://api.example.org/base" << true;
        QTest::newRow("ws loopback") << "ws://127.0.0.1:18400" << true;
        // The whole 127 range is loopback, not just 127.0.0.1.
        QTest::newRow("http loopback range") << "http://127.3.4.5:1" << true;
        QTest::newRow("http localhost") << "http://LOCALHOST:8080" << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]:8080" << true;
        QTest::newRow("ws remote") << "ws://chat.example.org" << false;
        QTest::newRow("http remote") << "http://api.example.org" << false;
        QTest::newRow("http private network") << "http://192.168.1.10" << false;
        // Begins like a loopback address but is an ordinary host name, so comparing only the start
        // of the host would wrongly accept it.
        QTest::newRow("http named like loopback") << "http://127.0.0.1.example.org" << false;
        // Being on this computer is not enough: the scheme has to be one of those known as well.
        QTest::newRow("ftp") << "ftp://127.0.0.1" << false;
        QTest::newRow("no host") << "https://" << false;
    }
    void unprotectedAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(DeploymentSettings::isProtectedOrLoopback(QUrl(address)), accepted);
        DeploymentSettings d = DeploymentSettings::builtIn();
        // The built-in settings pass as they are, so whatever is reported after the change comes
        // from the one address replaced.
        QVERIFY(d.firstUnprotectedAddress().setting.isEmpty());
        d.backendBase = QUrl(address);
        QCOMPARE(d.firstUnprotectedAddress().setting.isEmpty(), accepted);
        // The setting is named by its environment variable.
        if (!accepted)
            QCOMPARE(d.firstUnprotectedAddress().setting, QStringLiteral("LANTERNFOX_BACKEND_URL"));
    }
};

LANTERNFOX_TEST_MAIN(TestPlatformBasics)
#include "tst_PlatformBasics.moc"
