#include "TestEnvironment.h"

#include "app/TerminationSignals.h"

#include <QApplication>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>

class TestTerminationSignals : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void aSignalIsToldOnTheEventLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    // Told on the event loop, a repeat too (a session's end sends two), and the handling of
    // before is back once the watch is gone.
    void aSignalIsToldOnTheEventLoop()
    {
        QFETCH(int, signal);
        struct sigaction before {};
        QCOMPARE(::sigaction(signal, nullptr, &before), 0);
        QList<int> told;
        {
            TerminationSignals watch([&told](int received) { told << received; });
            QVERIFY(watch.isWatching());
            QCOMPARE(::raise(signal), 0);
            QVERIFY(told.isEmpty()); // nothing is called from the handler itself
            QTRY_COMPARE(told, QList<int>{signal});
            QCOMPARE(::raise(signal), 0);
            QTRY_COMPARE(told, (QList<int>{signal, signal}));
        }
        struct sigaction after {};
        QCOMPARE(::sigaction(signal, nullptr, &after), 0);
        QVERIFY(after.sa_handler == before.sa_handler);
    }

    // A signal the program was started to ignore (nohup) stays ignored.
    void anIgnoredSignalStaysIgnored()
    {
        struct sigaction before {};
        struct sigaction ignored {};
        ignored.sa_handler = SIG_IGN;
        QCOMPARE(::sigaction(SIGHUP, &ignored, &before), 0);
        const auto restore = qScopeGuard([&before] { ::sigaction(SIGHUP, &before, nullptr); });
        QList<int> told;
        TerminationSignals watch([&told](int received) { told << received; });
        QCOMPARE(::raise(SIGHUP), 0);
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(told, QList<int>{SIGTERM});
        struct sigaction now {};
        QCOMPARE(::sigaction(SIGHUP, nullptr, &now), 0);
        QVERIFY(now.sa_handler == SIG_IGN);
    }
};

LANTERNFOX_TEST_MAIN(TestTerminationSignals)
#include "tst_TerminationSignals.moc"
