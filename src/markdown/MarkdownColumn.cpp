#include "MarkdownColumn.h"

#include "MarkdownLogging.h"
#include "core/Publish.h"
#include "markdown/ItemFromComponent.h"
#include "markdown/MarkdownDocument.h"
#include "markdown/SightBand.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHash>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

using Kind = MarkdownBlock::Kind;

// What making a row of each kind has cost of late, per block it holds (a text, a list item, a
// table row or cell): a row is started only when it is likely to end in the frame's time.
class MakingCosts {
public:
    qint64 predictNs(const MarkdownBlock &block) const
    {
        return qint64(m_nsPerBlock[size_t(block.kind)] * block.blockCount());
    }
    void learn(const MarkdownBlock &block, qint64 ns)
    {
        double &average = m_nsPerBlock[size_t(block.kind)];
        const double perBlock = double(ns) / block.blockCount();
        average = average == 0 ? perBlock : 0.75 * average + 0.25 * perBlock;
    }

private:
    std::array<double, size_t(Kind::Image) + 1> m_nsPerBlock{};
};

MakingCosts s_makingCosts;
// Time spent making rows in the frame being prepared, over all columns.
qint64 s_makingThisFrameNs = 0;

// The properties a row's item may declare, found once per item type.
struct RowSlots {
    QByteArray className; // a type made by another engine may come at the same address
    int markup = -1;
    int code = -1;
    int plainText = -1;
    int level = -1;
    int language = -1;
    int tight = -1;
    int marker = -1;
    int task = -1;
    int columns = -1;
    int goesOnInNextPiece = -1;
    int goesOnFromPieceBefore = -1;
    int tableOffset = -1;
    int imageUrl = -1;
    int linkUrl = -1;
    int blocks = -1;
    int document = -1;
    int theme = -1;
    int selectable = -1;
    int textColor = -1;
    int firstLineIndent = -1;
};

const RowSlots &slotsOf(const QMetaObject *type)
{
    static QHash<const QMetaObject *, RowSlots> known;
    auto found = known.constFind(type);
    if (found != known.constEnd() && found->className == type->className())
        return *found;
    RowSlots s;
    s.className = type->className();
    s.markup = type->indexOfProperty("markup");
    s.code = type->indexOfProperty("code");
    s.plainText = type->indexOfProperty("plainText");
    s.level = type->indexOfProperty("level");
    s.language = type->indexOfProperty("language");
    s.tight = type->indexOfProperty("tight");
    s.marker = type->indexOfProperty("marker");
    s.task = type->indexOfProperty("task");
    s.columns = type->indexOfProperty("columns");
    s.goesOnInNextPiece = type->indexOfProperty("goesOnInNextPiece");
    s.goesOnFromPieceBefore = type->indexOfProperty("goesOnFromPieceBefore");
    s.tableOffset = type->indexOfProperty("tableOffset");
    s.imageUrl = type->indexOfProperty("imageUrl");
    s.linkUrl = type->indexOfProperty("linkUrl");
    s.blocks = type->indexOfProperty("blocks");
    s.document = type->indexOfProperty("document");
    s.theme = type->indexOfProperty("theme");
    s.selectable = type->indexOfProperty("selectable");
    s.textColor = type->indexOfProperty("textColor");
    s.firstLineIndent = type->indexOfProperty("firstLineIndent");
    return *known.insert(type, s);
}

void write(QObject *item, int index, const QVariant &value)
{
    if (index >= 0)
        item->metaObject()->property(index).write(item, value);
}

const char *viewFile(const MarkdownBlock &block)
{
    switch (block.kind) {
    case Kind::Paragraph:
        return "MarkdownParagraph.qml";
    case Kind::Heading:
        return "MarkdownHeading.qml";
    case Kind::CodeBlock:
        return "MarkdownCodeBlock.qml";
    case Kind::Quote:
        return "MarkdownQuote.qml";
    case Kind::List:
        return "MarkdownList.qml";
    case Kind::ListItem:
        return block.task == MarkdownBlock::Task::None ? "MarkdownListItem.qml"
                                                       : "MarkdownTaskItem.qml";
    case Kind::Table:
        return "MarkdownTable.qml";
    case Kind::ThematicBreak:
        return "MarkdownBreak.qml";
    case Kind::Image:
        return "MarkdownImage.qml";
    case Kind::TableRow:
    case Kind::TableCell:
        break;
    }
    return nullptr;
}

