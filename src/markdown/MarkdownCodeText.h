#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QTextDocument;

// Puts a code block's text into the document of a plain-text TextEdit. A block that streams
// in mostly grows at its end: only the part after the first character that differs is
// replaced, so that a change costs what it changes, not what the block holds (the document
// lays out, and the TextEdit draws, only the lines touched), and a selection in the lines
// before it stays.
class MarkdownCodeText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)

public:
    explicit MarkdownCodeText(QObject *parent = nullptr);

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    QString code() const { return m_code; }
    void setCode(const QString &code);

    // Makes `document`, which holds `shown` as plain text, hold `code` by replacing only what
    // follows their common beginning. A document that holds something else is filled anew.
    static void replaceEnd(QTextDocument *document, const QString &shown, const QString &code);

signals:
    void documentChanged();
    void codeChanged();

private:
    void show();

    QPointer<QQuickTextDocument> m_document;
    QString m_code;
    QString m_shown; // what the document holds
};
