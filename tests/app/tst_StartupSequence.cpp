/*
 * Tests the launch routine, which runs a set of replaceable steps behind a splash screen. Most
 * tests hand it recording steps that append a word to a shared call list, run one launch to its
 * end and then compare the list, the stored preferences or the image list with what is expected.
 * Waits are either switched off with Delays::none() or played on a manual clock that the test
 * advances. Tests about repeated launches build a new sequence on a relaunched state, while the
 * stored settings carry over between those launches.
 */
#include "AppTestSupport.h"
#include "ManualClock.h"
#include "TestEnvironment.h"

#include "app/StartupSequence.h"
#include "images/ImageGenerationState.h"

#include <QApplication>
#include <QSignalSpy>
#include <optional>

namespace {

// Only the id is set, because the tests compare images by id alone, through ids() below.
LibraryImage image(const QString &id)
{
    LibraryImage li;
    li.id = id;
    return li;
}

QStringList ids(const QList<LibraryImage> &images)
{
    QStringList out;
    for (const LibraryImage &li : images)
        out.append(li.id);
    return out;
}

} // namespace

class TestStartupSequence : public QObject {
    Q_OBJECT

    AppTestSupport::StateFixture m_fixture;
    // One entry per step in the order the steps ran; tests may add entries of their own from
    // signal handlers.
    QStringList m_calls;
    int m_configurationChecks = 0;
    // Number of the first check that answers true: with 3, checks 1 and 2 answer false.
    int m_loadedAtCheck = 1; // 0: never
    QList<LibraryImage> m_fetchedImages;

    // The steps capture this object and the raw state pointer, so both must outlive any sequence
    // that uses them.
    StartupSequence::Steps recordingSteps(MainViewModel *state)
    {
        StartupSequence::Steps steps;
        steps.setLanguage = [this](const QString &code) { m_calls << "language:" + code; };
        steps.setupMenuBar = [this] { m_calls << "menuBar"; };
        steps.requestReview = [this] { m_calls << "review"; };
        steps.preloadVideos = [this] { m_calls << "videos"; };
        steps.isConfigurationLoaded = [this] {
            ++m_configurationChecks;
            m_calls << "configuration?";
            // Stays true after the first success, so a test with several launches need not reset
            // the counter between them.
            return m_loadedAtCheck > 0 && m_configurationChecks >= m_loadedAtCheck;
        };
        steps.applyAnalyticsChoice = [this] { m_calls << "analytics"; };
        steps.logAppLaunched = [this] { m_calls << "appLaunched"; };
        steps.recomputeUsage = [this] { m_calls << "usage"; };
        steps.fetchLibraryImages = [this](QObject *context, auto done) {
            m_calls << "libraryImages";
            // Answers on a later turn of the event loop, as a real fetch would, with the images
            // copied at the time of the call. If the context object is destroyed first, the answer
            // is dropped.
            QTimer::singleShot(0, context, [done, images = m_fetchedImages] { done(images); });
        };
        steps.logUpdate = [this](const QString &line) { m_calls << "log:" + line; };
        steps.checkForUpdatesInBackground = [this] { m_calls << "backgroundCheck"; };
        // Records the stored flag as it is when the notice appears, which shows whether it was
        // saved before or after.
        steps.showLaunchAtLoginIntro = [this, state] {
            m_calls << QStringLiteral("notice(shown flag stored: %1)")
                           .arg(state->preferences()->hasShownLaunchAtLoginIntro() ? "yes" : "no");
        };
        return steps;
    }

