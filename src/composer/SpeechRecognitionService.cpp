#include "SpeechRecognitionService.h"

#include "core/Publish.h"
#include "platform/PocketSphinxRecognizer.h"
#include "platform/SystemAudioInput.h"

#include <QPointer>

namespace {

SpeechRecognitionService::BackendFactory &factorySlot()
{
    static SpeechRecognitionService::BackendFactory factory;
    return factory;
}

SpeechRecognitionService::Backends madeBackends()
{
    if (const auto &factory = factorySlot())
        return factory();
    return SpeechRecognitionService::systemBackends();
}

} // namespace

SpeechRecognitionService::SpeechRecognitionService(QObject *parent)
    : SpeechRecognitionService(madeBackends(), parent)
{}

SpeechRecognitionService::SpeechRecognitionService(Backends backends, QObject *parent)
    : QObject(parent), m_recognizer(std::move(backends.recognizer)),
      m_audio(std::move(backends.audioInput)), m_permissions(std::move(backends.permissions))
{
    if (!m_audio)
        m_audio = std::make_unique<SystemAudioInput>();
    if (!m_permissions)
        m_permissions = MediaPermissionProvider::shared();
    if (m_recognizer) {
        // Queued: transcripts reach the composer from the event loop, never from inside a call.
        connect(m_recognizer.get(), &SpeechRecognizer::resultReady, this,
                &SpeechRecognitionService::handleResult, Qt::QueuedConnection);
        connect(m_recognizer.get(), &SpeechRecognizer::failed, this,
                &SpeechRecognitionService::handleFailure, Qt::QueuedConnection);
    }
    connect(m_audio.get(), &AudioInput::interrupted, this,
            &SpeechRecognitionService::stopRecording);
}

SpeechRecognitionService::~SpeechRecognitionService()
{
    m_audio->removeTap();
    m_audio->stop();
    if (m_recognizer && m_taskRunning)
        m_recognizer->cancel(m_latestToken);
}

SpeechRecognitionService::Backends SpeechRecognitionService::systemBackends()
{
    Backends backends;
    backends.recognizer = std::make_unique<PocketSphinxRecognizer>();
    backends.audioInput = std::make_unique<SystemAudioInput>();
    backends.permissions = MediaPermissionProvider::shared();
    return backends;
}

void SpeechRecognitionService::setBackendFactory(BackendFactory factory)
{
    factorySlot() = std::move(factory);
}

void SpeechRecognitionService::startRecording(UpdateHandler onUpdate)
{
    if (m_audio->isRunning())
        return;
    requestAuthorizationIfNeeded([this, onUpdate = std::move(onUpdate)](bool granted) {
        if (granted)
            beginRecording(onUpdate);
    });
}

void SpeechRecognitionService::requestAuthorizationIfNeeded(std::function<void(bool)> completion)
{
    // Answers may come on any thread, and after this service is gone: each goes to the main
    // thread first, where a call queued for a deleted service is dropped.
    QPointer<SpeechRecognitionService> self(this);
    m_permissions->requestSpeechRecognition([self, completion](MediaAuthorization speech) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self, [self, completion, speech] { self->requestMicrophone(speech, completion); },
            Qt::QueuedConnection);
    });
}

void SpeechRecognitionService::requestMicrophone(MediaAuthorization speech,
                                                 std::function<void(bool)> completion)
{
    // Asked whatever the speech answer was.
    QPointer<SpeechRecognitionService> self(this);
    m_permissions->requestMicrophone([self, completion, speech](bool granted) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self,
            [self, completion, speech, granted] {
                const bool available = speech == MediaAuthorization::Authorized && granted;
                if (self->m_isAvailable != available) {
                    self->m_isAvailable = available;
                    emit self->isAvailableChanged();
                }
                completion(available);
            },
            Qt::QueuedConnection);
    });
}

void SpeechRecognitionService::beginRecording(UpdateHandler onUpdate)
{
    if (m_recognizer && m_taskRunning)
        m_recognizer->cancel(m_latestToken);
    // From here on no result of an earlier dictation is applied.
    m_latestToken = 0;
    m_taskRunning = false;
    m_onUpdate = nullptr;

    if (!m_recognizer || !m_recognizer->isAvailable())
        return;

    const SpeechRecognizer::Token token = m_recognizer->startTask();
    m_latestToken = token;
    m_taskRunning = true;
    m_onUpdate = std::move(onUpdate);

    // A failed start may have left a tap behind.
    m_audio->removeTap();
    SpeechRecognizer *recognizer = m_recognizer.get();
    m_audio->installTap(
        [recognizer, token](const QByteArray &pcm) { recognizer->appendAudio(token, pcm); });

    // A failed start leaves tap and task until the next start or stop.
    postRecording(m_audio->start());
}

void SpeechRecognitionService::stopRecording()
{
    m_audio->stop();
    m_audio->removeTap();
    if (m_recognizer && m_taskRunning)
        m_recognizer->endAudio(m_latestToken);
    // Not cancelled: the task still finishes with the audio it has.
    m_taskRunning = false;
    postRecording(false);
}

void SpeechRecognitionService::handleResult(quint64 token, const QString &text, bool isFinal)
{
    if (token == 0 || token != m_latestToken)
        return; // an earlier dictation's late result: a newer one has started since
    if (m_onUpdate) {
        const UpdateHandler onUpdate = m_onUpdate; // the handler may start or stop dictation
        onUpdate(text);
    }
    if (isFinal && token == m_latestToken)
        stopRecording();
}

void SpeechRecognitionService::handleFailure(quint64 token)
{
    if (token == 0 || token != m_latestToken)
        return;
    stopRecording();
}

void SpeechRecognitionService::postRecording(bool recording)
{
    QMetaObject::invokeMethod(
        this,
        [this, recording] {
            publish(m_isRecording, recording, this, &SpeechRecognitionService::isRecordingChanged);
        },
        Qt::QueuedConnection);
}
