#include "SystemMediaPermissionProvider.h"

#include "PocketSphinxRecognizer.h"

#include <QAudioDevice>
#include <QMediaDevices>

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
    // Without any input device nothing was refused: there is nothing to listen with.
    return QMediaDevices::audioInputs().isEmpty() ? MediaAuthorization::Restricted
                                                  : MediaAuthorization::Authorized;
}

void SystemMediaPermissionProvider::requestSpeechRecognition(SpeechAnswer answer)
{
    answer(speechRecognitionStatus());
}

void SystemMediaPermissionProvider::requestMicrophone(MicrophoneAnswer answer)
{
    answer(microphoneStatus() == MediaAuthorization::Authorized);
}