    // Runs one launch to its end and answers whether it finished.
    bool runLaunch(StartupSequence &sequence)
    {
        QSignalSpy finished(&sequence, &StartupSequence::finished);
        sequence.run();
        // The signal may already have been emitted inside run(); wait() sees only later ones and
        // would then time out.
        return finished.count() == 1 || finished.wait(10000);
    }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        // Launch counts and shown flags are stored settings, so without this a test would start
        // from what the previous one left behind.
        AppTestSupport::clearStoredSettings();
        m_calls.clear();
        m_configurationChecks = 0;
        m_loadedAtCheck = 1;
        m_fetchedImages.clear();
    }

    void cleanup() { UserDefaults::resetForTesting(); }

    void theStepsRunInOrder()
    {
        auto state = m_fixture.make();
        QVERIFY(state->pendingLaunchAtLoginIntro()); // first launch
        StartupSequence sequence(state.get(), recordingSteps(state.get()),
                                 StartupSequence::Delays::none());
        QVERIFY(sequence.isShowingSplash());
        QCOMPARE(sequence.splashStatus(), QStringLiteral("Loading Firebase configuration..."));
        // Connected after construction, so the list holds only changes; the initial splash and
        // status are checked directly above.
        connect(&sequence, &StartupSequence::isShowingSplashChanged, this,
                [&] { m_calls << QStringLiteral("splash:%1").arg(sequence.isShowingSplash()); });
        connect(&sequence, &StartupSequence::splashStatusChanged, this,
                [&] { m_calls << "status:" + sequence.splashStatus(); });

        QVERIFY(runLaunch(sequence));
        // No "review" here, as this is the first launch, and a single "configuration?", as the
        // first check already succeeds. "libraryImages" marks the start of the fetch, not its
        // answer. The splash goes before the update check and the notice.
        const QStringList expected = {
            "language:en",
            "menuBar",
            "videos",
            "configuration?",
            "analytics",
            "appLaunched",
            "status:Preparing usage stats...",
            "usage",
            "libraryImages",
            "splash:0",
            "log:checkForUpdatesInBackground()",
            "backgroundCheck",
            "notice(shown flag stored: yes)",
        };
        QCOMPARE(m_calls, expected);
        QCOMPARE(state->preferences()->appLaunchCounter(), 1);
        QVERIFY(!state->pendingLaunchAtLoginIntro());
        QVERIFY(!sequence.isShowingSplash());
        QVERIFY(sequence.isFinished());
    }

    // The routine's own waits, on a clock the test moves: the splash goes a quarter second
    // after the configuration has arrived, and about 4.3 s after the start when it never does
    // (the 4 s limit, at most one more poll and the pause); the launch-at-login notice comes
    // 0.4 s after the splash went. The reported waits are what passed on the clock.
    void theSplashStaysUntilTheConfigurationOrItsLimit_data()
    {
        QTest::addColumn<int>("loadedAtMs"); // -1: never
        QTest::addColumn<int>("stillUpAtMs");
        QTest::addColumn<int>("goneByMs");
        QTest::addColumn<int>("mostChecks");

        // Still up at 259 ms and gone at 260, which pins the moment to one millisecond. One check
        // is allowed, so a loaded configuration must not be polled again.
        QTest::newRow("already loaded: no wait") << 0 << 259 << 260 << 1;
        // The earliest moment is the same 259 ms on top of the arrival, 1000 + 259 = 1259. The end
        // is looser because the arrival is noticed only at the next poll. The last column keeps
        // the polling from becoming too frequent.
        QTest::newRow("arrives after a second") << 1000 << 1259 << 1380 << 10;
        QTest::newRow("never arrives: goes on at the limit") << -1 << 4259 << 4380 << 35;
    }
    void theSplashStaysUntilTheConfigurationOrItsLimit()
    {
        QFETCH(int, loadedAtMs);
        QFETCH(int, stillUpAtMs);
        QFETCH(int, goneByMs);
        QFETCH(int, mostChecks);
        using std::chrono::milliseconds;
        auto state = m_fixture.make();
        QVERIFY(state->pendingLaunchAtLoginIntro()); // first launch
        ManualClock clock;
        StartupSequence::Steps steps = recordingSteps(state.get());
        // Replaces the recorded check with one that answers by the clock instead of by the number
        // of calls. It still counts the checks, but adds nothing to the call list.
        steps.isConfigurationLoaded = [&] {
            ++m_configurationChecks;
            return loadedAtMs >= 0 && clock.elapsed() >= milliseconds(loadedAtMs);
        };
        std::optional<milliseconds> noticeAt;
        steps.showLaunchAtLoginIntro = [&] { noticeAt = clock.elapsed(); };
        // No delays are passed, unlike in the other tests, so the routine's own waits apply.
        StartupSequence sequence(state.get(), steps);
        // Must come before run(), so that every wait is measured on the manual clock.
        sequence.setClock(&clock);
        std::optional<milliseconds> splashGoneAt;
        connect(&sequence, &StartupSequence::isShowingSplashChanged, this,
                [&] { splashGoneAt = clock.elapsed(); });

        sequence.run();
        clock.advance(milliseconds(stillUpAtMs));
        QVERIFY(sequence.isShowingSplash());
        // The update check belongs after the splash, so it must not have run while the splash is
        // up.
        QVERIFY(!m_calls.contains("backgroundCheck"));
        clock.advance(milliseconds(goneByMs - stillUpAtMs));
        QVERIFY(!sequence.isShowingSplash());
        QVERIFY(splashGoneAt);
        QVERIFY(m_calls.contains("analytics"));
        QVERIFY(m_calls.contains("backgroundCheck"));
        QVERIFY(m_configurationChecks <= mostChecks);
        const StartupSequence::Waits waits = sequence.waits();
        // The clock starts at zero together with the run, so the two reported waits must add up to
        // the moment the splash went.
        QCOMPARE(waits.configuration + waits.pause, *splashGoneAt);

        // Moves to exactly 399 ms after the splash went, whatever part of that has already passed.
        // In the first row the splash goes at 260 with the clock at 260, so this advances the full
        // 399 to 659, and the next millisecond brings the notice at 660.
        clock.advance(milliseconds(399) - (clock.elapsed() - *splashGoneAt));
        QVERIFY(!noticeAt);
        QVERIFY(!sequence.isFinished());
        clock.advance(milliseconds(1));
        QVERIFY(noticeAt);
        QCOMPARE((*noticeAt - *splashGoneAt).count(), 400);
        QVERIFY(sequence.isFinished());
    }

    void theReviewIsRequestedOnTheSecondLaunchOnly()
    {
        auto state = m_fixture.make();
        QList<int> reviewsPerLaunch;
        for (int launch = 1; launch <= 4; ++launch) {
            // The relaunched state reads the same stored settings, which is why the launch counter
            // goes on from 1 to 4.
            if (launch > 1)
                state = m_fixture.relaunch(state);
            // Cleared for each launch, so the count below covers this launch alone.
            m_calls.clear();
            StartupSequence sequence(state.get(), recordingSteps(state.get()),
                                     StartupSequence::Delays::none());
            QVERIFY(runLaunch(sequence));
            QCOMPARE(state->preferences()->appLaunchCounter(), launch);
            reviewsPerLaunch << int(m_calls.count("review"));
        }
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(reviewsPerLaunch, (QList<int>{0, 1, 0, 0}));
    }

    void theLaunchAtLoginNoticeAppearsOnce()
    {
        auto state = m_fixture.make();
        QList<bool> shown;
        for (int launch = 1; launch <= 3; ++launch) {
            if (launch > 1)
                state = m_fixture.relaunch(state);
            StartupSequence::Steps steps = recordingSteps(state.get());
            // With no step set, the routine raises showLaunchAtLoginIntro on the state instead,
            // and that is what is read below.
            steps.showLaunchAtLoginIntro = nullptr; // the state object's own flag
            StartupSequence sequence(state.get(), steps, StartupSequence::Delays::none());
            QVERIFY(runLaunch(sequence));
            shown << state->showLaunchAtLoginIntro();
            // The stored flag is set from the first launch on, so the second and third launches
            // have nothing pending and show no notice.
            QVERIFY(state->preferences()->hasShownLaunchAtLoginIntro());
            QVERIFY(!state->pendingLaunchAtLoginIntro());
        }
        QCOMPARE(shown, (QList<bool>{true, false, false}));
    }

    void libraryImagesFillOnlyAnEmptyList_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("fetched");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("empty list takes the fetch")
            << QStringList{} << QStringList{"a", "b"} << QStringList{"a", "b"};
        QTest::newRow("filled list is kept")
            << QStringList{"x"} << QStringList{"a"} << QStringList{"x"};
        QTest::newRow("empty fetch changes nothing")
            << QStringList{"x"} << QStringList{} << QStringList{"x"};
        QTest::newRow("empty and empty") << QStringList{} << QStringList{} << QStringList{};
    }

    void libraryImagesFillOnlyAnEmptyList()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, fetched);
        QFETCH(QStringList, expected);
        auto state = m_fixture.make();
        QList<LibraryImage> presentImages;
        for (const QString &id : present)
            presentImages << image(id);
        // The image state is shared by the whole process, so each row sets it, even to an empty
        // list; otherwise the previous row's images would remain.
        ImageGenerationState::shared().setImageGenerationLibraryImages(presentImages);
        for (const QString &id : fetched)
            m_fetchedImages << image(id);

        StartupSequence sequence(state.get(), recordingSteps(state.get()),
                                 StartupSequence::Delays::none());
        QVERIFY(runLaunch(sequence));
        // The fetch is not awaited; its answer lands on a later turn of the event loop.
        QTRY_COMPARE(ids(ImageGenerationState::shared().imageGenerationLibraryImages()), expected);
    }

    void theRoutineRunsOncePerProcess()
    {
        auto state = m_fixture.make();
        StartupSequence sequence(state.get(), recordingSteps(state.get()),
                                 StartupSequence::Delays::none());
        QSignalSpy finished(&sequence, &StartupSequence::finished);
        sequence.run();
        sequence.run(); // while running: ignored
        // Waits without looking at the count first, so finished must come after run() has
        // returned, even with no delays.
        QVERIFY(finished.wait(10000));
        sequence.run(); // the splash has gone: ignored
        // Gives a wrongly started second run the chance to emit its signal before the count is
        // taken.
        TestSupport::processPendingEvents();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(state->preferences()->appLaunchCounter(), 1);
        QCOMPARE(m_calls.count("menuBar"), 1);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the definition.
LANTERNFOX_TEST_MAIN(TestStartupSequence)
#include "tst_StartupSequence.moc"
