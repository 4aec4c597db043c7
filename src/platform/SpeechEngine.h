#pragma once

#include "SpeechDecoder.h"

#include <QByteArray>
#include <memory>

// What the speech module does for the program (see PocketSphinxRecognizer).
class SpeechEngine {
public:
    static constexpr const char *interfaceName = "SpeechEngine/1";

    virtual ~SpeechEngine() = default;
    // Null when the model's files do not load.
    virtual std::unique_ptr<SpeechDecoder> load(const QByteArray &acousticModel,
                                                const QByteArray &languageModel,
                                                const QByteArray &dictionary) = 0;
};