// The row views, compiled once per engine.
QQmlComponent *viewComponent(QQmlEngine *engine, const char *file)
{
    static QHash<QQmlEngine *, QHash<QByteArray, QQmlComponent *>> components;
    auto engineFound = components.find(engine);
    if (engineFound == components.end()) {
        QObject::connect(engine, &QObject::destroyed, engine,
                         [engine] { components.remove(engine); });
        engineFound = components.insert(engine, {});
    }
    QQmlComponent *&component = (*engineFound)[QByteArray(file)];
    if (!component) {
        component = new QQmlComponent(
            engine, QUrl(QStringLiteral("qrc:/qt/qml/Lanternfox/markdown/") + QLatin1String(file)),
            QQmlComponent::PreferSynchronous, engine);
        if (component->isError())
            qCWarning(lcMarkdown).noquote() << component->errorString();
    }
    return component;
}

} // namespace

MarkdownColumn::MarkdownColumn(QQuickItem *parent)
    : QQuickItem(parent), m_pieceSelection(new MarkdownPieceSelection(this))
{
    m_shown.setItem(this);
    // The pieces of a long paragraph are selected as one (see MarkdownPieceSelection).
    setFiltersChildMouseEvents(true);
    // Requests made while not shown are asked for once it is.
    connect(&m_shown, &ShownWatch::shownChanged, this, [this] {
        if (isShown() && m_frames.hasPendingRequests())
            requestDeliveryFrame();
    });
}

MarkdownColumn::~MarkdownColumn()
{
    if (m_document)
        m_document->setFrameSource(nullptr);
    for (const QMetaObject::Connection &c : std::as_const(m_modelConnections))
        disconnect(c);
    for (const QMetaObject::Connection &c : std::as_const(m_viewportConnections))
        disconnect(c);
}

void MarkdownColumn::setBlocks(MarkdownBlockModel *blocks)
{
    if (blocks == m_blocks)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    m_blocks = blocks;
    if (m_blocks) {
        m_modelConnections = {
            connect(m_blocks, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex &, int first, int last) { makeRows(first, last); }),
            connect(m_blocks, &QAbstractItemModel::rowsRemoved, this,
                    [this](const QModelIndex &, int first, int last) { removeRows(first, last); }),
            connect(
                m_blocks, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                    unsettleFrom(from.row());
                    for (int row = from.row(); row <= to.row() && row < m_rows.size(); ++row) {
                        Row &r = m_rows[row];
                        if (r.item)
                            setRowValues(r.item, row, roles);
                        else if (!r.made)
                            r.estimatedWidth = -1; // its text changed
                    }
                    // A piece of a paragraph that goes on in the next row sits right above it.
                    if (m_viewport || roles.contains(MarkdownBlockModel::GoesOnInNextPieceRole))
                        polish();
                }),
            connect(m_blocks, &QAbstractItemModel::modelReset, this, &MarkdownColumn::rebuildRows),
            connect(m_blocks, &QObject::destroyed, this, &MarkdownColumn::clearRows),
        };
    }
    rebuildRows();
    emit blocksChanged();
}

void MarkdownColumn::setDocument(MarkdownDocument *document)
{
    if (document == m_shownDocument)
        return;
    m_shownDocument = document;
    pushSharedValues();
    emit documentChanged();
}

void MarkdownColumn::setTheme(MarkdownTheme *theme)
{
    if (theme == m_theme)
        return;
    disconnect(m_themeChanged);
    m_theme = theme;
    if (m_theme)
        m_themeChanged = connect(m_theme, &MarkdownTheme::changed, this, [this] {
            forgetEstimates();
            // The rows' text colour is written into them, not bound: a theme whose colours
            // change in place (the appearance switching) has to reach them too.
            if (!m_textColor.isValid()) {
                pushSharedValues();
                emit textColorChanged();
            }
        });
    forgetEstimates();
    pushSharedValues();
    emit themeChanged();
    emit textColorChanged();
    polish();
}

void MarkdownColumn::unsettleFrom(int row)
{
    if (row >= m_settled)
        return;
    if (row <= 0 || row >= m_rows.size()) {
        m_settled = 0;
        m_settledY = 0;
        m_settledFirst = true;
        return;
    }
    m_settled = row;
    m_settledY = m_rows.at(row).above;
    m_settledFirst = m_rows.at(row).firstAbove;
}

void MarkdownColumn::forgetEstimates()
{
    unsettleFrom(0);
    m_estimator.reset();
    for (Row &row : m_rows)
        row.estimatedWidth = -1;
    polish();
}

