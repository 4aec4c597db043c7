#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

class QSyntaxHighlighter;

// Colours the code in a TextEdit's document with ArtifactSyntaxHighlighter, line by line: a
// change to the document colours only the lines it touched again. Each line is coloured on its
// own, so code cut into pieces at line feeds is coloured as the whole would be.
class ArtifactCodeHighlighter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)

public:
    explicit ArtifactCodeHighlighter(QObject *parent = nullptr);
    ~ArtifactCodeHighlighter() override;

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    QString language() const { return m_language; }
    void setLanguage(const QString &language);

signals:
    void documentChanged();
    void languageChanged();

private:
    QPointer<QQuickTextDocument> m_document;
    QString m_language;
    QPointer<QSyntaxHighlighter> m_highlighter;
};
