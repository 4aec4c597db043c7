#include "ManualClock.h"
#include "TestEnvironment.h"

#include "app/AfterNextFrame.h"

#include <QApplication>
#include <QQuickWindow>
#include <atomic>

class TestAfterNextFrame : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // The work waits for the next swapped frame, runs once, and not from inside the
    // signal (which may come from the render thread); armed again, it waits again.
    void theWorkRunsOnceAfterTheNextFrame()
    {
        QQuickWindow window;
        window.resize(200, 100);
        int runs = 0;
        std::atomic<bool> swappedBefore = false;
        bool swappedWhenRun = false;
        QThread *ranOn = nullptr;
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [&] { swappedBefore = true; },
            Qt::DirectConnection);
        AfterNextFrame after;
        after.run(
            &window,
            [&] {
                swappedWhenRun = swappedBefore;
                ranOn = QThread::currentThread();
                ++runs;
            },
            60000);
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0); // nothing shown, nothing run
        window.show();
        QTRY_COMPARE(runs, 1);
        QVERIFY(after.hasRun());
        QVERIFY(swappedWhenRun);
        QCOMPARE(ranOn, qApp->thread());
        // Later frames run nothing more.
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        window.update();
        QVERIFY(swapped.wait());
        QCOMPARE(runs, 1);

        int again = 0;
        after.run(
            &window, [&] { ++again; }, 60000);
        QCoreApplication::processEvents();
        QCOMPARE(again, 0);
        window.update();
        QTRY_COMPARE(again, 1);
    }

    // A window that never shows a frame does not hold the work back for ever.
    void aWindowThatNeverShowsFallsBackToTheDelay()
    {
        using namespace std::chrono_literals;
        QQuickWindow window;
        int runs = 0;
        ManualClock clock;
        AfterNextFrame after(nullptr, &clock);
        after.run(
            &window, [&] { ++runs; }, 50);
        clock.advance(49ms);
        TestSupport::processPendingEvents();
        QCOMPARE(runs, 0);
        clock.advance(1ms);
        QCOMPARE(runs, 1);
        clock.advance(1h);
        TestSupport::processPendingEvents();
        QCOMPARE(runs, 1);

        int withoutWindow = 0;
        after.run(
            nullptr, [&] { ++withoutWindow; }, 10);
        clock.advance(10ms);
        QCOMPARE(withoutWindow, 1);
    }
};

LANTERNFOX_TEST_MAIN(TestAfterNextFrame)
#include "tst_AfterNextFrame.moc"
