#pragma once

class QIODevice;

// The default input device while it records (see AudioDevices); destroying it stops it.
class AudioRecording {
public:
    virtual ~AudioRecording() = default;
    // Where the recorded bytes arrive (readyRead).
    virtual QIODevice *device() const = 0;
    virtual bool isRunning() const = 0;
};
