/*
 * Makes a canned answer out of an artifact prompt by cutting the tool name and the input from it.
 * The tool name decides the form: a JSON document when it contains "JSON", otherwise a line of
 * prose followed by Swift code. Both forms carry the input's length and its first line, so the
 * answer can be matched to the prompt.
 */
#include "StandinArtifactAnswers.h"

#include <QStringList>

namespace StandinArtifactAnswers {

namespace {

// Text after the first `from`, up to the next `to`. A missing `from` gives an empty string; an
// empty or missing `to` takes everything to the end.
QString between(const QString &text, const QString &from, const QString &to)
{
    const qsizetype start = text.indexOf(from);
    if (start < 0)
        return {};
    const qsizetype begin = start + from.size();
    const qsizetype end = to.isEmpty() ? -1 : text.indexOf(to, begin);
    return end < 0 ? text.mid(begin) : text.mid(begin, end - begin);
}

QString escapedJson(QString text)
{
    // Backslashes go first: done later, this step would double the ones added for quotes and line
    // ends.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return text;
}

} // namespace

std::optional<QString> answerFor(const QString &prompt)
{
    if (!prompt.startsWith(QLatin1String(preambleStart)))
        return std::nullopt;
    const QString tool = between(prompt, QStringLiteral("Tool: "), QStringLiteral("\n"));
    // The empty end mark takes all that follows, so an input with blank lines stays whole.
    const QString input = between(prompt, QStringLiteral("\n\nInput:\n"), QString());
    const QString firstLine = input.section(QLatin1Char('\n'), 0, 0).left(60);

    // The match is case-sensitive, and a prompt without a "Tool: " line gives an empty name and so
    // the code answer.
    if (tool.contains(QLatin1String("JSON"))) {
        return QStringLiteral("{\n  \"tool\": \"%1\",\n  \"inputCharacters\": %2,\n"
                              "  \"firstLine\": \"%3\",\n  \"valid\": true,\n"
                              "  \"items\": [1, 2.5, null, false]\n}")
            .arg(escapedJson(tool))
            .arg(input.size())
            .arg(escapedJson(firstLine));
    }
    return QStringLiteral("Here is the result of %1 for your input.\n\n"
                          "import SwiftUI\n\n"
                          "// Stand-in answer: %2 characters of input\n"
                          "struct ArtifactResult: View {\n"
                          "    @State private var count: Int = %2\n"
                          "    let title = \"%3\"\n\n"
                          "    var body: some View {\n"
                          "        Text(title) // shows the first line\n"
                          "            .padding(12.5)\n"
                          "    }\n"
                          "}")
        .arg(tool)
        .arg(input.size())
        .arg(escapedJson(firstLine));
}

} // namespace StandinArtifactAnswers
