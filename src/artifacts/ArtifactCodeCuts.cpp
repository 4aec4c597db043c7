/*
 * Works out colours for parts of long lines by resuming the line scanner at each cut instead of at
 * the line's start. Two caches carry the work: m_entries holds the scan state at piece starts, and
 * m_resolved holds the colour of runs whose end had to be searched for. Both public queries first
 * call sync, which drops what a code change may have affected, then entryAt for the state at a
 * position, and openColour where a run is still open there.
 */
#include "ArtifactCodeCuts.h"

#include "markdown/MarkdownCodePieces.h"

#include <algorithm>

namespace {

using ArtifactSyntaxHighlighter::LineState;
using ArtifactSyntaxHighlighter::RunKind;

// What a scan may look past where it stops: a comment's second slash, an escaped character.
constexpr qsizetype lookAhead = 64;

} // namespace

// The pieces are the QObject parent, which is how `of` finds this object again and what ends its
// life.
ArtifactCodeCuts::ArtifactCodeCuts(MarkdownCodePieces *pieces, const QString &language)
    : QObject(pieces), m_pieces(pieces), m_language(language.toLower()),
      m_keywords(ArtifactSyntaxHighlighter::keywords(m_language)),
      m_types(ArtifactSyntaxHighlighter::types(m_language))
{
    connect(pieces, &MarkdownCodePieces::codeChanged, this, [this] {
        // Stale places go before listeners are told, as they may ask for colours at once.
        sync();
        emit changed();
    });
}

ArtifactCodeCuts *ArtifactCodeCuts::of(MarkdownCodePieces *pieces, const QString &language)
{
    if (!pieces)
        return nullptr;
    // Compared in lower case, so "Cpp" and "cpp" share one object and its caches.
    const QString tag = language.toLower();
    for (ArtifactCodeCuts *cuts :
         pieces->findChildren<ArtifactCodeCuts *>(Qt::FindDirectChildrenOnly)) {
        if (cuts->m_language == tag)
            return cuts;
    }
    return new ArtifactCodeCuts(pieces, language);
}

void ArtifactCodeCuts::sync()
{
    const QString &code = m_pieces->code();
    // Comparing the buffer's address and size avoids reading the text. It works because m_seen
    // shares the buffer: an edit to the pieces' string must then detach to a new one.
    if (code.constData() == m_seen.constData() && code.size() == m_seen.size())
        return;
    // One change at most since the last look: the pieces tell where it began.
    const qsizetype from = m_pieces->changedFrom();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // The scan may have read lookAhead characters past where it stopped. With lineStart 100
        // and state.at 50 the reach is 214: a change from 213 drops the entry, one from 214 keeps
        // it.
        if (it->lineStart + it->state.at + lookAhead > from)
            it = m_entries.erase(it);
        else
            ++it;
    }
    const qsizetype size = code.size();
    for (auto it = m_resolved.begin(); it != m_resolved.end();) {
        // Found at the code's end: its end, which decides its colour, may have come since.
        // A short run (a word) is found again; a long one (an endless token streaming in)
        // only once the code has grown by what it held then, so it is not scanned again for
        // every chunk.
        const qsizetype held = it->closedAt - it.key();
        // For a run from 1000 that closed at the code's end, 1300, held is 300, so growth alone
        // drops it only once the code passes 1300 + 300 + 64 = 1664. A run of 10 characters goes
        // as soon as anything follows it.
        const bool gone = it->final
                              ? it->closedAt + lookAhead > from
                              : it->closedAt > from || (size > it->closedAt && held < lookAhead) ||
                                    size > it->closedAt + held + lookAhead;
        if (gone)
            it = m_resolved.erase(it);
        else
            ++it;
    }
    m_seen = code;
}

// The search for a line feed begins at `stop`, so the caller must know that none lies between
// lineStart and there. With stop 4096, a feed at 4100 ends the view there and sets `whole`; with
// one at 4200 the view ends at 4160 and `whole` is false.
QStringView ArtifactCodeCuts::lineUpTo(qsizetype lineStart, qsizetype stop, bool *whole) const
{
    const QString &code = m_pieces->code();
    const qsizetype limit = std::min(code.size(), stop + lookAhead);
    const qsizetype feed = QStringView(code).sliced(stop, limit - stop).indexOf(u'\n');
    const qsizetype end = feed >= 0 ? stop + feed : limit;
    *whole = feed >= 0 || end == code.size();
    return QStringView(code).sliced(lineStart, end - lineStart);
}

ArtifactCodeCuts::Entry ArtifactCodeCuts::entryAt(qsizetype from)
{
    const auto &pieces = m_pieces->pieces();
    // Finds the last piece starting at or before `from`: with starts 0, 500 and 900, 500 gives
    // index 1.
    const auto after = std::upper_bound(
        pieces.cbegin(), pieces.cend(), from,
        [](qsizetype at, const MarkdownCodePieces::Piece &p) { return at < p.start; });
    int piece = int(after - pieces.cbegin()) - 1;
    if (piece <= 0 || pieces.at(piece).start != from || !pieces.at(piece - 1).goesOn)
        return {LineState{}, from}; // a line's start
    // Back to the nearest piece whose place is known, or the line's start, then on from there.
    int known = piece;
    // Each step back crosses a cut inside the same line, so the walk can't leave the line.
    while (known > 0 && pieces.at(known - 1).goesOn && !m_entries.contains(pieces.at(known).start))
        --known;
    Entry entry = m_entries.value(pieces.at(known).start, {LineState{}, pieces.at(known).start});
    for (int at = known + 1; at <= piece; ++at) {
        const qsizetype stop = pieces.at(at).start;
        // A state already at or past this cut is stored for it unchanged.
        if (entry.lineStart + entry.state.at < stop) {
            bool whole = false;
            const QStringView line = lineUpTo(entry.lineStart, stop, &whole);
            // Only the state is wanted here, so the callback ignores the runs and lets the scan go
            // on.
            entry.state = ArtifactSyntaxHighlighter::scanLine(
                line, entry.state, stop - entry.lineStart, m_language,
                [](qsizetype, qsizetype, RunKind) { return true; }, whole);
        }
        // Every cut passed is kept, so asking for the next piece takes one step from here.
        m_entries.insert(stop, entry);
    }
    return entry;
}

