#pragma once

#include "artifacts/ArtifactOutputFormatter.h"

#include <QString>
#include <QStringView>

#include <array>

// ArtifactOutputFormatter::markdownDisplayText for an answer that grows chunk by chunk: a text
// that begins with the previous one is looked at only from where it grew, so what a chunk
// costs does not depend on how much came before it. Any other text starts over. The result
// after every change is the whole-text rewrite of the text as it stands: the cut between prose
// and code moves to the first code-like line received so far, the language follows the code,
// and the wrap is dropped once three backticks arrive.
class ArtifactOutputRewriter {
public:
    enum class Shape {
        AsIs,      // shown unchanged: empty, blank, fenced already, or no line looks like code
        WholeJson, // one whole JSON document, fenced as it stands
        Fenced,    // prose (maybe empty), then the code in one fenced block
    };

    // Whether the text went on from the previous one (else it was taken from its beginning).
    bool setText(const QString &text);
    // The text goes on with `added`, which is all that is looked at.
    void append(QStringView added);
    void clear();
    const QString &text() const { return m_text; }

    Shape shape() const;
    // Only for Fenced: the prose before the code (trimmed), the code (trimmed, every line end
    // made a line feed) and its language tag.
    QString prose() const { return m_prose; }
    QStringView code() const;
    QString language() const;
    // The Markdown the panel renders: opening() + body(), then the closing fence when the
    // shape fences.
    QString displayText() const;
    // The fence's opening line with the prose before it; empty when shown as it is.
    QString opening() const;
    // What follows the opening: while the text grows and its shape and language stay, this
    // only grows at its end.
    QStringView body() const;

private:
    enum class Json {
        Unknown,       // no visible character yet
        NotApplicable, // it does not start with "{" or "["
        Open,          // inside the first value
        Closed,        // the first value closed at m_jsonClosedAt
        Impossible,    // something visible follows the first value
    };
    static constexpr size_t needleCount = ArtifactOutputFormatter::languageWords.size();

    void consume(qsizetype from);
    void consumeCode();
    bool lineLooksLikeCode(qsizetype first, qsizetype last) const;
    bool isWholeJson() const;

    QString m_text;
    bool m_hasFence = false;
    qsizetype m_first = -1; // first and last visible (non-space) characters
    qsizetype m_last = -1;

    Json m_json = Json::Unknown;
    int m_jsonDepth = 0;
    bool m_jsonInString = false;
    bool m_jsonEscaped = false;
    qsizetype m_jsonClosedAt = -1;
    mutable qsizetype m_jsonCheckedAt = -1; // m_last when the parse below was made
    mutable bool m_jsonValid = false;

    qsizetype m_lineStart = 0; // the line being received
    qsizetype m_lineFirst = -1;
    qsizetype m_lineLast = -1;
    qsizetype m_codeLine = -1;  // where the first code-like line starts
    qsizetype m_codeStart = -1; // its first visible character

    QString m_prose;
    QString m_code;           // the text from m_codeStart on, line ends made line feeds
    QString m_lower;          // the same lower-cased, code point by code point
    qsizetype m_lowered = 0;  // characters of m_code lower-cased so far
    qsizetype m_lowerEnd = 0; // length of m_lower up to its last visible character
    qsizetype m_searched = 0; // m_lower searched for the words up to here
    std::array<qsizetype, needleCount> m_found{}; // end of each word's first match; 0: none
};
