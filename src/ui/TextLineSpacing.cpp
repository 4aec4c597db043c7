/*
 * Merges a block format with the set line distance into a range of the document: all of it when
 * the document or the spacing is set, the touched range after each edit. Both setters and the
 * contentsChange connection end in apply.
 */
#include "TextLineSpacing.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

TextLineSpacing::TextLineSpacing(QObject *parent) : QObject(parent) {}

QTextDocument *TextLineSpacing::textDocument() const
{
    return m_document ? m_document->textDocument() : nullptr;
}

void TextLineSpacing::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    // Otherwise edits of the former document would still call apply, with positions that belong to
    // another text.
    disconnect(m_changes);
    m_document = document;
    if (QTextDocument *text = textDocument()) {
        m_changes =
            connect(text, &QTextDocument::contentsChange, this,
                    [this](int position, int, int added) { apply(position, position + added); });
        apply(0, text->characterCount());
    }
    emit documentChanged();
}

void TextLineSpacing::setSpacing(qreal spacing)
{
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    if (QTextDocument *text = textDocument())
        apply(0, text->characterCount());
    emit spacingChanged();
}

void TextLineSpacing::apply(int from, int to)
{
    QTextDocument *text = textDocument();
    // Setting the format changes the document again: that change is our own.
    if (!text || m_applying)
        return;
    m_applying = true;
    QTextCursor cursor(text);
    // characterCount includes the closing paragraph separator, so "abc" counts 4 and its valid
    // positions run from 0 to 3.
    cursor.setPosition(std::clamp(from, 0, text->characterCount() - 1));
    cursor.setPosition(std::clamp(to, 0, text->characterCount() - 1), QTextCursor::KeepAnchor);
    QTextBlockFormat format;
    format.setLineHeight(m_spacing, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(format);
    m_applying = false;
}
