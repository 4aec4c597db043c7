#pragma once

#include "AudioInput.h"

#include <QAudio>
#include <QAudioFormat>
#include <QPointer>

class QAudioSource;
class QIODevice;

// The default input device through Qt Multimedia, recorded as 16 kHz mono signed 16-bit
// (the sound server converts). The device is looked up only when recording starts.
class SystemAudioInput : public AudioInput {
    Q_OBJECT
public:
    explicit SystemAudioInput(QObject *parent = nullptr);
    ~SystemAudioInput() override;

    static QAudioFormat recordingFormat();

    void installTap(Tap tap) override;
    void removeTap() override;
    bool start() override;
    void stop() override;
    bool isRunning() const override;

private:
    void readAvailable();
    void handleStateChange(QAudio::State state);
    void release();

    QPointer<QAudioSource> m_source;
    QPointer<QIODevice> m_device;
    QByteArray m_pending;
    Tap m_tap;
};
