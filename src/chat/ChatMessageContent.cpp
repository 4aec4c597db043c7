#include "ChatMessageContent.h"

#include "chat/ChatMessageListModel.h"

ChatMessageContent::ChatMessageContent(QObject *parent) : QObject(parent) {}

void ChatMessageContent::setMessages(ChatMessageListModel *messages)
{
    if (messages == m_messages)
        return;
    if (m_messages)
        disconnect(m_messages, nullptr, this, nullptr);
    m_messages = messages;
    if (messages) {
        connect(messages, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &first, const QModelIndex &last, const QList<int> &roles) {
                    if (m_row < first.row() || m_row > last.row())
                        return;
                    if (roles.isEmpty() || roles.contains(ChatMessageListModel::ContentRole))
                        refresh();
                });
        // Rows that come or go move the turn.
        connect(messages, &QAbstractItemModel::rowsInserted, this, &ChatMessageContent::findRow);
        connect(messages, &QAbstractItemModel::rowsRemoved, this, &ChatMessageContent::findRow);
        connect(messages, &QAbstractItemModel::rowsMoved, this, &ChatMessageContent::findRow);
        connect(messages, &QAbstractItemModel::modelReset, this, &ChatMessageContent::findRow);
    }
    emit messagesChanged();
    findRow();
}

void ChatMessageContent::setMessageID(const QString &id)
{
    if (id == m_messageID)
        return;
    m_messageID = id;
    m_id = QUuid::fromString(id);
    emit messageIDChanged();
    findRow();
}

void ChatMessageContent::findRow()
{
    m_row = m_messages && !m_id.isNull() ? m_messages->indexOf(m_id, m_row) : -1;
    refresh();
}

void ChatMessageContent::refresh()
{
    const QString content = m_row >= 0 ? m_messages->at(m_row).content : QString();
    // Usually the same shared string, or one of another length: cheap to compare.
    if (content == m_content)
        return;
    m_content = content;
    emit contentChanged();
}
