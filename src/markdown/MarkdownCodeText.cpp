#include "MarkdownCodeText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>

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

void MarkdownCodeText::setSelectionStart(int start)
{
    if (start == m_selectionStart && m_selectionGiven)
        return;
    m_selectionStart = start;
    m_selectionGiven = true;
    showSelection();
    emit selectionChanged();
}

void MarkdownCodeText::setSelectionEnd(int end)
{
    if (end == m_selectionEnd && m_selectionGiven)
        return;
    m_selectionEnd = end;
    m_selectionGiven = true;
    showSelection();
    emit selectionChanged();
}

void MarkdownCodeText::setLineX(qreal x)
{
    if (x == m_lineX)
        return;
    m_lineX = x;
    placeTabs();
    emit lineXChanged();
}

void MarkdownCodeText::placeTabs()
{
    if (!m_document)
        return;
    QTextDocument *document = m_document->textDocument();
    const qreal distance = document->defaultTextOption().tabStopDistance();
    const qreal shift =
        distance > 0 && m_shown.contains(QLatin1Char('\t')) ? std::fmod(m_lineX, distance) : 0;
    // The stops of the whole line, from where this part of it starts: as many as its tabs
    // and characters could reach (a stop at least a character apart), past them the item's
    // own, which would stand from its left. Only its first line goes on from a piece before.
    QList<QTextOption::Tab> stops;
    if (shift > 0) {
        const qsizetype count = m_shown.size() + 2;
        stops.reserve(count);
        for (qsizetype stop = 1; stop <= count; ++stop)
            stops.append(QTextOption::Tab(qreal(stop) * distance - shift, QTextOption::LeftTab));
    }
    const QTextBlock first = document->begin();
    if (first.blockFormat().tabPositions() == stops)
        return;
    QTextBlockFormat format;
    format.setTabPositions(stops);
    QTextCursor cursor(first);
    cursor.mergeBlockFormat(format);
}

void MarkdownCodeText::show()
{
    if (!m_document)
        return;
    replaceEnd(m_document->textDocument(), m_shown, m_code);
    m_shown = m_code;
    placeTabs();
    // A selection given before the text that holds it is shown once the text is there.
    if (m_selectionStart != m_selectionEnd)
        showSelection();
}

void MarkdownCodeText::showSelection()
{
    // The TextEdit owns its selection; it is set through the item so that it redraws.
    QObject *edit = m_document ? m_document->parent() : nullptr;
    if (!edit || !m_selectionGiven)
        return;
    const int size = int(m_shown.size());
    const int start = std::clamp(m_selectionStart, 0, size);
    const int end = std::clamp(m_selectionEnd, start, size);
    if (edit->property("selectionStart").toInt() == start &&
        edit->property("selectionEnd").toInt() == end)
        return;
    if (start == end)
        QMetaObject::invokeMethod(edit, "deselect");
    else
        QMetaObject::invokeMethod(edit, "select", Q_ARG(int, start), Q_ARG(int, end));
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
