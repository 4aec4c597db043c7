#pragma once

#include "core/ChatAttachment.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The composer's attachments as rows for the views. Changed through the owner's operations
// only, row by row.
class ChatAttachmentListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the composer's attachments.")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        PublicURLRole,
        FileNameRole,
        MimeTypeRole,
        LocalFileURLRole,
        FileSizeRole,
        IsPDFRole,
        IsPendingRole, // no public address yet: still uploading
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ChatAttachment> &items() const { return m_items; }
    void append(const ChatAttachment &attachment);
    void replace(int row, const ChatAttachment &attachment);
    void removeAt(int row);
    void clear();

signals:
    void countChanged();

private:
    QList<ChatAttachment> m_items;
};
