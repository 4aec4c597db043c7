#pragma once

#include <QString>
#include <optional>

// The two tools that run on this computer instead of the backend.
namespace ArtifactBase64 {

// Standard Base64 of the text's UTF-8 bytes, no line breaks; none when the text holds a lone
// surrogate and so has no lossless UTF-8 form.
std::optional<QString> encode(const QString &text);
// White space removed, other characters outside the alphabet ignored, then whole groups of
// four with "=" only as final padding, then valid UTF-8. None on any failure.
std::optional<QString> decode(const QString &source);

} // namespace ArtifactBase64
