#pragma once

#include "markdown/SightBand.h"

#include <QList>
#include <QObject>
#include <QPointer>

class MarkdownCodePieces;
class QQuickItem;

// Places the items that show a code block's pieces: the pieces of one long line side by side
// on its row, every other piece under the row before. Items far from the visible part of the
// view they scroll in are kept out of the scene (whatever is in the scene is walked by the
// renderer every frame, so a long block would otherwise cost more each frame it grows).
//
// In a view, a piece's item gets its text only once it comes near the visible part (those in
// view first, about fillShare characters a frame): until then it is empty and stands in at the
// size of its lines (a line's height each, and for a piece of a long line, its characters'
// width), so a long block (a whole minified file) lays out only what is seen. Items are made
// only as far down as the view has come near (rowShare a frame): the model's rows are the
// pieces from the first to there, the pieces after them stand in the same way, so a long
// block opened at its top makes a few items, not one per piece, and its size is known before
// its end has items.
class MarkdownCodePlacement : public QObject {
    Q_OBJECT

public:
    // Characters of text given to the pieces near sight in one frame, at least one piece.
    static constexpr qsizetype fillShare = 8000;
    // Pieces given an item in one frame, as a view comes near them.
    static constexpr int rowShare = 64;

    explicit MarkdownCodePlacement(const MarkdownCodePieces &pieces);

    // The pieces from `first` on were cut again; there are `count` now.
    void piecesChanged(int first, int count);
    // Every piece was cut again: no item, no text, no measure is kept.
    void clear(int count);
    // Rows wait until the view a block is shown in is known.
    void setComplete(bool complete);

    // Takes `item` as the one that shows `piece`: places it, follows its height, and shows it
    // only near the visible part of the view.
    void placeItem(int piece, QQuickItem *item);
    // The width the piece's item lays its text out in.
    void setPieceWidth(int piece, qreal width);

    // The visible part of the scrolling view, in the pieces' coordinates. A negative height
    // means there is no such view, and every piece is shown; a negative width means the
    // view does not scroll sideways.
    void setViewTop(qreal top);
    void setViewHeight(qreal height);
    void setViewLeft(qreal left);
    void setViewWidth(qreal width);
    qreal viewTop() const { return m_viewTop; }
    qreal viewHeight() const { return m_viewHeight; }
    qreal viewLeft() const { return m_viewLeft; }
    qreal viewWidth() const { return m_viewWidth; }

    // Whether the piece's item has its text (always without a view).
    bool isFilled(int piece) const;
    // Whether the piece's item is in the scene (near the visible part of the view).
    bool isShown(int piece) const;
    // The widest row: the widest piece, or a long line's pieces together.
    qreal contentWidth() const { return m_contentWidth; }
    // The rows' heights together.
    qreal contentHeight() const { return m_contentHeight; }
    // The piece shown at (x, y), its item (null while it has none or no text) and where that
    // item is placed; the nearest line above or below the pieces.
    struct Hit {
        int piece = -1;
        QQuickItem *item = nullptr;
        qreal x = 0;
        qreal top = 0;
        qreal characterWidth = 0; // for a piece without its text: what a character stands in at
    };
    Hit hitAt(qreal x, qreal y) const;
    // Pieces placed so far, each time one is: what growth costs.
    qsizetype placedCountForTesting() const { return m_placedCount; }

signals:
    // The piece's item is to be given its text.
    void filled(int piece);
    // The model should have this many rows (pieces with items).
    void rowsWanted(int rows);
    void contentWidthChanged();
    void contentHeightChanged();

private:
    struct Placed {
        QPointer<QQuickItem> item;
        qreal x = 0;
        qreal top = 0;
        qreal width = 0;  // as its item reports it
        qreal height = 0; // its item's, or what its lines stand in at
        qreal rowHeight = 0;
        int rowFirst = 0;      // the first piece of its row
        qreal heightSoFar = 0; // the highest of its row's pieces up to it
        int lines = 0;         // counted when asked, 0 until then
        bool filled = false;
    };

    // Places the items from the row holding `piece` on, shows those near sight; sets the
    // content size.
    void placeFrom(int piece);
    // Gives their text to the placed pieces near sight that lack it.
    void fillNearSight();
    // Asks for rows (pieces with items) as far down as sight has come: every piece without a
    // view.
    void addRowsNearSight();
    void updateBands();
    void updateContentWidth();
    bool learnLineHeight(int piece);
    bool learnCharacterWidth(int piece);
    // Whether the piece is one of a long line's, each on the row of the line.
    bool isOfLongLine(int piece) const;
    int linesOf(int piece);
    qreal heightOf(int piece);
    qreal widthOf(int piece) const;
    bool nearSight(int piece) const;
    // Whether a piece could be near sight across: a long line's pieces far to the side are not.
    bool nearSightAcross(int piece) const;
    bool inView(int piece) const;

    const MarkdownCodePieces &m_pieces;
    QList<Placed> m_placed;
    bool m_complete = true; // made in QML: rows wait until the view is known
    bool m_adding = false;
    bool m_addRequested = false;
    bool m_filling = false;
    bool m_fillRequested = false;
    qsizetype m_fillSpent = 0; // since the last frame
    // What a line of a piece without its text stands in at: an empty item's height until a
    // piece of several lines has been laid out, then that piece's height per line.
    qreal m_lineHeight = 0;
    bool m_lineFromText = false;
    // What a character of a long line's piece without its text stands in at, once one such
    // piece has been laid out.
    qreal m_characterWidth = 0;
    qreal m_contentWidth = 0;
    qsizetype m_placedCount = 0;
    qreal m_contentHeight = 0;
    qreal m_viewTop = 0;
    qreal m_viewHeight = -1;
    qreal m_viewLeft = 0;
    qreal m_viewWidth = -1;
    SightBand m_band;     // around the view, down: everything without one
    SightBand m_sideBand; // around the view, across: everything without one
};
