#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;
class QTranslator;

// The interface language. Every user-visible text is looked up by its English text in the
// table of the language in use; a text without an entry is shown in English.
//
// How views and code look a text up:
// - QML: qsTr with the English text as a literal, and also for texts known only at run
//   time: qsTr(alertTitle).
//   The shared handler installs a translator that answers qsTr from its tables (the context
//   is ignored), and a switch retranslates every QML engine that shows a window or that
//   uses this singleton, so every visible binding with qsTr updates at once.
// - C++: LanguageHandler::localized(QStringLiteral(...)) with the English text, from any
//   thread.
// The tables are JSON objects {"English text": "translation"}, one file per language code
// in src/shell/i18n/ ("en.json", "de.json"). Every new user-visible text goes into both.
class LanguageHandler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The code of the table in use ("en", "de", ...).
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    // The picker's 33 rows, each {id, flag, name, code}.
    Q_PROPERTY(QVariantList languages READ languageRows CONSTANT)
public:
    using Table = QHash<QString, QString>;
    using Tables = QHash<QString, Table>; // by localisation code

    static LanguageHandler &shared();
    static LanguageHandler *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    // The translation of english in the language in use, or english itself.
    static QString localized(const QString &english);

    explicit LanguageHandler(Tables tables, QObject *parent = nullptr);
    // The tables of folder, each read when first put in use: a start reads only its own.
    explicit LanguageHandler(const QString &tableFolder, QObject *parent = nullptr);
    ~LanguageHandler() override;

    // Reads every "<code>.json" in folder; unreadable files are skipped.
    static Tables loadTables(const QString &folder);
    static QString shippedTableFolder();

    // Uses the table for code, else for its language part ("pt" for "pt-BR"), else the
    // system's preferred language that has one, else English.
    Q_INVOKABLE void setLanguage(const QString &code);
    QString lookup(const QString &english) const;
    QString language() const;
    QStringList localizations() const;

    // The localisation that best fits the given preferred languages, in their order: the
    // identifier itself, then its language part, then a localisation with the same language
    // part; "en" when none fits.
    QString preferredLanguageCode(const QStringList &systemLanguages) const;
    // The same for the system's preferred languages and the shipped tables.
    static QString preferredSystemLanguageCode();
    // The system's preferred languages, in its order ("de-AT", "en", ...).
    static QStringList systemLanguages();

    // An engine to retranslate on every switch (engines of shown Quick windows are found
    // without this).
    void attachEngine(QQmlEngine *engine);

    // Tests: other tables for the shared handler (English in use again), a fixed list of
    // system languages, and the shipped state back.
    void setTablesForTesting(Tables tables);
    static void setSystemLanguagesForTesting(std::optional<QStringList> languages);
    static void resetForTesting();

signals:
    void languageChanged();

private:
    QVariantList languageRows() const;
    // The entry for english, or a null string when the table has none.
    QString translationOrNull(const QString &english) const;
    // With the lock held: whether there is a table for code, reading it if it is unread.
    bool hasTableLocked(const QString &code);
    void announceSwitch();
    void retranslateEngines();

    class Translator;
    friend class Translator;

    mutable QMutex m_mutex;
    Tables m_tables;
    QHash<QString, QString> m_unreadTables; // files by code
    std::shared_ptr<const Table> m_current;
    QString m_language;
    QList<QPointer<QQmlEngine>> m_engines;
    std::unique_ptr<QTranslator> m_translator;
};
