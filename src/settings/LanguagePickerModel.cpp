/*
 * Presents the languages to QML as a filtered list that holds only row positions in m_rows, so
 * data() goes from view row to position to language. A new search text works the positions out
 * again and resets the model, while a new current code leaves them alone and refreshes only the
 * selection mark. choose() does not set the current code itself: the mark moves once
 * setCurrentCode() is called.
 */
#include "LanguagePickerModel.h"

#include "core/Language.h"
#include "shell/LanguageHandler.h"
#include "shell/MainViewModel.h"

LanguagePickerModel::LanguagePickerModel(QObject *parent) : QAbstractListModel(parent)
{
    m_rows = matchingRows(QString());
}

int LanguagePickerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LanguagePickerModel::data(const QModelIndex &index, int role) const
{
    // An index from before a reset may point past the shorter list; it is turned away here, before
    // m_rows.at() would assert.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = m_rows.at(index.row());
    const Language &language = languages().at(row);
    switch (role) {
    case FlagRole:
        return language.flag;
    case NameRole:
    case Qt::DisplayRole:
        return language.name;
    case CodeRole:
        return language.code;
    case SelectedRole:
        // Positions are compared, not codes: for an unknown code currentRow() gives 0, so the
        // first language is marked and agrees with currentName().
        return row == currentRow(m_currentCode);
    default:
        return {};
    }
}

QHash<int, QByteArray> LanguagePickerModel::roleNames() const
{
    return {
        {FlagRole, "flag"}, {NameRole, "name"}, {CodeRole, "code"}, {SelectedRole, "isSelected"}};
}

void LanguagePickerModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    // Stored first, as refilter() reads it.
    m_searchText = text;
    refilter();
    emit searchTextChanged();
}

void LanguagePickerModel::setCurrentCode(const QString &code)
{
    if (m_currentCode == code)
        return;
    m_currentCode = code;
    // The old and the new marked row both change and neither position is kept, so the whole range
    // is announced: rows 0 to 2 for three rows. An empty list has no valid last index.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {SelectedRole});
    emit currentCodeChanged();
}

QString LanguagePickerModel::currentName() const
{
    // Needs at least one language: position 0 is the fallback for an unknown code.
    return languages().at(currentRow(m_currentCode)).name;
}

void LanguagePickerModel::choose(const QString &code)
{
    LanguageHandler::shared().setLanguage(code);
    MainViewModel::shared().preferences()->setUserLanguageCode(code);
    emit chosen(code);
}

QList<int> LanguagePickerModel::matchingRows(const QString &search)
{
    QList<int> rows;
    const QList<Language> &all = languages();
    for (int row = 0; row < all.size(); ++row) {
        const Language &language = all.at(row);
        // Matches anywhere in the text, so "en" finds "French" by its name.
        if (search.isEmpty() || language.name.contains(search, Qt::CaseInsensitive) ||
            language.code.contains(search, Qt::CaseInsensitive))
            rows.append(row);
    }
    return rows;
}

int LanguagePickerModel::currentRow(const QString &code)
{
    const QList<Language> &all = languages();
    for (int row = 0; row < all.size(); ++row) {
        if (all.at(row).code == code)
            return row;
    }
    return 0;
}

void LanguagePickerModel::refilter()
{
    const QList<int> rows = matchingRows(m_searchText);
    // Without a reset the view keeps its rows and scroll position when more typing excludes
    // nothing further.
    if (rows == m_rows)
        return;
    // Taken before the swap, as count() reads m_rows. Two searches with three different hits each
    // reset the model but send no countChanged().
    const int before = count();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (count() != before)
        emit countChanged();
}
