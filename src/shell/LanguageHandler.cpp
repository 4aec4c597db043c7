/*
 * Keeps translation tables by language code and answers lookups from the one in use. Table files
 * are only listed at first; hasTableLocked reads one when its code is first asked for and moves it
 * from the unread files to the tables. setLanguage picks a table under the mutex and then, with
 * the mutex released, announces the switch on the object's own thread, where QML engines are
 * retranslated before languageChanged goes out. Lookups may come from other threads, so the
 * tables, the current table and the code are touched under the mutex once the object is shared.
 */
#include "LanguageHandler.h"

#include "core/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutexLocker>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTranslator>

namespace {

const QString kEnglish = QStringLiteral("en");

// A function-local static, so it exists whenever it is first asked for. An empty optional means
// the real system languages; an empty list inside it means a system without any.
std::optional<QStringList> &systemLanguagesOverride()
{
    static std::optional<QStringList> languages;
    return languages;
}

// "pt" for "pt-BR", "zh" for "zh-Hans"; split by hand because QLocale maps "no" to "nb".
QString languagePart(const QString &code)
{
    const qsizetype cut = code.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    return cut < 0 ? code : code.left(cut);
}

QHash<QString, QString> tableFiles(const QString &folder)
{
    QHash<QString, QString> files;
    const QDir dir(folder);
    // The five characters cut off are ".json", so "de.json" is filed under "de".
    for (const QString &fileName : dir.entryList({QStringLiteral("*.json")}, QDir::Files))
        files.insert(fileName.chopped(5), dir.filePath(fileName));
    return files;
}

// The table in path, or nothing when it can't be read or is not a JSON object.
std::optional<LanguageHandler::Table> readTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return std::nullopt;
    LanguageHandler::Table table;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Entries with a value other than a string are skipped; the rest of the table still
        // counts.
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    }
    return table;
}

} // namespace

// Answers qsTr and tr from the handler's table; the context is ignored because texts are
// keyed by their English text alone.
class LanguageHandler::Translator : public QTranslator {
public:
    explicit Translator(const LanguageHandler *handler) : m_handler(handler) {}
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        // A null string tells Qt that there is no translation, and it then shows the source text.
        return m_handler->translationOrNull(QString::fromUtf8(sourceText));
    }
    // No catalogue is loaded into the base class, which would therefore report itself empty.
    bool isEmpty() const override { return false; }

private:
    const LanguageHandler *m_handler;
};

LanguageHandler::LanguageHandler(Tables tables, QObject *parent)
    : QObject(parent), m_tables(std::move(tables))
{
    // Without an English table this is an empty one, and lookups then return the English text they
    // were given.
    m_current = std::make_shared<const Table>(m_tables.value(kEnglish));
    m_language = kEnglish;
}

LanguageHandler::LanguageHandler(const QString &tableFolder, QObject *parent)
    : QObject(parent), m_unreadTables(tableFiles(tableFolder))
{
    hasTableLocked(kEnglish); // not shared yet: nobody else holds the lock
    m_current = std::make_shared<const Table>(m_tables.value(kEnglish));
    m_language = kEnglish;
}

LanguageHandler::~LanguageHandler()
{
    // The static application object may be gone by now, and there is nothing left to remove the
    // translator from.
    if (m_translator && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_translator.get());
}

LanguageHandler &LanguageHandler::shared()
{
    static LanguageHandler *instance = [] {
        auto *handler = new LanguageHandler(shippedTableFolder());
        if (auto *app = QCoreApplication::instance()) {
            // The first caller may be on another thread. Moving the handler makes its queued
            // announcements run on the application's thread.
            handler->moveToThread(app->thread());
            handler->m_translator = std::make_unique<Translator>(handler);
            QCoreApplication::installTranslator(handler->m_translator.get());
        }
        return handler;
    }();
    return *instance;
}

LanguageHandler *LanguageHandler::create(QQmlEngine *engine, QJSEngine *)
{
    LanguageHandler *handler = &shared();
    // The engine would otherwise own the singleton it gets from create and delete the shared
    // handler along with itself.
    QJSEngine::setObjectOwnership(handler, QJSEngine::CppOwnership);
    handler->attachEngine(engine);
    return handler;
}

QString LanguageHandler::localized(const QString &english)
{
    return shared().lookup(english);
}

QString LanguageHandler::shippedTableFolder()
{
    return QStringLiteral(":/qt/qml/Lanternfox/shell/i18n");
}

LanguageHandler::Tables LanguageHandler::loadTables(const QString &folder)
{
    Tables tables;
    const QHash<QString, QString> files = tableFiles(folder);
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (std::optional<Table> table = readTable(it.value()))
            tables.insert(it.key(), std::move(*table));
    }
    return tables;
}

bool LanguageHandler::hasTableLocked(const QString &code)
{
    if (const auto unread = m_unreadTables.constFind(code); unread != m_unreadTables.constEnd()) {
        // The path is copied first because erasing invalidates the iterator. The entry goes even
        // if reading then fails, so a broken file is tried once and its code drops out of
        // localizations().
        const QString path = unread.value();
        m_unreadTables.erase(unread);
        if (std::optional<Table> table = readTable(path))
            m_tables.insert(code, std::move(*table));
    }
    return m_tables.contains(code);
}

