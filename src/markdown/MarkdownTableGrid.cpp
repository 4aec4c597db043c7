/*
 * Makes one item for each table cell, places the items in columns and rows, and paints header
 * backgrounds and rules behind them. Changes to content or sizes only schedule a polish, where
 * updatePolish() runs syncCells() if the content changed and then layoutCells(), in that order
 * because widths are measured from the items. layoutCells() leaves behind the column edges, row
 * tops and implicit size that updatePaintNode() draws from. Items are matched to blocks by index
 * and reused, so a change in the model updates texts rather than rebuilding the table.
 */
#include "MarkdownTableGrid.h"

#include "markdown/ItemFromComponent.h"

#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QSGTransformNode>

#include <cmath>

MarkdownTableGrid::MarkdownTableGrid(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

MarkdownTableGrid::~MarkdownTableGrid()
{
    // The cells are children: they go with this item, and tell nothing on the way.
    for (GridRow &row : m_rows) {
        // The base class is destroyed after this class's members, so a size signal sent then must
        // no longer reach cellResized().
        for (Cell &cell : row.cells) {
            if (cell.item)
                disconnect(cell.item, nullptr, this, nullptr);
        }
    }
}

void MarkdownTableGrid::setBlocks(MarkdownBlockModel *blocks)
{
    if (blocks == m_blocks)
        return;
    if (m_blocks)
        disconnect(m_blocks, nullptr, this, nullptr);
    // The cell models are connected apart from the table's model and may already be gone, hence
    // the null check.
    for (const QPointer<MarkdownBlockModel> &model : std::as_const(m_watched)) {
        if (model)
            disconnect(model, nullptr, this, nullptr);
    }
    m_watched.clear();
    m_blocks = blocks;
    if (m_blocks) {
        watch(m_blocks);
        // Once the model is destroyed its pointer is null, and the next sync removes the rows.
        connect(m_blocks, &QObject::destroyed, this, &MarkdownTableGrid::contentChanged);
    }
    contentChanged();
    emit blocksChanged();
}

void MarkdownTableGrid::setCell(QQmlComponent *cell)
{
    if (cell == m_cell)
        return;
    // Existing items were made from the old component and cannot be reused.
    clearCells();
    m_cell = cell;
    contentChanged();
    emit cellChanged();
}

void MarkdownTableGrid::setColumns(int columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    polish();
    emit columnsChanged();
}

void MarkdownTableGrid::setMaxColumnWidth(qreal width)
{
    if (width == m_maxColumnWidth)
        return;
    m_maxColumnWidth = width;
    polish();
    emit maxColumnWidthChanged();
}

void MarkdownTableGrid::setMinColumnWidth(qreal width)
{
    if (width == m_minColumnWidth)
        return;
    m_minColumnWidth = width;
    polish();
    emit minColumnWidthChanged();
}

void MarkdownTableGrid::setRuleColor(const QColor &color)
{
    if (color == m_ruleColor)
        return;
    m_ruleColor = color;
    // Colours do not affect the layout, so a repaint is enough.
    update();
    emit ruleColorChanged();
}

void MarkdownTableGrid::setHeaderColor(const QColor &color)
{
    if (color == m_headerColor)
        return;
    m_headerColor = color;
    update();
    emit headerColorChanged();
}

void MarkdownTableGrid::setSharedColumns(MarkdownTableColumns *columns)
{
    if (columns == m_sharedColumns)
        return;
    if (m_sharedColumns)
        disconnect(m_sharedColumns, nullptr, this, nullptr);
    m_sharedColumns = columns;
    // Goes through cellResized() so that the signal this grid causes by its own widen() during
    // layout is ignored.
    if (m_sharedColumns)
        connect(m_sharedColumns, &MarkdownTableColumns::changed, this,
                &MarkdownTableGrid::cellResized);
    polish();
    emit sharedColumnsChanged();
}

void MarkdownTableGrid::setTopRule(bool rule)
{
    if (rule == m_topRule)
        return;
    m_topRule = rule;
    // The rule is drawn over the first row's top edge and takes no space, so nothing is laid out
    // again.
    update();
    emit topRuleChanged();
}

QQuickItem *MarkdownTableGrid::cellAt(int row, int column) const
{
    // Rows may differ in their number of cells, so the column is checked against its own row.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows.at(row).cells.size())
        return nullptr;
    return m_rows.at(row).cells.at(column).item;
}

void MarkdownTableGrid::componentComplete()
{
    // Has to come first: until the base class marks the item complete, syncCells() and
    // layoutCells() return at once.
    QQuickItem::componentComplete();
    // Its size now, not at its polish: the table's place in its text depends on it.
    syncCells();
    layoutCells();
}

void MarkdownTableGrid::updatePolish()
{
    if (m_contentDirty)
        syncCells();
    layoutCells();
}

void MarkdownTableGrid::contentChanged()
{
    m_contentDirty = true;
    polish();
}

void MarkdownTableGrid::cellResized()
{
    // Setting widths in layoutCells() changes cell heights, which signals back here; scheduling a
    // polish for that would repeat the layout needlessly.
    if (!m_laying)
        polish();
}

void MarkdownTableGrid::watch(MarkdownBlockModel *model)
{
    connect(model, &QAbstractItemModel::rowsInserted, this, &MarkdownTableGrid::contentChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &MarkdownTableGrid::contentChanged);
    connect(model, &QAbstractItemModel::dataChanged, this, &MarkdownTableGrid::contentChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &MarkdownTableGrid::contentChanged);
}

void MarkdownTableGrid::dropCell(Cell &cell)
{
    if (!cell.item)
        return;
    // The item leaves the grid at once but is deleted later from the event loop, so its signals
    // are cut off first.
    disconnect(cell.item, nullptr, this, nullptr);
    cell.item->setParentItem(nullptr);
    cell.item->deleteLater();
    cell.item = nullptr;
}

void MarkdownTableGrid::clearCells()
{
    for (GridRow &row : m_rows) {
        for (Cell &cell : row.cells)
            dropCell(cell);
    }
    m_rows.clear();
    m_contentDirty = true;
}

void MarkdownTableGrid::syncCells()
{
    if (!isComponentComplete())
        return;
    // Cleared before the work, so a change that arrives during it marks the content dirty again.
    m_contentDirty = false;
    static const QList<MarkdownBlock> none;
    const QList<MarkdownBlock> &rows = m_blocks ? m_blocks->blocks() : none;
    while (m_rows.size() > rows.size()) {
        for (Cell &cell : m_rows.last().cells)
            dropCell(cell);
        m_rows.removeLast();
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const MarkdownBlock &rowBlock = rows.at(r);
        // A cell's text changes in its row's model, not in the table's.
        if (MarkdownBlockModel *cellModel = m_blocks->childModel(int(r));
            cellModel && !m_watched.contains(cellModel)) {
            // Remembering the model keeps later syncs from connecting it again, which would call
            // the slot several times for each change.
            m_watched.append(cellModel);
            watch(cellModel);
        }
        if (r == m_rows.size())
            m_rows.append(GridRow{});
        // Taken after the append, which may move the list's storage.
        GridRow &row = m_rows[r];
        if (row.header != rowBlock.header) {
            row.header = rowBlock.header;
            update();
        }
        const QList<MarkdownBlock> &cells = rowBlock.children;
        while (row.cells.size() > cells.size()) {
            dropCell(row.cells.last());
            row.cells.removeLast();
        }
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const MarkdownBlock &block = cells.at(c);
            const int alignment = int(block.alignment);
            // A row going from three cells to four updates the first three and makes the fourth.
            // If no item could be made, the null keeps its slot so that column indexes still
            // match.
            if (c == row.cells.size()) {
                row.cells.append(Cell{makeCell(block), block.html, alignment});
                continue;
            }
            Cell &cell = row.cells[c];
            // Set only on a real change, so unchanged cells are left alone when one text in the
            // table changes.
            if (cell.item && cell.html != block.html)
                cell.item->setProperty("html", block.html);
            if (cell.item && cell.alignment != alignment)
                cell.item->setProperty("alignment", alignment);
            cell.html = block.html;
            cell.alignment = alignment;
        }
    }
    // Models destroyed since the last sync have left null pointers in the list.
    m_watched.removeAll(nullptr);
}

