#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

class QSyntaxHighlighter;

// Shows code in a TextEdit (the document's owner) and colours it with ArtifactSyntaxHighlighter,
// line by line. Code that only grew while an answer streams has just its new end added, so
// only the changed lines are laid out and coloured again, and the shown text is never read
// back.
class ArtifactCodeHighlighter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)

public:
    explicit ArtifactCodeHighlighter(QObject *parent = nullptr);
    ~ArtifactCodeHighlighter() override;

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    QString language() const { return m_language; }
    void setLanguage(const QString &language);
    QString code() const { return m_code; }
    void setCode(const QString &code);

signals:
    void documentChanged();
    void languageChanged();
    void codeChanged();

private:
    void showCode();

    QPointer<QQuickTextDocument> m_document;
    QString m_code;
    QString m_shown; // the code the document holds
    QString m_language;
    QPointer<QSyntaxHighlighter> m_highlighter;
};
