/*
 * Attaches a syntax highlighter to a text document and keeps it in step with the language and the
 * code piece shown. Changing the document, language or pieces goes through remake, which builds a
 * new highlighter and fetches the shared cuts; a new piece start only recolours. When the cuts
 * report a code change, recheckEnds recolours the document's first and last lines if the colours
 * they take from outside have changed.
 */
#include "ArtifactCodeHighlighter.h"

#include "ArtifactCodeCuts.h"
#include "ArtifactSyntaxHighlighter.h"
#include "markdown/MarkdownCodePieces.h"

#include <QSyntaxHighlighter>
#include <QTextDocument>

namespace {

// Reads the owner's cuts and piece start afresh for each line. It holds the owner by reference, so
// it must not outlive it.
class LineHighlighter : public QSyntaxHighlighter {
public:
    LineHighlighter(QTextDocument *document, const ArtifactCodeHighlighter &owner)
        : QSyntaxHighlighter(document), m_owner(owner), m_tag(owner.language().toLower()),
          m_keywords(ArtifactSyntaxHighlighter::keywords(m_tag)),
          m_types(ArtifactSyntaxHighlighter::types(m_tag))
    {}

    // The colours outside the document that its first and last lines took.
    QList<QColor> ends;

protected:
    void highlightBlock(const QString &text) override
    {
        // A piece's line is coloured as part of the block's line, while the document holds
        // the piece's text (it may lag behind a change by a moment).
        ArtifactCodeCuts *cuts = m_owner.cuts();
        // A line at position 20 of a document whose piece starts at 500 is looked up at 520 in the
        // block's code.
        const qsizetype from = m_owner.pieceStart() + currentBlock().position();
        if (cuts && from + text.size() <= m_owner.pieces()->code().size() &&
            QStringView(m_owner.pieces()->code()).sliced(from, text.size()) == text) {
            cuts->colour(from, from + text.size(),
                         [&](qsizetype start, qsizetype end, const QColor &colour) {
                             setFormat(int(start - from), int(end - start), colour);
                         });
            return;
        }
        // Without cuts, or while the texts differ, the line is coloured on its own; the runs'
        // lengths add up to give the positions.
        int position = 0;
        for (const auto &run :
             ArtifactSyntaxHighlighter::highlightLine(text, m_keywords, m_types, m_tag)) {
            setFormat(position, int(run.text.size()), run.color);
            position += int(run.text.size());
        }
    }

private:
    const ArtifactCodeHighlighter &m_owner;
    QString m_tag;
    QSet<QString> m_keywords;
    QSet<QString> m_types;
};

} // namespace

ArtifactCodeHighlighter::ArtifactCodeHighlighter(QObject *parent) : QObject(parent) {}

ArtifactCodeHighlighter::~ArtifactCodeHighlighter()
{
    // The document is the highlighter's parent and may have deleted it already; the QPointer is
    // then null and this does nothing.
    delete m_highlighter.data();
}

void ArtifactCodeHighlighter::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    m_document = document;
    remake();
    emit documentChanged();
}

void ArtifactCodeHighlighter::setLanguage(const QString &language)
{
    if (m_language == language)
        return;
    m_language = language;
    remake();
    emit languageChanged();
}

void ArtifactCodeHighlighter::setPieces(MarkdownCodePieces *pieces)
{
    if (m_pieces == pieces)
        return;
    m_pieces = pieces;
    remake();
    emit piecesChanged();
}

void ArtifactCodeHighlighter::setPieceStart(int start)
{
    if (m_pieceStart == start)
        return;
    m_pieceStart = start;
    // The cuts belong to the whole block, so moving to another piece needs no remake.
    if (m_highlighter)
        m_highlighter->rehighlight();
    emit piecesChanged();
}

ArtifactCodeCuts *ArtifactCodeHighlighter::cuts() const
{
    // Non-null cuts thus imply live pieces, which highlightBlock relies on when it reads their
    // code.
    return m_pieces ? m_cuts.data() : nullptr;
}

// The old highlighter goes first, so two never format one document. The old cuts are disconnected
// because they live on with their pieces and would still call recheckEnds.
void ArtifactCodeHighlighter::remake()
{
    delete m_highlighter.data();
    if (m_cuts)
        disconnect(m_cuts, nullptr, this, nullptr);
    m_cuts = ArtifactCodeCuts::of(m_pieces, m_language);
    if (m_cuts)
        connect(m_cuts, &ArtifactCodeCuts::changed, this, &ArtifactCodeHighlighter::recheckEnds);
    if (m_document)
        m_highlighter = new LineHighlighter(m_document->textDocument(), *this);
}

void ArtifactCodeHighlighter::recheckEnds()
{
    // A word cut at the piece's ends takes its colour from text after it, which may have come.
    auto *highlighter = static_cast<LineHighlighter *>(m_highlighter.data());
    if (!highlighter || !m_cuts || !m_document)
        return;
    QTextDocument *document = m_document->textDocument();
    // Qt counts the final paragraph separator as a character, though it isn't part of the code.
    const qsizetype length = document->characterCount() - 1;
    const QString &code = m_pieces->code();
    // The document reaches past the code, so its positions can't be used to look up the ends.
    if (length <= 0 || m_pieceStart + length > code.size())
        return;
    // With a line feed or the code's edge on both sides, nothing outside can affect this piece,
    // and the scan is spared.
    const bool cutBefore = m_pieceStart > 0 && code.at(m_pieceStart - 1) != QLatin1Char('\n');
    const bool cutAfter =
        m_pieceStart + length < code.size() && code.at(m_pieceStart + length) != QLatin1Char('\n');
    if (!cutBefore && !cutAfter)
        return;
    const QList<QColor> ends = m_cuts->outsideColours(m_pieceStart, m_pieceStart + length);
    if (ends == highlighter->ends)
        return;
    highlighter->ends = ends;
    highlighter->rehighlightBlock(document->firstBlock());
    // A document of one line holds both ends, so it is recoloured just once.
    if (document->lastBlock() != document->firstBlock())
        highlighter->rehighlightBlock(document->lastBlock());
}