// Expects a state in Token or Leading mode. The result is kept by where the run starts, so several
// cuts through one long word share a single search.
QColor ArtifactCodeCuts::openColour(const Entry &entry)
{
    const qsizetype runStart = entry.lineStart + entry.state.runStart;
    if (const auto it = m_resolved.constFind(runStart); it != m_resolved.cend())
        return it->colour;
    // On until the run ends: a stretch at a time, the line's end at the latest.
    const QString &code = m_pieces->code();
    LineState state = entry.state;
    const LineState::Mode open = state.mode;
    std::optional<Resolved> found;
    while (!found) {
        // Both `stop` and the state's positions are counted from the line's start; each round
        // reads at most 4096 characters more.
        const qsizetype stop =
            std::min(code.size(), entry.lineStart + state.at + 4096) - entry.lineStart;
        bool whole = false;
        const QStringView line = lineUpTo(entry.lineStart, entry.lineStart + stop, &whole);
        const qsizetype scanned = std::min(stop, line.size());
        state = ArtifactSyntaxHighlighter::scanLine(
            line, state, scanned, m_language,
            [&](qsizetype from, qsizetype to, RunKind kind) {
                // The open run is recognised by its start. After leading blanks, the first run
                // reported decides instead, wherever it starts.
                if (from != entry.state.runStart && open != LineState::Leading)
                    return true;
                // Leading blanks are a comment's with it, else plain.
                found = Resolved{open == LineState::Leading && kind != RunKind::Comment
                                     ? ArtifactSyntaxHighlighter::defaultColor()
                                     : ArtifactSyntaxHighlighter::colorOf(line, from, to, kind,
                                                                          m_keywords, m_types),
                                 entry.lineStart + to, false};
                return false;
            },
            whole);
        // The line ran out with no run reported; plain colour settles it and ends the loop.
        if (!found && whole && scanned >= line.size())
            found = Resolved{ArtifactSyntaxHighlighter::defaultColor(), entry.lineStart + scanned};
    }
    // A run that ends with the code may still grow, so only one closed earlier is final.
    found->final = found->closedAt < code.size();
    m_resolved.insert(runStart, *found);
    return found->colour;
}

void ArtifactCodeCuts::colour(
    qsizetype from, qsizetype to,
    const std::function<void(qsizetype, qsizetype, const QColor &)> &format)
{
    sync();
    const Entry entry = entryAt(from);
    bool whole = false;
    const QStringView line = lineUpTo(entry.lineStart, to, &whole);
    const qsizetype base = entry.lineStart;
    // Runs come as offsets in the line and may begin before this part. With base 100 and `from`
    // 150, a run 40 to 60 is passed on as 150 to 160.
    const auto clipped = [&](qsizetype start, qsizetype end, const QColor &colour) {
        start = std::max(start + base, from);
        end = std::min(end + base, to);
        if (end > start)
            format(start, end, colour);
    };
    // True only if the part reaches its line's end; otherwise a run may still be open at `to` and
    // is coloured below.
    const bool endsLine = whole && base + line.size() == to;
    const LineState state = ArtifactSyntaxHighlighter::scanLine(
        line, entry.state, to - base, m_language,
        [&](qsizetype start, qsizetype end, RunKind kind) {
            clipped(
                start, end,
                ArtifactSyntaxHighlighter::colorOf(line, start, end, kind, m_keywords, m_types));
            return true;
        },
        endsLine);
    if (endsLine)
        return;
    // The run open where the part ends, as its end decides.
    switch (state.mode) {
    case LineState::String:
        clipped(state.runStart, to - base, ArtifactSyntaxHighlighter::stringColor());
        break;
    case LineState::Comment:
        clipped(state.runStart, to - base, ArtifactSyntaxHighlighter::commentColor());
        break;
    case LineState::Token:
    case LineState::Leading:
        clipped(state.runStart, to - base, openColour({state, base}));
        break;
    case LineState::Plain:
        break;
    }
}

QList<QColor> ArtifactCodeCuts::outsideColours(qsizetype from, qsizetype to)
{
    sync();
    QList<QColor> colours;
    for (const qsizetype at : {from, to}) {
        const Entry entry = entryAt(at);
        // At a line's start no run comes in from outside, so this end adds nothing.
        if (entry.lineStart == at)
            continue;
        // Other modes are left out because their colour doesn't wait for the run's end. The list
        // holds none, one or two colours.
        if (entry.state.mode == LineState::Token || entry.state.mode == LineState::Leading)
            colours << openColour(entry);
    }
    return colours;
}
