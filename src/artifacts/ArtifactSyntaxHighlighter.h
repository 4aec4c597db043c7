#pragma once

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// The code colouring of the artifact output: a line-by-line scanner (not a parser) that cuts
// each line into strings, comments, single delimiters and words, and gives each piece one of
// six fixed colours. Which words are keywords and type names depends on the block's language.
// Works on user-perceived characters; stateless and pure.
namespace ArtifactSyntaxHighlighter {

struct Run {
    QString text;
    QColor color;
    bool operator==(const Run &other) const = default;
};

QColor keywordColor();
QColor typeColor();
QColor stringColor();
QColor commentColor();
QColor numberColor();
QColor defaultColor();

// The lower-cased tag's word sets.
QSet<QString> keywords(const QString &language);
QSet<QString> types(const QString &language);

// The whole block: lines split at line feeds only, a line feed run between lines.
QList<Run> highlight(const QString &code, const std::optional<QString> &language);
// One line (no line feed) with the sets and the lower-cased tag.
QList<Run> highlightLine(const QString &line, const QSet<QString> &keywords,
                         const QSet<QString> &types, const QString &language);

// What a run of a line is coloured as: a word by what it is, a blank or a delimiter plain.
enum class RunKind : quint8 {
    Blank,
    Token,
    String,
    Comment
};

// Where a scan of a line stands: before the character at `at`, in (or after) the run that
// began at runStart. A line's scan starts with the default state at 0.
struct LineState {
    enum Mode : quint8 {
        Leading, // in the blanks the line starts with: it may yet be a comment whole
        Plain,   // between runs
        Token,
        String,
        Comment
    };
    Mode mode = Leading;
    QChar quote;
    qsizetype at = 0;
    qsizetype runStart = 0;
    bool operator==(const LineState &other) const = default;
};

// Scans `line` (no line feed) from `state` up to `stop`, calling `closed` with each run that
// ends on the way (from, to, kind), and returns where it stands there: a run may still be
// open, or a character be half passed (the state's `at` is then past `stop`). At the line's
// end every run is closed. `closed` returning false ends the scan at once. The runs of a whole
// line's scan are highlightLine's, wherever the scan is stopped and taken up again. `line`
// may end before the line does (`whole` false), a few characters after `stop`: nothing is
// closed at its end then.
LineState scanLine(QStringView line, LineState state, qsizetype stop, const QString &language,
                   const std::function<bool(qsizetype, qsizetype, RunKind)> &closed,
                   bool whole = true);
// The colour of line[from, to), a run of that kind.
QColor colorOf(QStringView line, qsizetype from, qsizetype to, RunKind kind,
               const QSet<QString> &keywords, const QSet<QString> &types);
Run classifyToken(const QString &token, const QSet<QString> &keywords, const QSet<QString> &types);

} // namespace ArtifactSyntaxHighlighter
