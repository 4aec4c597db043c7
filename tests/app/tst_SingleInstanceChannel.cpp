/*
 * Tests the local socket through which a second start of the program passes its message to the one
 * already running. A channel either takes a socket path and listens as Primary, or finds a
 * listener there, sends its message and ends as Forwarded; the listener reports accepted messages
 * through messageReceived. The tests move from the message check alone, through two channels in
 * one process and raw client bytes, to the real program started as a child. Spies are created
 * before the message they wait for is sent, so no signal can slip past them.
 */
#include "AppTestSupport.h"
#include "TestEnvironment.h"

#include "app/LanternfoxApp.h"
#include "app/SingleInstanceChannel.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connects, writes, and closes, as a careless or hostile client would.
void sendRaw(const QString &path, const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    // A failed QVERIFY marks the test as failed but returns only from this helper; the calling
    // test carries on.
    QVERIFY(socket.waitForConnected(2000));
    socket.write(bytes);
    // waitForBytesWritten also returns false when nothing is left to write, so an already empty
    // buffer counts as success.
    QVERIFY(socket.waitForBytesWritten(2000) || socket.bytesToWrite() == 0);
    socket.disconnectFromServer();
}

} // namespace

class TestSingleInstanceChannel : public QObject {
    Q_OBJECT

