#pragma once

#include "artifacts/ArtifactSyntaxHighlighter.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class MarkdownCodePieces;

// The colours of a code block's long lines where they are cut across pieces, so that each
// piece is coloured as the whole line is: where each cut stands in its line's scan (inside a
// string, a word, a comment), and the colour of a word or a line's leading blanks open across
// a cut, which only its end decides. Each is found once, going on from the nearest cut before
// it, and kept until the code changes before it: a line costs what it holds, however its
// pieces are asked for. One per block, shared by its pieces' highlighters.
class ArtifactCodeCuts : public QObject {
    Q_OBJECT

public:
    // The block's, made with the pieces (and going with them) the first time one is asked.
    static ArtifactCodeCuts *of(MarkdownCodePieces *pieces, const QString &language);

    // Calls `format(from, to, colour)` for the runs of code[from, to), part of one line,
    // coloured as in the whole line. `from` is a line's start or where a piece starts.
    void colour(qsizetype from, qsizetype to,
                const std::function<void(qsizetype, qsizetype, const QColor &)> &format);
    // What colours code[from, to) depends on outside it: the open runs' colours at its ends.
    QList<QColor> outsideColours(qsizetype from, qsizetype to);

signals:
    // The code changed: colours of pieces' ends may have.
    void changed();

private:
    ArtifactCodeCuts(MarkdownCodePieces *pieces, const QString &language);
    struct Entry {
        ArtifactSyntaxHighlighter::LineState state; // in its line
        qsizetype lineStart = 0;
    };
    struct Resolved {
        QColor colour;
        qsizetype closedAt = 0; // where its run ended
        bool final = false;     // before the code's end
    };
    // Drops what the code's last change reached.
    void sync();
    // Where `from` stands in its line: a line's start, or a piece's start inside a line.
    Entry entryAt(qsizetype from);
    // The colour of the run open at `state` (a word or leading blanks), decided by its end.
    QColor openColour(const Entry &entry);
    // The line from `lineStart`, ending a few characters after `stop`, or where the line does.
    QStringView lineUpTo(qsizetype lineStart, qsizetype stop, bool *whole) const;

    QPointer<MarkdownCodePieces> m_pieces;
    QString m_language;
    QSet<QString> m_keywords;
    QSet<QString> m_types;
    QString m_seen; // the code the kept entries were found in (shared, not copied)
    QHash<qsizetype, Entry> m_entries;     // by where the piece starts
    QHash<qsizetype, Resolved> m_resolved; // by where the run starts
};
