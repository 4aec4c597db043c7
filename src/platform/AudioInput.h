#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>

// The microphone: while started, hands buffers of 16 kHz mono signed 16-bit PCM to its tap.
// Nothing here may touch the sound system before start() is called.
class AudioInput : public QObject {
    Q_OBJECT
public:
    using Tap = std::function<void(const QByteArray &pcm)>;

    static constexpr int sampleRate = 16000;
    // Buffers handed to the tap hold this many frames (the last one before a stop may hold fewer).
    static constexpr int framesPerBuffer = 1024;

    explicit AudioInput(QObject *parent = nullptr) : QObject(parent) {}
    ~AudioInput() override = default;

    // Replaces any tap; the tap runs on this object's thread.
    virtual void installTap(Tap tap) = 0;
    virtual void removeTap() = 0;

    // Opens the default input device; true when it records (or already did).
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

signals:
    // The device stopped by itself while running (unplugged, taken away, failed).
    void interrupted();
};
