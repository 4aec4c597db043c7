#pragma once

#include <QString>
#include <optional>

// Answers to the artifact tools' prompts, as a model would give them: code tools get a line of
// prose and then bare code without a fence, JSON tools a bare JSON document, so the client's
// own fencing and highlighting can be seen. A prompt that does not start with the artifact
// preamble gets none.
namespace StandinArtifactAnswers {

inline constexpr const char *preambleStart = "You are Mirelo Artifacts,";

std::optional<QString> answerFor(const QString &prompt);

} // namespace StandinArtifactAnswers
