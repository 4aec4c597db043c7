#pragma once

#include "artifacts/ArtifactOutputRewriter.h"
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
// A line longer than maxShownLineLength is shown up to there, with lineCutMark at the cut:
// a line is laid out whole on every change while it grows, so an unbounded one (a flood,
// a minified file) would keep the window busy long after its answer ended. The text itself
// stays whole (the workspace's Copy and Export give all of it).
class ArtifactOutputFeed : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Told apart from `text` so that what shows the placeholder is not woken by every chunk.
    Q_PROPERTY(bool empty READ isEmpty NOTIFY emptyChanged)
    Q_PROPERTY(MarkdownDocument *document READ document WRITE setDocument NOTIFY documentChanged)

public:
    explicit ArtifactOutputFeed(QObject *parent = nullptr);
    ~ArtifactOutputFeed() override;

    QString text() const { return m_rewriter.text(); }
    void setText(const QString &text);
    bool isEmpty() const { return m_rewriter.text().isEmpty(); }
    MarkdownDocument *document() const { return m_document; }
    void setDocument(MarkdownDocument *document);
    const ArtifactOutputRewriter &rewriter() const { return m_rewriter; }

    // Whether a fenced block opened after this prose and fence line is the document's last
    // block, so that leaving its closing fence out changes nothing shown (prose inside an
    // unclosed HTML block or tilde fence would take the fence lines in).
    static bool opensLastBlock(const QString &opening, const QString &language);

    static constexpr qsizetype maxShownLineLength = 10000;
    static constexpr QChar lineCutMark = QChar(0x2026);
    // What of `more` is shown after a shown text whose last line holds `lineLength` characters
    // of the answer; `lineLength` then counts `more` in.
    static QString boundLines(QStringView more, qsizetype &lineLength);

signals:
    void textChanged();
    void emptyChanged();
    void documentChanged();

private:
    void feed(bool continued);
    void showWhole(QStringView text);

    ArtifactOutputRewriter m_rewriter;
    QPointer<MarkdownDocument> m_document;
    bool m_fed = false; // the document holds what was fed below
    ArtifactOutputRewriter::Shape m_shape = ArtifactOutputRewriter::Shape::AsIs;
    QString m_language;
    bool m_openEnded = false;   // fed without its closing fence
    qsizetype m_bodyLength = 0; // of the body fed so far
    qsizetype m_lineLength = 0; // of the answer's line the document ends in
};