void MarkdownColumn::setSelectable(bool selectable)
{
    if (selectable == m_selectable)
        return;
    m_selectable = selectable;
    pushSharedValues();
    emit selectableChanged();
}

QColor MarkdownColumn::textColor() const
{
    if (m_textColor.isValid() || !m_theme)
        return m_textColor.isValid() ? m_textColor : QColor(Qt::black);
    return m_theme->property("textColor").value<QColor>();
}

void MarkdownColumn::setTextColor(const QColor &color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    pushSharedValues();
    emit textColorChanged();
}

void MarkdownColumn::setLeftPadding(qreal padding)
{
    if (qFuzzyCompare(padding, m_leftPadding))
        return;
    m_leftPadding = padding;
    unsettleFrom(0);
    placeRowsSideways();
    emit leftPaddingChanged();
}

QQuickItem *MarkdownColumn::itemAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).item : nullptr;
}

int MarkdownColumn::rowHolding(const QQuickItem *item) const
{
    while (item && item->parentItem() != this) {
        // A row out of sight has no parent item; its children do.
        if (!item->parentItem())
            break;
        item = item->parentItem();
    }
    for (int row = 0; item && row < m_rows.size(); ++row) {
        if (m_rows.at(row).item == item)
            return row;
    }
    return -1;
}

bool MarkdownColumn::childMouseEventFilter(QQuickItem *item, QEvent *event)
{
    return m_pieceSelection->mouseEvent(item, event);
}

void MarkdownColumn::componentComplete()
{
    QQuickItem::componentComplete();
    if (!m_rowsDeferred)
        rebuildRows();
}

void MarkdownColumn::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) {
        unsettleFrom(0);
        placeRowsSideways();
    }
}

void MarkdownColumn::placeRowsSideways()
{
    const qreal w = qMax<qreal>(0, width() - m_leftPadding);
    for (const Row &row : std::as_const(m_rows)) {
        if (row.item) {
            row.item->setX(m_leftPadding);
            row.item->setWidth(w);
        }
    }
}

void MarkdownColumn::clearRows()
{
    removeRows(0, int(m_rows.size()) - 1);
}

void MarkdownColumn::rebuildRows()
{
    clearRows();
    if (isComponentComplete() && m_blocks && m_blocks->count() > 0)
        makeRows(0, m_blocks->count() - 1);
}

void MarkdownColumn::makeRows(int first, int last)
{
    if (!isComponentComplete())
        return; // all rows are made when the column is complete
    unsettleFrom(first);
    m_keptFrom = qMin(m_keptFrom, first);
    for (int row = first; row <= last; ++row) {
        // In a viewport, the layout makes the rows that come near its visible area.
        Row made;
        if (!m_viewport)
            made = makeRow(row);
        else
            made.kind = m_blocks->blocks().at(row).kind;
        m_rows.insert(row, made);
        if (made.item)
            m_pieceSelection->rowMade(row);
    }
    polish();
}

void MarkdownColumn::removeRows(int first, int last)
{
    if (first < 0 || first >= m_rows.size())
        return;
    last = qMin(last, int(m_rows.size()) - 1);
    unsettleFrom(first);
    m_keptFrom = qMin(m_keptFrom, first);
    m_pieceSelection->clear();
    for (int row = first; row <= last; ++row) {
        if (QQuickItem *item = m_rows.at(row).item) {
            disconnect(item, &QQuickItem::heightChanged, this, &MarkdownColumn::childHeightChanged);
            item->setParentItem(nullptr);
            item->deleteLater();
        }
    }
    m_rows.remove(first, last - first + 1);
    polish();
}

QQmlComponent *MarkdownColumn::componentFor(const MarkdownBlock &block)
{
    if (block.kind == Kind::CodeBlock && m_theme) {
        if (auto *own = m_theme->property("codeBlockComponent").value<QQmlComponent *>())
            return own;
    }
    const char *file = viewFile(block);
    QQmlEngine *engine = qmlEngine(this);
    return file && engine ? viewComponent(engine, file) : nullptr;
}

