/*
 * Keeps a Markdown document in step with an answer, adding only new text where it can. Text enters
 * through setText or, on a source's change signal, through takeSourceOutput; both lead to take,
 * which updates the rewriter, calls feed and then emits. feed compares the rewriter's shape and
 * language with those last fed to choose between the whole rewrite and the body's growth.
 */
#include "ArtifactOutputFeed.h"

#include "markdown/MarkdownParser.h"

#include <utility>

using Shape = ArtifactOutputRewriter::Shape;

ArtifactOutputFeed::ArtifactOutputFeed(QObject *parent) : QObject(parent) {}

ArtifactOutputFeed::~ArtifactOutputFeed() = default;

void ArtifactOutputFeed::setText(const QString &text)
{
    if (text == m_rewriter.text() && m_fed)
        return;
    take(text, {});
}

// Either `text` whole, or `added` at the end of the text held.
void ArtifactOutputFeed::take(const QString &text, QStringView added)
{
    const bool wasEmpty = isEmpty();
    bool continued = true;
    if (added.isEmpty())
        continued = m_rewriter.setText(text);
    else
        m_rewriter.append(added);
    feed(continued);
    emit textChanged();
    if (isEmpty() != wasEmpty)
        emit emptyChanged();
}

void ArtifactOutputFeed::setSource(ArtifactsViewModel *source)
{
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &ArtifactsViewModel::outputTextChanged, this,
                &ArtifactOutputFeed::takeSourceOutput);
        m_sourceRevision = source->outputRevision();
        setText(source->outputText());
    }
    emit sourceChanged();
}

void ArtifactOutputFeed::takeSourceOutput()
{
    // Held only while this runs: kept, it would make the source's next chunk copy it whole.
    const QString output = m_source->outputText();
    // exchange stores the new revision and returns the old. While the two agree, length alone
    // decides: with 120 characters held and 150 arriving, the last 30 are passed on, and equal
    // lengths pass nothing.
    const quint64 revision = std::exchange(m_sourceRevision, m_source->outputRevision());
    const qsizetype held = m_rewriter.text().size();
    if (revision != m_sourceRevision || output.size() < held)
        setText(output);
    else if (output.size() > held)
        take(output, QStringView(output).sliced(held));
}

void ArtifactOutputFeed::setDocument(MarkdownDocument *document)
{
    if (m_document == document)
        return;
    m_document = document;
    // Makes feed hand over the held text whole, since the new document has none of it.
    m_fed = false;
    feed(false);
    emit documentChanged();
}

bool ArtifactOutputFeed::opensLastBlock(const QString &opening, const QString &language)
{
    // One visible letter shows where code would land: it must come back alone, as the whole text
    // of the last block, under the same language.
    const QString probe = QStringLiteral("x");
    const QList<MarkdownBlock> blocks = MarkdownParser::parseAll(opening + probe);
    return !blocks.isEmpty() && blocks.last().kind == MarkdownBlock::Kind::CodeBlock &&
           blocks.last().plainText == probe && blocks.last().language == language;
}

void ArtifactOutputFeed::feed(bool continued)
{
    if (!m_document) {
        m_fed = false;
        return;
    }
    const Shape shape = m_rewriter.shape();
    const QString language = shape == Shape::AsIs ? QString() : m_rewriter.language();
    const QStringView body = m_rewriter.body();
    if (!m_fed || !continued || shape != m_shape || language != m_language) {
        // Another answer is shown from its start; a changed shape is the same answer's.
        const bool another = !m_fed || !continued;
        m_fed = true;
        m_shape = shape;
        m_language = language;
        m_openEnded = false;
        QString text;
        if (shape == Shape::AsIs) {
            text = m_rewriter.text();
        } else {
            const QString opening = m_rewriter.opening();
            m_openEnded = opensLastBlock(opening, language);
            text = m_openEnded ? opening + body.toString() : m_rewriter.displayText();
        }
        if (another)
            m_document->replaceText(text);
        else
            m_document->setText(text);
        m_bodyLength = body.size();
        return;
    }
    // Here the document already has its closing fence, so code cannot be added at its end and the
    // whole is set again.
    if (shape != Shape::AsIs && !m_openEnded) {
        m_document->setText(m_rewriter.displayText());
        return;
    }
    // A fenced body ends at its last visible character, so a chunk may add nothing yet: after "let
    // a", a line feed leaves the length at 5, and a following "b" makes it 7, appending both.
    if (body.size() > m_bodyLength)
        m_document->appendText(body.sliced(m_bodyLength));
    m_bodyLength = body.size();
}
