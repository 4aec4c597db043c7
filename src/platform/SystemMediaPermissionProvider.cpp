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
    return QMediaDevices::audioInputs().isEmpty() ? MediaAuthorization::Denied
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
