#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>

#include <optional>

// How a piece of a long paragraph goes on from the piece before it, so that the pieces read
// as the uncut paragraph would: its first line starts on the last line of the piece before,
// after what that line holds, and the piece is lifted by that line. Set as the piece's
// containment mask, it lets the pointer through that indent to the piece below it.
class MarkdownParagraphJoin : public QObject {
    Q_OBJECT

public:
    // Where the last line of a paragraph's text item ends: the x its text ends at, and how far
    // the item reaches below that line's top.
    struct End {
        qreal x = 0;
        qreal depth = 0;
    };

    explicit MarkdownParagraphJoin(QQuickItem *text);

    // The end of a text item laid out left to right; none while it shows nothing.
    static std::optional<End> endOf(QQuickItem *text);
    // Whether a text item's first line is not what the uncut paragraph would have there: it
    // holds more than its room, or it ends where no line may break (inside a word, say) when
    // the text does not go on with a word cut in two (`inWord`), so its first word did not
    // fit after the indent. Also when it begins right to left, which an indent at the left
    // cannot follow.
    static bool firstLineBreaksBadly(QQuickItem *text, bool inWord);

    void setIndent(qreal indent) { m_indent = indent; }
    Q_INVOKABLE bool contains(const QPointF &point) const;

private:
    QPointer<QQuickItem> m_text;
    qreal m_indent = 0;
};
