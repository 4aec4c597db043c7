/*
 * Records from the audio module's device and cuts the incoming bytes into buffers of one fixed
 * size for the installed tap. start() connects the device to readAvailable(), which fills
 * m_pending and hands out full buffers. stop() delivers the rest, while a failure drops it and
 * reports the interruption; both end in release().
 */
#include "SystemAudioInput.h"

#include "AudioDevices.h"
#include "FeatureModule.h"

#include <QIODevice>

namespace {

constexpr qsizetype bytesPerBuffer = AudioInput::framesPerBuffer * qsizetype(sizeof(qint16));

} // namespace

SystemAudioInput::SystemAudioInput(QObject *parent) : AudioInput(parent) {}

SystemAudioInput::~SystemAudioInput()
{
    // Cleared before stop(), so that its last hand-over calls no listener during destruction.
    m_tap = nullptr;
    stop();
}

void SystemAudioInput::installTap(Tap tap)
{
    m_tap = std::move(tap);
}

void SystemAudioInput::removeTap()
{
    m_tap = nullptr;
}

bool SystemAudioInput::start()
{
    if (isRunning())
        return true;
    // A recording that has stopped running may still be held here, with its device connected.
    release();
    static FeatureModule audioModule("lanternfox-audio", AudioDevices::interfaceName);
    AudioDevices *devices = audioModule.entryAs<AudioDevices>();
    if (!devices)
        return false;
    m_recording = devices->record(sampleRate, [this] { handleFailure(); });
    if (!m_recording)
        return false;
    m_device = m_recording->device();
    m_pending.clear();
    connect(m_device, &QIODevice::readyRead, this, &SystemAudioInput::readAvailable);
    return true;
}

void SystemAudioInput::stop()
{
    if (!m_recording)
        return;
    // Hand over what was recorded up to now, the short rest included.
    readAvailable();
    if (!m_pending.isEmpty() && m_tap)
        m_tap(m_pending);
    m_pending.clear();
    release();
}

bool SystemAudioInput::isRunning() const
{
    return m_recording && m_recording->isRunning();
}

void SystemAudioInput::readAvailable()
{
    if (!m_device)
        return;
    m_pending += m_device->readAll();
    while (m_pending.size() >= bytesPerBuffer) {
        // Taken out of m_pending before the tap runs, so a tap that calls stop() is not handed the
        // same bytes again.
        const QByteArray buffer = m_pending.first(bytesPerBuffer);
        m_pending.remove(0, bytesPerBuffer);
        if (m_tap)
            m_tap(buffer);
    }
}

void SystemAudioInput::handleFailure()
{
    if (!m_recording)
        return;
    m_pending.clear();
    release();
    emit interrupted();
}

void SystemAudioInput::release()
{
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
    m_device = nullptr;
    m_recording.reset();
}
