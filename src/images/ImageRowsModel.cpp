/*
 * Serves a cached copy of the source's rows to views. The cache is empty until the first
 * refresh(), since the constructor does not call the source.
 */
#include "ImageRowsModel.h"

ImageRowsModel::ImageRowsModel(QByteArrayList roles, Source source, QObject *parent)
    : QAbstractListModel(parent), m_roles(std::move(roles)), m_source(std::move(source))
{}

int ImageRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ImageRowsModel::data(const QModelIndex &index, int role) const
{
    // Roles count up from Qt::UserRole in list order, so UserRole + 1 reads the second name;
    // Qt::DisplayRole gives a negative column and an invalid value.
    const int column = role - Qt::UserRole;
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        column < 0 || column >= m_roles.size())
        return {};
    return m_rows.at(index.row()).value(QString::fromLatin1(m_roles.at(column)));
}

QHash<int, QByteArray> ImageRowsModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + i, m_roles.at(i));
    return names;
}

void ImageRowsModel::refresh()
{
    const QList<QVariantMap> rows = m_source();
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        // Sent after the reset has ended, so a listener reads the new count.
        emit countChanged();
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i) != m_rows.at(i)) {
            m_rows[i] = rows.at(i);
            emit dataChanged(index(i), index(i));
        }
    }
}
