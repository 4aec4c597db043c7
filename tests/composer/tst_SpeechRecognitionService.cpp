/*
 * Drives SpeechRecognitionService through whole dictations with scripted parts in place of the
 * recogniser, the microphone and the permission prompts. Pressing toggle() asks for speech and
 * then for the microphone, starts a recognition task with a tap on the audio, and sends
 * transcripts back through a callback that replaces the composer text. Permission answers and
 * transcripts arrive through the event loop, so the tests wait with QTRY macros, or call settle()
 * where nothing is expected to happen. Each recognition task has a token, with which a test sends
 * results to a current or an older dictation.
 */
#include "ScriptedSpeech.h"
#include "TestEnvironment.h"

#include "QmlTestHost.h"
#include "composer/SpeechRecognitionService.h"
#include "platform/ScriptedAudioInput.h"
#include "platform/ScriptedMediaPermissionProvider.h"
#include "platform/ScriptedSpeechRecognizer.h"

#include <QApplication>
#include <QSignalSpy>
#include <QThread>

using Task = ScriptedSpeechRecognizer::Task;
using TaskState = ScriptedSpeechRecognizer::TaskState;

namespace {

// A speech service on scripted parts, and what a chat session does with its transcripts.
struct Rig {
    // This pointer and the next are borrowed from the service, which owns both parts, so they
    // dangle once service is reset. The recogniser stays null when the Rig is built without one.
    ScriptedSpeechRecognizer *recognizer = nullptr;
    ScriptedAudioInput *audio = nullptr;
    // Shared with the service, so a test can still answer a prompt after the service is gone.
    std::shared_ptr<ScriptedMediaPermissionProvider> permissions;
    std::unique_ptr<SpeechRecognitionService> service;
    QString inputText = QStringLiteral("typed before dictation");
    // Counts deliveries, so a transcript delivered twice with the same text would still be
    // noticed.
    int inputTextVersion = 0;

    explicit Rig(MediaAuthorization speech = MediaAuthorization::Authorized,
                 MediaAuthorization microphone = MediaAuthorization::Authorized,
                 bool withRecognizer = true)
    {
        SpeechRecognitionService::Backends backends;
        if (withRecognizer) {
            auto scripted = std::make_unique<ScriptedSpeechRecognizer>();
            // The plain pointer has to be taken before the move below empties the unique_ptr.
            recognizer = scripted.get();
            backends.recognizer = std::move(scripted);
        }
        auto input = std::make_unique<ScriptedAudioInput>();
        audio = input.get();
        backends.audioInput = std::move(input);
        permissions = std::make_shared<ScriptedMediaPermissionProvider>(speech, microphone);
        backends.permissions = permissions;
        service = std::make_unique<SpeechRecognitionService>(std::move(backends));
    }

    // The microphone button of the composer, through the chat session.
    void toggle()
    {
        // Goes by the recording flag alone. While a start still waits for permissions the flag is
        // false, so another press would call startRecording() again instead of stopping.
        if (service->isRecording()) {
            service->stopRecording();
            return;
        }
        // The callback holds a pointer to this Rig, so the Rig has to stay where it is for as long
        // as the service can deliver.
        service->startRecording([this](const QString &transcript) {
            inputText = transcript;
            ++inputTextVersion;
        });
    }

    // Lets every queued hand-over run.
    static void settle()
    {
        // One turn is not enough, because one hand-over queues the next: the speech answer leads
        // to the microphone request, and its answer to the start. The number is fixed because
        // callers often expect no change, which leaves no condition to wait for.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Needs a recogniser and a living service, since it follows the borrowed pointer.
    const Task *lastTask() const { return recognizer->task(recognizer->lastToken()); }
};

} // namespace

// Every test builds its own Rig, so no dictation state passes from one test to the next.
class TestSpeechRecognitionService : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void dictationReplacesTheComposerText()
    {
        Rig rig;
        QSignalSpy recording(rig.service.get(), &SpeechRecognitionService::isRecordingChanged);
        rig.toggle();
        // Even with both permissions granted beforehand the start comes through the event loop, so
        // the flag has to be waited for.
        QTRY_VERIFY(rig.service->isRecording());
        QCOMPARE(recording.size(), 1);
        QVERIFY(rig.service->isAvailable());
        QCOMPARE(rig.recognizer->tasks().size(), 1);
        QVERIFY(rig.audio->isRunning());

