/*
 * Checks the moving bar wave: which bars are bright, how tall each one is, how the phase steps and
 * wraps, and how a QML view draws the result. The tests of the formulas step the model by hand
 * with advance(), so no time passes in them. The timer test and the view test give the model a
 * ManualClock instead, and its ticks come when the test moves that clock. The view test compares
 * the drawn bars with the model's own static barHeight() and isBarBright() for the phase it
 * expects.
 */
#include "TestEnvironment.h"

#include "ManualClock.h"
#include "QmlTestHost.h"
#include "composer/AudioWaveformModel.h"

#include <QApplication>
#include <QSignalSpy>
#include <algorithm>
#include <cmath>

class TestAudioWaveformModel : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void brightPartGrowsWithThePhase_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("brightBars");
        // The bright part never falls below eight bars: phases 0 to 8 all expect 8. Beyond that
        // the count equals the phase, so phase 55 leaves only bar 55 dim.
        for (int phase = 0; phase <= 8; ++phase)
            QTest::addRow("phase %d", phase) << phase << 8;
        QTest::newRow("phase 20") << 20 << 20;
        QTest::newRow("phase 55") << 55 << 55;
    }

    void brightPartGrowsWithThePhase()
    {
        QFETCH(int, phase);
        QFETCH(int, brightBars);
        AudioWaveformModel model;
        QCOMPARE(model.barCount(), 56);
        for (int i = 0; i < phase; ++i)
            model.advance();
        QCOMPARE(model.phase(), phase);
        const QList<qreal> opacities = model.barOpacities();
        QCOMPARE(opacities.size(), 56);
        for (int i = 0; i < opacities.size(); ++i)
            QCOMPARE(opacities.at(i), i < brightBars ? 0.95 : 0.25);
    }

    void tickAfterTheLastPhaseWraps()
    {
        AudioWaveformModel model;
        QSignalSpy bars(&model, &AudioWaveformModel::barsChanged);
        for (int i = 0; i < 55; ++i)
            model.advance();
        QCOMPARE(model.phase(), 55);
        // With 56 bars the phases run from 0 to 55, so this step goes back to 0 instead of on to
        // 56.
        model.advance();
        QCOMPARE(model.phase(), 0);
        // Every step signals once, the wrapping one included: 55 + 1.
        QCOMPARE(bars.size(), 56);
        QCOMPARE(model.barOpacities().count(0.95), 8);
    }

    // |sin((i + phase) x 0.45)| x 14 + 6, worked out by hand.
    void barHeightsFollowTheWave_data()
    {
        // Bar and phase matter only through their sum. Bar 7 at phase 0 and bar 2 at phase 5 both
        // give 7 x 0.45 = 3.15, just past pi, where the sine is about -0.0084; 0.0084 x 14 + 6 is
        // about 6.1177.
        QTest::addColumn<int>("bar");
        QTest::addColumn<int>("phase");
        QTest::addColumn<double>("height");
        QTest::newRow("bar 0, phase 0: sin 0") << 0 << 0 << 6.0;
        QTest::newRow("bar 1, phase 0") << 1 << 0 << 12.089517;
        QTest::newRow("bar 3, phase 0: near the crest") << 3 << 0 << 19.660127;
        QTest::newRow("bar 7, phase 0: near the trough") << 7 << 0 << 6.117701;
        QTest::newRow("bar 2, phase 5: the same angle") << 2 << 5 << 6.117701;
        QTest::newRow("bar 55, phase 55") << 55 << 55 << 15.700389;
    }
    void barHeightsFollowTheWave()
    {
        QFETCH(int, bar);
        QFETCH(int, phase);
        QFETCH(double, height);
        AudioWaveformModel model;
        for (int i = 0; i < phase; ++i)
            model.advance();
        // The expected heights are rounded to six decimals, so they need an absolute tolerance;
        // QCOMPARE on doubles is far stricter.
        QVERIFY(std::abs(model.barHeights().at(bar) - height) < 1e-5);
    }

    void barsStayBetweenSixAndTwenty()
    {
        AudioWaveformModel model;
        QCOMPARE(model.barHeights().first(), 6.0); // sin 0
        // Heights at the previous phase. Empty on the first pass, which has nothing to compare
        // with.
        QList<qreal> before;
        for (int phase = 0; phase < 56; ++phase) {
            const QList<qreal> heights = model.barHeights();
            for (int i = 0; i < heights.size(); ++i) {
                QVERIFY(heights.at(i) >= 6.0 && heights.at(i) <= 20.0);
                // The wave moves one bar per tick: each bar now stands as its right neighbour did.
                if (!before.isEmpty() && i + 1 < heights.size())
                    QCOMPARE(heights.at(i), before.at(i + 1));
            }
            before = heights;
            model.advance();
        }
    }

    void timerDrivesThePhaseWhileRunning()
    {
        const std::chrono::milliseconds tick(AudioWaveformModel::tickIntervalMs);
        ManualClock clock;
        AudioWaveformModel model;
        model.setClock(&clock);
        QVERIFY(!model.isRunning());
        // A stopped model does not collect ticks: three intervals pass and the phase stays at 0.
        clock.advance(3 * tick);
        QCOMPARE(model.phase(), 0);
        model.setRunning(true);
        // One millisecond short of the first tick. The next advance supplies that millisecond and
        // two more intervals, which makes exactly three ticks since the start.
        clock.advance(tick - std::chrono::milliseconds(1));
        QCOMPARE(model.phase(), 0);
        clock.advance(2 * tick + std::chrono::milliseconds(1)); // one step per tick
        QCOMPARE(model.phase(), 3);
        model.setRunning(false);
        clock.advance(3 * tick);
        QCOMPARE(model.phase(), 3);

        // The next dictation's wave starts from the beginning, whatever the last one reached.
        QSignalSpy bars(&model, &AudioWaveformModel::barsChanged);
        model.setRunning(true);
        QCOMPARE(model.phase(), 0);
        // Going from phase 3 back to 0 is announced once, so a view redraws before the first tick
        // arrives.
        QCOMPARE(bars.size(), 1);
        QCOMPARE(model.barHeights().first(), AudioWaveformModel::barHeight(0, 0));
        clock.advance(tick);
        QCOMPARE(model.phase(), 1);
    }

    void barCountChanges()
    {
        AudioWaveformModel model;
        for (int i = 0; i < 30; ++i)
            model.advance();
        model.setBarCount(10);
        QCOMPARE(model.phase(), 0); // 30 mod 10
        QCOMPARE(model.barHeights().size(), 10);
        // A count of zero is raised to one. With a single bar each step wraps straight back to
        // phase 0, and that bar is a bright one.
        model.setBarCount(0);
        QCOMPARE(model.barCount(), 1);
        model.advance();
        QCOMPARE(model.phase(), 0);
        QCOMPARE(model.barOpacities(), QList<qreal>{0.95});
    }

    // The listening row's view draws one bar per step of its model, each as tall and as
    // bright as the model says, and rolls only while shown; shown again, it starts over.
    void theViewDrawsTheModelsBarsWhileShown()
    {
        ManualClock clock; // outlives the view
        TestSupport::QmlTestHost host;
        // Made hidden, so that its first ticks are on the test's clock.
        QQuickItem *view =
            host.loadModuleFile(QStringLiteral("composer/AudioWaveformView.qml"), QSize(200, 32),
                                {{"barCount", 12}, {"visible", false}});
        QVERIFY2(view, qPrintable(host.lastError()));
        auto *model = view->findChild<AudioWaveformModel *>();
        QVERIFY(model);
        model->setClock(&clock);
        const std::chrono::milliseconds tick(AudioWaveformModel::tickIntervalMs);
        // In the order of their index, whatever order the repeater made them in.
        const auto bars = [view] {
            // Searched afresh on every call, because the bars come and go with the view's
            // visibility and an old list could hold deleted items.
            QList<QQuickItem *> found = TestSupport::findAll(view, "waveformBar");
            std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
                return a->property("index").toInt() < b->property("index").toInt();
            });
            return found;
        };
        QVERIFY(!model->isRunning());
        QVERIFY(bars().isEmpty());
        view->setVisible(true);
        QVERIFY(model->isRunning());
        // Answers with a bool instead of failing on the spot, so that QTRY_VERIFY can ask again
        // while the bars are still being made.
        const auto drawsThePhase = [&](int phase) {
            const QList<QQuickItem *> shown = bars();
            if (shown.size() != 12)
                return false;
            for (int i = 0; i < shown.size(); ++i) {
                const QColor colour = shown.at(i)->property("color").value<QColor>();
                const qreal opacity = AudioWaveformModel::isBarBright(i, phase, 12) ? 0.95 : 0.25;
                // Heights start at 6, so qFuzzyCompare is never used near zero, where it is
                // unreliable. The alpha gets a tolerance because QColor normally stores its
                // channels as rounded integers.
                if (!qFuzzyCompare(shown.at(i)->height(),
                                   AudioWaveformModel::barHeight(i, phase)) ||
                    std::abs(colour.alphaF() - opacity) > 0.01)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY(drawsThePhase(0));
        clock.advance(3 * tick);
        QCOMPARE(model->phase(), 3);
        QVERIFY(drawsThePhase(3));
        // Left to right, centred on the view's height, once the row has placed them.
        QVERIFY(host.waitForSettledScene());
        const QList<QQuickItem *> shown = bars();
        for (int i = 1; i < shown.size(); ++i)
            QVERIFY(shown.at(i)->x() > shown.at(i - 1)->x());
        // A bar's own coordinates start at its parent, so its rectangle is mapped into the view
        // before the two centres are compared.
        const QRectF first = shown.first()->mapRectToItem(view, shown.first()->boundingRect());
        QVERIFY(std::abs(first.center().y() - view->height() / 2) <= 0.5); // to a whole pixel

        view->setVisible(false);
        QVERIFY(!model->isRunning());
        QTRY_VERIFY(bars().isEmpty());
        // Time that passes while hidden changes nothing: the phase is still 3 afterwards, and it
        // is the next showing that takes it back to 0.
        clock.advance(3 * tick);
        QCOMPARE(model->phase(), 3);
        view->setVisible(true);
        QVERIFY(model->isRunning());
        QTRY_VERIFY(drawsThePhase(0));
        clock.advance(tick);
        QVERIFY(drawsThePhase(1));
    }
};

LANTERNFOX_TEST_MAIN(TestAudioWaveformModel)
#include "tst_AudioWaveformModel.moc"