void LanguageHandler::setLanguage(const QString &code)
{
    // A language without a table falls back to the system's language, then English.
    const QString fallback = preferredLanguageCode(systemLanguages());
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        // The fallback may come from a file not yet read; if that turns out unreadable, English
        // stands in. With tables "en" and "de", the code "de-AT" fails as a whole and its part
        // "de" is chosen.
        QString chosen = hasTableLocked(fallback) ? fallback : kEnglish;
        if (hasTableLocked(code))
            chosen = code;
        else if (const QString part = languagePart(code); !part.isEmpty() && hasTableLocked(part))
            chosen = part;
        changed = chosen != m_language;
        m_current = std::make_shared<const Table>(m_tables.value(chosen));
        m_language = chosen;
    }
    // Announced with the mutex released, since retranslating and the slots of languageChanged look
    // texts up and lock it again.
    if (changed)
        announceSwitch();
}

QString LanguageHandler::translationOrNull(const QString &english) const
{
    std::shared_ptr<const Table> table;
    {
        QMutexLocker lock(&m_mutex);
        // The copied pointer keeps this table alive if a switch replaces m_current meanwhile, so
        // the search itself needs no lock.
        table = m_current;
    }
    const auto it = table->constFind(english);
    return it == table->constEnd() ? QString() : it.value();
}

QString LanguageHandler::lookup(const QString &english) const
{
    const QString translated = translationOrNull(english);
    return translated.isNull() ? english : translated;
}

QString LanguageHandler::language() const
{
    QMutexLocker lock(&m_mutex);
    return m_language;
}

QStringList LanguageHandler::localizations() const
{
    QMutexLocker lock(&m_mutex);
    // A code is in one of the two maps, read or unread. Sorting matters because hash order is
    // arbitrary and preferredLanguageCode takes the first match.
    QStringList codes = m_tables.keys() + m_unreadTables.keys();
    codes.sort();
    return codes;
}

QString LanguageHandler::preferredLanguageCode(const QStringList &systemLanguages) const
{
    const QStringList available = localizations();
    // Each preference is tried in full before the next one. With tables "en" and "pt-BR", the list
    // "pt-PT", "en" gives "pt-BR": neither "pt-PT" nor "pt" is there, but the language part
    // matches.
    for (const QString &preferred : systemLanguages) {
        if (available.contains(preferred))
            return preferred;
        const QString part = languagePart(preferred);
        if (available.contains(part))
            return part;
        for (const QString &localization : available) {
            if (languagePart(localization) == part)
                return localization;
        }
    }
    return kEnglish;
}

QStringList LanguageHandler::systemLanguages()
{
    const std::optional<QStringList> &forced = systemLanguagesOverride();
    return forced ? *forced : QLocale::system().uiLanguages();
}

QString LanguageHandler::preferredSystemLanguageCode()
{
    return shared().preferredLanguageCode(systemLanguages());
}

void LanguageHandler::attachEngine(QQmlEngine *engine)
{
    if (!engine)
        return;
    for (const QPointer<QQmlEngine> &known : std::as_const(m_engines)) {
        if (known == engine)
            return;
    }
    m_engines.append(engine);
}

void LanguageHandler::announceSwitch()
{
    // Views live on the main thread; a switch from elsewhere is announced there.
    if (QThread::currentThread() != thread()) {
        // The queued call enters this method again on the right thread and then passes the check.
        // With the handler as context, it is dropped if the handler is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { announceSwitch(); }, Qt::QueuedConnection);
        return;
    }
    retranslateEngines();
    emit languageChanged();
}

void LanguageHandler::retranslateEngines()
{
    // A set, because one engine can be found through several windows and be attached as well, yet
    // should be retranslated once.
    QSet<QQmlEngine *> engines;
    // Pointers to engines deleted since have become null and equal a default-made one.
    m_engines.removeAll(QPointer<QQmlEngine>());
    for (const QPointer<QQmlEngine> &engine : std::as_const(m_engines))
        engines.insert(engine.data());
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (auto *view = qobject_cast<QQuickView *>(window))
                engines.insert(view->engine());
            if (QQmlEngine *engine = qmlEngine(window))
                engines.insert(engine);
            // A window created in C++ may have no engine of its own, so the items directly under
            // its content item are asked for theirs.
            if (auto *quickWindow = qobject_cast<QQuickWindow *>(window)) {
                for (QQuickItem *child : quickWindow->contentItem()->childItems()) {
                    if (QQmlEngine *engine = qmlEngine(child))
                        engines.insert(engine);
                }
            }
        }
    }
    engines.remove(nullptr);
    for (QQmlEngine *engine : std::as_const(engines))
        engine->retranslate();
}

QVariantList LanguageHandler::languageRows() const
{
    QVariantList rows;
    for (const Language &row : languages()) {
        rows.append(QVariantMap{{QStringLiteral("id"), row.id.toString(QUuid::WithoutBraces)},
                                {QStringLiteral("flag"), row.flag},
                                {QStringLiteral("name"), row.name},
                                {QStringLiteral("code"), row.code}});
    }
    return rows;
}

void LanguageHandler::setTablesForTesting(Tables tables)
{
    {
        QMutexLocker lock(&m_mutex);
        m_tables = std::move(tables);
        // Otherwise files not yet read could still supply languages that the given tables leave
        // out.
        m_unreadTables.clear();
        m_current = std::make_shared<const Table>(m_tables.value(kEnglish));
        m_language = kEnglish;
    }
    announceSwitch();
}

void LanguageHandler::setSystemLanguagesForTesting(std::optional<QStringList> languages)
{
    systemLanguagesOverride() = std::move(languages);
}

void LanguageHandler::resetForTesting()
{
    systemLanguagesOverride().reset();
    shared().setTablesForTesting(loadTables(shippedTableFolder()));
}
