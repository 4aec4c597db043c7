/*
 * Runs the connectivity checker and its path sources in isolation and then against the real
 * machine. A reading travels from a source's pathUpdated to the checker, which applies it on a
 * later turn of the main thread's event loop and announces it with isConnectedChanged. The first
 * tests script the source to pin down that delivery; the next ones give the system source fake
 * hooks, to tell watching from polling and new readings from repeated ones. The last test uses the
 * real hooks and compares the answer with what Qt reports.
 */
#include "ScriptedPathSource.h"
#include "TestEnvironment.h"
#include "backend/NetowrkChecker.h"
#include "backend/SystemNetworkPathSource.h"
#include "platform/NetworkChangeWatcher.h"

#include <QApplication>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QThread>
#include <algorithm>
#include <memory>

using namespace std::chrono_literals;
using InterfaceState = SystemNetworkPathSource::InterfaceState;
// Before any use: a data column of them instantiates the type's id.
Q_DECLARE_METATYPE(SystemNetworkPathSource::InterfaceState)

namespace {

// The positional fields are up, running, loopback and the number of addresses; the rows of
// interfaceRule_data each break one of them.
const InterfaceState usable{true, true, false, 1};
const InterfaceState loopback{true, true, true, 1};

// reads, when given, counts the readings. watching: whether changes can be watched.
SystemNetworkPathSource::Hooks hooksFor(const QList<InterfaceState> *interfaces, bool watching,
                                        int *reads = nullptr)
{
    SystemNetworkPathSource::Hooks hooks;
    hooks.watch = [watching](SystemNetworkPathSource *) { return watching; };
    // The list is captured by pointer and read afresh each time, so a test changes the network by
    // assigning to its own list. That list has to outlive the source.
    hooks.interfaces = [interfaces, reads] {
        if (reads)
            ++*reads;
        return *interfaces;
    };
    // Short enough for several polls to fit easily into the waiting time of one QTRY check.
    hooks.pollInterval = 30ms;
    return hooks;
}

} // namespace

