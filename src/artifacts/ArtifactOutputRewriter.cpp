#include "ArtifactOutputRewriter.h"

#include <algorithm>

using ArtifactOutputFormatter::codeStarts;
using ArtifactOutputFormatter::isLineEnd;
using ArtifactOutputFormatter::languageWords;

void ArtifactOutputRewriter::clear()
{
    *this = ArtifactOutputRewriter();
}

bool ArtifactOutputRewriter::setText(const QString &text)
{
    if (text.size() >= m_text.size() && QStringView(text).startsWith(m_text)) {
        // Only the new end is copied: holding the caller's string instead would make the
        // caller's next append copy the whole text, and freeing the old one each chunk costs
        // as much again.
        append(QStringView(text).sliced(m_text.size()));
        return true;
    }
    clear();
    m_text = text;
    consume(0);
    return false;
}

void ArtifactOutputRewriter::append(QStringView added)
{
    const qsizetype from = m_text.size();
    m_text.append(added);
    consume(from);
}

// Whether a line, of which these are the first and last visible characters, starts code:
// its trimmed text begins with one of the listed prefixes.
bool ArtifactOutputRewriter::lineLooksLikeCode(qsizetype first, qsizetype last) const
{
    if (first < 0)
        return false;
    const QStringView trimmed = QStringView(m_text).sliced(first, last - first + 1);
    return std::any_of(codeStarts.begin(), codeStarts.end(),
                       [&](QLatin1String prefix) { return trimmed.startsWith(prefix); });
}

void ArtifactOutputRewriter::consume(qsizetype from)
{
    if (m_hasFence)
        return;
    // Three backticks may straddle the previous end.
    if (m_text.indexOf(QLatin1String("```"), std::max<qsizetype>(0, from - 2)) >= 0) {
        m_hasFence = true;
        return;
    }
    const qsizetype end = m_text.size();
    for (qsizetype i = from; i < end; ++i) {
        const QChar c = m_text.at(i);
        const bool space = c.isSpace();
        const bool lineEnd = isLineEnd(c);
        if (!space) {
            if (m_first < 0) {
                m_first = i;
                if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
                    m_json = Json::Open;
                    m_jsonDepth = 1;
                } else {
                    m_json = Json::NotApplicable;
                }
            } else if (m_json == Json::Closed) {
                m_json = Json::Impossible; // visible text after the first value
            }
            m_last = i;
        }

        // Brackets outside strings, to tell when the first JSON value closes.
        if (m_json == Json::Open && i > m_first) {
            if (m_jsonInString) {
                if (m_jsonEscaped)
                    m_jsonEscaped = false;
                else if (c == QLatin1Char('\\'))
                    m_jsonEscaped = true;
                else if (c == QLatin1Char('"'))
                    m_jsonInString = false;
            } else if (c == QLatin1Char('"')) {
                m_jsonInString = true;
            } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
                ++m_jsonDepth;
            } else if ((c == QLatin1Char('}') || c == QLatin1Char(']')) && --m_jsonDepth == 0) {
                m_json = Json::Closed;
                m_jsonClosedAt = i;
            }
        }

        if (m_codeLine >= 0)
            continue;
        if (lineEnd) {
            if (lineLooksLikeCode(m_lineFirst, m_lineLast)) {
                m_codeLine = m_lineStart;
                m_codeStart = m_lineFirst;
            } else {
                m_lineStart = i + 1;
                m_lineFirst = m_lineLast = -1;
            }
        } else if (!space) {
            if (m_lineFirst < 0)
                m_lineFirst = i;
            m_lineLast = i;
        }
    }
    // A line still being received that looks like code goes on looking like it: more text
    // only adds to its end.
    if (m_codeLine < 0 && lineLooksLikeCode(m_lineFirst, m_lineLast)) {
        m_codeLine = m_lineStart;
        m_codeStart = m_lineFirst;
    }
    if (m_codeLine < 0)
        return;
    if (m_code.isEmpty() && m_codeLine > 0) {
        // The lines before the code joined with line feeds: the text up to the end of the
        // line before, every line end a line feed.
        QString prose = m_text.left(m_codeLine - 1);
        for (QChar &c : prose) {
            if (isLineEnd(c))
                c = QLatin1Char('\n');
        }
        m_prose = prose.trimmed();
    }
    consumeCode();
}