MarkdownColumn::Row MarkdownColumn::makeRow(int row)
{
    const MarkdownBlock &block = m_blocks->blocks().at(row);
    Row made;
    made.kind = block.kind;
    made.made = true;
    QQmlComponent *component = componentFor(block);
    QQuickItem *item = ItemFromComponent::begin(component, this);
    if (!item)
        return made;
    item->setX(m_leftPadding);
    item->setWidth(qMax<qreal>(0, width() - m_leftPadding));
    setSharedValues(item, block.kind);
    setRowValues(item, row, {});
    // A component cannot make an object while it makes another: a nested column (a list in a
    // list) makes its rows once it is complete.
    auto *nested = qobject_cast<MarkdownColumn *>(item);
    if (nested)
        nested->m_rowsDeferred = true;
    component->completeCreate();
    if (nested) {
        nested->m_rowsDeferred = false;
        nested->rebuildRows();
        // Its height now, not at its polish: the rows after it are placed by it.
        nested->layoutRows();
    }
    made.item = item;
    return made;
}

void MarkdownColumn::setSharedValues(QQuickItem *item, MarkdownBlock::Kind kind) const
{
    const RowSlots &s = slotsOf(item->metaObject());
    write(item, s.document, QVariant::fromValue(m_shownDocument.data()));
    write(item, s.theme, QVariant::fromValue(m_theme.data()));
    write(item, s.selectable, m_selectable);
    // A quote's text has a colour of its own.
    if (kind != Kind::Quote)
        write(item, s.textColor, textColor());
}

void MarkdownColumn::pushSharedValues()
{
    for (const Row &row : std::as_const(m_rows)) {
        if (row.item)
            setSharedValues(row.item, row.kind);
    }
}

void MarkdownColumn::setRowValues(QQuickItem *item, int row, const QList<int> &roles) const
{
    const MarkdownBlock &b = m_blocks->blocks().at(row);
    const RowSlots &s = slotsOf(item->metaObject());
    const auto changed = [&roles](int role) { return roles.isEmpty() || roles.contains(role); };
    using R = MarkdownBlockModel::Role;
    if (changed(R::LevelRole))
        write(item, s.level, b.level);
    if (changed(R::LanguageRole))
        write(item, s.language, b.language);
    if (changed(R::TightRole))
        write(item, s.tight, b.tight);
    if (changed(R::MarkerRole))
        write(item, s.marker, b.marker);
    if (changed(R::TaskRole))
        write(item, s.task, int(b.task));
    if (changed(R::ColumnsRole))
        write(item, s.columns, b.columns);
    if (changed(R::GoesOnInNextPieceRole))
        write(item, s.goesOnInNextPiece, b.goesOnInNextPiece);
    if (changed(R::GoesOnFromPieceBeforeRole))
        write(item, s.goesOnFromPieceBefore, b.goesOnFromPieceBefore);
    if (changed(R::TableOffsetRole))
        write(item, s.tableOffset, double(b.tableOffset));
    if (changed(R::ImageUrlRole))
        write(item, s.imageUrl, b.imageUrl);
    if (changed(R::LinkUrlRole))
        write(item, s.linkUrl, b.linkUrl);
    if (changed(R::HtmlRole) && s.markup >= 0) {
        write(item, s.markup, b.html);
        m_handedOver += b.html.size();
    }
    if (changed(R::PlainTextRole)) {
        write(item, s.code, b.plainText);
        write(item, s.plainText, b.plainText);
    }
    // The child model last: a nested column makes its rows with everything else in place.
    if (roles.isEmpty())
        write(item, s.blocks, QVariant::fromValue(m_blocks->childModel(row)));
}

void MarkdownColumn::showRow(int row, bool shown)
{
    QQuickItem *item = m_rows.at(row).item;
    const bool inScene = item->parentItem() == this;
    if (shown == inScene) {
        item->setVisible(shown);
        return;
    }
    // Out of sight a row leaves the scene: whenever the view scrolls, the software renderer
    // walks every item in it, hidden ones too, so a long text would cost more each frame.
    // It keeps its state (its selection, say) and its place, and comes back in row order.
    m_moving = true;
    if (shown) {
        item->setParentItem(this);
        stackInRowOrder(row);
        item->setVisible(true);
    } else {
        item->setVisible(false);
        item->setParentItem(nullptr);
    }
    m_moving = false;
}

qreal MarkdownColumn::keptDistance() const
{
    return m_viewport ? qMax<qreal>(2 * m_viewport->height(), 1500) : qInf();
}

namespace {

// Whether the item or one of its items holds the focus or a selection.
bool holdsReadersState(const QQuickItem *item)
{
    if (item->hasActiveFocus() || !item->property("selectedText").toString().isEmpty())
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(), holdsReadersState);
}

} // namespace