        // Recorded audio goes to the running task.
        rig.audio->deliver(QByteArray(2048, '\1'));
        // The audio reaches the task directly, with no turn of the event loop.
        QCOMPARE(rig.lastTask()->audio.size(), 2048);

        const auto token = rig.recognizer->lastToken();
        rig.recognizer->sendPartial(token, "Hello");
        QCOMPARE(rig.inputText, QString("typed before dictation")); // only from the event loop
        QTRY_COMPARE(rig.inputText, QString("Hello"));
        QCOMPARE(rig.inputTextVersion, 1);
        rig.recognizer->sendPartial(token, "Hello world");
        // The second partial holds the whole transcript so far. It replaces the text instead of
        // being appended, which would give "HelloHello world".
        QTRY_COMPARE(rig.inputTextVersion, 2);
        QCOMPARE(rig.inputText, QString("Hello world"));
        QVERIFY(rig.service->isRecording());

        // The stop ends the audio but does not cancel the task...
        rig.toggle();
        // The audio and its tap are gone as soon as the press returns; only the flag below is
        // waited for.
        QVERIFY(!rig.audio->isRunning());
        QVERIFY(!rig.audio->hasTap());
        QCOMPARE(rig.lastTask()->state, TaskState::AudioEnded);
        QTRY_VERIFY(!rig.service->isRecording());

        // ...so its late final transcript still replaces the text once more.
        rig.recognizer->sendFinal(token, "Hello world again");
        QTRY_COMPARE(rig.inputText, QString("Hello world again"));
        // Two partials and one final transcript. A stop does not cut off the callback.
        QCOMPARE(rig.inputTextVersion, 3);
        // On and off once each: the late final transcript did not touch the flag.
        QCOMPARE(recording.size(), 2);
    }

