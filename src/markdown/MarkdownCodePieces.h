#pragma once

#include "markdown/MarkdownCodePlacement.h"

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
// again. A line longer than maxLineLength (minified code, an endless line) has pieces of its
// own, cut every maxLineLength characters and shown side by side on the line's row (see
// MarkdownCodePlacement), so that no text item lays out more than that while it grows. The
// pieces joined by line feeds, but for those whose line goes on in the next, are always the
// whole code.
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
    // The widest row, as the pieces' items report their widths.
    Q_PROPERTY(qreal contentWidth READ contentWidth NOTIFY contentWidthChanged)
    // The rows' heights together.
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY contentHeightChanged)
    // The visible part of the scrolling view, in the pieces' coordinates: its top and height,
    // its left and width. A negative height means there is no such view, and every piece is
    // shown; a negative width, that the view does not scroll sideways.
    Q_PROPERTY(qreal viewTop READ viewTop WRITE setViewTop NOTIFY viewChanged)
    Q_PROPERTY(qreal viewHeight READ viewHeight WRITE setViewHeight NOTIFY viewChanged)
    Q_PROPERTY(qreal viewLeft READ viewLeft WRITE setViewLeft NOTIFY viewChanged)
    Q_PROPERTY(qreal viewWidth READ viewWidth WRITE setViewWidth NOTIFY viewChanged)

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
    qreal contentWidth() const { return m_placement.contentWidth(); }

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
    // The character of the whole code nearest to (x, y) in the pieces' coordinates; above or
    // below them, the nearest line.
    Q_INVOKABLE int positionAt(qreal x, qreal y) const;
    Q_INVOKABLE void setPieceWidth(int piece, qreal width)
    {
        m_placement.setPieceWidth(piece, width);
    }

    qreal contentHeight() const { return m_placement.contentHeight(); }
    qreal viewTop() const { return m_placement.viewTop(); }
    void setViewTop(qreal top);
    qreal viewHeight() const { return m_placement.viewHeight(); }
    void setViewHeight(qreal height);
    qreal viewLeft() const { return m_placement.viewLeft(); }
    void setViewLeft(qreal left);
    qreal viewWidth() const { return m_placement.viewWidth(); }
    void setViewWidth(qreal width);
    // Takes `item` as the one that shows `piece` (see MarkdownCodePlacement).
    Q_INVOKABLE void placeItem(int piece, QQuickItem *item) { m_placement.placeItem(piece, item); }
    // Whether the piece's item is in the scene (near the visible part of the view).
    bool isShown(int piece) const { return m_placement.isShown(piece); }
    // Pieces placed so far, each time one is.
    qsizetype placedCountForTesting() const { return m_placement.placedCountForTesting(); }
    // The first character the last change of the code changed.
    qsizetype changedFrom() const { return m_changedFrom; }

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
    void addRows(int rows);

    QString m_code;
    qsizetype m_changedFrom = 0;
    QList<Piece> m_pieces;
    int m_rows = 0; // the pieces from the first that are rows of the model
    int m_maxLines = 100;
    int m_maxCharacters = 4000;
    int m_maxLineLength = defaultMaxLineLength;
    qsizetype m_anchor = 0;
    qsizetype m_active = 0;
    MarkdownCodePlacement m_placement{*this};
};
