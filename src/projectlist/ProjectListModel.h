#pragma once

#include "core/Project.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// A list of projects for a view: the project grid's cards. Replaced whole when the list it
// shows is computed anew.
class ProjectListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ProjectViewModel.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // lower-case UUID text, as ProjectViewModel spells project ids
        NameRole,
        ChatCountRole,
        CreatedAtRole,
    };

    explicit ProjectListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_projects.size()); }
    const QList<Project> &projects() const { return m_projects; }
    void setProjects(const QList<Project> &projects);

signals:
    void countChanged();

private:
    QList<Project> m_projects;
};
