/*
 * Checks when the program picks software rendering and how fast it then draws. The choice is
 * tested on hand-filled Facts, so a row can describe a machine quite unlike the one running the
 * tests. The pace is tested as plain arithmetic first and then through apply(), which works on the
 * real process environment; that part saves the two variables it changes and sets them again at
 * the end.
 */
#include "TestEnvironment.h"

#include "app/RenderingChoice.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

class TestRenderingChoice : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void softwareOnlyWithoutAGpuOrWhenMesaIsToldSo_data()
    {
        // The columns from platform to renderNode are the facts put in; the last one, software, is
        // the answer expected.
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QByteArray>("quickBackend");
        QTest::addColumn<QByteArray>("rhiBackend");
        QTest::addColumn<QByteArray>("alwaysSoftware");
        QTest::addColumn<QByteArray>("gallium");
        QTest::addColumn<bool>("renderNode");
        QTest::addColumn<bool>("software");

        QTest::newRow("x11, GPU") << "xcb" << QByteArray() << QByteArray() << QByteArray()
                                  << QByteArray() << true << false;
        QTest::newRow("x11, no GPU") << "xcb" << QByteArray() << QByteArray() << QByteArray()
                                     << QByteArray() << false << true;
        QTest::newRow("wayland, no GPU") << "wayland" << QByteArray() << QByteArray()
                                         << QByteArray() << QByteArray() << false << true;
        QTest::newRow("GPU, Mesa told to rasterise")
            << "xcb" << QByteArray() << QByteArray() << QByteArray("1") << QByteArray() << true
            << true;
        // The value counts and not just the variable's presence: "1" forces software in the row
        // above, while "0" leaves the GPU in use.
        QTest::newRow("GPU, told not to") << "xcb" << QByteArray() << QByteArray()
                                          << QByteArray("0") << QByteArray() << true << false;
        QTest::newRow("GPU, CPU driver") << "xcb" << QByteArray() << QByteArray() << QByteArray()
                                         << QByteArray("llvmpipe") << true << true;
        QTest::newRow("GPU, GPU driver") << "xcb" << QByteArray() << QByteArray() << QByteArray()
                                         << QByteArray("radeonsi") << true << false;
        // The user's own choice of Qt Quick's backend or graphics API stands.
        QTest::newRow("no GPU, backend chosen") << "xcb" << QByteArray("rhi") << QByteArray()
                                                << QByteArray() << QByteArray() << false << false;
        QTest::newRow("no GPU, API chosen") << "xcb" << QByteArray() << QByteArray("opengl")
                                            << QByteArray() << QByteArray() << false << false;
        // This row also has no render node, yet software is not preferred: the missing GPU decides
        // only on platforms such as xcb and wayland.
        QTest::newRow("offscreen") << "offscreen" << QByteArray() << QByteArray() << QByteArray()
                                   << QByteArray() << false << false;
    }

    void softwareOnlyWithoutAGpuOrWhenMesaIsToldSo()
    {
        QFETCH(QString, platform);
        QFETCH(QByteArray, quickBackend);
        QFETCH(QByteArray, rhiBackend);
        QFETCH(QByteArray, alwaysSoftware);
        QFETCH(QByteArray, gallium);
        QFETCH(bool, renderNode);
        QFETCH(bool, software);
        // The fields are set by name, so this test does not depend on their order in the struct.
        RenderingChoice::Facts facts;
        facts.platformName = platform;
        facts.quickBackend = quickBackend;
        facts.rhiBackend = rhiBackend;
        facts.alwaysSoftware = alwaysSoftware;
        facts.galliumDriver = gallium;
        facts.hasRenderNode = renderNode;
        QCOMPARE(RenderingChoice::prefersSoftware(facts), software);
    }

    // Software frames come at the screen's pace, not at Qt's 5 ms: a window streaming a reply
    // drew up to 200 frames a second on the main thread. A pace the user set stands.
    void softwareFramesComeAtTheScreensPace()
    {
        // The interval is 1000 ms divided by the rate, with the fraction dropped: 1000 / 60 =
        // 16.67 gives 16, and 1000 / 144 = 6.94 gives 6.
        QCOMPARE(RenderingChoice::frameIntervalMs(60), 16);
        QCOMPARE(RenderingChoice::frameIntervalMs(59.94), 16);
        QCOMPARE(RenderingChoice::frameIntervalMs(144), 6);
        QCOMPARE(RenderingChoice::frameIntervalMs(30), 33);
        // A rate of zero or one that is not a number cannot be divided by, so both fall back to
        // 16, the interval of a 60 Hz screen.
        QCOMPARE(RenderingChoice::frameIntervalMs(0), 16);
        QCOMPARE(RenderingChoice::frameIntervalMs(qQNaN()), 16);

        RenderingChoice::Facts facts;
        facts.platformName = QStringLiteral("offscreen");
        facts.quickBackend = "software";
        // This asks what will really draw, not what the program would prefer: offscreen alone
        // prefers no software, but a backend set to "software" still means software frames.
        QVERIFY(RenderingChoice::drawsWithSoftware(facts));
        facts.quickBackend = "rhi";
        QVERIFY(!RenderingChoice::drawsWithSoftware(facts));
        facts = {QStringLiteral("xcb"), {}, {}, {}, {}, false}; // no GPU: our choice
        QVERIFY(RenderingChoice::drawsWithSoftware(facts));

        // apply() reads and writes variables of the whole process, so the values found here are
        // kept to be put back.
        const QByteArray before = qgetenv("QT_QPA_UPDATE_IDLE_TIME");
        const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
        qputenv("QT_QUICK_BACKEND", "software");
        qunsetenv("QT_QPA_UPDATE_IDLE_TIME");
        RenderingChoice::apply();
        // The expected value comes from the same screen that apply() looks at, so the check holds
        // whatever its refresh rate is.
        QCOMPARE(qgetenv("QT_QPA_UPDATE_IDLE_TIME"),
                 QByteArray::number(RenderingChoice::frameIntervalMs(
                     QGuiApplication::primaryScreen()->refreshRate())));
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "3");
        RenderingChoice::apply();
        QCOMPARE(qgetenv("QT_QPA_UPDATE_IDLE_TIME"), QByteArray("3"));
        // With a backend that is not software, apply() must leave the pace unset, so that Qt's own
        // timing stays.
        qputenv("QT_QUICK_BACKEND", "rhi");
        qunsetenv("QT_QPA_UPDATE_IDLE_TIME");
        RenderingChoice::apply();
        QVERIFY(!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"));
        qputenv("QT_QUICK_BACKEND", backend);
        qputenv("QT_QPA_UPDATE_IDLE_TIME", before);
    }
};

// The pace test asks for the primary screen, which needs a GUI application and not just a core
// one.
QTEST_MAIN(TestRenderingChoice)
#include "tst_RenderingChoice.moc"
