#pragma once

#include "MediaPermissionProvider.h"

#include <QList>
#include <QMutex>

// Permissions as a test sets them. A request for a permission that is not determined yet waits
// until the test answers it, on whatever thread the test answers from; any other request is
// answered at once with the status.
class ScriptedMediaPermissionProvider : public MediaPermissionProvider {
public:
    ScriptedMediaPermissionProvider(MediaAuthorization speech = MediaAuthorization::Authorized,
                                    MediaAuthorization microphone = MediaAuthorization::Authorized);

    void setStatuses(MediaAuthorization speech, MediaAuthorization microphone);

    MediaAuthorization speechRecognitionStatus() override;
    MediaAuthorization microphoneStatus() override;
    void requestSpeechRecognition(SpeechAnswer answer) override;
    void requestMicrophone(MicrophoneAnswer answer) override;

    int speechRequestCount() const;
    int microphoneRequestCount() const;
    int pendingSpeechRequests() const;
    int pendingMicrophoneRequests() const;

    // The user's answer to the system prompt: becomes the status, and the waiting requests
    // are answered on the calling thread.
    void answerSpeech(MediaAuthorization status);
    void answerMicrophone(bool granted);

private:
    mutable QMutex m_mutex;
    MediaAuthorization m_speech;
    MediaAuthorization m_microphone;
    int m_speechRequests = 0;
    int m_microphoneRequests = 0;
    QList<SpeechAnswer> m_pendingSpeech;
    QList<MicrophoneAnswer> m_pendingMicrophone;
};
