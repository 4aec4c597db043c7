#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <optional>

class MarkdownColumn;
class QEvent;
class QQuickItem;
struct MarkdownBlock;

// One selection across the pieces of a paragraph cut in pieces (or of a quote's paragraph cut
// with its quote), as the uncut paragraph's text item would have it: a drag from one piece into
// another selects everything between, a double click takes a word cut in two whole, a triple
// click and the select-all key the whole paragraph, and the copy key copies the selected text
// as one. Each piece's text item shows its share; a piece made later (scrolled to) shows it
// then. Kept by the column whose rows the pieces are, which hands it the mouse events of its
// rows and tells it of the rows it makes.
//
// A place in the paragraph is a row and a position in the text of that row's piece of it.
class MarkdownPieceSelection : public QObject {
    Q_OBJECT

public:
    explicit MarkdownPieceSelection(MarkdownColumn *column);

    // A mouse event for `target`, an item of one of the column's rows: whether it was taken.
    bool mouseEvent(QQuickItem *target, QEvent *event);
    // A key for the text item pressed last: whether it was taken.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The row's item was made: it shows its share of the selection.
    void rowMade(int row);
    // The rows changed under the selection: it goes.
    void clear();

    // The text of the selection, its pieces joined as in the uncut paragraph.
    QString selectedText() const;
    // Selects the whole paragraph whose piece `text` is (a piece's text item); whether it has
    // pieces.
    bool selectAllAround(QQuickItem *text);

private:
    struct Place {
        int row = -1;
        int position = 0; // -1: the end of the row's text
    };
    struct Chain {
        int first = -1;
        int last = -1;
        bool contains(int row) const { return row >= first && row <= last; }
    };

    const QList<MarkdownBlock> &blocks() const;
    // Whether the row's piece goes on in the next row's (the same paragraph, cut).
    bool joinsNext(int row) const;
    // The pieces of the paragraph that the text item `text` of `row` shows a piece of.
    Chain chainOf(int row, QQuickItem *text) const;
    // The text item that shows the row's piece of the chain; null while the row is not made.
    QQuickItem *textOf(int row) const;
    // The row's piece's text: its item's, or the block's while it is not made.
    QString plainOf(int row) const;
    // The row and its piece's text item under a point of the scene, clamped to the chain.
    Place placeAt(QPointF scenePoint) const;
    // Where the word at `place` begins and ends, through cuts inside a word.
    std::pair<Place, Place> wordAt(Place place) const;
    void select(Place anchor, Place active);
    void show(int row) const;
    void watchText(QQuickItem *text);
    void textFocusChanged();

    MarkdownColumn *m_column;
    Chain m_chain;
    Place m_anchor, m_active;
    bool m_dragging = false;
    // The text item pressed last, which has the keyboard focus.
    QPointer<QQuickItem> m_pressed;
    // The last double click: a press soon after it at its place is a triple click.
    ulong m_doubleClickTime = 0;
    QPointF m_doubleClickPoint;
    bool m_doubleClicked = false;
    bool m_tripled = false;
};
