#include "TestEnvironment.h"

#include "ManualClock.h"
#include "QmlTestHost.h"
#include "composer/AudioWaveformModel.h"

#include <QApplication>
#include <QSignalSpy>
#include <cmath>

class TestAudioWaveformModel : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void brightPartGrowsWithThePhase_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("brightBars");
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
        model.advance();
        QCOMPARE(model.phase(), 0);
        QCOMPARE(bars.size(), 56);
        QCOMPARE(model.barOpacities().count(0.95), 8);
    }

    // |sin((i + phase) x 0.45)| x 14 + 6, worked out by hand.
    void barHeightsFollowTheWave_data()
    {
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
        QVERIFY(std::abs(model.barHeights().at(bar) - height) < 1e-5);
    }

    void barsStayBetweenSixAndTwenty()
    {
        AudioWaveformModel model;
        QCOMPARE(model.barHeights().first(), 6.0); // sin 0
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
        clock.advance(3 * tick);
        QCOMPARE(model.phase(), 0);
        model.setRunning(true);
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
        model.setBarCount(0);
        QCOMPARE(model.barCount(), 1);
        model.advance();
        QCOMPARE(model.phase(), 0);
        QCOMPARE(model.barOpacities(), QList<qreal>{0.95});
    }

    void barsFollowTheModelInQml()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root = host.loadText(
            "import QtQuick\nimport Lanternfox\n"
            "Row {\n"
            "    property alias wave: model\n"
            "    AudioWaveformModel { id: model; barCount: 12 }\n"
            "    Repeater {\n"
            "        model: wave.barCount\n"
            "        Rectangle {\n"
            "            objectName: \"bar\" + index; width: 2\n"
            "            height: wave.barHeights[index]; opacity: wave.barOpacities[index]\n"
            "        }\n"
            "    }\n"
            "}\n",
            QSize(200, 40));
        QVERIFY2(root, qPrintable(host.lastError()));
        auto *model = root->property("wave").value<AudioWaveformModel *>();
        QVERIFY(model);
        // Repeated bars are items of the row, not its object children.
        auto bar = [root](int index) -> QQuickItem * {
            for (QQuickItem *item : root->childItems()) {
                if (item->objectName() == QStringLiteral("bar%1").arg(index))
                    return item;
            }
            return nullptr;
        };
        QVERIFY(bar(3) && bar(8));
        QTRY_COMPARE(bar(3)->height(), AudioWaveformModel::barHeight(3, 0));
        model->advance();
        QTRY_COMPARE(bar(3)->height(), AudioWaveformModel::barHeight(3, 1));
        QCOMPARE(bar(3)->opacity(), 0.95);
        QCOMPARE(bar(8)->opacity(), 0.25);
    }
};

LANTERNFOX_TEST_MAIN(TestAudioWaveformModel)
#include "tst_AudioWaveformModel.moc"
