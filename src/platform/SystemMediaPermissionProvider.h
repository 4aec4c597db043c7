#pragma once

#include "MediaPermissionProvider.h"

#include <QString>

// Linux asks no consent for the microphone or for speech recognition: the microphone counts as
// denied while no input device is listed, speech recognition as restricted (unavailable) while
// the recogniser's model is missing, and both as authorised otherwise. Requests answer at once.
// Use on the main thread; the first call looks up the sound system's devices.
class SystemMediaPermissionProvider : public MediaPermissionProvider {
public:
    SystemMediaPermissionProvider();
    explicit SystemMediaPermissionProvider(const QString &speechModelDirectory);

    MediaAuthorization speechRecognitionStatus() override;
    MediaAuthorization microphoneStatus() override;
    void requestSpeechRecognition(SpeechAnswer answer) override;
    void requestMicrophone(MicrophoneAnswer answer) override;

private:
    QString m_modelDirectory;
};