    void finalResultOrErrorEndsTheDictation_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("final result") << false;
        QTest::newRow("recognition error") << true;
    }

    void finalResultOrErrorEndsTheDictation()
    {
        QFETCH(bool, fails);
        Rig rig;
        rig.toggle();
        QTRY_VERIFY(rig.service->isRecording());
        const auto token = rig.recognizer->lastToken();
        // No event loop turn separates this from the result below, so both are under way together
        // and have to arrive in this order.
        rig.recognizer->sendPartial(token, "Draft");
        if (fails)
            rig.recognizer->sendFailure(token);
        else
            rig.recognizer->sendFinal(token, "Draft done");
        QTRY_VERIFY(!rig.service->isRecording());
        QVERIFY(!rig.audio->isRunning());
        QVERIFY(!rig.audio->hasTap());
        // The task is closed as after a stop by the user, not cancelled.
        QCOMPARE(rig.lastTask()->state, TaskState::AudioEnded);
        // An error keeps what was recognised until then.
        QCOMPARE(rig.inputText, fails ? QString("Draft") : QString("Draft done"));
        // The error brings no text of its own, so only "Draft" was delivered. In the other row the
        // final transcript is a second delivery.
        QCOMPARE(rig.inputTextVersion, fails ? 1 : 2);

        // The next press starts a new dictation.
        rig.toggle();
        QTRY_VERIFY(rig.service->isRecording());
        QCOMPARE(rig.recognizer->tasks().size(), 2);
    }

    void pressWhileRecordingStartsNothingNew()
    {
        Rig rig;
        rig.toggle();
        QTRY_VERIFY(rig.service->isRecording());
        // Calls the service directly, because toggle() would stop the running dictation. The empty
        // callback must not take the place of the first one.
        rig.service->startRecording([](const QString &) {});
        Rig::settle();
        QCOMPARE(rig.recognizer->tasks().size(), 1);
        // Still 1: the second start returns before it asks for permission again.
        QCOMPARE(rig.permissions->speechRequestCount(), 1);
        QCOMPARE(rig.audio->startCount(), 1);
    }

    void permissionsDecide_data()
    {
        QTest::addColumn<MediaAuthorization>("speech");
        QTest::addColumn<MediaAuthorization>("microphone");
        QTest::addColumn<bool>("records");
        using A = MediaAuthorization;
        QTest::newRow("both granted") << A::Authorized << A::Authorized << true;
        QTest::newRow("microphone denied") << A::Authorized << A::Denied << false;
        QTest::newRow("speech denied") << A::Denied << A::Authorized << false;
        // Restricted is handled like a denial.
        QTest::newRow("speech unavailable") << A::Restricted << A::Authorized << false;
        QTest::newRow("both denied") << A::Denied << A::Denied << false;
    }

    void permissionsDecide()
    {
        QFETCH(MediaAuthorization, speech);
        QFETCH(MediaAuthorization, microphone);
        QFETCH(bool, records);
        Rig rig(speech, microphone);
        QSignalSpy available(rig.service.get(), &SpeechRecognitionService::isAvailableChanged);
        rig.toggle();
        // Four of the five rows expect that nothing starts, so the test lets all queued work run
        // instead of waiting for a change.
        Rig::settle();
        // The microphone is asked whatever the speech answer was.
        QCOMPARE(rig.permissions->speechRequestCount(), 1);
        QCOMPARE(rig.permissions->microphoneRequestCount(), 1);
        QCOMPARE(rig.service->isAvailable(), records);
        // Availability starts out false, so a refusal changes nothing and sends no signal.
        QCOMPARE(available.size(), records ? 1 : 0);
        QCOMPARE(rig.service->isRecording(), records);
        QCOMPARE(rig.recognizer->tasks().size(), records ? 1 : 0);
        QCOMPARE(rig.audio->startCount(), records ? 1 : 0);
    }

    void promptAnswersFromAnotherThread_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::newRow("granted") << true;
        QTest::newRow("microphone refused") << false;
    }

    void promptAnswersFromAnotherThread()
    {
        QFETCH(bool, granted);
        // NotDetermined makes the provider hold each request until the test answers it.
        Rig rig(MediaAuthorization::NotDetermined, MediaAuthorization::NotDetermined);
        rig.toggle();
        QCOMPARE(rig.permissions->pendingSpeechRequests(), 1);
        QCOMPARE(rig.permissions->pendingMicrophoneRequests(), 0); // one after the other
        QVERIFY(!rig.service->isRecording());

        // Runs the work on a second thread and blocks until it is done. The main event loop stands
        // still meanwhile, so whatever the answer causes in the service shows only in the waits
        // that follow.
        auto answer = [](std::function<void()> work) {
            std::unique_ptr<QThread> thread(QThread::create(std::move(work)));
            thread->start();
            thread->wait();
        };
        answer([&] { rig.permissions->answerSpeech(MediaAuthorization::Authorized); });
        // The microphone is asked only once the speech answer has come back to the main thread.
        QTRY_COMPARE(rig.permissions->pendingMicrophoneRequests(), 1);
        answer([&] { rig.permissions->answerMicrophone(granted); });
        // In the refused row this holds from the beginning and does not wait. The settle() after
        // it gives a wrong start the time to appear.
        QTRY_COMPARE(rig.service->isAvailable(), granted);
        Rig::settle();
        QCOMPARE(rig.service->isRecording(), granted);
        QCOMPARE(rig.recognizer->tasks().size(), granted ? 1 : 0);
    }

    void noRecogniserStartsNothing_data()
    {
        QTest::addColumn<bool>("withRecognizer");
        QTest::newRow("recogniser cannot recognise now") << true;
        QTest::newRow("no recogniser for this system") << false;
    }

    void noRecogniserStartsNothing()
    {
        QFETCH(bool, withRecognizer);
        Rig rig(MediaAuthorization::Authorized, MediaAuthorization::Authorized, withRecognizer);
        if (rig.recognizer)
            rig.recognizer->setAvailable(false);
        rig.toggle();
        Rig::settle();
        // Availability tells only that the permissions were granted. It is true here although
        // there is nothing to recognise with.
        QVERIFY(rig.service->isAvailable());
        QVERIFY(!rig.service->isRecording());
        QCOMPARE(rig.audio->startCount(), 0);
        QVERIFY(!rig.audio->hasTap());
        if (rig.recognizer)
            QCOMPARE(rig.recognizer->tasks().size(), 0);
    }

    void failedEngineStartThenRetry()
    {
        Rig rig;
        rig.audio->setStartSucceeds(false);
        rig.toggle();
        Rig::settle();
        QVERIFY(!rig.service->isRecording());
        // Tap and task stay until the next start.
        QVERIFY(rig.audio->hasTap());
        const auto first = rig.recognizer->lastToken();
        QCOMPARE(rig.recognizer->task(first)->state, TaskState::Running);

        rig.audio->setStartSucceeds(true);
        // Taken as a baseline, so the check below does not depend on how often the failed start
        // removed a tap.
        const int removalsBefore = rig.audio->tapRemoveCount();
        rig.toggle();
        QTRY_VERIFY(rig.service->isRecording());
        QCOMPARE(rig.audio->tapRemoveCount(), removalsBefore + 1); // the old tap went first
        // The abandoned task is cancelled here, unlike a stopped one, which may still finish.
        QCOMPARE(rig.recognizer->task(first)->state, TaskState::Cancelled);
        const auto second = rig.recognizer->lastToken();
        QVERIFY(second != first);
        // With the old tap still in place this audio could reach the first task. All 64 bytes have
        // to arrive at the second and none at the first.
        rig.audio->deliver(QByteArray(64, '\2'));
        QCOMPARE(rig.recognizer->task(second)->audio.size(), 64);
        QVERIFY(rig.recognizer->task(first)->audio.isEmpty());
    }

    void lateResultsOfAnOlderDictationAreIgnored_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("late final transcript") << false;
        QTest::newRow("late error") << true;
    }

    void lateResultsOfAnOlderDictationAreIgnored()
    {
        QFETCH(bool, fails);
        Rig rig;
        rig.toggle();
        QTRY_VERIFY(rig.service->isRecording());
        // Kept so that a result can be sent to this task after a newer one has taken over.
        const auto older = rig.recognizer->lastToken();
        rig.toggle(); // stopped; its task still finishing
        QTRY_VERIFY(!rig.service->isRecording());

        rig.toggle(); // a newer dictation
        QTRY_VERIFY(rig.service->isRecording());
        const auto newer = rig.recognizer->lastToken();
        rig.recognizer->sendPartial(newer, "New words");
        QTRY_COMPARE(rig.inputText, QString("New words"));

        // Until the newer dictation began, the older task could still have replaced the text. From
        // then on its results are dropped, whether transcript or error.
        if (fails)
            rig.recognizer->sendFailure(older);
        else
            rig.recognizer->sendFinal(older, "Old words");
        Rig::settle();
        QCOMPARE(rig.inputText, QString("New words"));
        // The one delivery is the partial "New words".
        QCOMPARE(rig.inputTextVersion, 1);
        // An error of the older task must not end the newer recording either.
        QVERIFY(rig.service->isRecording());
        QVERIFY(rig.audio->isRunning());
        QCOMPARE(rig.recognizer->task(newer)->state, TaskState::Running);
    }

    void lostDeviceEndsTheDictation()
    {
        Rig rig;
        rig.toggle();
        QTRY_VERIFY(rig.service->isRecording());
        rig.audio->interrupt();
        QTRY_VERIFY(!rig.service->isRecording());
        QVERIFY(!rig.audio->hasTap());
        // A lost device leaves the task in the same state as a stop by the user.
        QCOMPARE(rig.lastTask()->state, TaskState::AudioEnded);
    }

    void nothingArrivesAfterTheServiceIsGone()
    {
        Rig rig(MediaAuthorization::Authorized, MediaAuthorization::NotDetermined);
        rig.toggle();
        // Speech is already authorised, yet its answer also goes through the event loop, so the
        // microphone has not been asked right after the press.
        QCOMPARE(rig.permissions->pendingMicrophoneRequests(), 0);
        Rig::settle();
        QCOMPARE(rig.permissions->pendingMicrophoneRequests(), 1);
        rig.service.reset();
        // The provider is still alive through the Rig's own share and calls back for a service
        // that no longer exists. That must have no effect.
        rig.permissions->answerMicrophone(true); // too late: nobody is there
        Rig::settle();

        Rig recording;
        recording.toggle();
        QTRY_VERIFY(recording.service->isRecording());
        const auto token = recording.recognizer->lastToken();
        // A result already on its way when the session closes.
        recording.recognizer->sendPartial(token, "Too late");
        auto *recognizer = recording.recognizer;
        QSignalSpy gone(recognizer, &QObject::destroyed);
        recording.service.reset();
        // The recogniser is destroyed within the reset, not later from the event loop. The partial
        // queued before is then dropped, as the count of 0 below shows.
        QCOMPARE(gone.size(), 1);
        Rig::settle();
        QCOMPARE(recording.inputTextVersion, 0);
    }

    void serviceCancelsItsTaskWhenDestroyed()
    {
        ScriptedSpeechRecognizer::TaskState finalState{};
        {
            Rig rig;
            rig.toggle();
            QTRY_VERIFY(rig.service->isRecording());
            auto *recognizer = rig.recognizer;
            connect(recognizer, &QObject::destroyed, this,
                    [&finalState, recognizer] { finalState = recognizer->tasks().last().state; });
            rig.service.reset();
        }
        // A stop leaves the task at AudioEnded so that it can still finish; destroying the service
        // cancels it.
        QCOMPARE(finalState, TaskState::Cancelled);
    }

    void factoryProvidesTheBackends()
    {
        // Filled in when the factory builds the parts, which happens for the service created
        // below.
        ScriptedSpeechRecognizer *made = nullptr;
        SpeechRecognitionService::setBackendFactory(TestSupport::scriptedSpeech(made));
        {
            SpeechRecognitionService service;
            QCOMPARE(service.speechRecognizer(), made);
            QVERIFY(qobject_cast<ScriptedAudioInput *>(service.audioInput()));
        }
        // The factory belongs to the class and not to one service, so it would otherwise stay in
        // force for services created later.
        SpeechRecognitionService::setBackendFactory({});
    }

    void viewsBindToTheRecordingFlag()
    {
        Rig rig;
        TestSupport::QmlTestHost host;
        // The property is required, so the service has to be passed in while the root item is
        // created; setting it afterwards would be too late.
        QQuickItem *root = host.loadText(
            "import QtQuick\nimport QtQuick.Controls\nimport Lanternfox\n"
            "Item {\n"
            "    required property SpeechRecognitionService speech\n"
            "    TextArea { objectName: \"field\"; enabled: !parent.speech.isRecording }\n"
            "}\n",
            QSize(300, 100), {{"speech", QVariant::fromValue(rig.service.get())}});
        QVERIFY2(root, qPrintable(host.lastError()));
        auto *field = host.find<QQuickItem>("field");
        QVERIFY(field->isEnabled());
        rig.toggle();
        // The field follows the flag through the QML binding, which is evaluated again on the
        // change signal; nothing here sets enabled directly.
        QTRY_VERIFY(!field->isEnabled());
        rig.toggle();
        QTRY_VERIFY(field->isEnabled());
    }
};

LANTERNFOX_TEST_MAIN(TestSpeechRecognitionService)
#include "tst_SpeechRecognitionService.moc"
