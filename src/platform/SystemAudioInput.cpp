#include "SystemAudioInput.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

namespace {

constexpr qsizetype bytesPerBuffer = AudioInput::framesPerBuffer * qsizetype(sizeof(qint16));

} // namespace

SystemAudioInput::SystemAudioInput(QObject *parent) : AudioInput(parent) {}

SystemAudioInput::~SystemAudioInput()
{
    m_tap = nullptr;
    stop();
}

QAudioFormat SystemAudioInput::recordingFormat()
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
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
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    const QAudioFormat format = recordingFormat();
    if (device.isNull() || !device.isFormatSupported(format))
        return false;

    m_source = new QAudioSource(device, format, this);
    m_device = m_source->start();
    if (!m_device || m_source->error() != QAudio::NoError) {
        release();
        return false;
    }
    m_pending.clear();
    connect(m_device, &QIODevice::readyRead, this, &SystemAudioInput::readAvailable);
    connect(m_source, &QAudioSource::stateChanged, this, &SystemAudioInput::handleStateChange);
    return true;
}

void SystemAudioInput::stop()
{
    if (!m_source)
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
    return m_source && m_source->state() != QAudio::StoppedState;
}

void SystemAudioInput::readAvailable()
{
    if (!m_device)
        return;
    m_pending += m_device->readAll();
    while (m_pending.size() >= bytesPerBuffer) {
        const QByteArray buffer = m_pending.first(bytesPerBuffer);
        m_pending.remove(0, bytesPerBuffer);
        if (m_tap)
            m_tap(buffer);
    }
}

void SystemAudioInput::handleStateChange(QAudio::State state)
{
    if (state != QAudio::StoppedState || !m_source || m_source->error() == QAudio::NoError)
        return;
    m_pending.clear();
    release();
    emit interrupted();
}

void SystemAudioInput::release()
{
    if (!m_source)
        return;
    QAudioSource *source = m_source;
    m_source = nullptr;
    m_device = nullptr;
    // A state change may be what brought us here: let the source finish its signal first.
    disconnect(source, nullptr, this, nullptr);
    source->stop();
    source->deleteLater();
}
