#pragma once

#include <functional>
#include <memory>

// Whether the app may listen and transcribe. Linux has no per-app consent for either, so the
// system provider derives both from what is installed; tests script them.
enum class MediaAuthorization {
    NotDetermined, // the user has not been asked yet
    Denied,
    Restricted, // not possible here, e.g. no recogniser installed or no microphone at all
    Authorized,
};

class MediaPermissionProvider {
public:
    using SpeechAnswer = std::function<void(MediaAuthorization)>;
    using MicrophoneAnswer = std::function<void(bool granted)>;

    virtual ~MediaPermissionProvider() = default;

    virtual MediaAuthorization speechRecognitionStatus() = 0;
    virtual MediaAuthorization microphoneStatus() = 0;
    // Ask the user where the status is not determined yet; otherwise answer with the status.
    // Answers may come on any thread, later or at once.
    virtual void requestSpeechRecognition(SpeechAnswer answer) = 0;
    virtual void requestMicrophone(MicrophoneAnswer answer) = 0;

    // The provider in use: the system's unless replaced.
    static std::shared_ptr<MediaPermissionProvider> shared();
    // Replaces the shared provider; nullptr restores the system's.
    static void setShared(std::shared_ptr<MediaPermissionProvider> provider);
};
