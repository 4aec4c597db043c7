#pragma once

#include "artifacts/ArtifactOutputRewriter.h"
#include "artifacts/ArtifactsViewModel.h"
#include "markdown/MarkdownDocument.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Hands the output panel's document the rewrite of an answer as it streams in. While the
// answer only grows and its shape and language stay, the document is given just what the
// chunk added: the fenced block is left open at the end of the document (it ends there
// anyway, so it shows the same as with its closing fence), and the code only grows. Whatever
// else changed (the cut, the language, a fence arriving, a new answer) gives the document the
// whole rewrite again.
//
// Its text is either set whole or follows a source's output: a source hands over only what
// grew since it was last taken, so that nothing (neither this nor a script binding) takes or
// compares the whole answer at every chunk.
//
// Every line is given whole, however long: a minified file or a long Base64 is an ordinary
// answer, and what the panel shows is what the code block's copy button copies. Floods are
// bounded where they arrive (the run's output limit), not here.
class ArtifactOutputFeed : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Told apart from `text` so that what shows the placeholder is not woken by every chunk.
    Q_PROPERTY(bool empty READ isEmpty NOTIFY emptyChanged)
    Q_PROPERTY(MarkdownDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    // The engine whose output is the text; none: the text is set.
    Q_PROPERTY(ArtifactsViewModel *source READ source WRITE setSource NOTIFY sourceChanged)

public:
    explicit ArtifactOutputFeed(QObject *parent = nullptr);
    ~ArtifactOutputFeed() override;

    QString text() const { return m_rewriter.text(); }
    void setText(const QString &text);
    bool isEmpty() const { return m_rewriter.text().isEmpty(); }
    MarkdownDocument *document() const { return m_document; }
    void setDocument(MarkdownDocument *document);
    ArtifactsViewModel *source() const { return m_source; }
    void setSource(ArtifactsViewModel *source);
    const ArtifactOutputRewriter &rewriter() const { return m_rewriter; }

    // Whether a fenced block opened after this prose and fence line is the document's last
    // block, so that leaving its closing fence out changes nothing shown (prose inside an
    // unclosed HTML block or tilde fence would take the fence lines in).
    static bool opensLastBlock(const QString &opening, const QString &language);

signals:
    void textChanged();
    void emptyChanged();
    void documentChanged();
    void sourceChanged();

private:
    void feed(bool continued);
    void takeSourceOutput();
    void take(const QString &text, QStringView added);

    ArtifactOutputRewriter m_rewriter;
    QPointer<MarkdownDocument> m_document;
    QPointer<ArtifactsViewModel> m_source;
    quint64 m_sourceRevision = 0; // of the source's output last taken
    bool m_fed = false;           // the document holds what was fed below
    ArtifactOutputRewriter::Shape m_shape = ArtifactOutputRewriter::Shape::AsIs;
    QString m_language;
    bool m_openEnded = false;   // fed without its closing fence
    qsizetype m_bodyLength = 0; // of the body fed so far
};
