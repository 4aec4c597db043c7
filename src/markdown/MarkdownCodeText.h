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
// before it stays. A selection given to it is shown by the TextEdit (a code block cut into
// pieces keeps one selection for all of them).
class MarkdownCodeText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(
        int selectionStart READ selectionStart WRITE setSelectionStart NOTIFY selectionChanged)
    Q_PROPERTY(int selectionEnd READ selectionEnd WRITE setSelectionEnd NOTIFY selectionChanged)
    // Where the text stands across in its line: more than 0 for a piece that goes on from the
    // one before on a long line's row. Its tabs stop where the whole line's do.
    Q_PROPERTY(qreal lineX READ lineX WRITE setLineX NOTIFY lineXChanged)

public:
    explicit MarkdownCodeText(QObject *parent = nullptr);

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    QString code() const { return m_code; }
    void setCode(const QString &code);
    int selectionStart() const { return m_selectionStart; }
    void setSelectionStart(int start);
    int selectionEnd() const { return m_selectionEnd; }
    void setSelectionEnd(int end);
    qreal lineX() const { return m_lineX; }
    void setLineX(qreal x);

    // Makes `document`, which holds `shown` as plain text, hold `code` by replacing only what
    // follows their common beginning. A document that holds something else is filled anew.
    static void replaceEnd(QTextDocument *document, const QString &shown, const QString &code);

signals:
    void documentChanged();
    void codeChanged();
    void selectionChanged();
    void lineXChanged();

private:
    void show();
    void showSelection();
    void placeTabs();

    QPointer<QQuickTextDocument> m_document;
    QString m_code;
    QString m_shown; // what the document holds
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    bool m_selectionGiven = false; // else the TextEdit's own selection is left alone
    qreal m_lineX = 0;
};
