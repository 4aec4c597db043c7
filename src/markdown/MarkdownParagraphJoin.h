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
    // Where the last line of a paragraph's text item ends: how far its text reaches from the
    // side it starts at (the right for right-to-left text), how far the item reaches below that
    // line's top, and which way it runs; how wide a space is on that line (0: it has none),
    // which may be in another font than the item's (a script the item's font lacks).
    struct End {
        qreal x = 0;
        qreal depth = 0;
        bool rightToLeft = false;
        qreal space = 0;
    };

    explicit MarkdownParagraphJoin(QQuickItem *text);

    // The end of a text item; none while it shows nothing.
    static std::optional<End> endOf(QQuickItem *text);
    // Whether a text item's first line is not what the uncut paragraph would have there: it
    // holds more than its room, or it ends where no line may break (inside a word, say) when
    // the text does not go on with a word cut in two (`inWord`), so its first word did not
    // fit after the indent. Also when it runs the other way than the piece before
    // (`rightToLeft`), which the indent cannot follow.
    static bool firstLineBreaksBadly(QQuickItem *text, bool inWord, bool rightToLeft);

    // The indent is at the right of right-to-left text.
    void setIndent(qreal indent, bool rightToLeft)
    {
        m_indent = indent;
        m_rightToLeft = rightToLeft;
    }
    Q_INVOKABLE bool contains(const QPointF &point) const;

private:
    QPointer<QQuickItem> m_text;
    qreal m_indent = 0;
    bool m_rightToLeft = false;
};
