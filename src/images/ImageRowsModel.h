#pragma once

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

// One list of the image screen (gallery, references, library) as rows of named values read
// from the state object. refresh() rereads the rows: a change of length resets the model, a
// change of values in place announces the changed rows only.
class ImageRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The image controller makes its lists.")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    using Source = std::function<QList<QVariantMap>()>;
    ImageRowsModel(QByteArrayList roles, Source source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    Q_INVOKABLE QVariantMap get(int row) const { return m_rows.value(row); }
    // The named value of the first row; null while empty.
    Q_INVOKABLE QVariant firstValue(const QString &role) const
    {
        return m_rows.isEmpty() ? QVariant() : m_rows.first().value(role);
    }

    void refresh();

signals:
    void countChanged();

private:
    QByteArrayList m_roles;
    Source m_source;
    QList<QVariantMap> m_rows;
};