    AppTestSupport::StateFixture m_fixture;

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void onlyBoundedLinksAndTheReopenWordAreAccepted_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("reopen") << QByteArray("reopen") << true;
        QTest::newRow("link") << QByteArray("lanternfox://usageHistory") << true;
        QTest::newRow("scheme in capitals") << QByteArray("LANTERNFOX://openApp") << true;
        QTest::newRow("encoded UTF-8") << QByteArray("lanternfox://x/\xc3\xa9") << true;
        // The limit is 2048 bytes for the whole message: the prefix "lanternfox:" has 11, so 2037
        // letters reach it exactly and the next row goes one byte over.
        QTest::newRow("longest") << "lanternfox:" + QByteArray(2048 - 11, 'a') << true;
        QTest::newRow("too long") << "lanternfox:" + QByteArray(2048 - 10, 'a') << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("other scheme") << QByteArray("https://example.org") << false;
        QTest::newRow("reopen with more") << QByteArray("reopen now") << false;
        QTest::newRow("space") << QByteArray("lanternfox://a b") << false;
        QTest::newRow("control character") << QByteArray("lanternfox://a\x01") << false;
        // The byte c3 opens a two-byte sequence; the accepted row above completes it with a9, here
        // it stands alone.
        QTest::newRow("broken UTF-8") << QByteArray("lanternfox://\xc3") << false;
    }

    void onlyBoundedLinksAndTheReopenWordAreAccepted()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, accepted);
        QCOMPARE(SingleInstanceChannel::isAcceptable(message), accepted);
    }

    void aSecondChannelForwardsToTheFirst()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("instance"));
        SingleInstanceChannel first(path);
        QCOMPARE(first.claimOrForward("reopen"), SingleInstanceChannel::Role::Primary);
        QVERIFY(first.isListening());
        // Only the owner may connect.
        QCOMPARE(QFileInfo(path).permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());

        QSignalSpy received(&first, &SingleInstanceChannel::messageReceived);
        SingleInstanceChannel second(path);
        QCOMPARE(second.claimOrForward("lanternfox://usageHistory"),
                 SingleInstanceChannel::Role::Forwarded);
        QVERIFY(!second.isListening());
        // wait() counts only signals emitted after it starts, so the message must arrive once the
        // event loop turns, after the second channel's call has returned.
        QVERIFY(received.wait(5000));
        QCOMPARE(received.first().first().toString(), QStringLiteral("lanternfox://usageHistory"));
    }

    void aSocketLeftByACrashIsReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("instance"));
        // A bound socket file whose owner is gone, as after a crash.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        // Zeroed, so the path copied below without its terminator still ends in a null byte.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        // bind() creates the file and close() does not remove it, which leaves a path that exists
        // with nobody listening.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(path));

        SingleInstanceChannel channel(path);
        QCOMPARE(channel.claimOrForward("reopen"), SingleInstanceChannel::Role::Primary);
        QSignalSpy received(&channel, &SingleInstanceChannel::messageReceived);
        // Being Primary is not enough: a client must also get through on the replaced socket.
        sendRaw(path, "reopen\n");
        QVERIFY(received.wait(5000));
    }

    void garbageOnTheSocketIsIgnored()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("instance"));
        SingleInstanceChannel channel(path);
        // Short, so that the silent client below is dropped well within the five seconds the test
        // allows.
        channel.setReadTimeout(std::chrono::milliseconds(200));
        QCOMPARE(channel.claimOrForward("reopen"), SingleInstanceChannel::Role::Primary);
        QSignalSpy received(&channel, &SingleInstanceChannel::messageReceived);

        sendRaw(path, "hello\n");
        sendRaw(path, "https://example.org/usageHistory\n");
        // A valid link, yet it must not be reported: a message counts only once its newline has
        // arrived.
        sendRaw(path, "lanternfox://usageHistory"); // the line never ends
        // With the prefix this is 5011 bytes before the newline, far over the 2048 limit.
        sendRaw(path, "lanternfox:" + QByteArray(5000, 'a') + "\n");
        // The explicit length keeps all four bytes; without it the leading zero byte would end the
        // string at once.
        sendRaw(path, QByteArray("\x00\xff\xfe\n", 4));
        QLocalSocket silent; // connects and says nothing
        silent.connectToServer(path);
        QVERIFY(silent.waitForConnected(2000));
        // The client never closes by itself, so this state is reached only when the channel hangs
        // up. The retries also turn the event loop, giving the channel time to deal with the
        // earlier clients before the count is checked.
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(received.count(), 0);

        // The channel still serves the next start.
        sendRaw(path, "lanternfox://openApp\n");
        QVERIFY(received.wait(5000));
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toString(), QStringLiteral("lanternfox://openApp"));
    }

    void theProgramStartedAgainHandsItsLinkToTheRunningOne()
    {
        // This process is the running instance, on its own runtime folder.
        auto state = m_fixture.make();
        // Declared after the state it points to, so it is destroyed first.
        LanternfoxApp app(nullptr);
        LanternfoxApp::Environment environment;
        environment.state = state.get();
        environment.delays = StartupSequence::Delays::none();
        app.configure(environment);
        // Never shown by the test, so its visibility at the end must come from the handling of the
        // link.
        QWindow window;
        window.setTitle(QStringLiteral("Main"));
        window.resize(300, 200);

        // Without a path the channel picks its default under XDG_RUNTIME_DIR. The child inherits
        // that variable and so arrives at the same socket.
        SingleInstanceChannel channel;
        QVERIFY(channel.socketPath().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
        QCOMPARE(channel.claimOrForward("reopen"), SingleInstanceChannel::Role::Primary);
        app.attachInstanceChannel(&channel);

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Any Qt warning aborts the child, which then fails the NormalExit check.
        env.insert(QStringLiteral("QT_FATAL_WARNINGS"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        QSignalSpy finished(&second, &QProcess::finished);
        second.start(QStringLiteral(LANTERNFOX_PROGRAM),
                     {QStringLiteral("lanternfox://usageHistory")});
        QVERIFY(second.waitForStarted(10000));
        // Waiting through the spy keeps this process's event loop turning, so the running instance
        // can answer while the child is alive; waitForFinished() would block it.
        QVERIFY(finished.wait(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(state->currentScreen(), AppScreen::Settings, 5000);
        QCOMPARE(state->settingsSidebarOption(), SettingsOptions::UsageHistory);
        QVERIFY(window.isVisible()); // brought forward
    }
};

LANTERNFOX_TEST_MAIN(TestSingleInstanceChannel)
#include "tst_SingleInstanceChannel.moc"
