/*
 * Keeps the chat's turns in one list and serves them to views by role. Each change edits the list
 * and then announces its row, or brackets the edit with the begin and end calls that Qt models
 * require when rows come, go or are reset. A row outside the list is ignored by the changing
 * methods, except insert(), which clamps it. Text appended to a reply is announced twice, first
 * with the place where it starts and then as an ordinary data change, so a listener can take just
 * the new tail.
 */
#include "ChatMessageListModel.h"

#include <QVariantList>

namespace {

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

QVariant optionalText(const std::optional<QString> &text)
{
    // An absent text becomes an invalid QVariant, which stays distinct from a text that is present
    // but empty.
    return text ? QVariant(*text) : QVariant();
}

} // namespace

ChatMessageListModel::ChatMessageListModel(QObject *parent) : QAbstractListModel(parent) {}

int ChatMessageListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invisible root has rows, and a valid parent, being a row itself,
    // has no children.
    return parent.isValid() ? 0 : count();
}

QVariant ChatMessageListModel::data(const QModelIndex &index, int role) const
{
    // A stale or foreign row number gives an empty value here; at() would assert or read out of
    // bounds.
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const ChatMessage &message = m_messages.at(index.row());
    switch (role) {
    case IdRole:
        return idText(message.id);
    case MessageRoleRole:
        return ChatMessage::roleName(message.role);
    case Qt::DisplayRole:
    case ContentRole:
        return message.content;
    case IsStreamingRole:
        return message.isStreaming;
    case IsCutOffRole:
        return message.isCutOff;
    case IsTooLongRole:
        return message.isTooLong;
    case AttachmentsRole: {
        QVariantList list;
        for (const ChatAttachment &attachment : message.attachments)
            list.append(attachmentMap(attachment));
        return list;
    }
    case PastedTextsRole: {
        QVariantList list;
        for (const PastedTextAttachment &pasted : message.pastedTexts)
            list.append(pastedTextMap(pasted));
        return list;
    }
    case CitationsRole: {
        QVariantList list;
        for (const WSCitation &citation : message.citations)
            list.append(citationMap(citation));
        return list;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessageListModel::roleNames() const
{
    return {{IdRole, "id"},
            {MessageRoleRole, "role"},
            {ContentRole, "content"},
            {IsStreamingRole, "isStreaming"},
            {IsCutOffRole, "isCutOff"},
            {IsTooLongRole, "isTooLong"},
            {AttachmentsRole, "attachments"},
            {PastedTextsRole, "pastedTexts"},
            {CitationsRole, "citations"}};
}

int ChatMessageListModel::indexOf(const QUuid &id, int hint) const
{
    // The hint may be out of date or -1, so both its range and the id found there are checked
    // before it is trusted.
    if (hint >= 0 && hint < count() && m_messages.at(hint).id == id)
        return hint;
    // Searched from the newest turn back, so if an id occurred twice, the later row would be
    // returned.
    for (int row = count() - 1; row >= 0; --row) {
        if (m_messages.at(row).id == id)
            return row;
    }
    return -1;
}

QVariantMap ChatMessageListModel::get(int row) const
{
    QVariantMap map;
    if (row < 0 || row >= count())
        return map;
    const QModelIndex at = index(row);
    const QHash<int, QByteArray> names = roleNames();
    // Built from roleNames() and data(), so a role added to both appears here without further
    // change.
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        map.insert(QString::fromLatin1(it.value()), data(at, it.key()));
    return map;
}

void ChatMessageListModel::setMessages(const QList<ChatMessage> &messages)
{
    // Taken before the list is replaced: a reset is announced for any new list, but countChanged
    // only when the number of turns differs.
    const int before = count();
    beginResetModel();
    m_messages = messages;
    endResetModel();
    if (before != count())
        emit countChanged();
}

void ChatMessageListModel::insert(int row, const ChatMessage &message)
{
    // With 3 rows, 7 becomes 3 and appends, while -1 becomes 0 and goes in front.
    row = qBound(0, row, count());
    // Views must hear of the row before the list grows, and the list must have grown before
    // endInsertRows().
    beginInsertRows(QModelIndex(), row, row);
    m_messages.insert(row, message);
    endInsertRows();
    emit countChanged();
}

void ChatMessageListModel::removeAt(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_messages.removeAt(row);
    endRemoveRows();
    emit countChanged();
}

void ChatMessageListModel::replace(int row, const ChatMessage &message)
{
    if (row < 0 || row >= count())
        return;
    m_messages[row] = message;
    // An empty role list tells views that any role may have changed, which fits a whole turn being
    // exchanged.
    announce(row, {});
}

void ChatMessageListModel::appendContent(int row, const QString &text)
{
    if (row < 0 || row >= count() || text.isEmpty())
        return;
    // In place: no view holds the growing text, so it is not copied.
    QString &content = m_messages[row].content;
    // Measured before the append: adding "lo" to "Hel" gives 3, the index of the first new
    // character.
    const qsizetype from = content.size();
    content.append(text);
    // Must come before the data change: ChatMessageContent notes the start here and uses it when
    // the data change makes it refresh. The other way round, it would feed the whole text for each
    // chunk.
    emit contentAppended(row, from);
    announce(row, {ContentRole, Qt::DisplayRole});
}

void ChatMessageListModel::setContent(int row, const QString &text)
{
    if (row < 0 || row >= count())
        return;
    // Replaced text has no new tail, so contentAppended is not emitted and only the data change
    // tells listeners.
    m_messages[row].content = text;
    announce(row, {ContentRole, Qt::DisplayRole});
}

void ChatMessageListModel::setStreaming(int row, bool streaming)
{
    if (row < 0 || row >= count() || m_messages.at(row).isStreaming == streaming)
        return;
    m_messages[row].isStreaming = streaming;
    announce(row, {IsStreamingRole});
}

void ChatMessageListModel::setCutOff(int row, bool cutOff, bool tooLong)
{
    if (row < 0 || row >= count())
        return;
    ChatMessage &message = m_messages[row];
    // Too long is a kind of cut-off, so without cutOff the flag is dropped: (false, true) is
    // stored as (false, false).
    tooLong = cutOff && tooLong;
    if (message.isCutOff == cutOff && message.isTooLong == tooLong)
        return;
    message.isCutOff = cutOff;
    message.isTooLong = tooLong;
    announce(row, {IsCutOffRole, IsTooLongRole});
}

void ChatMessageListModel::finish(int row, const QString &text, const QList<WSCitation> &citations)
{
    if (row < 0 || row >= count())
        return;
    ChatMessage &message = m_messages[row];
    // All three fields are set before the one announcement, so a view reading the row in response
    // never sees the final text still marked as streaming. The cut-off flags are left as they
    // were.
    message.content = text;
    message.citations = citations;
    message.isStreaming = false;
    announce(row, {ContentRole, Qt::DisplayRole, CitationsRole, IsStreamingRole});
}

void ChatMessageListModel::announce(int row, const QList<int> &roles)
{
    const QModelIndex at = index(row);
    emit dataChanged(at, at, roles);
}

QVariantMap ChatMessageListModel::attachmentMap(const ChatAttachment &attachment)
{
    return attachment.toVariantMap();
}

ChatAttachment ChatMessageListModel::attachmentFromMap(const QVariantMap &map)
{
    return ChatAttachment::fromVariantMap(map);
}

QVariantMap ChatMessageListModel::pastedTextMap(const PastedTextAttachment &pasted)
{
    // The counts are passed on as stored in the attachment, not computed again from its content.
    return {{QStringLiteral("id"), idText(pasted.id)},
            {QStringLiteral("title"), pasted.title},
            {QStringLiteral("content"), pasted.content},
            {QStringLiteral("characterCount"), pasted.characterCount},
            {QStringLiteral("wordCount"), pasted.wordCount},
            {QStringLiteral("lineCount"), pasted.lineCount}};
}

QVariantMap ChatMessageListModel::citationMap(const WSCitation &citation)
{
    return {{QStringLiteral("url"), citation.url},
            {QStringLiteral("title"), optionalText(citation.title)},
            {QStringLiteral("cited_text"), optionalText(citation.cited_text)}};
}