QQuickItem *MarkdownColumn::edgeParagraph(QQuickItem *quote, bool last)
{
    auto *column = qobject_cast<MarkdownColumn *>(quote);
    for (int depth = 0; column && depth <= MarkdownParser::maxNestingDepth; ++depth) {
        if (column->m_rows.isEmpty())
            return nullptr;
        const Row &edge = last ? column->m_rows.constLast() : column->m_rows.constFirst();
        if (edge.kind == Kind::Paragraph)
            return edge.item;
        if (edge.kind != Kind::Quote)
            return nullptr;
        column = qobject_cast<MarkdownColumn *>(edge.item);
    }
    return nullptr;
}

qreal MarkdownColumn::joinToPieceBefore(int row, qreal rowWidth)
{
    Row &r = m_rows[row];
    if (r.kind != Kind::Paragraph && r.kind != Kind::Quote)
        return 0;
    Row &before = m_rows[row - 1];
    const MarkdownBlock &piece = m_blocks->blocks().at(row - 1);
    // The paragraphs that meet: the rows themselves, or in the pieces of a long quote, the last
    // paragraph of the piece before and the first of this one.
    const bool quote = r.kind == Kind::Quote;
    QQuickItem *text = quote ? edgeParagraph(r.item, false) : r.item;
    if (!text)
        return 0;
    const RowSlots &s = slotsOf(text->metaObject());
    if (s.firstLineIndent < 0)
        return 0;
    if (text != r.joined) {
        r.joined = text; // made again (a quote's rows): it starts without an indent
        r.indent = 0;
    }
    const MarkdownBlock *last = &piece;
    while (last->kind == Kind::Quote && !last->children.isEmpty())
        last = &last->children.constLast();
    const bool joins = piece.goesOnInNextPiece && piece.kind == r.kind &&
                       last->kind == Kind::Paragraph && last->goesOnInNextPiece;
    const qreal width = quote ? text->width() : rowWidth;
    qreal indent = 0;
    if (joins) {
        // Measured while it is made, kept for when it is let go.
        if (QQuickItem *end = quote ? edgeParagraph(before.item, true) : before.item) {
            before.end = MarkdownParagraphJoin::endOf(end);
            before.endWidth = quote ? end->width() : rowWidth;
            // In a quote, down to the piece's bottom, and up to where this piece's text starts.
            if (before.end && quote) {
                before.end->depth += before.item->height() -
                                     end->mapToItem(before.item, QPointF(0, end->height())).y();
            }
        }
        if (before.end && before.endWidth == width) {
            const QFontMetricsF metrics(text->property("font").value<QFont>());
            const qreal space =
                before.end->space > 0 ? before.end->space : metrics.horizontalAdvance(u' ');
            indent = before.end->x + (last->cutInWord ? 0 : space);
        }
    }
    // A full line, or a first word that did not fit after the indent at this width: the piece
    // begins the next line, as the uncut paragraph's next word would.
    if (indent >= width || (indent == r.refusedIndent && width == r.refusedWidth))
        indent = 0;
    // The text is laid out again for each change, not for the same value written again.
    const auto indentBy = [&](qreal by) {
        if (by != r.indent)
            write(text, s.firstLineIndent, by);
        r.indent = by;
    };
    indentBy(indent);
    const bool rightToLeft = before.end && before.end->rightToLeft;
    if (indent > 0 &&
        MarkdownParagraphJoin::firstLineBreaksBadly(text, last->cutInWord, rightToLeft)) {
        r.refusedIndent = indent;
        r.refusedWidth = width;
        indent = 0;
        indentBy(indent);
    }
    auto *join = qobject_cast<MarkdownParagraphJoin *>(text->containmentMask());
    if (indent > 0 && !join) {
        join = new MarkdownParagraphJoin(text);
        text->setContainmentMask(join);
    }
    if (join)
        join->setIndent(indent, rightToLeft);
    if (indent <= 0)
        return 0;
    return before.end->depth + (quote ? text->mapToItem(r.item, QPointF()).y() : 0);
}

bool MarkdownColumn::unmakeRow(int row, qreal rowWidth, qreal margin)
{
    Row &r = m_rows[row];
    QQuickItem *item = r.item;
    if (!r.made || !item || r.kind == Kind::Image || holdsReadersState(item))
        return false;
    // Its height as an estimate includes a code block's margins, as estimates do.
    r.estimate = item->height() > 0 ? item->height() + 2 * margin : 0;
    r.estimatedWidth = rowWidth;
    disconnect(item, &QQuickItem::heightChanged, this, &MarkdownColumn::childHeightChanged);
    item->setParentItem(nullptr);
    item->deleteLater();
    r.item = nullptr;
    r.made = false;
    r.placed = false;
    return true;
}

