#include "ScriptedPathSource.h"
#include "TestEnvironment.h"
#include "backend/NetowrkChecker.h"
#include "backend/SystemNetworkPathSource.h"

#include <QApplication>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QThread>
#include <algorithm>
#include <memory>

using namespace std::chrono_literals;
using Reachability = QNetworkInformation::Reachability;
using InterfaceState = SystemNetworkPathSource::InterfaceState;
// Before any use: a data column of them instantiates the type's id.
Q_DECLARE_METATYPE(SystemNetworkPathSource::InterfaceState)

namespace {

const InterfaceState usable{true, true, false, 1};
const InterfaceState loopback{true, true, true, 1};

// reads, when given, counts the polls.
SystemNetworkPathSource::Hooks noBackend(const QList<InterfaceState> *interfaces,
                                         int *reads = nullptr)
{
    SystemNetworkPathSource::Hooks hooks;
    hooks.loadBackend = []() -> QNetworkInformation * { return nullptr; };
    hooks.interfaces = [interfaces, reads] {
        if (reads)
            ++*reads;
        return *interfaces;
    };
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
        TestSupport::ScriptedPathSource *raw = source.get();
        NetowrkChecker checker(std::move(source));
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
        std::unique_ptr<QThread> worker(QThread::create([raw, readings] {
            for (bool r : readings)
                emit raw->pathUpdated(r);
        }));
        worker->start();
        QVERIFY(worker->wait(5000));
        QTRY_COMPARE(seen, readings); // unchanged readings are announced too, in order
        for (QThread *t : threads)
            QCOMPARE(t, qApp->thread());
    }

    void backendReadingsMapToAPath_data()
    {
        QTest::addColumn<Reachability>("reachability");
        QTest::addColumn<bool>("satisfied");
        QTest::addColumn<bool>("polling");
        QTest::newRow("online") << Reachability::Online << true << false;
        QTest::newRow("disconnected") << Reachability::Disconnected << false << false;
        QTest::newRow("local") << Reachability::Local << false << false;
        QTest::newRow("site") << Reachability::Site << false << false;
        QTest::newRow("unknown: interfaces answer") << Reachability::Unknown << true << true;
    }

    void backendReadingsMapToAPath()
    {
        QFETCH(Reachability, reachability);
        QFETCH(bool, satisfied);
        QFETCH(bool, polling);
        const QList<InterfaceState> interfaces{usable};
        SystemNetworkPathSource source(noBackend(&interfaces));
        QSignalSpy updates(&source, &NetworkPathSource::pathUpdated);
        source.applyReachability(reachability);
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.first().first().toBool(), satisfied);
        QCOMPARE(source.isPolling(), polling);
        // A known reading ends the fallback.
        source.applyReachability(Reachability::Disconnected);
        QVERIFY(!source.isPolling());
        QCOMPARE(updates.last().first().toBool(), false);
    }

    void withoutABackendTheInterfacesAnswer()
    {
        QList<InterfaceState> interfaces{loopback, usable};
        int reads = 0;
        auto source = std::make_unique<SystemNetworkPathSource>(noBackend(&interfaces, &reads));
        SystemNetworkPathSource *raw = source.get();
        NetowrkChecker checker(std::move(source));
        QVERIFY(!raw->hasBackend());
        QVERIFY(raw->isPolling());
        QCOMPARE(checker.isConnected(), false);
        QSignalSpy changed(&checker, &NetowrkChecker::isConnectedChanged);
        QTRY_VERIFY(checker.isConnected());

        interfaces = {loopback};
        QTRY_VERIFY(!checker.isConnected());
        // Polls that read the same state again deliver no path.
        const qsizetype before = changed.size();
        const int readsBefore = reads;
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
        QTest::addColumn<bool>("withBackend");
        QTest::newRow("Qt backend") << true;
        QTest::newRow("interface fallback") << false;
    }

    void answersOnThisMachine()
    {
        QFETCH(bool, withBackend);
        SystemNetworkPathSource::Hooks hooks = SystemNetworkPathSource::systemHooks();
        if (!withBackend)
            hooks.loadBackend = []() -> QNetworkInformation * { return nullptr; };
        auto source = std::make_unique<SystemNetworkPathSource>(hooks);
        SystemNetworkPathSource *raw = source.get();
        NetowrkChecker checker(std::move(source));
        QSignalSpy changed(&checker, &NetowrkChecker::isConnectedChanged);
        QCOMPARE(checker.isConnected(), false);
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 5000);
        if (!withBackend)
            QVERIFY(raw->isPolling() && !raw->hasBackend());
        // The expectation is read from the system here, not through the source's own rules.
        bool expected = false;
        if (raw->isPolling()) {
            const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
            expected = std::any_of(interfaces.cbegin(), interfaces.cend(), [](const auto &i) {
                const QNetworkInterface::InterfaceFlags flags = i.flags();
                return flags.testFlag(QNetworkInterface::IsUp) &&
                       flags.testFlag(QNetworkInterface::IsRunning) &&
                       !flags.testFlag(QNetworkInterface::IsLoopBack) &&
                       !i.addressEntries().isEmpty();
            });
        } else {
            QVERIFY(raw->hasBackend());
            const QNetworkInformation::Reachability reachability =
                QNetworkInformation::instance()->reachability();
            // An unknown answer would have sent the source to polling.
            QVERIFY(reachability != QNetworkInformation::Reachability::Unknown);
            expected = reachability == QNetworkInformation::Reachability::Online;
        }
        QCOMPARE(checker.isConnected(), expected);
        qInfo("reachability: %s via %s", expected ? "connected" : "not connected",
              raw->isPolling() ? "interface polling"
                               : qPrintable(QNetworkInformation::instance()->backendName()));
    }
};

LANTERNFOX_TEST_MAIN(TestNetowrkChecker)
#include "tst_NetowrkChecker.moc"
