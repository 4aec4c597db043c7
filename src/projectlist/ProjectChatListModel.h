#pragma once

#include "core/RecentChat.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// A list of chats for a view: the rows of a project's page. Replaced whole when the list it
// shows is computed anew.
class ProjectChatListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ProjectViewModel.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // upper-case UUID text, as MainViewModel spells chat ids
        TitleRole,
        CreatedAtRole,
        ProjectIdRole, // lower-case UUID text, "" without a project
    };

    explicit ProjectChatListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_chats.size()); }
    const QList<RecentChat> &chats() const { return m_chats; }
    void setChats(const QList<RecentChat> &chats);

signals:
    void countChanged();

private:
    QList<RecentChat> m_chats;
};
