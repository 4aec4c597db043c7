#pragma once

#include "markdown/SightBand.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <algorithm>

class QQuickItem;

// A code block's text cut at line feeds into pieces of a few lines each, every piece shown by
// its own text item. A text item's drawing costs what it holds, so a block that grows while an
// answer streams changes only its last piece; earlier pieces are finished and not touched
// again. Where a piece ends depends only on the text up to its end, so growth never moves an
// earlier cut. A line longer than maxLineLength (minified code, an endless line) is cut across
// pieces every maxLineLength characters, so that no text item lays out more than that while it
// grows. The pieces joined by line feeds, but for those whose line goes on in the next, are
// always the whole code.
//
// It also places the pieces' items one under the other, and keeps out of the scene those
// far from the visible part of the view they scroll in: whatever is in the scene is walked
// by the renderer every frame, so a long block would otherwise cost more each frame it grows.
//
// In a view, a piece's item gets its text only once it comes near the visible part (those in
// view first, about fillShare characters a frame): until then it is empty and stands in at the
// height of its lines, so a long block (a whole minified file) lays out only what is seen.
// Items are made only as far down as the view has come near (rowShare a frame): the model's
// rows are the pieces from the first to there, the pieces after them stand in at the height
// of their lines, so a long block opened at its top makes a few items, not one per piece.
//
// It also keeps the block's selection, in characters of the whole code, so that a selection
// dragged across pieces is one selection: each piece shows its share of it, and copying gives
// the selected text exactly.
class MarkdownCodePieces : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    // A piece ends after the line that makes it this many lines or characters long.
    Q_PROPERTY(int maxLines READ maxLines WRITE setMaxLines NOTIFY limitsChanged)
    Q_PROPERTY(int maxCharacters READ maxCharacters WRITE setMaxCharacters NOTIFY limitsChanged)
    Q_PROPERTY(int maxLineLength READ maxLineLength WRITE setMaxLineLength NOTIFY limitsChanged)
    Q_PROPERTY(int selectionStart READ selectionStart NOTIFY selectionChanged)
    Q_PROPERTY(int selectionEnd READ selectionEnd NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    // The widest piece's content width, as the pieces' items report it.
    Q_PROPERTY(qreal contentWidth READ contentWidth NOTIFY contentWidthChanged)
    // The placed pieces' heights together.
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY contentHeightChanged)
    // The visible part of the scrolling view, in the pieces' coordinates: its top and height.
    // A negative height means there is no such view, and every piece is shown.
    Q_PROPERTY(qreal viewTop READ viewTop WRITE setViewTop NOTIFY viewChanged)
    Q_PROPERTY(qreal viewHeight READ viewHeight WRITE setViewHeight NOTIFY viewChanged)

