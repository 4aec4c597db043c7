#pragma once

#include "artifacts/ArtifactTool.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The tools the sidebar lists, in catalogue order. Roles: toolId, title, subtitle (English;
// the view looks them up), category (raw value).
class ArtifactToolListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ArtifactsViewModel.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ToolIdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        CategoryRole
    };

    explicit ArtifactToolListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_tools.size()); }
    const QList<ArtifactTool> &tools() const { return m_tools; }
    // Both lists are in catalogue order, so rows are removed and inserted, never reset.
    void setTools(const QList<ArtifactTool> &tools);

signals:
    void countChanged();

private:
    QList<ArtifactTool> m_tools;
};