void MarkdownColumn::stackInRowOrder(int row)
{
    QQuickItem *item = m_rows.at(row).item;
    for (qsizetype next = row + 1; next < m_rows.size(); ++next) {
        QQuickItem *after = m_rows.at(next).item;
        if (after && after->parentItem() == this) {
            item->stackBefore(after);
            return;
        }
    }
}

qreal MarkdownColumn::codeBlockMargin() const
{
    return m_theme ? m_theme->property("codeBlockMargin").toReal() : 0;
}

void MarkdownColumn::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing, m_spacing))
        return;
    m_spacing = spacing;
    unsettleFrom(0);
    emit spacingChanged();
    polish();
}

void MarkdownColumn::setViewport(QQuickItem *viewport)
{
    if (viewport == m_viewport)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_viewportConnections))
        disconnect(c);
    m_viewportConnections.clear();
    m_viewport = viewport;
    unsettleFrom(0);
    if (m_viewport) {
        // Whatever moves this column within the viewport's visible area.
        const QMetaObject *type = m_viewport->metaObject();
        const QMetaMethod moved =
            metaObject()->method(metaObject()->indexOfSlot("viewportMoved()"));
        for (const char *signal : {"contentYChanged()", "contentHeightChanged()",
                                   "originYChanged()", "heightChanged()"}) {
            const int index = type->indexOfSignal(signal);
            if (index >= 0)
                m_viewportConnections << connect(m_viewport, type->method(index), this, moved);
        }
    }
    // Without one everything is shown: the layout makes the rest, once in a window. A list's
    // row taken out of the window on its way out loses its viewport too, and makes nothing.
    emit viewportChanged();
    polish();
}

void MarkdownColumn::updateBand()
{
    if (!m_viewport) {
        m_visibleTop = m_viewTop = -qInf();
        m_visibleBottom = qInf();
        return;
    }
    m_viewTop = mapFromItem(m_viewport, QPointF(0, 0)).y();
    const SightBand band = SightBand::around(m_viewTop, m_viewport->height());
    m_visibleTop = band.top;
    m_visibleBottom = band.bottom;
}

MarkdownDocument *MarkdownColumn::pacedDocument() const
{
    return m_document;
}

void MarkdownColumn::setPacedDocument(MarkdownDocument *document)
{
    if (document == m_document)
        return;
    if (m_document)
        m_document->setFrameSource(nullptr);
    m_document = document;
    if (m_document)
        m_document->setFrameSource(&m_frames);
    emit pacedDocumentChanged();
}

void MarkdownColumn::PolishFrames::scheduleFrame()
{
    // A text streaming into a column not shown (hidden, or out of its window on its way out)
    // asks for no frame: it waits until the column is shown again.
    if (m_column->isShown())
        m_column->requestDeliveryFrame();
}

void MarkdownColumn::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemChildAddedChange) {
        connect(value.item, &QQuickItem::heightChanged, this, &MarkdownColumn::childHeightChanged,
                Qt::UniqueConnection);
        if (!m_moving)
            polish();
    } else if (change == ItemChildRemovedChange) {
        // A row out of the scene still tells when its height changes.
        if (!m_moving) {
            disconnect(value.item, &QQuickItem::heightChanged, this,
                       &MarkdownColumn::childHeightChanged);
            polish();
        }
    } else if (change == ItemSceneChange) {
        watchWindow(value.window);
    }
    QQuickItem::itemChange(change, value);
}

void MarkdownColumn::childHeightChanged()
{
    auto *child = qobject_cast<QQuickItem *>(sender());
    // A row laid out among the settled ones (a row being made is not placed yet).
    if (child && !m_making && child->y() < m_settledY)
        unsettleFrom(0);
    polish();
}

void MarkdownColumn::watchWindow(QQuickWindow *window)
{
    disconnect(m_frameEnd);
    m_deliveredThisFrame = false;
    if (!window)
        return;
    // Emitted on this thread once per frame, after its polish.
    m_frameEnd = connect(window, &QQuickWindow::afterAnimating, this, [this] {
        m_deliveredThisFrame = false;
        s_makingThisFrameNs = 0;
        if (m_frames.hasPendingRequests() && isShown())
            requestDeliveryFrame();
    });
}

