/*
 * Keeps the largest width reported for each column and one scroll offset; widths only grow until
 * clear(), and widen() emits changed() only when something grew, so listeners that widen again in
 * response settle instead of looping.
 */
#include "MarkdownTableColumns.h"

#include "core/Publish.h"

MarkdownTableColumns::MarkdownTableColumns(QObject *parent) : QObject(parent) {}

void MarkdownTableColumns::widen(const QList<qreal> &widths)
{
    bool grew = widths.size() > m_widths.size();
    if (grew)
        m_widths.resize(widths.size(), 0);
    for (qsizetype c = 0; c < widths.size(); ++c) {
        if (widths.at(c) > m_widths.at(c)) {
            m_widths[c] = widths.at(c);
            grew = true;
        }
    }
    if (grew)
        emit changed();
}

void MarkdownTableColumns::clear()
{
    // Reset before the early return, so the scroll goes back even when no widths are held.
    setScrollX(0);
    if (m_widths.isEmpty())
        return;
    m_widths.clear();
    emit changed();
}

void MarkdownTableColumns::setScrollX(qreal x)
{
    publish(m_scrollX, x, this, &MarkdownTableColumns::scrollXChanged);
}
