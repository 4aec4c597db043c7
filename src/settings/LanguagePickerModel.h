#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The interface languages the picker shows for its search text, in the list's order, with
// the current language marked. Choosing one switches the interface and stores its code.
// Main thread only.
class LanguagePickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // As typed: not trimmed, so spaces are an ordinary search.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The stored language code the current row is worked out from.
    Q_PROPERTY(QString currentCode READ currentCode WRITE setCurrentCode NOTIFY currentCodeChanged)
    // The English name of the current language, shown as stored.
    Q_PROPERTY(QString currentName READ currentName NOTIFY currentCodeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        FlagRole = Qt::UserRole + 1, // the flag emoji
        NameRole,                    // the English name
        CodeRole,                    // the code stored and given to the language handler
        SelectedRole,                // whether this is the current language
    };
    Q_ENUM(Role)

    explicit LanguagePickerModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString currentCode() const { return m_currentCode; }
    void setCurrentCode(const QString &code);
    QString currentName() const;
    int count() const { return int(m_rows.size()); }

    // Switches the language handler to code, then stores it as the user's language; emits
    // chosen() last, so the picker closes after both.
    Q_INVOKABLE void choose(const QString &code);

    // Positions in languages() whose name or code contains search, case-insensitively; all
    // of them for an empty search.
    static QList<int> matchingRows(const QString &search);
    // Position in languages() of the first row with exactly that code, else 0.
    static int currentRow(const QString &code);

signals:
    void searchTextChanged();
    void currentCodeChanged();
    void countChanged();
    void chosen(const QString &code);

private:
    void refilter();

    QString m_searchText;
    QString m_currentCode;
    QList<int> m_rows;
};