void MarkdownColumn::setClock(ClockTimers *clock)
{
    m_clock = clock ? clock : &ClockTimers::system();
    m_paceTimer.reset();
    m_lastDelivery.reset(); // a reading of the other clock
    if (isShown() && m_frames.hasPendingRequests())
        requestDeliveryFrame();
}

void MarkdownColumn::requestDeliveryFrame()
{
    const qint64 wait = deliveryWaitMs();
    if (wait <= 0) {
        if (m_paceTimer)
            m_paceTimer->stop();
        polish(); // asks for the next frame
        return;
    }
    if (!m_paceTimer)
        m_paceTimer = m_clock->makeTimer([this] { polish(); });
    // A little late rather than early: a frame drawn just before the gap is over would
    // deliver nothing and cost a frame.
    if (!m_paceTimer->isActive())
        m_paceTimer->start(std::chrono::milliseconds(wait + 1));
}

qint64 MarkdownColumn::deliveryWaitMs() const
{
    if (!m_lastDelivery)
        return 0;
    const qint64 since = m_clock->nowMSecs() - *m_lastDelivery;
    // A clock set back (the system's time put right) holds nothing back; within a millisecond
    // counts as over, since timers and frames are not that exact.
    if (since < 0)
        return 0;
    return qMax<qint64>(0, minimumDeliveryGapMs - 1 - since);
}

void MarkdownColumn::updatePolish()
{
    // The document first: the blocks it changes are laid out in this same frame.
    if (m_frames.hasPendingRequests() && !m_deliveredThisFrame && isShown()) {
        if (deliveryWaitMs() <= 0) {
            m_deliveredThisFrame = true;
            m_lastDelivery = m_clock->nowMSecs();
            m_frames.deliver();
        } else {
            requestDeliveryFrame();
        }
    }

    layoutRows();
}