void ArtifactOutputRewriter::consumeCode()
{
    const qsizetype end = m_text.size();
    for (qsizetype i = m_codeStart + m_code.size(); i < end; ++i) {
        const QChar c = m_text.at(i);
        m_code.append(isLineEnd(c) ? QChar(QLatin1Char('\n')) : c);
    }
    // Lower-cased a code point at a time, as the whole text would be; a high surrogate at the
    // end waits for its pair.
    while (m_lowered < m_code.size()) {
        const QChar c = m_code.at(m_lowered);
        qsizetype step = 1;
        if (c.unicode() < 0x80) {
            const char16_t u = c.unicode();
            m_lower.append(QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u));
        } else {
            if (c.isHighSurrogate()) {
                if (m_lowered + 1 >= m_code.size())
                    break;
                if (m_code.at(m_lowered + 1).isLowSurrogate())
                    step = 2;
            }
            m_lower.append(QStringView(m_code).sliced(m_lowered, step).toString().toLower());
        }
        m_lowered += step;
        if (!c.isSpace())
            m_lowerEnd = m_lower.size();
    }
    for (size_t k = 0; k < languageWords.size(); ++k) {
        if (m_found[k] > 0)
            continue;
        const QLatin1String word = languageWords[k].word;
        const qsizetype at =
            m_lower.indexOf(word, std::max<qsizetype>(0, m_searched - word.size() + 1));
        m_found[k] = at < 0 ? 0 : at + word.size();
    }
    m_searched = m_lower.size();
}

bool ArtifactOutputRewriter::isWholeJson() const
{
    if (m_json != Json::Closed || m_jsonClosedAt != m_last)
        return false;
    // At most once per text: anything visible after this end makes it no document at all.
    if (m_jsonCheckedAt != m_last) {
        m_jsonCheckedAt = m_last;
        m_jsonValid = ArtifactOutputFormatter::detectedWholeDocumentJSONLanguage(
                          m_text.sliced(m_first, m_last - m_first + 1))
                          .has_value();
    }
    return m_jsonValid;
}

ArtifactOutputRewriter::Shape ArtifactOutputRewriter::shape() const
{
    if (m_hasFence || m_first < 0)
        return Shape::AsIs;
    if (isWholeJson())
        return Shape::WholeJson;
    return m_codeLine < 0 ? Shape::AsIs : Shape::Fenced;
}

QStringView ArtifactOutputRewriter::code() const
{
    if (m_codeStart < 0)
        return {};
    return QStringView(m_code).first(m_last - m_codeStart + 1);
}

QString ArtifactOutputRewriter::language() const
{
    if (m_codeStart < 0)
        return {};
    const QChar first = m_text.at(m_codeStart);
    if (first == QLatin1Char('{') || first == QLatin1Char('['))
        return QStringLiteral("json");
    // The code ends at the text's last visible character; a pending high surrogate is one.
    const qsizetype codeEnd = m_lowered <= m_last - m_codeStart ? m_lower.size() : m_lowerEnd;
    for (size_t k = 0; k < languageWords.size(); ++k) {
        if (m_found[k] > 0 && m_found[k] <= codeEnd)
            return languageWords[k].tag;
    }
    return QStringLiteral("text");
}

QString ArtifactOutputRewriter::opening() const
{
    switch (shape()) {
    case Shape::AsIs:
        return {};
    case Shape::WholeJson:
        return QStringLiteral("```json\n");
    case Shape::Fenced:
        break;
    }
    const QString fence = QStringLiteral("```") + language() + QLatin1Char('\n');
    return m_prose.isEmpty() ? fence : m_prose + QStringLiteral("\n\n") + fence;
}

QStringView ArtifactOutputRewriter::body() const
{
    switch (shape()) {
    case Shape::AsIs:
        return m_text;
    case Shape::WholeJson:
        return QStringView(m_text).sliced(m_first, m_last - m_first + 1);
    case Shape::Fenced:
        break;
    }
    return code();
}

QString ArtifactOutputRewriter::displayText() const
{
    if (shape() == Shape::AsIs)
        return m_text;
    const QString opening = this->opening();
    const QStringView body = this->body();
    QString out;
    out.reserve(opening.size() + body.size() + 4);
    out += opening;
    out += body;
    out += QLatin1String("\n```");
    return out;
}
