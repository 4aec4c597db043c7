#include "MissingFeatureModules.h"
#include "TestEnvironment.h"

#include "composer/SpeechRecognitionService.h"
#include "composer/VoiceInputPermissions.h"
#include "platform/ScriptedMediaPermissionProvider.h"
#include "platform/ScriptedSpeechRecognizer.h"
#include "platform/SystemAudioInput.h"
#include "platform/SystemMediaPermissionProvider.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {

// Qt Multimedia warns once per process when it finds no sound server.
void expectSoundSystemWarnings()
{
    static bool warned = false;
    if (!warned)
        QTest::ignoreMessage(QtWarningMsg, "PulseAudioService: pa_context_connect() failed");
    warned = true;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Runs without a reachable sound server (see tests.cmake), as on a machine without input device.
class TestSystemAudioInput : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // First: any lookup of a device would warn here.
    void creatingADictationTouchesNoSoundSystem()
    {
        SpeechRecognitionService service;
        VoiceInputPermissions permissions;
        QVERIFY(!service.isRecording());
        QVERIFY(qobject_cast<SystemAudioInput *>(service.audioInput()));
    }

    void noInputDeviceShowsTheMicrophoneAlert()
    {
        expectSoundSystemWarnings();
        VoiceInputPermissions permissions;
        QVERIFY(!permissions.checkPermissionsOrAlert());
        QVERIFY(permissions.showPermissionAlert());
        // No device is no refusal: the alert says that no microphone was found.
        QCOMPARE(permissions.permissionAlertMessage(), VoiceInputPermissions::noMicrophoneMessage);
        QCOMPARE(permissions.permissionAlertTitle(), QStringLiteral("No Microphone"));

        // Without the recogniser's model as well, the missing microphone is named first.
        QTemporaryDir noModel;
        VoiceInputPermissions bare(std::make_shared<SystemMediaPermissionProvider>(noModel.path()));
        QVERIFY(!bare.checkPermissions());
        QCOMPARE(bare.permissionAlertMessage(), VoiceInputPermissions::noMicrophoneMessage);
    }

    void dictationWithoutDeviceEndsAtOnce()
    {
        expectSoundSystemWarnings();
        // Past the composer's check (the listening row's control calls directly): nothing records.
        SpeechRecognitionService service;
        service.startRecording([](const QString &) { QFAIL("no transcript expected"); });
        settle();
        QVERIFY(!service.isAvailable());
        QVERIFY(!service.isRecording());
        QVERIFY(!service.audioInput()->isRunning());

        // Even with both permissions granted the input cannot open, and says so at once.
        SpeechRecognitionService::Backends backends;
        auto recognizer = std::make_unique<ScriptedSpeechRecognizer>();
        ScriptedSpeechRecognizer *scripted = recognizer.get();
        backends.recognizer = std::move(recognizer);
        backends.audioInput = std::make_unique<SystemAudioInput>();
        backends.permissions = std::make_shared<ScriptedMediaPermissionProvider>();
        SpeechRecognitionService granted(std::move(backends));
        granted.startRecording([](const QString &) {});
        QTRY_COMPARE(scripted->tasks().size(), 1);
        settle();
        QVERIFY(granted.isAvailable());
        QVERIFY(!granted.isRecording());
        QVERIFY(!granted.audioInput()->isRunning());
        granted.stopRecording();
        settle();
        QVERIFY(!granted.isRecording());

        SystemAudioInput input;
        QVERIFY(!input.start());
        QVERIFY(!input.isRunning());
        input.stop();
    }

    void withoutTheSoundModuleNothingRecords()
    {
        TestSupport::MissingFeatureModules missing;
        SystemAudioInput input;
        QVERIFY(!input.start());
        QVERIFY(!input.isRunning());
        input.stop();
        QTemporaryDir noModel;
        SystemMediaPermissionProvider provider(noModel.path());
        QCOMPARE(provider.microphoneStatus(), MediaAuthorization::Restricted);
    }
};

LANTERNFOX_TEST_MAIN(TestSystemAudioInput)
#include "tst_SystemAudioInput.moc"
