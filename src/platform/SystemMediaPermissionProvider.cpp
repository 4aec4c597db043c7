/*
 * Answers permission questions from what the machine has: an installed speech model and an audio
 * input. Both requests reuse the status methods and call the answer before they return, so there
 * is no pending state to keep or cancel.
 */
#include "SystemMediaPermissionProvider.h"

#include "AudioDevices.h"
#include "FeatureModule.h"
#include "PocketSphinxRecognizer.h"

SystemMediaPermissionProvider::SystemMediaPermissionProvider()
    : SystemMediaPermissionProvider(PocketSphinxRecognizer::defaultModelDirectory())
{}

SystemMediaPermissionProvider::SystemMediaPermissionProvider(const QString &speechModelDirectory)
    : m_modelDirectory(speechModelDirectory)
{}

MediaAuthorization SystemMediaPermissionProvider::speechRecognitionStatus()
{
    return PocketSphinxRecognizer::isModelInstalled(m_modelDirectory)
               ? MediaAuthorization::Authorized
               : MediaAuthorization::Restricted;
}

MediaAuthorization SystemMediaPermissionProvider::microphoneStatus()
{
    // Without any input device, or without the sound system's module, nothing was refused:
    // there is nothing to listen with.
    static FeatureModule audioModule("lanternfox-audio", AudioDevices::interfaceName);
    AudioDevices *devices = audioModule.entryAs<AudioDevices>();
    // A null module entry is tested first and ends as Restricted, the same as a module without an
    // input.
    return devices && devices->hasInput() ? MediaAuthorization::Authorized
                                          : MediaAuthorization::Restricted;
}

void SystemMediaPermissionProvider::requestSpeechRecognition(SpeechAnswer answer)
{
    // The callback runs inside this call, so the caller's own state must be ready beforehand.
    answer(speechRecognitionStatus());
}

void SystemMediaPermissionProvider::requestMicrophone(MicrophoneAnswer answer)
{
    answer(microphoneStatus() == MediaAuthorization::Authorized);
}
