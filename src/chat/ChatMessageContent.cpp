/*
 * Follows one turn of the list and keeps a document in step with its text. Changes of list, id or
 * rows go through findRow(), which locates the turn and calls refresh(); refresh() works out what
 * changed, feeds the document and then notifies. While a reply streams, contentAppended leaves the
 * start of the new tail in m_grewFrom, and the dataChanged after it makes feed() append just that
 * tail.
 */
#include "ChatMessageContent.h"

#include "chat/ChatMessageListModel.h"
#include "core/Publish.h"
#include "markdown/MarkdownDocument.h"
#include "shell/LanguageHandler.h"

#include <utility>

ChatMessageContent::ChatMessageContent(QObject *parent) : QObject(parent)
{
    // A finished text is looked up in the language table, so a new language needs the whole text
    // fed again.
    connect(&LanguageHandler::shared(), &LanguageHandler::languageChanged, this,
            [this] { feed(true); });
}

const QString &ChatMessageContent::current() const
{
    static const QString none;
    if (!m_messages)
        return m_own;
    return m_row >= 0 ? m_messages->at(m_row).content : none;
}

bool ChatMessageContent::streaming() const
{
    return m_messages && m_row >= 0 && m_messages->at(m_row).isStreaming;
}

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
                    // With no turn found m_row is -1, which lies before any changed range, so
                    // nothing is refreshed.
                    if (m_row < first.row() || m_row > last.row())
                        return;
                    if (roles.isEmpty() || roles.contains(ChatMessageListModel::ContentRole) ||
                        roles.contains(ChatMessageListModel::IsStreamingRole))
                        refresh();
                });
        connect(messages, &ChatMessageListModel::contentAppended, this,
                [this](int row, qsizetype from) {
                    // Only growth that starts where the document ends can be appended; a start
                    // already noted is kept until the next feed.
                    if (row == m_row && from == m_fedLength && m_grewFrom < 0)
                        m_grewFrom = from;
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
    // Matters only once something was fed; a first id has no earlier text to start over from.
    m_anotherTurn = m_fedLength >= 0;
    emit messageIDChanged();
    findRow();
}

void ChatMessageContent::setContent(const QString &text)
{
    if (m_messages || text == m_own)
        return;
    m_own = text;
    refresh();
}

void ChatMessageContent::setDocument(MarkdownDocument *document)
{
    if (!publish(m_document, document, this, &ChatMessageContent::documentChanged))
        return;
    feed(true);
}

void ChatMessageContent::findRow()
{
    // The old row is tried first, so a turn that has not moved is found without a search.
    const int row = m_messages && !m_id.isNull() ? m_messages->indexOf(m_id, m_row) : -1;
    if (row != m_row)
        m_grewFrom = -1;
    m_row = row;
    refresh();
}

void ChatMessageContent::refresh()
{
    const QString &now = current();
    const bool growing = streaming();
    // A growing reply only grows; any other text is compared with the one held.
    const bool changed = m_holding ? now != m_held : now.size() != m_length;
    // The end of a reply needs a feed even when its text stayed the same, since a streaming text
    // is shown unlocalized.
    const bool ended = !m_holding && !growing;
    // Read before m_length changes below, or the two values compared at the end would be equal.
    const bool had = hasContent();
    m_holding = !growing;
    m_held = growing ? QString() : now;
    m_length = now.size();
    if (changed || ended || m_fedLength < 0 || m_anotherTurn)
        feed(!growing || m_grewFrom < 0);
    if (changed)
        emit contentChanged();
    if (hasContent() != had)
        emit hasContentChanged();
}

void ChatMessageContent::feed(bool whole)
{
    // Taken and cleared even without a document, so that an old start is not used by a later feed.
    const qsizetype grewFrom = m_grewFrom;
    m_grewFrom = -1;
    if (!m_document)
        return;
    const QString &now = current();
    // Another turn's text, not this one's going on (a reply given its id keeps its views).
    if (std::exchange(m_anotherTurn, false) && !now.startsWith(m_document->text())) {
        m_document->replaceText(streaming() ? now : LanguageHandler::localized(now));
    } else if (!whole && streaming() && grewFrom >= 0 && grewFrom == m_fedLength &&
               grewFrom <= now.size() && m_document->text().size() == m_fedLength) {
        // With 10 characters fed and 3 added, grewFrom is 10 and only the last 3 are passed on.
        m_document->appendText(QStringView(now).sliced(grewFrom));
    } else {
        m_document->setText(streaming() ? now : LanguageHandler::localized(now));
    }
    m_fedLength = now.size();
}