QQuickItem *MarkdownTableGrid::makeCell(const MarkdownBlock &block)
{
    QQuickItem *item = ItemFromComponent::begin(m_cell, this);
    if (!item)
        return nullptr;
    // Set before completeCreate(), so the item is completed with its content in place.
    item->setProperty("html", block.html);
    item->setProperty("alignment", int(block.alignment));
    m_cell->completeCreate();
    // The implicit width is watched rather than the width, which layoutCells() sets itself.
    connect(item, &QQuickItem::implicitWidthChanged, this, &MarkdownTableGrid::cellResized);
    connect(item, &QQuickItem::heightChanged, this, &MarkdownTableGrid::cellResized);
    return item;
}

void MarkdownTableGrid::layoutCells()
{
    if (!isComponentComplete())
        return;
    m_laying = true;
    // The longest row can exceed the requested count, and a negative request counts as 0.
    qsizetype columnCount = qMax(0, m_columns);
    for (const GridRow &row : std::as_const(m_rows))
        columnCount = qMax(columnCount, row.cells.size());
    // Each column as wide as its widest cell's own width, within the limit.
    QList<qreal> widths(columnCount, -1);
    // With the default limits, an implicit width of 41.2 gives 42 and one of 500 gives 320. A
    // column with no items stays at -1 until the minimum lifts it to 16.
    for (const GridRow &row : std::as_const(m_rows)) {
        for (qsizetype c = 0; c < row.cells.size(); ++c) {
            if (QQuickItem *item = row.cells.at(c).item)
                widths[c] = qMax(widths[c],
                                 qMin<qreal>(std::ceil(item->implicitWidth()), m_maxColumnWidth));
        }
    }
    // Applied after the maximum, so the minimum wins if the two conflict.
    for (qreal &width : widths)
        width = qMax(width, m_minColumnWidth);
    // The pieces of a long table line up: each column as wide as in the widest piece.
    if (m_sharedColumns) {
        // Widened before the widths are read back, so the result covers this piece as well as the
        // others. Shared columns beyond this grid's own count are ignored.
        m_sharedColumns->widen(widths);
        const QList<qreal> &shared = m_sharedColumns->widths();
        for (qsizetype c = 0; c < columnCount && c < shared.size(); ++c)
            widths[c] = qMax(widths[c], shared.at(c));
    }
    // One entry more than there are columns: widths of 42, 320 and 16 give 0, 42, 362 and 378, the
    // last being the right edge.
    m_columnLefts.resize(columnCount + 1);
    qreal x = 0;
    for (qsizetype c = 0; c < columnCount; ++c) {
        m_columnLefts[c] = x;
        x += widths[c];
    }
    m_columnLefts[columnCount] = x;
    qreal y = 0;
    for (GridRow &row : m_rows) {
        row.top = y;
        row.height = 0;
        for (qsizetype c = 0; c < row.cells.size(); ++c) {
            QQuickItem *item = row.cells.at(c).item;
            if (!item)
                continue;
            item->setPosition(QPointF(m_columnLefts.at(c), y));
            item->setWidth(widths.at(c)); // a narrower limit wraps the text: its height follows
            row.height = qMax(row.height, item->height());
        }
        y += row.height;
    }
    // A pixel more each way: the last rule of the frame drawn around it.
    setImplicitSize(x + 1, y + 1);
    m_laying = false;
    update();
}