public:
    enum Role {
        TextRole = Qt::UserRole + 1,
        StartRole,
        SelectionStartRole,
        SelectionEndRole,
        // The selection takes the line feed after the piece, which no piece's text holds.
        SelectsLineFeedRole
    };

    struct Piece {
        qsizetype start = 0;
        qsizetype length = 0; // without the line feed that ends it
        bool goesOn = false;  // its last line goes on in the next piece: no line feed between
        bool operator==(const Piece &other) const = default;
    };
    static constexpr int defaultMaxLineLength = 1000;
    // Characters of text given to the pieces near sight in one frame, at least one piece.
    static constexpr qsizetype fillShare = 8000;
    // Pieces given an item in one frame, as a view comes near them.
    static constexpr int rowShare = 64;

    explicit MarkdownCodePieces(QObject *parent = nullptr);

    // The pieces of `code`, from its first character.
    static QList<Piece> split(const QString &code, int maxLines, int maxCharacters,
                              int maxLineLength = defaultMaxLineLength);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void classBegin() override;
    void componentComplete() override;

    QString code() const { return m_code; }
    void setCode(const QString &code);
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int lines);
    int maxCharacters() const { return m_maxCharacters; }
    void setMaxCharacters(int characters);
    int maxLineLength() const { return m_maxLineLength; }
    void setMaxLineLength(int characters);
    const QList<Piece> &pieces() const { return m_pieces; }

    int selectionStart() const { return int(std::min(m_anchor, m_active)); }
    int selectionEnd() const { return int(std::max(m_anchor, m_active)); }
    QString selectedText() const;
    qreal contentWidth() const { return m_contentWidth; }

    // Positions are characters of the whole code, clamped to it.
    Q_INVOKABLE void select(int anchor, int active);
    // Moves the selection's moving end, keeping where it started.
    Q_INVOKABLE void extendTo(int active);
    // The word (letters, digits and underscores) at `position`, else the character there.
    Q_INVOKABLE void selectWordAt(int position);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    // Puts the selected text on the clipboard; false when nothing is selected.
    Q_INVOKABLE bool copySelection() const;
    // The character of the whole code nearest to (x, y) in `column`, whose children are the
    // pieces' text items in order; above or below them, the nearest line.
    Q_INVOKABLE int positionAt(QQuickItem *column, qreal x, qreal y) const;
    Q_INVOKABLE void setPieceWidth(int piece, qreal width);

    qreal contentHeight() const { return m_contentHeight; }
    qreal viewTop() const { return m_viewTop; }
    void setViewTop(qreal top);
    qreal viewHeight() const { return m_viewHeight; }
    void setViewHeight(qreal height);
    // Takes `item` as the one that shows `piece`: places it under the piece before, follows
    // its height, and shows it only near the visible part of the view.
    Q_INVOKABLE void placeItem(int piece, QQuickItem *item);
    // Whether the piece's item is in the scene (near the visible part of the view).
    bool isShown(int piece) const;

signals:
    void codeChanged();
    void limitsChanged();
    void selectionChanged();
    void contentWidthChanged();
    void contentHeightChanged();
    void viewChanged();

private:
    void splitAgain();
    void setSelection(qsizetype anchor, qsizetype active, bool textChanged = false);
    QPair<int, int> shownSelection(const Piece &piece, qsizetype from, qsizetype to) const;
    bool selectsLineFeed(int row, qsizetype from, qsizetype to) const;
    void updateContentWidth();
    // Places the items from `piece` on, shows those near sight; sets the content height.
    void placeFrom(int piece);
    void resizePerPiece(qsizetype count);
    // Whether the piece's item has its text (always without a view).
    bool isFilled(int piece) const;
    qreal heightOf(int piece) const;
    // Gives their text to the placed pieces near sight that lack it.
    void fillNearSight();
    // Adds rows (pieces with items) as far down as sight has come: every piece without a view.
    void addRowsNearSight();
    int linesOf(int piece) const;
    // Takes the piece's item as the measure of a line; whether the measure changed.
    bool learnLineHeight(int piece);
    void updateBand();
    bool nearSight(qreal top, qreal height) const;

    QString m_code;
    QList<Piece> m_pieces;
    QList<qreal> m_widths;      // per piece
    QList<bool> m_filled;       // per piece: its item has been given its text
    mutable QList<int> m_lines; // per piece: its line count, 0 until counted
    int m_rows = 0;             // the pieces from the first that are rows of the model
    bool m_complete = true;     // made in QML: rows wait until the view is known
    bool m_adding = false;
    bool m_addRequested = false;
    // What a line of a piece without its text stands in at: an empty item's height until a
    // piece of several lines has been laid out, then that piece's height per line.
    qreal m_lineHeight = 0;
    bool m_lineFromText = false;
    bool m_filling = false;
    bool m_fillRequested = false;
    qsizetype m_fillSpent = 0; // since the last frame
    int m_maxLines = 100;
    int m_maxCharacters = 4000;
    int m_maxLineLength = defaultMaxLineLength;
    qsizetype m_anchor = 0;
    qsizetype m_active = 0;
    qreal m_contentWidth = 0;
    QList<QPointer<QQuickItem>> m_items; // per piece, once placed
    QList<qreal> m_heights;              // per piece, of its placed item
    QList<qreal> m_tops;                 // per piece, where it is placed
    qreal m_contentHeight = 0;
    qreal m_viewTop = 0;
    qreal m_viewHeight = -1;
    SightBand m_band; // around the view: everything without one
};