void MarkdownColumn::layoutRows()
{
    updateBand();
    qreal y = 0;
    bool first = true;
    int start = 0;
    if (m_settled > 0 && m_settled <= m_rows.size() && m_settledY < m_visibleTop) {
        start = m_settled;
        y = m_settledY;
        first = m_settledFirst;
    }
    // Rows that end above the band and will not change there by themselves.
    int settled = start;
    const auto passed = [&](int row, bool steady) {
        if (settled == row && steady && y < m_visibleTop)
            settled = row + 1;
    };
    const qreal codeMargin = codeBlockMargin();
    const qreal rowWidth = qMax<qreal>(0, width() - m_leftPadding);
    // Shown in a viewport on screen: rows are made as they come near sight, within a budget,
    // and the first row on screen that was placed before keeps its place on screen (rows made
    // or grown above it move the viewport with them).
    const bool onScreen = m_viewport && window();
    const qreal viewBottom = m_viewport ? m_viewTop + m_viewport->height() : qInf();
    bool anchored = !onScreen;
    qreal shift = 0;
    bool moreToMake = false;
    // The space above the next row: none after a piece of a paragraph or table that it goes on
    // with; after a piece of a quote or list, the space its blocks have between them where the
    // cut is (none inside a paragraph, that between a list's items before an item).
    const qreal blockSpacing = m_theme ? m_theme->blockSpacing() : m_spacing;
    const qreal tightSpacing = m_theme ? m_theme->tightSpacing() : m_spacing;
    const auto gapAfter = [&](int row) {
        if (row < 0 || !m_blocks->blocks().at(row).goesOnInNextPiece)
            return m_spacing;
        const MarkdownBlock *piece = &m_blocks->blocks().at(row);
        while (piece->kind == MarkdownBlock::Kind::Quote && !piece->children.isEmpty()) {
            const MarkdownBlock &last = piece->children.last();
            if (last.kind == MarkdownBlock::Kind::Paragraph && last.goesOnInNextPiece)
                return qreal(0);
            if (last.kind != MarkdownBlock::Kind::Quote && last.kind != MarkdownBlock::Kind::List)
                return blockSpacing;
            piece = &last;
        }
        if (piece->kind == MarkdownBlock::Kind::List)
            return piece->tight ? tightSpacing : blockSpacing;
        return piece->kind == MarkdownBlock::Kind::Quote ? blockSpacing : qreal(0);
    };
    qreal gap = gapAfter(start - 1);
    for (int i = start; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        const qreal above = y;
        const bool firstAbove = first;
        row.above = above;
        row.firstAbove = firstAbove;
        const qreal margin = row.kind == Kind::CodeBlock ? codeMargin : 0;
        if (!row.made) {
            const MarkdownBlock &block = m_blocks->blocks().at(i);
            if (row.estimatedWidth != rowWidth) {
                if (!m_estimator)
                    m_estimator.emplace(m_theme);
                // The estimate includes a code block's margins.
                row.estimate = m_estimator->height(block, rowWidth);
                row.estimatedWidth = rowWidth;
            }
            const qreal top = y + (first ? 0 : gap);
            const bool nearSight = top + row.estimate >= m_visibleTop && top <= m_visibleBottom;
            const bool inSight = top + row.estimate >= m_viewTop && top <= viewBottom;
            // A frame makes what it has time for; the next frames make the rest, rows ahead
            // of sight only once those in sight are made. A row is started only when it is
            // likely to end in time, or when it is the frame's first (or it would never be).
            const qint64 budgetNs = qint64(inSight ? inSightBudgetMs : aheadBudgetMs) * 1000000;
            const bool inTime = !onScreen || s_makingThisFrameNs == 0 ||
                                s_makingThisFrameNs + s_makingCosts.predictNs(block) <= budgetNs;
            if (!nearSight || !inTime) {
                if (nearSight)
                    moreToMake = true;
                if (row.estimate > 0) {
                    y = top + row.estimate;
                    first = false;
                    gap = gapAfter(i);
                }
                passed(i, true);
                continue;
            }
            QElapsedTimer making;
            making.start();
            m_making = true;
            row = makeRow(i);
            m_making = false;
            // Made above rows made before (scrolling up): children stay in row order.
            if (row.item)
                stackInRowOrder(i);
            row.above = above;
            row.firstAbove = firstAbove;
            if (row.item)
                m_pieceSelection->rowMade(i);
            const qint64 tookNs = making.nsecsElapsed();
            s_makingThisFrameNs += tookNs;
            s_makingCosts.learn(block, tookNs);
            m_keptFrom = qMin(m_keptFrom, i);
        } else if (onScreen && y > m_visibleBottom + keptDistance() &&
                   unmakeRow(i, rowWidth, margin)) {
            // Far below sight (the reader went back up): it stands in at its height.
            if (row.estimate > 0) {
                y += (first ? 0 : gap) + row.estimate;
                first = false;
                gap = gapAfter(i);
            }
            passed(i, true);
            continue;
        }
        QQuickItem *child = row.item;
        if (!child || child->height() <= 0) {
            passed(i, !child); // a row of no height may still grow
            continue;
        }
        if (!first)
            y += gap - joinToPieceBefore(i, rowWidth);
        y += margin;
        if (!anchored && row.placed && child->y() < viewBottom &&
            child->y() + child->height() > m_viewTop) {
            anchored = true;
            shift = y - child->y();
        }
        child->setY(y);
        row.placed = true;
        showRow(i, y + child->height() >= m_visibleTop && y <= m_visibleBottom);
        y += child->height() + margin;
        first = false;
        gap = gapAfter(i);
        passed(i, true);
    }
    m_settled = settled;
    m_settledY = settled < m_rows.size() ? m_rows.at(settled).above : y;
    m_settledFirst = settled < m_rows.size() ? m_rows.at(settled).firstAbove : first;
    // Rows far above sight let go of their items, so that a long reply keeps the items of a
    // few screens, not of all it has shown: each item also weighs on every collection of the
    // script engine's garbage, a pause that would otherwise grow with the reply.
    if (onScreen) {
        const qreal farTop = m_visibleTop - keptDistance();
        for (; m_keptFrom < m_settled && m_keptFrom + 1 < m_rows.size() &&
               m_rows.at(m_keptFrom + 1).above < farTop;
             ++m_keptFrom) {
            const Kind kind = m_rows.at(m_keptFrom).kind;
            unmakeRow(m_keptFrom, rowWidth, kind == Kind::CodeBlock ? codeMargin : 0);
        }
    }
    setImplicitHeight(y);
    publish(m_rowsPending, moreToMake, this, &MarkdownColumn::rowsPendingChanged);
    if (moreToMake) // in the next frame, not again in this one
        QMetaObject::invokeMethod(this, &QQuickItem::polish, Qt::QueuedConnection);
    if (shift != 0 && m_viewport)
        m_viewport->setProperty("contentY", m_viewport->property("contentY").toReal() + shift);
}
