/*
 * Answers permission requests from two stored statuses, or holds them while a status is not
 * determined. One mutex guards the statuses, counters and waiting lists, so requests and answers
 * may come from different threads. Callbacks are called with the mutex released.
 */
#include "ScriptedMediaPermissionProvider.h"

ScriptedMediaPermissionProvider::ScriptedMediaPermissionProvider(MediaAuthorization speech,
                                                                 MediaAuthorization microphone)
    : m_speech(speech), m_microphone(microphone)
{}

// Changes only the statuses. Requests already waiting stay so until answerSpeech() or
// answerMicrophone() is called.
void ScriptedMediaPermissionProvider::setStatuses(MediaAuthorization speech,
                                                  MediaAuthorization microphone)
{
    QMutexLocker lock(&m_mutex);
    m_speech = speech;
    m_microphone = microphone;
}

MediaAuthorization ScriptedMediaPermissionProvider::speechRecognitionStatus()
{
    QMutexLocker lock(&m_mutex);
    return m_speech;
}

MediaAuthorization ScriptedMediaPermissionProvider::microphoneStatus()
{
    QMutexLocker lock(&m_mutex);
    return m_microphone;
}

void ScriptedMediaPermissionProvider::requestSpeechRecognition(SpeechAnswer answer)
{
    QMutexLocker lock(&m_mutex);
    ++m_speechRequests;
    if (m_speech == MediaAuthorization::NotDetermined) {
        m_pendingSpeech.append(std::move(answer));
        return;
    }
    const MediaAuthorization status = m_speech;
    // The mutex isn't recursive: a callback that asked this provider anything while it was held
    // would deadlock. The status was copied first, so the answer fits the state seen under the
    // lock.
    lock.unlock();
    answer(status);
}

void ScriptedMediaPermissionProvider::requestMicrophone(MicrophoneAnswer answer)
{
    QMutexLocker lock(&m_mutex);
    ++m_microphoneRequests;
    if (m_microphone == MediaAuthorization::NotDetermined) {
        m_pendingMicrophone.append(std::move(answer));
        return;
    }
    // The microphone's answer is a plain yes or no, so every determined status but Authorized
    // counts as a refusal.
    const bool granted = m_microphone == MediaAuthorization::Authorized;
    lock.unlock();
    answer(granted);
}

int ScriptedMediaPermissionProvider::speechRequestCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_speechRequests;
}

int ScriptedMediaPermissionProvider::microphoneRequestCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_microphoneRequests;
}

int ScriptedMediaPermissionProvider::pendingSpeechRequests() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_pendingSpeech.size());
}

int ScriptedMediaPermissionProvider::pendingMicrophoneRequests() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_pendingMicrophone.size());
}

void ScriptedMediaPermissionProvider::answerSpeech(MediaAuthorization status)
{
    QMutexLocker lock(&m_mutex);
    m_speech = status;
    // Emptying the list under the lock means each waiting request is answered once, even if two
    // threads answer together. A request made from inside a callback sees the new status.
    const QList<SpeechAnswer> waiting = std::exchange(m_pendingSpeech, {});
    lock.unlock();
    for (const SpeechAnswer &answer : waiting)
        answer(status);
}

void ScriptedMediaPermissionProvider::answerMicrophone(bool granted)
{
    QMutexLocker lock(&m_mutex);
    // Sets the status before the callbacks run, so one that reads microphoneStatus() finds the
    // answer already in place.
    m_microphone = granted ? MediaAuthorization::Authorized : MediaAuthorization::Denied;
    const QList<MicrophoneAnswer> waiting = std::exchange(m_pendingMicrophone, {});
    lock.unlock();
    for (const MicrophoneAnswer &answer : waiting)
        answer(granted);
}
