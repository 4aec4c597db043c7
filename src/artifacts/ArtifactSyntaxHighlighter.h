#pragma once

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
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
Run classifyToken(const QString &token, const QSet<QString> &keywords, const QSet<QString> &types);

} // namespace ArtifactSyntaxHighlighter
