#pragma once

#include "markdown/MarkdownBlockModel.h"
#include "markdown/MarkdownTableColumns.h"

#include <QColor>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The cells of a Markdown table, laid out in a grid: one item a cell, made here from `cell`
// with the cell's `html`, `alignment` and `header` in the properties of those names. Each
// column is as wide as its widest cell's own width, up to maxColumnWidth (wider cells wrap);
// each row as high as its highest cell. Header rows get a background, and rules are drawn
// between rows and between columns. Its implicit size is the grid's.
//
// No repeater or row item stands between the table and its cells: a long reply has many
// tables, and each costs what its text costs.
class MarkdownTableGrid : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The table's rows (each row's child model holds its cells).
    Q_PROPERTY(MarkdownBlockModel *blocks READ blocks WRITE setBlocks NOTIFY blocksChanged)
    Q_PROPERTY(QQmlComponent *cell READ cell WRITE setCell NOTIFY cellChanged)
    // At least this many columns are laid out, empty ones at minColumnWidth.
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
    Q_PROPERTY(qreal maxColumnWidth READ maxColumnWidth WRITE setMaxColumnWidth NOTIFY
                   maxColumnWidthChanged)
    Q_PROPERTY(qreal minColumnWidth READ minColumnWidth WRITE setMinColumnWidth NOTIFY
                   minColumnWidthChanged)
    Q_PROPERTY(QColor ruleColor READ ruleColor WRITE setRuleColor NOTIFY ruleColorChanged)
    Q_PROPERTY(QColor headerColor READ headerColor WRITE setHeaderColor NOTIFY headerColorChanged)
    // A piece of a long table: the widths its columns share with the other pieces, else null.
    Q_PROPERTY(MarkdownTableColumns *sharedColumns READ sharedColumns WRITE setSharedColumns NOTIFY
                   sharedColumnsChanged)
    // A rule along the top as between rows: the rows go on from a piece above.
    Q_PROPERTY(bool topRule READ topRule WRITE setTopRule NOTIFY topRuleChanged)

public:
    explicit MarkdownTableGrid(QQuickItem *parent = nullptr);
    ~MarkdownTableGrid() override;

    MarkdownBlockModel *blocks() const { return m_blocks; }
    void setBlocks(MarkdownBlockModel *blocks);
    QQmlComponent *cell() const { return m_cell; }
    void setCell(QQmlComponent *cell);
    int columns() const { return m_columns; }
    void setColumns(int columns);
    qreal maxColumnWidth() const { return m_maxColumnWidth; }
    void setMaxColumnWidth(qreal width);
    qreal minColumnWidth() const { return m_minColumnWidth; }
    void setMinColumnWidth(qreal width);
    QColor ruleColor() const { return m_ruleColor; }
    void setRuleColor(const QColor &color);
    QColor headerColor() const { return m_headerColor; }
    void setHeaderColor(const QColor &color);
    MarkdownTableColumns *sharedColumns() const { return m_sharedColumns; }
    void setSharedColumns(MarkdownTableColumns *columns);
    bool topRule() const { return m_topRule; }
    void setTopRule(bool rule);

    // The item of a cell, or null.
    Q_INVOKABLE QQuickItem *cellAt(int row, int column) const;

signals:
    void blocksChanged();
    void cellChanged();
    void columnsChanged();
    void maxColumnWidthChanged();
    void minColumnWidthChanged();
    void ruleColorChanged();
    void headerColorChanged();
    void sharedColumnsChanged();
    void topRuleChanged();

protected:
    void componentComplete() override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private slots:
    // The rows or cells changed: the cells are brought up to date at the next polish.
    void contentChanged();
    // A cell's own size changed: the grid is laid out again at the next polish.
    void cellResized();

private:
    struct Cell {
        QQuickItem *item = nullptr;
        QString html;
        int alignment = 0;
    };
    struct GridRow {
        QList<Cell> cells;
        bool header = false;
        qreal top = 0;
        qreal height = 0;
    };

    // Makes, updates and removes cell items to match the rows' blocks.
    void syncCells();
    QQuickItem *makeCell(const MarkdownBlock &block);
    void layoutCells();
    // Rows or cells added, removed or changed in the model bring the cells up to date.
    void watch(MarkdownBlockModel *model);
    void dropCell(Cell &cell);
    void clearCells();

    QPointer<MarkdownBlockModel> m_blocks;
    QPointer<QQmlComponent> m_cell;
    int m_columns = 0;
    qreal m_maxColumnWidth = 320;
    qreal m_minColumnWidth = 16;
    QColor m_ruleColor{Qt::gray};
    QColor m_headerColor{Qt::transparent};
    QPointer<MarkdownTableColumns> m_sharedColumns;
    bool m_topRule = false;
    QList<GridRow> m_rows;
    QList<QPointer<MarkdownBlockModel>> m_watched; // the rows' cell models

    QList<qreal> m_columnLefts; // and the right edge of the last column
    bool m_contentDirty = true;
    bool m_laying = false;
};
