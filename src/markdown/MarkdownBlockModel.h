#pragma once

#include "markdown/MarkdownBlock.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The blocks of a Markdown text as rows for a view; containers (quotes, lists, list
// items, tables, table rows) hold their children in a child model of the same type.
//
// update() changes only what differs: equal leading rows are left alone, rows of the
// same kind are changed in place (dataChanged with the roles that differ, children
// updated the same way), and only from the first change of kind on are rows replaced.
// So the delegates of settled blocks stay the same objects while a reply streams.
class MarkdownBlockModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by MarkdownDocument")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum BlockKind {
        Paragraph = int(MarkdownBlock::Kind::Paragraph),
        Heading = int(MarkdownBlock::Kind::Heading),
        CodeBlock = int(MarkdownBlock::Kind::CodeBlock),
        Quote = int(MarkdownBlock::Kind::Quote),
        List = int(MarkdownBlock::Kind::List),
        ListItem = int(MarkdownBlock::Kind::ListItem),
        Table = int(MarkdownBlock::Kind::Table),
        TableRow = int(MarkdownBlock::Kind::TableRow),
        TableCell = int(MarkdownBlock::Kind::TableCell),
        ThematicBreak = int(MarkdownBlock::Kind::ThematicBreak),
        Image = int(MarkdownBlock::Kind::Image),
    };
    Q_ENUM(BlockKind)
    enum TaskState {
        NoTask = int(MarkdownBlock::Task::None),
        OpenTask = int(MarkdownBlock::Task::Open),
        DoneTask = int(MarkdownBlock::Task::Done),
    };
    Q_ENUM(TaskState)
    enum CellAlignment {
        AlignDefault = int(MarkdownBlock::Alignment::Default),
        AlignLeft = int(MarkdownBlock::Alignment::Left),
        AlignCenter = int(MarkdownBlock::Alignment::Center),
        AlignRight = int(MarkdownBlock::Alignment::Right),
    };
    Q_ENUM(CellAlignment)

    enum Role {
        KindRole = Qt::UserRole + 1,
        HtmlRole,
        PlainTextRole,
        LevelRole,
        LanguageRole,
        OrderedRole,
        TightRole,
        MarkerRole,
        TaskRole,
        AlignmentRole,
        HeaderRole,
        ColumnsRole,
        ImageUrlRole,
        LinkUrlRole,
        BlocksRole,            // the child model of a container, else null
        GoesOnInNextPieceRole, // the next row goes on with this one (a long block cut in pieces)
        GoesOnFromPieceBeforeRole, // this row goes on from the one before (a table's later rows)
        TableOffsetRole,           // the same for the pieces of one long table, else -1
    };

    explicit MarkdownBlockModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_blocks.size()); }
    const QList<MarkdownBlock> &blocks() const { return m_blocks; }
    MarkdownBlockModel *childModel(int row) const { return m_children.value(row); }

    // `unchangedPrefix` leading rows are known to be equal and are not compared. With an
    // `insertBudget`, rows are added at the end only while their blocks (children counted)
    // fit in it, at least one; false means rows are still to come, for a later call.
    bool update(const QList<MarkdownBlock> &blocks, qsizetype unchangedPrefix = 0,
                int insertBudget = -1);

signals:
    void countChanged();

private:
    MarkdownBlockModel *makeChild(const MarkdownBlock &block);

    QList<MarkdownBlock> m_blocks;
    QList<MarkdownBlockModel *> m_children;
};
