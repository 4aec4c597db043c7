/*
 * Stores the attachments and wraps each change in the notifications that views rely on. Adding,
 * removing and clearing also emit countChanged, while replace() keeps the length and reports only
 * changed data.
 */
#include "ChatAttachmentListModel.h"

int ChatAttachmentListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent must give 0.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ChatAttachmentListModel::data(const QModelIndex &index, int role) const
{
    // Turns away indexes of another model, outside the list or with a parent before at() is
    // reached, which requires a valid row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatAttachment &a = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return a.id.toString(QUuid::WithoutBraces);
    case PublicURLRole:
        return a.publicURL;
    case FileNameRole:
        return a.fileName;
    case MimeTypeRole:
        // An absent type becomes an empty string, so delegates receive a string in either case.
        return a.mimeType.value_or(QString());
    case LocalFileURLRole:
        return a.localFileURL.value_or(QString());
    case FileSizeRole:
        return a.fileSize;
    case IsPDFRole:
        return a.isPDF();
    case IsPendingRole:
        return a.publicURL.isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatAttachmentListModel::roleNames() const
{
    return {
        {IdRole, "attachmentId"},   {PublicURLRole, "publicURL"},       {FileNameRole, "fileName"},
        {MimeTypeRole, "mimeType"}, {LocalFileURLRole, "localFileURL"}, {FileSizeRole, "fileSize"},
        {IsPDFRole, "isPDF"},       {IsPendingRole, "isPending"}};
}

void ChatAttachmentListModel::append(const ChatAttachment &attachment)
{
    const int row = int(m_items.size());
    beginInsertRows({}, row, row);
    m_items.append(attachment);
    endInsertRows();
    emit countChanged();
}

// The row must already exist; the composer passes one it has just found.
void ChatAttachmentListModel::replace(int row, const ChatAttachment &attachment)
{
    m_items[row] = attachment;
    emit dataChanged(index(row), index(row));
}

void ChatAttachmentListModel::removeAt(int row)
{
    beginRemoveRows({}, row, row);
    m_items.removeAt(row);
    endRemoveRows();
    emit countChanged();
}

void ChatAttachmentListModel::clear()
{
    // An already empty list causes no reset and no countChanged.
    if (m_items.isEmpty())
        return;
    beginResetModel();
    m_items.clear();
    endResetModel();
    emit countChanged();
}
