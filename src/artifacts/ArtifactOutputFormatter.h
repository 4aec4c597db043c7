#pragma once

#include <QString>
#include <optional>

// Turns a tool's answer into the Markdown the output panel renders: an answer without a fence
// of its own is fenced, whole when it is one JSON document, else from its first line that
// looks like code. Pure functions.
namespace ArtifactOutputFormatter {

QString markdownDisplayText(const QString &text);
// "json" when the argument is one whole JSON object or array with nothing after it.
std::optional<QString> detectedWholeDocumentJSONLanguage(const QString &text);
bool isLikelyCodeStart(const QString &line);
// "json", "swift", "javascript", "python" or "text".
QString detectedCodeLanguage(const QString &code);

} // namespace ArtifactOutputFormatter
