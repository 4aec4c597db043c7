#include "MarkdownCodeText.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

MarkdownCodeText::MarkdownCodeText(QObject *parent) : QObject(parent) {}

void MarkdownCodeText::setDocument(QQuickTextDocument *document)
{
    if (document == m_document)
        return;
    m_document = document;
    m_shown.clear();
    if (m_document) {
        // Read-only code: an undo step per streamed chunk would only keep its text twice.
        m_document->textDocument()->setUndoRedoEnabled(false);
    }
    show();
    emit documentChanged();
}

void MarkdownCodeText::setCode(const QString &code)
{
    if (code == m_code)
        return;
    m_code = code;
    show();
    emit codeChanged();
}

void MarkdownCodeText::show()
{
    if (!m_document)
        return;
    replaceEnd(m_document->textDocument(), m_shown, m_code);
    m_shown = m_code;
}

void MarkdownCodeText::replaceEnd(QTextDocument *document, const QString &shown,
                                  const QString &code)
{
    if (!document)
        return;
    // Anything else than what was put there (an edit through the item) is replaced whole.
    if (document->characterCount() - 1 != shown.size()) {
        document->setPlainText(code);
        return;
    }
    qsizetype common = shown.size();
    if (!code.startsWith(shown)) {
        const qsizetype n = std::min(shown.size(), code.size());
        common =
            std::mismatch(shown.cbegin(), shown.cbegin() + n, code.cbegin()).first - shown.cbegin();
        // Never between the two halves of one character.
        if (common > 0 && shown.at(common - 1).isHighSurrogate())
            --common;
    }
    if (common == shown.size() && common == code.size())
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(int(common));
    if (common < shown.size()) {
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    if (common < code.size())
        cursor.insertText(code.sliced(common));
    cursor.endEditBlock();
}
