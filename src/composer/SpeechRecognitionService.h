#pragma once

#include "platform/AudioInput.h"
#include "platform/MediaPermissionProvider.h"
#include "platform/SpeechRecognizer.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

// Dictation for one chat session: the microphone's live transcript, handed to whoever started
// it. Lives on the main thread; every transcript and every change of the flags reaches the
// main thread's event loop first.
class SpeechRecognitionService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each chat session makes its own speech service.")
    // The microphone records and no stop has been handled since.
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    // The last permission request found speech recognition and the microphone allowed.
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY isAvailableChanged)

public:
    // Receives the whole text recognised so far, each time it changes.
    using UpdateHandler = std::function<void(const QString &transcript)>;

    struct Backends {
        std::unique_ptr<SpeechRecognizer> recognizer; // none: no recogniser for this system
        std::unique_ptr<AudioInput> audioInput;
        std::shared_ptr<MediaPermissionProvider> permissions;
    };
    using BackendFactory = std::function<Backends()>;

    // With the backends of the factory in use (the system's by default).
    explicit SpeechRecognitionService(QObject *parent = nullptr);
    SpeechRecognitionService(Backends backends, QObject *parent = nullptr);
    ~SpeechRecognitionService() override;

    // PocketSphinx, the default input device and the shared permission provider. Makes them
    // without loading the model or looking up any device.
    static Backends systemBackends();
    // Tests: what services made later get; an empty factory restores the system's.
    static void setBackendFactory(BackendFactory factory);

    bool isRecording() const { return m_isRecording; }
    bool isAvailable() const { return m_isAvailable; }

    // Starts a dictation once both permissions are granted (asking where the user was not
    // asked yet); does nothing while the microphone records. Failures are silent.
    void startRecording(UpdateHandler onUpdate);
    // Ends the dictation. The recogniser finishes with the audio it has, and its last
    // transcripts still reach the handler unless a newer dictation has started by then.
    Q_INVOKABLE void stopRecording();

    SpeechRecognizer *speechRecognizer() const { return m_recognizer.get(); }
    AudioInput *audioInput() const { return m_audio.get(); }

signals:
    void isRecordingChanged();
    void isAvailableChanged();

private:
    // Speech recognition, then the microphone; completion gets the new isAvailable.
    void requestAuthorizationIfNeeded(std::function<void(bool)> completion);
    void requestMicrophone(MediaAuthorization speech, std::function<void(bool)> completion);
    void beginRecording(UpdateHandler onUpdate);
    void handleResult(quint64 token, const QString &text, bool isFinal);
    void handleFailure(quint64 token);
    // On the main thread's next turn, like every change the views see.
    void postRecording(bool recording);

    std::unique_ptr<SpeechRecognizer> m_recognizer;
    std::unique_ptr<AudioInput> m_audio;
    std::shared_ptr<MediaPermissionProvider> m_permissions;
    bool m_isRecording = false;
    bool m_isAvailable = false;

    // The newest dictation: only its results are applied (0: none).
    SpeechRecognizer::Token m_latestToken = 0;
    // Its task still takes audio (no stop since it began).
    bool m_taskRunning = false;
    UpdateHandler m_onUpdate;
};
