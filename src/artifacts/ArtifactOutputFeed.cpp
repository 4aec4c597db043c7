#include "ArtifactOutputFeed.h"

#include "markdown/MarkdownParser.h"

#include <algorithm>

using Shape = ArtifactOutputRewriter::Shape;

ArtifactOutputFeed::ArtifactOutputFeed(QObject *parent) : QObject(parent) {}

ArtifactOutputFeed::~ArtifactOutputFeed() = default;

void ArtifactOutputFeed::setText(const QString &text)
{
    if (text == m_rewriter.text() && m_fed)
        return;
    const bool wasEmpty = isEmpty();
    const bool continued = m_rewriter.setText(text);
    feed(continued);
    emit textChanged();
    if (isEmpty() != wasEmpty)
        emit emptyChanged();
}

void ArtifactOutputFeed::setDocument(MarkdownDocument *document)
{
    if (m_document == document)
        return;
    m_document = document;
    m_fed = false;
    feed(false);
    emit documentChanged();
}

bool ArtifactOutputFeed::opensLastBlock(const QString &opening, const QString &language)
{
    const QString probe = QStringLiteral("x");
    const QList<MarkdownBlock> blocks = MarkdownParser::parseAll(opening + probe);
    return !blocks.isEmpty() && blocks.last().kind == MarkdownBlock::Kind::CodeBlock &&
           blocks.last().plainText == probe && blocks.last().language == language;
}

QString ArtifactOutputFeed::boundLines(QStringView more, qsizetype &lineLength)
{
    QString shown;
    qsizetype from = 0;
    while (from < more.size()) {
        qsizetype end = from;
        while (end < more.size() && more[end] != u'\n' && more[end] != u'\r')
            ++end;
        const qsizetype run = end - from;
        const qsizetype room = std::max<qsizetype>(0, maxShownLineLength - lineLength);
        if (run <= room) {
            shown += more.sliced(from, run);
        } else if (lineLength <= maxShownLineLength) { // the line passes the bound here
            qsizetype kept = room;
            // Never between the two halves of one character.
            if (kept > 0 && more[from + kept - 1].isHighSurrogate())
                --kept;
            shown += more.sliced(from, kept);
            shown += lineCutMark;
        }
        lineLength += run;
        if (end < more.size()) {
            shown += more[end];
            lineLength = 0;
            ++end;
        }
        from = end;
    }
    return shown;
}

void ArtifactOutputFeed::showWhole(QStringView text)
{
    m_lineLength = 0;
    m_document->setText(boundLines(text, m_lineLength));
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
        m_fed = true;
        m_shape = shape;
        m_language = language;
        m_openEnded = false;
        if (shape == Shape::AsIs) {
            showWhole(m_rewriter.text());
        } else {
            const QString opening = m_rewriter.opening();
            m_openEnded = opensLastBlock(opening, language);
            showWhole(m_openEnded ? opening + body.toString() : m_rewriter.displayText());
        }
        m_bodyLength = body.size();
        return;
    }
    if (shape != Shape::AsIs && !m_openEnded) {
        showWhole(m_rewriter.displayText());
        return;
    }
    if (body.size() > m_bodyLength) {
        const QString more = boundLines(body.sliced(m_bodyLength), m_lineLength);
        if (!more.isEmpty())
            m_document->appendText(more);
    }
    m_bodyLength = body.size();
}
