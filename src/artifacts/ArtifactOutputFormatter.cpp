/*
 * Rewrites a complete answer as Markdown through a chain of checks: an existing fence or blank
 * text returns it unchanged, then a whole JSON document is fenced, then the text is cut at its
 * first code-like line. ArtifactOutputRewriter must reach the same result chunk by chunk from the
 * same tables, so a rule changed here has to change there too.
 */
#include "ArtifactOutputFormatter.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

#include <algorithm>

namespace ArtifactOutputFormatter {

namespace {

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineEnd(text.at(i))) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.mid(start));
    return lines;
}

QString fenced(const QString &body, const QString &tag)
{
    return QStringLiteral("```") + tag + QLatin1Char('\n') + body + QStringLiteral("\n```");
}

bool hasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> detectedWholeDocumentJSONLanguage(const QString &text)
{
    if (text.isEmpty() || (text.front() != QLatin1Char('{') && text.front() != QLatin1Char('[')))
        return std::nullopt;
    // toUtf8 would put a replacement character in place of a lone surrogate, and the parser would
    // then judge a different text.
    if (hasLoneSurrogate(text))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return std::nullopt;
    return QStringLiteral("json");
}

bool isLikelyCodeStart(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return false;
    return std::any_of(codeStarts.begin(), codeStarts.end(),
                       [&](QLatin1String prefix) { return trimmed.startsWith(prefix); });
}

QString detectedCodeLanguage(const QString &code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('[')))
        return QStringLiteral("json");
    const QString lower = code.toLower();
    // Table order decides, not position in the code: "import x" followed by "let y = 1" gives
    // javascript, as "let " is tried before "import ".
    for (const LanguageWord &rule : languageWords)
        if (lower.contains(rule.word))
            return rule.tag;
    return QStringLiteral("text");
}

QString markdownDisplayText(const QString &text)
{
    if (text.contains(QStringLiteral("```")))
        return text;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return text;
    // Tried before the line scan, which would also stop at "{" or "[" but turn every line end into
    // a line feed.
    if (const auto tag = detectedWholeDocumentJSONLanguage(trimmed))
        return fenced(trimmed, *tag);

    const QStringList lines = splitLines(text);
    qsizetype first = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isLikelyCodeStart(lines.at(i))) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return text;
    // For "Here:", a blank line and "let x = 1", first is 2: prose trims to "Here:" and the code
    // goes in a javascript block below it.
    const QString prose = lines.mid(0, first).join(QLatin1Char('\n')).trimmed();
    const QString code = lines.mid(first).join(QLatin1Char('\n')).trimmed();
    const QString block = fenced(code, detectedCodeLanguage(code));
    return prose.isEmpty() ? block : prose + QStringLiteral("\n\n") + block;
}

} // namespace ArtifactOutputFormatter
