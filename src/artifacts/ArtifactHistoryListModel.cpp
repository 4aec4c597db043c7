/*
 * Serves saved artifact runs to a view as a flat list, with the id, title, date and preview worked
 * out when a role is read. The items are the model's own list, replaced whole by setItems or
 * changed a row at a time by prepend and remove. Each change sits between Qt's begin and end
 * calls, and countChanged follows once the list is settled.
 */
#include "ArtifactHistoryListModel.h"

#include "core/AbbreviatedDate.h"
#include "shell/LanguageHandler.h"

#include <QLocale>
#include <QRegularExpression>

ArtifactHistoryListModel::ArtifactHistoryListModel(QObject *parent) : QAbstractListModel(parent) {}

int ArtifactHistoryListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows in a flat list have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ArtifactHistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PersistedArtifactHistoryItem &item = m_items.at(index.row());
    switch (role) {
    case ItemIdRole:
        // Upper case without braces, so code comparing this string must use the same form.
        return item.id.toString(QUuid::WithoutBraces).toUpper();
    case ToolTitleRole:
    case Qt::DisplayRole:
        return item.toolTitle;
    case DateTextRole:
        return dateText(item.createdAt);
    case PreviewTextRole:
        return previewText(item);
    default:
        return {};
    }
}

QHash<int, QByteArray> ArtifactHistoryListModel::roleNames() const
{
    return {{ItemIdRole, "itemId"},
            {ToolTitleRole, "toolTitle"},
            {DateTextRole, "dateText"},
            {PreviewTextRole, "previewText"}};
}

void ArtifactHistoryListModel::setItems(const QList<PersistedArtifactHistoryItem> &items)
{
    const int before = count();
    beginResetModel();
    m_items = items;
    endResetModel();
    // A reset with as many items as before leaves the count alone, so only the reset is announced.
    if (count() != before)
        emit countChanged();
}

void ArtifactHistoryListModel::prepend(const PersistedArtifactHistoryItem &item)
{
    beginInsertRows({}, 0, 0);
    m_items.prepend(item);
    endInsertRows();
    emit countChanged();
}

void ArtifactHistoryListModel::remove(const QUuid &id)
{
    bool removed = false;
    // Runs from the end so that a removal doesn't shift rows still to be visited. Every item with
    // this id goes, each in its own begin and end pair, as matches needn't be adjacent.
    for (qsizetype row = m_items.size() - 1; row >= 0; --row) {
        if (m_items.at(row).id != id)
            continue;
        beginRemoveRows({}, int(row), int(row));
        m_items.removeAt(row);
        endRemoveRows();
        removed = true;
    }
    if (removed)
        emit countChanged();
}

// The input comes first, then the instruction, then the output; text of only white space counts as
// missing.
QString ArtifactHistoryListModel::previewText(const PersistedArtifactHistoryItem &item)
{
    QString source = item.outputText;
    if (!item.inputText.trimmed().isEmpty())
        source = item.inputText;
    else if (!item.instructionText.trimmed().isEmpty())
        source = item.instructionText;
    const QString preview = source.trimmed();
    return preview.isEmpty() ? LanguageHandler::localized(QStringLiteral("No preview available."))
                             : preview;
}

QString ArtifactHistoryListModel::dateText(const QDateTime &when)
{
    const QLocale locale;
    const QDateTime local = when.toLocalTime();
    // Hours and minutes: some locales' short style (the C locale's among them) has seconds.
    static const QRegularExpression seconds(QStringLiteral("[^hHmaApP]*s+"));
    // The separator before the seconds goes with them: "HH:mm:ss" becomes "HH:mm", and "h:mm:ss
    // AP" becomes "h:mm AP".
    const QString time = locale.timeFormat(QLocale::ShortFormat).remove(seconds);
    // The date is taken after conversion to local time, so near midnight it can differ from the
    // stored one.
    return abbreviatedDate(local.date(), locale) + QLatin1Char(' ') +
           locale.toString(local.time(), time);
}
