/*
 * Stores the cards in a list and wraps its changes in the begin and end calls that keep attached
 * views in step. Views read cards back through data, by role; countChanged follows once the change
 * is complete.
 */
#include "PastedTextListModel.h"

int PastedTextListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a card and has no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PastedTextListModel::data(const QModelIndex &index, int role) const
{
    // Turns away rows outside the list before at(), which requires a valid position.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PastedTextAttachment &card = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return card.id.toString(QUuid::WithoutBraces);
    case TitleRole:
        return card.title;
    case ContentRole:
        return card.content;
    case CharacterCountRole:
        return card.characterCount;
    case WordCountRole:
        return card.wordCount;
    case LineCountRole:
        return card.lineCount;
    case CreatedAtRole:
        return card.createdAt;
    default:
        return {};
    }
}

QHash<int, QByteArray> PastedTextListModel::roleNames() const
{
    // QML reserves "id", hence "cardId". Delegates bind to these names, so renaming one breaks
    // them.
    return {{IdRole, "cardId"},           {TitleRole, "title"},
            {ContentRole, "content"},     {CharacterCountRole, "characterCount"},
            {WordCountRole, "wordCount"}, {LineCountRole, "lineCount"},
            {CreatedAtRole, "createdAt"}};
}

void PastedTextListModel::append(const PastedTextAttachment &card)
{
    // The new row's index is the old size: with three cards, row 3.
    const int row = int(m_items.size());
    beginInsertRows({}, row, row);
    m_items.append(card);
    endInsertRows();
    emit countChanged();
}

void PastedTextListModel::removeAt(int row)
{
    // The row must be from 0 to size minus 1.
    beginRemoveRows({}, row, row);
    m_items.removeAt(row);
    endRemoveRows();
    emit countChanged();
}

void PastedTextListModel::setItems(const QList<PastedTextAttachment> &cards)
{
    // Clearing an already empty list causes no reset and no signal.
    if (cards.isEmpty() && m_items.isEmpty())
        return;
    beginResetModel();
    m_items = cards;
    endResetModel();
    emit countChanged();
}
