#pragma once

#include "core/RecentChat.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

// The recent chats as a list model, in list order (see ChatLists). Rows keep their places:
// a refresh writes the new list over the old one, announcing only the rows whose values
// changed and the rows added or taken away at the end.
class RecentChatsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The chat lists make it.")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // the chat's id, upper-case UUID text
        TitleRole,                 // its title as stored
        CreatedAtRole,             // its creation time (QDateTime)
        ProjectIdRole,             // its project's id text, "" without a project
        IsPinnedRole,              // whether it is pinned
    };
    Q_ENUM(Role)

    explicit RecentChatsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<RecentChat> &chats() const { return m_chats; }
    void setChats(const QList<RecentChat> &chats, const QSet<QUuid> &pinned);
    // The row as {id, title, createdAt, projectID, isPinned}; empty outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void countChanged();

private:
    QList<RecentChat> m_chats;
    QList<bool> m_pinned;
};
