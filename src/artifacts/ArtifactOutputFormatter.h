#pragma once

#include <QLatin1String>
#include <QString>
#include <array>
#include <optional>

// Turns a tool's answer into the Markdown the output panel renders: an answer without a fence
// of its own is fenced, whole when it is one JSON document, else from its first line that
// looks like code. Pure functions.
namespace ArtifactOutputFormatter {

// The words that tell a code's language (found anywhere in it, lower-cased), in the order they
// are tried, with the tag each gives.
struct LanguageWord {
    QLatin1String word;
    QLatin1String tag;
};
inline constexpr std::array<LanguageWord, 9> languageWords{{
    {QLatin1String("import swiftui"), QLatin1String("swift")},
    {QLatin1String("@published"), QLatin1String("swift")},
    {QLatin1String("struct "), QLatin1String("swift")},
    {QLatin1String("func "), QLatin1String("swift")},
    {QLatin1String("function "), QLatin1String("javascript")},
    {QLatin1String("const "), QLatin1String("javascript")},
    {QLatin1String("let "), QLatin1String("javascript")},
    {QLatin1String("def "), QLatin1String("python")},
    {QLatin1String("import "), QLatin1String("python")},
}};
// A line whose trimmed text begins with one of these starts the code.
inline constexpr std::array<QLatin1String, 12> codeStarts{
    QLatin1String("import "), QLatin1String("//"),     QLatin1String("#include"),
    QLatin1String("struct "), QLatin1String("class "), QLatin1String("enum "),
    QLatin1String("func "),   QLatin1String("let "),   QLatin1String("var "),
    QLatin1String("@"),       QLatin1String("{"),      QLatin1String("[")};
// Each of these characters ends a line on its own (so CR LF gives an empty line between).
constexpr bool isLineEnd(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 ||
           u == 0x2029;
}

QString markdownDisplayText(const QString &text);
// "json" when the argument is one whole JSON object or array with nothing after it.
std::optional<QString> detectedWholeDocumentJSONLanguage(const QString &text);
bool isLikelyCodeStart(const QString &line);
// "json", "swift", "javascript", "python" or "text".
QString detectedCodeLanguage(const QString &code);

} // namespace ArtifactOutputFormatter
