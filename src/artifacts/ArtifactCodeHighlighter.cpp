#include "ArtifactCodeHighlighter.h"

#include "ArtifactSyntaxHighlighter.h"

#include <QSyntaxHighlighter>
#include <QTextDocument>

namespace {

class LineHighlighter : public QSyntaxHighlighter {
public:
    LineHighlighter(QTextDocument *document, const QString &language)
        : QSyntaxHighlighter(document), m_tag(language.toLower()),
          m_keywords(ArtifactSyntaxHighlighter::keywords(m_tag)),
          m_types(ArtifactSyntaxHighlighter::types(m_tag))
    {}

protected:
    void highlightBlock(const QString &text) override
    {
        int position = 0;
        for (const auto &run :
             ArtifactSyntaxHighlighter::highlightLine(text, m_keywords, m_types, m_tag)) {
            setFormat(position, int(run.text.size()), run.color);
            position += int(run.text.size());
        }
    }

private:
    QString m_tag;
    QSet<QString> m_keywords;
    QSet<QString> m_types;
};

} // namespace

ArtifactCodeHighlighter::ArtifactCodeHighlighter(QObject *parent) : QObject(parent) {}

ArtifactCodeHighlighter::~ArtifactCodeHighlighter()
{
    delete m_highlighter.data();
}

void ArtifactCodeHighlighter::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    m_document = document;
    delete m_highlighter.data();
    if (m_document)
        m_highlighter = new LineHighlighter(m_document->textDocument(), m_language);
    emit documentChanged();
}

void ArtifactCodeHighlighter::setLanguage(const QString &language)
{
    if (m_language == language)
        return;
    m_language = language;
    if (m_document) {
        delete m_highlighter.data();
        m_highlighter = new LineHighlighter(m_document->textDocument(), m_language);
    }
    emit languageChanged();
}
