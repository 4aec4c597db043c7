#pragma once

#include "core/PersistedArtifactHistoryItem.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The recorded runs, newest first, as the history panel lists them. Roles: itemId (upper-case
// UUID text), toolTitle (English; the view looks it up), dateText, previewText.
class ArtifactHistoryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ArtifactsViewModel.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        ToolTitleRole,
        DateTextRole,
        PreviewTextRole
    };

    explicit ArtifactHistoryListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_items.size()); }
    const QList<PersistedArtifactHistoryItem> &items() const { return m_items; }
    void setItems(const QList<PersistedArtifactHistoryItem> &items);
    void prepend(const PersistedArtifactHistoryItem &item);
    // Removes every row with this id, keeping the order of the rest.
    void remove(const QUuid &id);

    // The first non-blank of input, instructions and output, trimmed; else the localised
    // "No preview available.".
    static QString previewText(const PersistedArtifactHistoryItem &item);
    // The locale's short month name, day and year, then its short time ("Mar 5, 2025 14:07").
    static QString dateText(const QDateTime &when);

signals:
    void countChanged();

private:
    QList<PersistedArtifactHistoryItem> m_items;
};
