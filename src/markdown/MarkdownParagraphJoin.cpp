#include "markdown/MarkdownParagraphJoin.h"

#include <QQuickTextDocument>
#include <QRectF>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

namespace {

QTextDocument *documentOf(QQuickItem *text)
{
    auto *quick = text ? text->property("textDocument").value<QQuickTextDocument *>() : nullptr;
    return quick ? quick->textDocument() : nullptr;
}

} // namespace

MarkdownParagraphJoin::MarkdownParagraphJoin(QQuickItem *text) : QObject(text), m_text(text) {}

std::optional<MarkdownParagraphJoin::End> MarkdownParagraphJoin::endOf(QQuickItem *text)
{
    QTextDocument *document = documentOf(text);
    const int length = text ? text->property("length").toInt() : 0;
    if (!document || length <= 0)
        return std::nullopt;
    QRectF end;
    QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, end),
                              Q_ARG(int, length));
    if (end.height() <= 0)
        return std::nullopt;
    const QTextBlock block = document->lastBlock();
    const bool rightToLeft = block.textDirection() == Qt::RightToLeft;
    // The last space of the last line, for the one that goes between it and the next piece.
    qreal space = 0;
    if (const QTextLayout *layout = block.layout(); layout && layout->lineCount() > 0) {
        const QTextLine line = layout->lineAt(layout->lineCount() - 1);
        const QString lineText = block.text().mid(line.textStart(), line.textLength());
        const qsizetype at = lineText.lastIndexOf(QLatin1Char(' '));
        if (at >= 0) {
            const int position = line.textStart() + int(at);
            space = qAbs(line.cursorToX(position + 1) - line.cursorToX(position));
        }
    }
    return End{rightToLeft ? text->width() - end.x() : end.x(), text->height() - end.y(),
               rightToLeft, space};
}

bool MarkdownParagraphJoin::firstLineBreaksBadly(QQuickItem *text, bool inWord, bool rightToLeft)
{
    QTextDocument *document = documentOf(text);
    if (!document)
        return true;
    const QTextBlock block = document->firstBlock();
    if (block.textDirection() != (rightToLeft ? Qt::RightToLeft : Qt::LeftToRight))
        return true;
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() < 2)
        return false;
    const QTextLine line = layout->lineAt(0);
    const int end = line.textStart() + line.textLength();
    // Nothing on it, or more than its room (one glyph is always put on a line). The indent
    // narrows the line: at its left it moves it, at its right (right to left) it does not.
    if (end <= 0 || line.naturalTextWidth() > line.width() + 0.5 ||
        line.x() + line.naturalTextWidth() > document->textWidth() + 0.5)
        return true;
    // Going on with a word cut in two, it breaks where the uncut word would.
    if (inWord)
        return false;
    // A few characters past the end are enough to tell a break there (the line may be long).
    const QString around = block.text().left(end + 16);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, around);
    breaks.setPosition(end);
    return !breaks.isAtBoundary();
}

bool MarkdownParagraphJoin::contains(const QPointF &point) const
{
    if (!m_text || point.x() < 0 || point.y() < 0 || point.x() >= m_text->width() ||
        point.y() >= m_text->height())
        return false;
    if (m_rightToLeft ? point.x() < m_text->width() - m_indent : point.x() >= m_indent)
        return true;
    QRectF first;
    QMetaObject::invokeMethod(m_text, "positionToRectangle", Q_RETURN_ARG(QRectF, first),
                              Q_ARG(int, 0));
    return point.y() >= first.y() + first.height();
}
