/*
 * Stacks the children in the polish step before a frame, so several changes of height, spacing or
 * children share one layout pass.
 */
#include "MarkdownColumn.h"

MarkdownColumn::MarkdownColumn(QQuickItem *parent) : QQuickItem(parent) {}

void MarkdownColumn::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing, m_spacing))
        return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

void MarkdownColumn::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemChildAddedChange) {
        connect(value.item, &QQuickItem::heightChanged, this, &QQuickItem::polish);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // A removed child may live on under another parent and would otherwise keep polishing this
        // column.
        disconnect(value.item, &QQuickItem::heightChanged, this, &QQuickItem::polish);
        polish();
    }
    QQuickItem::itemChange(change, value);
}

void MarkdownColumn::updatePolish()
{
    qreal y = 0;
    bool first = true;
    const QList<QQuickItem *> children = childItems();
    for (QQuickItem *child : children) {
        // Heights 10, 0 and 20 with spacing 5 give y 0 and 15 and an implicit height of 35.
        if (child->height() <= 0)
            continue;
        if (!first)
            y += m_spacing;
        child->setY(y);
        y += child->height();
        first = false;
    }
    setImplicitHeight(y);
}
