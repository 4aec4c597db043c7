#pragma once

#include "AudioRecording.h"

#include <functional>
#include <memory>

// What the audio module does for the program (see SystemAudioInput): the sound system and its
// libraries load only when the microphone is first asked about.
class AudioDevices {
public:
    static constexpr const char *interfaceName = "AudioDevices/1";

    virtual ~AudioDevices() = default;
    virtual bool hasInput() = 0;
    // Records the default input as mono signed 16-bit samples at sampleRate; null when it
    // cannot. failed runs on the caller's thread when the device stops by itself with an error.
    virtual std::unique_ptr<AudioRecording> record(int sampleRate,
                                                   std::function<void()> failed) = 0;
};
