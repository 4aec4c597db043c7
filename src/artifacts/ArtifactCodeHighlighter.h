#pragma once

#include "markdown/MarkdownCodePieces.h"

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

class ArtifactCodeCuts;
class QSyntaxHighlighter;

// Colours the code in a TextEdit's document with ArtifactSyntaxHighlighter, line by line: a
// change to the document colours only the lines it touched again. The document may hold one
// piece of a block's code (`pieces`, from `pieceStart`): a line cut across pieces is coloured
// as the whole line is, wherever it is cut.
class ArtifactCodeHighlighter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(MarkdownCodePieces *pieces READ pieces WRITE setPieces NOTIFY piecesChanged)
    Q_PROPERTY(int pieceStart READ pieceStart WRITE setPieceStart NOTIFY piecesChanged)

public:
    explicit ArtifactCodeHighlighter(QObject *parent = nullptr);
    ~ArtifactCodeHighlighter() override;

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    QString language() const { return m_language; }
    void setLanguage(const QString &language);
    MarkdownCodePieces *pieces() const { return m_pieces; }
    void setPieces(MarkdownCodePieces *pieces);
    int pieceStart() const { return m_pieceStart; }
    void setPieceStart(int start);

    // The block's colouring across its pieces, while the document holds the piece's text.
    ArtifactCodeCuts *cuts() const;

signals:
    void documentChanged();
    void languageChanged();
    void piecesChanged();

private:
    void remake();
    void recheckEnds();

    QPointer<QQuickTextDocument> m_document;
    QString m_language;
    QPointer<MarkdownCodePieces> m_pieces;
    int m_pieceStart = 0;
    QPointer<ArtifactCodeCuts> m_cuts;
    QPointer<QSyntaxHighlighter> m_highlighter;
};
