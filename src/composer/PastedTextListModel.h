/*
 * Declares a flat list model whose contents change through append, removeAt and setItems, which
 * announce the change to the views. Readers in C++ can take the whole list at once instead of
 * asking role by role.
 */
#pragma once

#include "core/PastedTextAttachment.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The pasted-text cards waiting in the composer, as rows for the views.
class PastedTextListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the composer's attachments.")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    // Starting above Qt::UserRole keeps these clear of Qt's built-in roles.
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        ContentRole,
        CharacterCountRole,
        WordCountRole,
        LineCountRole,
        CreatedAtRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Refers to the live list, so later changes show through it.
    const QList<PastedTextAttachment> &items() const { return m_items; }
    void append(const PastedTextAttachment &card);
    void removeAt(int row);
    void setItems(const QList<PastedTextAttachment> &cards);

signals:
    void countChanged();

private:
    QList<PastedTextAttachment> m_items;
};
