/*
 * Keeps blocks and child models in two lists with one entry per row, and brings both to a new list
 * of blocks with few row changes. update() works in a fixed order: it changes leading rows in
 * place, removes what is left from the first change of kind on, then appends the rest. A new
 * container row gets its child model from makeChild(), which calls update() on it, so the two
 * build a whole tree between them. Later calls pass down through the same child models.
 */
#include "MarkdownBlockModel.h"

MarkdownBlockModel::MarkdownBlockModel(QObject *parent) : QAbstractListModel(parent) {}

int MarkdownBlockModel::rowCount(const QModelIndex &parent) const
{
    // Each model is one flat level: nested blocks are reached through BlocksRole, not through a
    // parent index.
    return parent.isValid() ? 0 : int(m_blocks.size());
}

QVariant MarkdownBlockModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_blocks.size())
        return {};
    const MarkdownBlock &b = m_blocks.at(index.row());
    switch (role) {
    case KindRole:
        return int(b.kind);
    case HtmlRole:
        return b.html;
    case PlainTextRole:
    case Qt::DisplayRole:
        return b.plainText;
    case LevelRole:
        return b.level;
    case LanguageRole:
        return b.language;
    case OrderedRole:
        return b.ordered;
    case TightRole:
        return b.tight;
    case MarkerRole:
        return b.marker;
    case TaskRole:
        return int(b.task);
    case AlignmentRole:
        return int(b.alignment);
    case HeaderRole:
        return b.header;
    case ColumnsRole:
        return b.columns;
    case ImageUrlRole:
        return b.imageUrl;
    case LinkUrlRole:
        return b.linkUrl;
    case GoesOnInNextPieceRole:
        return b.goesOnInNextPiece;
    case GoesOnFromPieceBeforeRole:
        return b.goesOnFromPieceBefore;
    case TableOffsetRole:
        return b.tableOffset;
    case BlocksRole:
        return QVariant::fromValue<QObject *>(m_children.at(index.row()));
    default:
        return {};
    }
}

QHash<int, QByteArray> MarkdownBlockModel::roleNames() const
{
    return {{KindRole, "kind"},
            {HtmlRole, "html"},
            {PlainTextRole, "plainText"},
            {LevelRole, "level"},
            {LanguageRole, "language"},
            {OrderedRole, "ordered"},
            {TightRole, "tight"},
            {MarkerRole, "marker"},
            {TaskRole, "task"},
            {AlignmentRole, "alignment"},
            {HeaderRole, "header"},
            {ColumnsRole, "columns"},
            {ImageUrlRole, "imageUrl"},
            {LinkUrlRole, "linkUrl"},
            {BlocksRole, "blocks"},
            {GoesOnInNextPieceRole, "goesOnInNextPiece"},
            {GoesOnFromPieceBeforeRole, "goesOnFromPieceBefore"},
            {TableOffsetRole, "tableOffset"}};
}

MarkdownBlockModel *MarkdownBlockModel::makeChild(const MarkdownBlock &block)
{
    // Null still takes a place in m_children, which keeps both lists in step by row.
    if (!block.isContainer())
        return nullptr;
    auto *child = new MarkdownBlockModel(this);
    child->update(block.children);
    return child;
}

bool MarkdownBlockModel::update(const QList<MarkdownBlock> &blocks, qsizetype unchangedPrefix,
                                int insertBudget)
{
    const qsizetype oldCount = m_blocks.size();
    const qsizetype common = qMin(oldCount, blocks.size());
    // A prefix longer than either list is cut to the shorter one: 10 with 4 old rows and 6 new
    // ones gives 4.
    qsizetype row = qMin(unchangedPrefix, common);

    for (; row < common; ++row) {
        MarkdownBlock &old = m_blocks[row];
        const MarkdownBlock &now = blocks.at(row);
        // Whether a row has a child model depends on its kind alone, so rows of equal kind can
        // keep theirs.
        if (old.kind != now.kind)
            break;
        if (old == now)
            continue;
        QList<int> roles;
        if (old.html != now.html)
            roles << HtmlRole;
        if (old.plainText != now.plainText)
            roles << PlainTextRole;
        if (old.level != now.level)
            roles << LevelRole;
        if (old.language != now.language)
            roles << LanguageRole;
        if (old.ordered != now.ordered)
            roles << OrderedRole;
        if (old.tight != now.tight)
            roles << TightRole;
        if (old.marker != now.marker)
            roles << MarkerRole;
        if (old.task != now.task)
            roles << TaskRole;
        if (old.alignment != now.alignment)
            roles << AlignmentRole;
        if (old.header != now.header)
            roles << HeaderRole;
        if (old.columns != now.columns)
            roles << ColumnsRole;
        if (old.imageUrl != now.imageUrl)
            roles << ImageUrlRole;
        if (old.linkUrl != now.linkUrl)
            roles << LinkUrlRole;
        if (old.goesOnInNextPiece != now.goesOnInNextPiece || old.cutInWord != now.cutInWord)
            roles << GoesOnInNextPieceRole;
        if (old.goesOnFromPieceBefore != now.goesOnFromPieceBefore)
            roles << GoesOnFromPieceBeforeRole;
        if (old.tableOffset != now.tableOffset)
            roles << TableOffsetRole;
        // The new values are stored before any signal goes out, so a view that reads data() on
        // dataChanged gets them.
        old = now;
        if (MarkdownBlockModel *child = m_children.at(row))
            child->update(now.children);
        // A row that differs only in its children, or in a field without a role such as lineCount,
        // has no roles here; child models announce their own changes.
        if (!roles.isEmpty())
            emit dataChanged(index(int(row)), index(int(row)), roles);
    }

    if (row < oldCount) {
        beginRemoveRows(QModelIndex(), int(row), int(oldCount - 1));
        for (qsizetype i = row; i < oldCount; ++i) {
            if (m_children.at(i))
                m_children.at(i)->deleteLater(); // its delegates go with the removed rows
        }
        m_blocks.resize(row);
        m_children.resize(row);
        endRemoveRows();
    }
    qsizetype end = blocks.size();
    // With a budget of 5 and blocks counting 3, 2 and 4, the sum reaches 5, then 9, so two rows go
    // in. A first block counting 8 goes in alone, so repeated calls get on.
    if (insertBudget >= 0) {
        int spent = 0;
        for (end = row; end < blocks.size(); ++end) {
            spent += blocks.at(end).blockCount();
            if (spent > insertBudget && end > row)
                break;
        }
    }
    if (row < end) {
        beginInsertRows(QModelIndex(), int(row), int(end - 1));
        for (qsizetype i = row; i < end; ++i) {
            m_blocks.append(blocks.at(i));
            m_children.append(makeChild(blocks.at(i)));
        }
        endInsertRows();
    }
    // Three rows replaced by three others leave the count as it was, and no signal is sent.
    if (m_blocks.size() != oldCount)
        emit countChanged();
    return end == blocks.size();
}
