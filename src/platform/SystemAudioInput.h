#pragma once

#include "AudioInput.h"

#include <QPointer>
#include <memory>

class AudioRecording;
class QIODevice;

// The default input device through the audio module (Qt Multimedia), recorded as 16 kHz mono
// signed 16-bit (the sound server converts). The module and the device are looked up only when
// recording starts.
class SystemAudioInput : public AudioInput {
    Q_OBJECT
public:
    explicit SystemAudioInput(QObject *parent = nullptr);
    ~SystemAudioInput() override;

    void installTap(Tap tap) override;
    void removeTap() override;
    bool start() override;
    void stop() override;
    bool isRunning() const override;

private:
    void readAvailable();
    void handleFailure();
    void release();

    std::unique_ptr<AudioRecording> m_recording;
    QPointer<QIODevice> m_device;
    QByteArray m_pending;
    Tap m_tap;
};
