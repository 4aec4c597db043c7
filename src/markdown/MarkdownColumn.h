#pragma once

#include "markdown/FrameSource.h"
#include "markdown/MarkdownBlockModel.h"
#include "markdown/MarkdownDocument.h"
#include "markdown/MarkdownHeightEstimator.h"
#include "markdown/MarkdownParagraphJoin.h"
#include "markdown/MarkdownPieceSelection.h"
#include "markdown/MarkdownTheme.h"
#include "platform/ClockTimers.h"
#include "ui/ShownWatch.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// The blocks of a MarkdownBlockModel, stacked top to bottom: one item a row, made here from
// the view file of the row's kind (MarkdownParagraph.qml, MarkdownList.qml …), with no
// repeater, loader or wrapper item between, since a long reply has thousands of blocks. Each
// row's item gets the row's values in the properties it declares of these: markup (the html
// role), code (the plain text of a code block), plainText, level, language, tight, marker,
// task, columns, imageUrl, linkUrl and blocks (a container's child model, which a nested
// column shows), and the column's document, theme, selectable and textColor. A theme's own
// code block component replaces the built-in one.
//
// Given a viewport (the scrolling view it is shown in), only rows near the viewport's visible
// area are made: the others stand in at an estimated height until they come near, and made
// rows that go out of sight are hidden but keep their place (a few screens away, they let go
// of their items and stand in at the height they had), so that a long text costs what its
// visible part costs. When rows above the visible area are made and turn out taller or
// shorter than estimated, the viewport is moved by the difference, so what is on screen stays
// where it is. Without a viewport every row is made at once. Rows of no height take no place.
// Other children (a list item's marker, a quote's bar) are left where they are.
//
// Given a pacedDocument, it is that document's frame source: the document's pending text is
// parsed in this item's polish, which Qt Quick runs for each frame it draws, just before the
// layout of that frame (once per frame, however often polish runs in it, and at most about
// sixty times a second: a window drawn faster shows no more of a streamed text, and each
// parse builds the items of the blocks it adds). While the column is not shown (hidden, or
// out of a window, or in a window minimized or not shown) the document waits: nothing asks for
// frames for a text no one sees.
class MarkdownColumn : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(MarkdownDocument *pacedDocument READ pacedDocument WRITE setPacedDocument NOTIFY
                   pacedDocumentChanged)
    // A Flickable (anything with contentY) this column is shown in, or null.
    Q_PROPERTY(QQuickItem *viewport READ viewport WRITE setViewport NOTIFY viewportChanged)
    Q_PROPERTY(MarkdownBlockModel *blocks READ blocks WRITE setBlocks NOTIFY blocksChanged)
    Q_PROPERTY(MarkdownDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(MarkdownTheme *theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(bool selectable READ selectable WRITE setSelectable NOTIFY selectableChanged)
    // The colour of the rows' text; the theme's when not set.
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY textColorChanged)
    // Where the rows start from the left (a list item's marker or a quote's bar goes there).
    Q_PROPERTY(qreal leftPadding READ leftPadding WRITE setLeftPadding NOTIFY leftPaddingChanged)
    // Rows near the visible area that are still to be made, over the next frames (a frame makes
    // what its time allows): what is laid out now is not yet what will stay.
    Q_PROPERTY(bool rowsPending READ rowsPending NOTIFY rowsPendingChanged)

public:
    explicit MarkdownColumn(QQuickItem *parent = nullptr);
    ~MarkdownColumn() override;

    // The shortest time between two parses of the paced document.
    static constexpr int minimumDeliveryGapMs = 15;
    // How long a frame may spend making rows, over all columns: those near the visible area
    // but not in it, and those in it (a jump brings a whole screen of them at once).
    static constexpr int aheadBudgetMs = 3;
    static constexpr int inSightBudgetMs = 6;

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    MarkdownDocument *pacedDocument() const;
    void setPacedDocument(MarkdownDocument *document);
    QQuickItem *viewport() const { return m_viewport; }
    void setViewport(QQuickItem *viewport);
    MarkdownBlockModel *blocks() const { return m_blocks; }
    void setBlocks(MarkdownBlockModel *blocks);
    MarkdownDocument *document() const { return m_shownDocument; }
    void setDocument(MarkdownDocument *document);
    MarkdownTheme *theme() const { return m_theme; }
    void setTheme(MarkdownTheme *theme);
    bool selectable() const { return m_selectable; }
    void setSelectable(bool selectable);
    QColor textColor() const;
    void setTextColor(const QColor &color);
    qreal leftPadding() const { return m_leftPadding; }
    void setLeftPadding(qreal padding);
    bool rowsPending() const { return m_rowsPending; }
    // What times the gap between parses: the system's clock unless a test steps its own,
    // which must outlive this column. Not owned.
    void setClock(ClockTimers *clock);

    // The item of a row (null while it is not made, or for a kind with no view).
    Q_INVOKABLE QQuickItem *itemAt(int row) const;
    // Characters of rich text given to the rows' items so far: an item lays its text out
    // whole again for each.
    qsizetype handedOverLengthForTesting() const { return m_handedOver; }
    // The row whose item is `item` or holds it; -1 for none.
    int rowHolding(const QQuickItem *item) const;
    // The paragraph a quote's piece ends with (`last`) or begins with, through nested quotes;
    // null when it has none there or it is not made.
    static QQuickItem *edgeParagraph(QQuickItem *quote, bool last);

signals:
    void spacingChanged();
    void pacedDocumentChanged();
    void viewportChanged();
    void blocksChanged();
    void documentChanged();
    void themeChanged();
    void selectableChanged();
    void textColorChanged();
    void leftPaddingChanged();
    void rowsPendingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void componentComplete() override;
    void updatePolish() override;
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;

private slots:
    void viewportMoved() { polish(); }
    void childHeightChanged();

private:
    class PolishFrames : public FrameSource {
    public:
        explicit PolishFrames(MarkdownColumn *column) : m_column(column) {}
        void deliver() { deliverFrame(); }

    protected:
        void scheduleFrame() override;

    private:
        MarkdownColumn *m_column;
    };

    struct Row {
        QQuickItem *item = nullptr;
        MarkdownBlock::Kind kind = MarkdownBlock::Kind::Paragraph;
        bool made = false;
        bool placed = false; // laid out at least once
        // The height it stands in at while not made, and the width that was for.
        qreal estimate = 0;
        qreal estimatedWidth = -1;
        // Where the layout stood on reaching this row: the top it stacks from, and whether a
        // row was placed before it.
        qreal above = 0;
        bool firstAbove = true;
        // A piece of a long paragraph: where its last line ends, at the width it was measured
        // for, so the next piece can go on on that line while this one is not made.
        std::optional<MarkdownParagraphJoin::End> end;
        qreal endWidth = -1;
        // The first line's indent its item was given, and that item (a quote's first
        // paragraph, when the row is a piece of a long quote).
        qreal indent = 0;
        QPointer<QQuickItem> joined;
        // The indent after which its first word did not fit, and the width that was at.
        qreal refusedIndent = -1;
        qreal refusedWidth = -1;
    };

    void watchWindow(QQuickWindow *window);
    void makeRows(int first, int last);
    void removeRows(int first, int last);
    void rebuildRows();
    void clearRows();
    Row makeRow(int row);
    // The band of rows to make and show, from the viewport; the exact visible top.
    void updateBand();
    // The theme changed: the heights of rows not made yet are estimated again.
    void forgetEstimates();
    // The rows from this one on are to be laid out again.
    void unsettleFrom(int row);
    // Makes the rows that come near sight and stacks them; sets the implicit height.
    void layoutRows();
    QQmlComponent *componentFor(const MarkdownBlock &block);
    void setRowValues(QQuickItem *item, int row, const QList<int> &roles) const;
    void setSharedValues(QQuickItem *item, MarkdownBlock::Kind kind) const;
    void pushSharedValues();
    void placeRowsSideways();
    // A made row that goes on from a piece of a paragraph starts on that piece's last line:
    // its first line is indented, and it is lifted by the returned height. So does a piece of
    // a long quote cut inside its paragraph.
    qreal joinToPieceBefore(int row, qreal rowWidth);
    // Shows a made row or takes it out of sight (and out of the scene), keeping its place.
    void showRow(int row, bool shown);
    // How far out of sight made rows are kept: a few screens.
    qreal keptDistance() const;
    // Lets a made row far out of sight go: it stands in at the height it had until it comes
    // near sight again. A row holding the focus or a selection is kept, and so is a picture's
    // row (made again, it would fetch its picture again). Whether it went.
    bool unmakeRow(int row, qreal rowWidth, qreal margin);
    // Puts a row's item before the next row's among the children (focus and paint order).
    void stackInRowOrder(int row);
    qreal codeBlockMargin() const;
    // Asks for a frame to deliver in: at once, or when the shortest gap since the last
    // delivery has passed.
    void requestDeliveryFrame();
    qint64 deliveryWaitMs() const;
    // Shown as ShownWatch tells it: only then are frames asked for.
    bool isShown() const { return m_shown.isShown(); }

    qreal m_spacing = 0;
    // Polish runs again within a frame when rows are added; the document gets one turn a frame.
    bool m_deliveredThisFrame = false;
    ClockTimers *m_clock = &ClockTimers::system();
    std::optional<qint64> m_lastDelivery;            // on m_clock
    std::unique_ptr<ClockTimers::Timer> m_paceTimer; // made at the first wait, on m_clock
    QMetaObject::Connection m_frameEnd;
    qreal m_visibleTop = -qInf();
    qreal m_visibleBottom = qInf();
    qreal m_viewTop = -qInf();
    // Made once per theme, for the rows not made yet.
    std::optional<MarkdownHeightEstimator> m_estimator;
    QMetaObject::Connection m_themeChanged;
    QPointer<QQuickItem> m_viewport;
    QList<QMetaObject::Connection> m_viewportConnections;
    PolishFrames m_frames{this};
    QPointer<MarkdownDocument> m_document;
    QPointer<MarkdownBlockModel> m_blocks;
    QPointer<MarkdownDocument> m_shownDocument;
    QPointer<MarkdownTheme> m_theme;
    bool m_selectable = true;
    QColor m_textColor;
    qreal m_leftPadding = 0;
    bool m_rowsDeferred = false;
    bool m_rowsPending = false;
    QList<Row> m_rows;
    // Leading rows wholly above the band, unchanged since they were laid out: the layout
    // starts after them, where it stood then, while they stay above the band. A long reply
    // streamed at its end lays out only what is near sight.
    int m_settled = 0;
    qreal m_settledY = 0;
    // Settled rows before it were let go when far enough above sight, or kept for good.
    int m_keptFrom = 0;
    bool m_settledFirst = true;
    bool m_making = false;
    // Rows leave and join the scene during the layout: not a change of children to react to.
    bool m_moving = false;
    QList<QMetaObject::Connection> m_modelConnections;
    mutable qsizetype m_handedOver = 0;
    ShownWatch m_shown;
    // A selection across the pieces of a long paragraph.
    MarkdownPieceSelection *m_pieceSelection;
};