QSGNode *MarkdownTableGrid::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // A transform node, not a plain one: the software renderer places a rectangle added later
    // (after a colour or size change) by its parent's recorded position, which a plain node
    // has none of, and drew it at the window's corner.
    QSGNode *root = old ? old : new QSGTransformNode;
    // The rectangles are rebuilt on each update, so colours, rows and columns never have to be
    // matched to old nodes.
    while (QSGNode *child = root->firstChild()) {
        root->removeChildNode(child);
        delete child;
    }
    QQuickWindow *w = window();
    if (!w)
        return root;
    const auto add = [&](const QRectF &rect, const QColor &color) {
        // A transparent colour, the default for headers, costs no node.
        if (color.alpha() == 0 || rect.isEmpty())
            return;
        QSGRectangleNode *node = w->createRectangleNode();
        node->setRect(rect);
        node->setColor(color);
        root->appendChildNode(node);
    };
    const qreal fullWidth = implicitWidth();
    const qreal fullHeight = implicitHeight();
    // Added first, so the rules appended after them are painted on top.
    for (const GridRow &row : std::as_const(m_rows)) {
        if (row.header)
            add(QRectF(0, row.top, fullWidth, row.height), m_headerColor);
    }
    // Each rule lies on the top edge of its row. Row 0 is skipped unless topRule is set, when its
    // rows follow a piece above.
    for (qsizetype r = m_topRule ? 0 : 1; r < m_rows.size(); ++r)
        add(QRectF(0, m_rows.at(r).top, fullWidth, 1), m_ruleColor);
    // Leaves out the first and last edges: with edges 0, 42, 362 and 378, rules go at 42 and 362.
    for (qsizetype c = 1; c + 1 < m_columnLefts.size(); ++c)
        add(QRectF(m_columnLefts.at(c), 0, 1, fullHeight), m_ruleColor);
    return root;
}
