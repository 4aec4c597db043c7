/*
 * Records mono 16-bit sound from the default input through Qt Multimedia. A successful start
 * yields a recording object that holds the source and the device its samples are read from.
 * Destroying that object stops the source, while an error during recording reaches the caller
 * through the failed callback.
 */
#include "AudioDevices.h"
#include "platform/FeatureModuleEntry.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <QPointer>

namespace {

class QtAudioRecording : public AudioRecording {
public:
    QtAudioRecording(QAudioSource *source, QIODevice *device) : m_source(source), m_device(device)
    {}
    ~QtAudioRecording() override
    {
        if (!m_source)
            return;
        // A state change may be what brought us here: let the source finish its signal first.
        QObject::disconnect(m_source, &QAudioSource::stateChanged, nullptr, nullptr);
        // With stateChanged disconnected above, this stop cannot call the failed callback.
        m_source->stop();
        m_source->deleteLater();
    }

    QIODevice *device() const override { return m_device; }
    bool isRunning() const override
    {
        return m_source && m_source->state() != QAudio::StoppedState;
    }

private:
    // Guarded pointers: they turn null if Qt deletes the objects first, and the recording then
    // counts as not running.
    QPointer<QAudioSource> m_source;
    QPointer<QIODevice> m_device;
};

class QtAudioDevices : public AudioDevices {
public:
    bool hasInput() override { return !QMediaDevices::audioInputs().isEmpty(); }

    std::unique_ptr<AudioRecording> record(int sampleRate, std::function<void()> failed) override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        // The format must be supported as it stands; there is no fallback to another rate or
        // sample type.
        if (device.isNull() || !device.isFormatSupported(format))
            return nullptr;
        auto *source = new QAudioSource(device, format);
        QIODevice *io = source->start();
        if (!io || source->error() != QAudio::NoError) {
            source->stop();
            source->deleteLater();
            return nullptr;
        }
        // Connected only after a successful start, so a source that fails to start gives null
        // without calling failed. Stopping without an error is not reported either.
        QObject::connect(source, &QAudioSource::stateChanged, source,
                         [source, failed = std::move(failed)](QAudio::State state) {
                             if (state == QAudio::StoppedState &&
                                 source->error() != QAudio::NoError)
                                 failed();
                         });
        return std::make_unique<QtAudioRecording>(source, io);
    }
};

QtAudioDevices devices;

} // namespace

LANTERNFOX_FEATURE_MODULE(AudioDevices::interfaceName, devices)
