#pragma once

#include "composer/SpeechRecognitionService.h"
#include "platform/ScriptedAudioInput.h"
#include "platform/ScriptedMediaPermissionProvider.h"
#include "platform/ScriptedSpeechRecognizer.h"

#include <memory>

namespace TestSupport {

// Speech backends a test drives, for services made while the factory is set; the recogniser
// last made is left in `made`.
inline SpeechRecognitionService::BackendFactory scriptedSpeech(ScriptedSpeechRecognizer *&made)
{
    return [&made] {
        SpeechRecognitionService::Backends backends;
        auto recognizer = std::make_unique<ScriptedSpeechRecognizer>();
        made = recognizer.get();
        backends.recognizer = std::move(recognizer);
        backends.audioInput = std::make_unique<ScriptedAudioInput>();
        backends.permissions = std::make_shared<ScriptedMediaPermissionProvider>();
        return backends;
    };
}

} // namespace TestSupport