class TestNetowrkChecker : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void falseAtCreationFirstReadingOnALaterTurn()
    {
        auto source = std::make_unique<TestSupport::ScriptedPathSource>();
        source->onStart = true;
        // The checker takes ownership of the source, so this plain pointer is good only while the
        // checker lives.
        TestSupport::ScriptedPathSource *raw = source.get();
        NetowrkChecker checker(std::move(source));
        // Attaching the spy after construction misses nothing, because the first reading waits for
        // the event loop, which has not run yet.
        QSignalSpy changed(&checker, &NetowrkChecker::isConnectedChanged);
        QCOMPARE(raw->starts, 1);
        QCOMPARE(checker.isConnected(), false); // the reading taken in start() is not applied yet
        QCOMPARE(changed.size(), 0);
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(checker.isConnected(), true);
    }

    void everyReadingIsAssignedOnTheMainThread()
    {
        auto source = std::make_unique<TestSupport::ScriptedPathSource>();
        TestSupport::ScriptedPathSource *raw = source.get();
        NetowrkChecker checker(std::move(source));
        QList<bool> seen;
        QList<QThread *> threads;
        connect(&checker, &NetowrkChecker::isConnectedChanged, this, [&] {
            seen << checker.isConnected();
            threads << QThread::currentThread();
        });
        const QList<bool> readings{true, true, false, false, true};
        // The signal is emitted from a foreign thread, so the checker has to carry each reading
        // over to its own.
        std::unique_ptr<QThread> worker(QThread::create([raw, readings] {
            for (bool r : readings)
                emit raw->pathUpdated(r);
        }));
        worker->start();
        // Waiting here blocks the main thread without running its event loop, so all five readings
        // are queued before the first is applied. A checker that kept only the newest value would
        // then show true five times instead of true, true, false, false, true.
        QVERIFY(worker->wait(5000));
        QTRY_COMPARE(seen, readings); // unchanged readings are announced too, in order
        for (QThread *t : threads)
            QCOMPARE(t, qApp->thread());
    }

    void noticesReadTheInterfacesAndOnlyAChangeIsAPath()
    {
        QList<InterfaceState> interfaces{loopback, usable};
        int reads = 0;
        SystemNetworkPathSource source(hooksFor(&interfaces, true, &reads));
        QSignalSpy updates(&source, &NetworkPathSource::pathUpdated);
        // start() takes the first reading before it returns, so the counts below need no waiting.
        source.start();
        QVERIFY(!source.isPolling());
        QCOMPARE(reads, 1);
        QCOMPARE(updates.size(), 1); // the first reading always is a path
        QCOMPARE(updates.last().first().toBool(), true);

        source.interfacesChanged(); // a route came and went: same state
        QCOMPARE(reads, 2);
        QCOMPARE(updates.size(), 1);
        interfaces = {loopback};
        source.interfacesChanged();
        QCOMPARE(updates.size(), 2);
        QCOMPARE(updates.last().first().toBool(), false);

        // A lost watch falls back to polling, which takes over from the last reading.
        source.watchFailed();
        // The switch to polling must not forget the last reading: it was false and the list still
        // holds only the loopback, so no third update may follow yet.
        QVERIFY(source.isPolling());
        QCOMPARE(updates.size(), 2);
        interfaces = {usable};
        // No notice is sent for this change; only a poll can find it.
        QTRY_COMPARE(updates.size(), 3);
        QCOMPARE(updates.last().first().toBool(), true);
    }

    void withoutNoticesTheInterfacesArePolled()
    {
        QList<InterfaceState> interfaces{loopback, usable};
        int reads = 0;
        auto source =
            std::make_unique<SystemNetworkPathSource>(hooksFor(&interfaces, false, &reads));
        SystemNetworkPathSource *raw = source.get();
        NetowrkChecker checker(std::move(source));
        QVERIFY(raw->isPolling());
        // The source has already read a usable interface during construction, yet the checker
        // still holds its initial false.
        QCOMPARE(checker.isConnected(), false);
        QSignalSpy changed(&checker, &NetowrkChecker::isConnectedChanged);
        QTRY_VERIFY(checker.isConnected());

        interfaces = {loopback};
        QTRY_VERIFY(!checker.isConnected());
        // Polls that read the same state again deliver no path.
        const qsizetype before = changed.size();
        const int readsBefore = reads;
        // Three further reads show that polling is still going on, so the unchanged signal count
        // below can't come from a stopped timer.
        QTRY_VERIFY(reads >= readsBefore + 3);
        QCOMPARE(changed.size(), before);
        QVERIFY(!checker.isConnected());
        // A changed reading is delivered once.
        interfaces = {usable};
        QTRY_VERIFY(checker.isConnected());
        QCOMPARE(changed.size(), before + 1);
    }

    void interfaceRule_data()
    {
        QTest::addColumn<QList<InterfaceState>>("interfaces");
        QTest::addColumn<bool>("connected");
        QTest::newRow("none") << QList<InterfaceState>{} << false;
        QTest::newRow("usable") << QList<InterfaceState>{usable} << true;
        QTest::newRow("loopback only") << QList<InterfaceState>{loopback} << false;
        QTest::newRow("down") << QList<InterfaceState>{{false, true, false, 1}} << false;
        QTest::newRow("not running") << QList<InterfaceState>{{true, false, false, 1}} << false;
        QTest::newRow("no address") << QList<InterfaceState>{{true, true, false, 0}} << false;
        // The middle interface has two addresses but is not running, so only the last one makes
        // the answer true.
        QTest::newRow("one of several")
            << QList<InterfaceState>{loopback, {true, false, false, 2}, usable} << true;
    }

    void interfaceRule()
    {
        QFETCH(QList<InterfaceState>, interfaces);
        QFETCH(bool, connected);
        QCOMPARE(SystemNetworkPathSource::anyUsable(interfaces), connected);
    }

    void answersOnThisMachine_data()
    {
        QTest::addColumn<bool>("watching");
        QTest::newRow("kernel notices") << true;
        QTest::newRow("interface polling") << false;
    }

    void answersOnThisMachine()
    {
        QFETCH(bool, watching);
        SystemNetworkPathSource::Hooks hooks = SystemNetworkPathSource::systemHooks();
        if (!watching)
            hooks.watch = [](SystemNetworkPathSource *) { return false; };
        auto source = std::make_unique<SystemNetworkPathSource>(hooks);
        SystemNetworkPathSource *raw = source.get();
        NetowrkChecker checker(std::move(source));
        QSignalSpy changed(&checker, &NetowrkChecker::isConnectedChanged);
        QCOMPARE(checker.isConnected(), false);
        // Waits for the announcement and not for a true value: on a machine without a network the
        // first reading is false, and it is announced all the same.
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 5000);
        // Polled exactly when the kernel's notices can't be had here (a sandbox may refuse them).
        QCOMPARE(raw->isPolling(), !(watching && NetworkChangeWatcher().isWatching()));
        // The expectation is read from the system here, not through the source's own rules.
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        // One interface has to meet all four conditions itself; an address on one and a running
        // state on another don't add up.
        const bool expected =
            std::any_of(interfaces.cbegin(), interfaces.cend(), [](const auto &i) {
                const QNetworkInterface::InterfaceFlags flags = i.flags();
                return flags.testFlag(QNetworkInterface::IsUp) &&
                       flags.testFlag(QNetworkInterface::IsRunning) &&
                       !flags.testFlag(QNetworkInterface::IsLoopBack) &&
                       !i.addressEntries().isEmpty();
            });
        QCOMPARE(checker.isConnected(), expected);
    }
};

LANTERNFOX_TEST_MAIN(TestNetowrkChecker)
#include "tst_NetowrkChecker.moc"
