/*
 * Tests the lookup of shown texts by their English wording: how a language code finds its table,
 * how it falls back through the system's languages to English, how a switch reaches other threads
 * and live QML, and how tables are read from a folder. A second part scans the program's own QML
 * and C++ sources with regular expressions and requires an entry in the shipped tables for the
 * literal texts it finds, apart from a short list of exceptions. The scanner is first tried on
 * small made-up sources. Several tests change the shared handler and the injected system
 * languages, so cleanup() follows each test.
 */
#include "TestEnvironment.h"

#include "QmlTestHost.h"
#include "Screenshot.h"
#include "core/Language.h"
#include "shell/LanguageHandler.h"

#include <QApplication>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

namespace {

// English is empty because the keys are the English texts and a text without an entry is returned
// as it is. Spanish has a general and a Mexican table with different words, which shows whether
// the exact code or just its language part was used.
LanguageHandler::Tables smallTables()
{
    return {{"en", {}},
            {"pt", {{"Archived", "Arquivado"}}},
            {"es", {{"Archived", "Archivado"}}},
            {"es-MX", {{"Archived", "Archivado (MX)"}}},
            {"de", {{"Archived", "Archiviert"}, {"Hello %1", "Hallo %1"}}}};
}

// A file that cannot be opened reads as empty, so a scan finds no texts in it and goes on.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Undoes the escapes a string literal may hold in QML or C++ source.
QString unescape(const QString &literal)
{
    QString out;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        QChar c = literal.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c == QLatin1Char('\\') && i + 1 < literal.size()) {
            // Moving past the escaped character matters for a doubled backslash: its second half
            // must not be taken as the start of the next escape.
            const QChar next = literal.at(++i);
            // Apart from n and t, an escape stands for the character itself, so \" gives a plain
            // quote.
            c = next == QLatin1Char('n')   ? QChar('\n')
                : next == QLatin1Char('t') ? QChar('\t')
                                           : next;
        }
        out += c;
    }
    return out;
}

// Drops whole-line comments, whose examples are not texts of the program.
QString withoutCommentLines(const QString &source)
{
    QStringList kept;
    for (const QString &line : source.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // Whole lines go, including lines that begin with a star, as the inner lines of a block
        // comment often do. A comment that follows code on the same line stays.
        if (!trimmed.startsWith(QLatin1String("//")) && !trimmed.startsWith(QLatin1Char('*')) &&
            !trimmed.startsWith(QLatin1String("/*")))
            kept.append(line);
    }
    return kept.join(QLatin1Char('\n'));
}

// The text between the parenthesis at `open` and the one that closes it, string and character
// literals skipped whole.
QString argumentsAt(const QString &source, qsizetype open)
{
    // The parenthesis at open is already counted, so the scan starts behind it at depth 1 and ends
    // when the depth is back to 0.
    int depth = 1;
    qsizetype i = open + 1;
    for (; i < source.size() && depth > 0; ++i) {
        const QChar c = source.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Runs to the matching quote, stepping over the character after each backslash so that
            // \" does not end the literal. A parenthesis inside, as in "(%1)", therefore does not
            // change the depth.
            for (++i; i < source.size() && source.at(i) != c; ++i) {
                if (source.at(i) == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        }
    }
    // The loop leaves i one past the closing parenthesis. In "f(ab)" open is 1 and i ends at 5, so
    // the length is 5 - 1 - 2 = 2 and the result is "ab".
    return source.mid(open + 1, i - open - 2);
}

// Every literal text the views pass to qsTr and the code to LanguageHandler::localized,
// tr or QCoreApplication::translate (all answered from the tables), and every text the code
// hands to a view in English for it to look up: marked with QT_TR_NOOP, kept in a string
// constant or assigned to a name for a shown text (…Text, …Title, …Message, …Notice),
// whatever its type, so that a bare C string is seen too; every literal with words handed to
// a path that shows it (the application's alert, an error or message field, a message box,
// the store's stop message); and every literal a view gives a text property (text, title,
// subtitle, message, …Title, …Text, …Message, …Label). Adjacent literals count as one text.
QStringList literalTexts(const QString &root)
{
    // Captures what stands between the quotes with its escapes still in place. An escaped pair is
    // matched as a unit, so an escaped quote does not end the text.
    const QString literal = QStringLiteral("\"((?:\\\\.|[^\"\\\\])*)\"");
    // The outer group captures a whole run of adjacent literals. The group inside it keeps only
    // its last repetition, which is why joined() cuts the run into pieces again.
    const QString literals = QStringLiteral("((?:") + literal + QStringLiteral("\\s*)+)");
    // Optional and without a capture of its own, so a wrapped and a bare literal both leave the
    // run in group 1.
    const QString wrapper = QStringLiteral(
        "(?:QStringLiteral\\(\\s*|QLatin1String\\(\\s*|QString::fromUtf8\\(\\s*|u8?)?");
    // Double-quoted text lands in group 1 and single-quoted text in group 2; the code that reads
    // the match has to try both.
    const QRegularExpression qmlCall(
        QStringLiteral("qsTr\\(\\s*(?:\"((?:\\\\.|[^\"\\\\])*)\"|'((?:\\\\.|[^'\\\\])*)')"));
    // The literal must be the whole value, followed by a line end, a semicolon or a closing brace,
    // so text: "A " + name is passed over. The multiline option lets ^ and $ match at each line.
    const QRegularExpression qmlProperty(
        QStringLiteral(
            "(?:^|[{;\\s])(?:text|title|subtitle|message|placeholderText|\\w*Title|\\w*Text|"
            "\\w*Message|\\w*Label)\\s*:\\s*(?:\"((?:\\\\.|[^\"\\\\])*)\"|'((?:\\\\.|[^'\\\\])*)')"
            "\\s*(?:$|[;}])"),
        QRegularExpression::MultilineOption);
    // For translate() the first argument, the context, is matched without a capture, so group 1
    // holds the text itself. A call with a variable, such as localized(text), does not match.
    const QRegularExpression cppCall(
        QStringLiteral("(?:\\blocalized\\(\\s*(?:QStringLiteral\\(\\s*|QString::fromUtf8\\(\\s*|u)?"
                       "|\\btr\\(\\s*|\\bQT_TR_NOOP\\(\\s*"
                       "|\\btranslate\\(\\s*\"(?:\\\\.|[^\"\\\\])*\"\\s*,\\s*)") +
        literal);
    // The name has to end in Text, Title or Message, with optional brackets for an array:
    // failureText and noteMessage[] match, uploadPath does not.
    const QRegularExpression constant(
        QStringLiteral(
            "\\b(?:const\\s+char\\s*\\*\\s*(?:const\\s+)?|(?:const|constexpr)\\s+char\\s+"
            "|QString\\s+|QLatin1String\\s+|QStringView\\s+)"
            "\\w*(?:Text|Title|Message)\\s*(?:\\[\\s*\\])?\\s*=\\s*") +
        wrapper + literals);
    // After the equals sign only space, a wrapper or a quote may follow, so a comparison with ==
    // does not match.
    const QRegularExpression assigned(
        QStringLiteral("(?:\\.|->|\\b)\\w*(?:Message|message|Title|title|Text|text|Notice|notice)"
                       "\\s*=\\s*") +
        wrapper + literals);
    // Calls whose arguments the user sees: the alert, error and message fields, message boxes.
    const QRegularExpression sink(QStringLiteral(
        "(?:\\b(?:showAlert|presentAlert|setAlertTitle|setAlertMsg|showError|failUnresolved|"
        "systemError|failure|set\\w*Error\\w*|set\\w*Message|set\\w*Notice)|QMessageBox::(?:"
        "critical|warning|information|question)|\\bnew\\s+QMessageBox|\\bQMessageBox\\s+\\w+)"
        "\\s*\\("));
    // Takes the context out of translate() calls found among the arguments; it would otherwise be
    // listed as a text the user sees.
    const QRegularExpression translateContext(QStringLiteral("\\btranslate\\(\\s*") + literal +
                                              QStringLiteral("\\s*,"));
    const QRegularExpression run(literals);
    const QRegularExpression piece(literal);
    // Two Latin letters in a row count as words, which leaves out empty literals and pure formats
    // such as "(%1)".
    const QRegularExpression words(QStringLiteral("[A-Za-z]{2}"));
    // Joins a run of literals as the compiler would: "Not " and "here." become "Not here.".
    const auto joined = [&](const QString &pieces) {
        QString text;
        for (const auto &p : piece.globalMatch(pieces))
            text += unescape(p.captured(1));
        return text;
    };
    QStringList texts;
    // The address of the pattern decides how its captures are read, so scan() must be given the
    // very objects declared above. A copy would be handled like a plain call pattern.
    const auto scan = [&](const QString &folder, const QStringList &filters,
                          const QRegularExpression &pattern) {
        QDirIterator it(folder, filters, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = withoutCommentLines(readText(it.next()));
            for (const auto &m : pattern.globalMatch(source)) {
                if (&pattern == &sink) {
                    // The sink pattern ends with the opening parenthesis, so the last matched
                    // character is the place argumentsAt() starts from.
                    QString arguments = argumentsAt(source, m.capturedEnd() - 1);
                    arguments.replace(translateContext, QStringLiteral("translate("));
                    // Every literal in the arguments is looked at, however deeply nested, so one
                    // alert call can give both its title and its message.
                    for (const auto &r : run.globalMatch(arguments)) {
                        const QString text = joined(r.captured(1));
                        if (text.contains(words))
                            texts.append(text);
                    }
                    continue;
                }
                if (&pattern == &constant || &pattern == &assigned) {
                    texts.append(joined(m.captured(1)));
                    continue;
                }
                // A group that took no part in the match gives a null string, which differs from
                // an empty one. So null in group 1 means that the single-quoted form in group 2
                // matched.
                const QString found = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
                // Property values need words to count, which drops message: "" and bare symbols.
                // Texts passed to a translating call count whatever they hold.
                if (&pattern != &qmlProperty || found.contains(words))
                    texts.append(unescape(found));
            }
        }
    };
    scan(root + "/src", {"*.qml"}, qmlCall);
    scan(root + "/src", {"*.qml"}, qmlProperty);
    scan(root + "/src", {"*.cpp", "*.h"}, cppCall);
    scan(root + "/src", {"*.cpp", "*.h"}, constant);
    scan(root + "/src", {"*.cpp", "*.h"}, assigned);
    scan(root + "/src", {"*.cpp", "*.h"}, sink);
    // One text can be found twice: a declaration like QString alertMessage = ... matches both the
    // constant and the assignment pattern.
    texts.removeDuplicates();
    return texts;
}

} // namespace

class TestLanguageHandler : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }
    // The shared handler and the injected system languages are static and last longer than one
    // test, so this runs after each test, also after a failed one.
    void cleanup() { LanguageHandler::resetForTesting(); }

    void looksTextsUpByTheirEnglishText()
    {
        LanguageHandler handler(smallTables());
        QCOMPARE(handler.lookup("Archived"), QStringLiteral("Archived")); // English at start
        handler.setLanguage("de");
        QCOMPARE(handler.lookup("Archived"), QStringLiteral("Archiviert"));
        // The key holds the placeholder, so the lookup comes first and the value is filled in
        // afterwards. Filled in earlier, "Hello Ada" would match no entry.
        QCOMPARE(handler.lookup("Hello %1").arg("Ada"), QStringLiteral("Hallo Ada"));
        QCOMPARE(handler.lookup("Not in any table"), QStringLiteral("Not in any table"));
        QCOMPARE(handler.lookup(""), QString(""));
    }

    void choosesTheTableWithFallbacks_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("archived");
        // There is no table for pt-BR, so the part before the region, pt, is tried next.
        QTest::newRow("language part") << "pt-BR"
                                       << "pt"
                                       << "Arquivado";
        QTest::newRow("underscore") << "pt_BR"
                                    << "pt"
                                    << "Arquivado";
        QTest::newRow("exact code wins") << "es-MX"
                                         << "es-MX"
                                         << "Archivado (MX)";
        // The Mexican table is not taken for Spain; the general Spanish one is.
        QTest::newRow("other region") << "es-ES"
                                      << "es"
                                      << "Archivado";
        QTest::newRow("en-US") << "en-US"
                               << "en"
                               << "Archived";
        // Neither zh-Hans nor zh has a table here, so the system's list decides, which the test
        // fixes to en-US.
        QTest::newRow("unknown") << "zh-Hans"
                                 << "en"
                                 << "Archived";
        QTest::newRow("empty") << ""
                               << "en"
                               << "Archived";
    }

    void choosesTheTableWithFallbacks()
    {
        QFETCH(QString, code);
        QFETCH(QString, language);
        QFETCH(QString, archived);
        // Without this the machine's own language could decide the rows whose code has no table.
        LanguageHandler::setSystemLanguagesForTesting(QStringList{"en-US"});
        LanguageHandler handler(smallTables());
        // Starting from German shows that a result of "en" comes from the second call and is not
        // just the state at the start.
        handler.setLanguage("de"); // something else in use before
        handler.setLanguage(code);
        QCOMPARE(handler.language(), language);
        QCOMPARE(handler.lookup("Archived"), archived);
    }

    // A language without a table falls back to the system's language, then English.
    void languageWithoutATableFallsBackToTheSystems_data()
    {
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("expected");
        QTest::newRow("system has a table") << QStringList{"de-AT", "en"} << "de";
        // French has no table, so the next system language is tried, and es-ES falls to es.
        QTest::newRow("second system language") << QStringList{"fr", "es-ES"} << "es";
        QTest::newRow("none has a table") << QStringList{"fr", "it"} << "en";
    }
    void languageWithoutATableFallsBackToTheSystems()
    {
        QFETCH(QStringList, system);
        QFETCH(QString, expected);
        LanguageHandler::setSystemLanguagesForTesting(system);
        LanguageHandler handler(smallTables());
        handler.setLanguage("zh-Hans");
        QCOMPARE(handler.language(), expected);
        // In the first row the system prefers German, and English still holds: the system's list
        // is used when the chosen code has no table, not when it has one.
        handler.setLanguage("en"); // English chosen stays English
        QCOMPARE(handler.language(), QStringLiteral("en"));
    }

    void prefersTheSystemLanguages_data()
    {
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("expected");
        QTest::newRow("region falls to language") << QStringList{"de-AT", "en"} << "de";
        QTest::newRow("exact") << QStringList{"es-MX", "es"} << "es-MX";
        QTest::newRow("same language, other region") << QStringList{"pt-PT"} << "pt";
        // fr-CA fits nothing. For zh-Hant-TW there is no exact or shorter table, so zh-Hans is
        // taken because it shares the language part zh.
        QTest::newRow("localisation with the same language part")
            << QStringList{"fr-CA", "zh-Hant-TW"} << "zh-Hans";
        // The order of the list wins over the closeness of the match: es-AR falls to es before de,
        // which has a table of its own, is looked at.
        QTest::newRow("first that fits") << QStringList{"fr", "es-AR", "de"} << "es";
        QTest::newRow("nothing fits") << QStringList{"fr", "it"} << "en";
        QTest::newRow("C locale") << QStringList{"C"} << "en";
        QTest::newRow("no languages") << QStringList{} << "en";
    }

    void prefersTheSystemLanguages()
    {
        QFETCH(QStringList, system);
        QFETCH(QString, expected);
        LanguageHandler::Tables tables = smallTables();
        // An empty table is enough, since the choice depends on which codes are present, not on
        // their entries.
        tables.insert("zh-Hans", {});
        LanguageHandler handler(tables);
        QCOMPARE(handler.preferredLanguageCode(system), expected);

        // The static form asks the system, here the injected list, about the shared tables.
        LanguageHandler::shared().setTablesForTesting(tables);
        LanguageHandler::setSystemLanguagesForTesting(system);
        QCOMPARE(LanguageHandler::preferredSystemLanguageCode(), expected);
    }

    void listsTheLanguagesInThePickersOrder()
    {
        const QStringList codes = {
            "en-US", "ar", "ca", "zh-Hans", "zh-Hant", "hr", "cs", "da", "nl", "fi",    "fr",
            "fr-CA", "de", "el", "hu",      "it",      "ja", "ko", "no", "pl", "pt-BR", "pt-PT",
            "ro",    "ru", "sk", "es-MX",   "es-ES",   "sv", "tr", "uk", "vi", "id",    "he"};
        const QList<Language> &list = languages();
        QCOMPARE(list.size(), 33);
        QStringList seen;
        QSet<QUuid> ids;
        for (const Language &row : list) {
            seen.append(row.code);
            ids.insert(row.id);
            QCOMPARE(row.flag.size(), 4); // two regional indicators, two UTF-16 units each
        }
        QCOMPARE(seen, codes);
        // A set drops duplicates, so 33 ids in it mean that each row has its own.
        QCOMPARE(ids.size(), 33);
        QCOMPARE(list.first().name, QStringLiteral("English (US)"));
        QCOMPARE(list.first().flag, QStringLiteral("\U0001F1FA\U0001F1F8"));
        QCOMPARE(list.at(2).name, QStringLiteral("Catalan"));
        // The flag belongs to a country, not to a language: Catalan is listed with the flag of
        // Spain.
        QCOMPARE(list.at(2).flag, flagEmoji("ES"));
        QCOMPARE(list.at(20).name, QStringLiteral("Portuguese (Brazil)"));
        QCOMPARE(list.last().name, QStringLiteral("Hebrew"));
        // The same address shows that the list is not rebuilt on each call, which would give the
        // rows new ids if these are made at random.
        QCOMPARE(&languages(), &list); // built once
        QCOMPARE(list.first().id, languages().first().id);

        // The property hands the rows to QML as maps in the same order as the list, so index 12 is
        // German in both.
        const QVariantList rows = LanguageHandler::shared().property("languages").toList();
        QCOMPARE(rows.size(), 33);
        QCOMPARE(rows.at(12).toMap().value("name").toString(), QStringLiteral("German"));
        QCOMPARE(rows.at(12).toMap().value("code").toString(), QStringLiteral("de"));
    }

    void aSwitchReachesEveryThread()
    {
        LanguageHandler &handler = LanguageHandler::shared();
        handler.setTablesForTesting(smallTables());
        QSignalSpy changed(&handler, &LanguageHandler::languageChanged);

        // Switched on a worker: lookups there see it at once, the signal comes on the main thread.
        QString seenOnWorker;
        QThread *worker = QThread::create([&] {
            handler.setLanguage("de");
            seenOnWorker = LanguageHandler::localized("Archived");
        });
        worker->start();
        // Waiting until the thread has finished makes it sound to read seenOnWorker here without a
        // lock.
        worker->wait();
        delete worker;
        QCOMPARE(seenOnWorker, QStringLiteral("Archiviert"));
        // wait() does not run the main thread's event loop, so a signal queued from the worker can
        // arrive only while QTRY_COMPARE processes events.
        QTRY_COMPARE(changed.size(), 1);

        // The other direction: the switch is made on the main thread and a new worker has to see
        // it. pt-BR is answered from the pt table.
        handler.setLanguage("pt-BR");
        QString seenAfter;
        worker = QThread::create([&] { seenAfter = LanguageHandler::localized("Archived"); });
        worker->start();
        worker->wait();
        delete worker;
        QCOMPARE(seenAfter, QStringLiteral("Arquivado"));
    }

    void aSwitchUpdatesVisibleQmlTexts()
    {
        LanguageHandler &handler = LanguageHandler::shared();
        // The small tables go in before the QML is loaded, so its texts are first evaluated
        // against them in English.
        handler.setTablesForTesting(smallTables());
        TestSupport::QmlTestHost host;
        // No use of the singleton here: the engine is found through its shown window.
        QQuickItem *root = host.loadText(
            "import QtQuick\n"
            "Rectangle {\n"
            "    color: 'white'\n"
            "    property string runtimeText: 'Archived'\n"
            "    Column {\n"
            "        Text { objectName: 'fixed'; text: qsTr('Archived') }\n"
            "        Text { objectName: 'runtime'; text: qsTr(parent.parent.runtimeText) }\n"
            "        Text { objectName: 'format'; text: qsTr('Hello %1').arg('Ada') }\n"
            "    }\n"
            "}\n",
            QSize(200, 80));
        // root is null when the QML does not load; the host's error text then names the cause.
        QVERIFY2(root, qPrintable(host.lastError()));
        // Reads the property afresh on each call, so it shows the value that the binding holds at
        // that moment.
        const auto text = [&](const char *name) {
            return host.find<QQuickItem>(name)->property("text").toString();
        };
        QCOMPARE(text("fixed"), QStringLiteral("Archived"));

        // The checks follow with no event loop in between, so setLanguage() has to bring the QML
        // texts up to date before it returns.
        handler.setLanguage("de");
        QCOMPARE(text("fixed"), QStringLiteral("Archiviert"));
        // This text comes from a property, not from a literal in the qsTr() call, and is still
        // looked up by its value at run time.
        QCOMPARE(text("runtime"), QStringLiteral("Archiviert"));
        // The whole binding is evaluated again, with arg() as well, so the name is put into the
        // German format.
        QCOMPARE(text("format"), QStringLiteral("Hallo Ada"));
        TestSupport::saveScreenshot(host.window(), "language_switch_de");

        // The way back matters too: the English table has no entries, so each text has to return
        // to its key.
        handler.setLanguage("en-US");
        QCOMPARE(text("fixed"), QStringLiteral("Archived"));
        QCOMPARE(text("format"), QStringLiteral("Hello Ada"));
    }

    void theSingletonsLanguageIsBindable()
    {
        LanguageHandler &handler = LanguageHandler::shared();
        handler.setTablesForTesting(smallTables());
        TestSupport::QmlTestHost host;
        QQuickItem *root =
            host.loadText("import QtQuick\nimport Lanternfox\n"
                          "Item { property string code: LanguageHandler.language }\n");
        QVERIFY2(root, qPrintable(host.lastError()));
        QCOMPARE(root->property("code").toString(), QStringLiteral("en"));
        handler.setLanguage("pt-BR");
        // The property names the table in use, pt, and not the code that was asked for, pt-BR.
        QCOMPARE(root->property("code").toString(), QStringLiteral("pt"));
    }

    void readsTablesFromAFolder()
    {
        QTemporaryDir dir;
        // QVERIFY returns from the lambda alone when the file cannot be opened; the test is marked
        // as failed but goes on with the next line.
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        // The number under "Count" is not a text, so that entry is left out while the rest of the
        // table is kept.
        write("de.json", "{\"Archived\": \"Archiviert\", \"Count\": 3}");
        // A file that does not parse gives no table at all, not an empty one, so "fr" is missing
        // from the keys.
        write("fr.json", "not json");
        write("notes.txt", "{}");
        const LanguageHandler::Tables tables = LanguageHandler::loadTables(dir.path());
        QCOMPARE(tables.keys(), QStringList{"de"});
        QCOMPARE(tables.value("de"), (LanguageHandler::Table{{"Archived", "Archiviert"}}));

        // A handler over the folder reads each table as it is first chosen, with the same
        // answers: the unreadable one is no choice.
        LanguageHandler::setSystemLanguagesForTesting(QStringList{"en-US"});
        LanguageHandler handler(dir.path());
        handler.setLanguage("de");
        QCOMPARE(handler.lookup("Archived"), QStringLiteral("Archiviert"));
        // After the failed choice the handler does not stay with German: it falls to the injected
        // system language, en-US, and so to en.
        handler.setLanguage("fr");
        QCOMPARE(handler.language(), QStringLiteral("en"));
        QCOMPARE(handler.lookup("Archived"), QStringLiteral("Archived"));
    }

    void findsTheLiteralTextsOfViewsAndCode()
    {
        QTemporaryDir root;
        // literalTexts() looks below src in the folder it is given, so the made-up files need that
        // level too.
        QDir().mkpath(root.filePath("src/chat"));
        QFile qml(root.filePath("src/chat/View.qml"));
        QVERIFY(qml.open(QIODevice::WriteOnly));
        // Covers both kinds of quotes, escaped quotes and a space after the parenthesis.
        // qsTr(title) passes a name and must give no text.
        qml.write("Text { text: qsTr(\"Say \\\"hi\\\"\") }\n"
                  "Text { text: qsTr('It\\'s') + qsTr(title) + qsTr( \"%1 chats\").arg(n) }\n");
        qml.close();
        QFile cpp(root.filePath("src/chat/Model.cpp"));
        QVERIFY(cpp.open(QIODevice::WriteOnly));
        // Some lines must give nothing: the call with a variable, the comment line, uploadPath and
        // m_reason, whose names do not mark a shown text, and "(%1)", which has no words.
        cpp.write("auto a = LanguageHandler::localized(QStringLiteral(\"Line\\nbreak\"));\n"
                  "auto b = LanguageHandler::localized(text);\n"
                  "// e.g. LanguageHandler::localized(\"Only an example\")\n"
                  "auto c = QCoreApplication::translate(\n    \"Ctx\", \"Saved.\");\n"
                  "auto d = tr(\"Done\");\n"
                  "static constexpr const char *failureText = \"Unable.\";\n"
                  "const char *const stateTitle = \"Title\";\n"
                  "constexpr char noteMessage[] = \"Two \"\n    \"lines\";\n"
                  "inline const QString alertMessage = QStringLiteral(\"Alert.\");\n"
                  "const char *const uploadPath = \"/prod/upload\";\n"
                  "state.showAlert(QStringLiteral(\"Gone\"), \"Not \"\n  \"here.\");\n"
                  "main->showAlert(kTitle, reason.isEmpty() ? x : QStringLiteral(\"(%1)\"));\n"
                  "return Error::systemError(QStringLiteral(\"The \\\"%1\\\" folder.\").arg(f));\n"
                  "setUploadError(QCoreApplication::translate(\"Ctx\", \"Too big.\"));\n"
                  "QMessageBox::critical(nullptr, name, QStringLiteral(\"Stopped.\"));\n"
                  "result.errorMessage = QStringLiteral(\"Refused.\");\n"
                  "m_reason = QStringLiteral(\"a detail for the log\");\n");
        // Closing writes out the buffered bytes; the scan opens the files anew and could otherwise
        // read them short.
        cpp.close();
        QFile card(root.filePath("src/chat/Card.qml"));
        QVERIFY(card.open(QIODevice::WriteOnly));
        // "Move Chat" and "Go" are expected. The icon and objectName values are not shown texts,
        // "A " + name is not a whole literal, and the empty message has no words.
        card.write("Dialog { title: \"Move Chat\"; icon: \"pen\"\n"
                   "    buttonTitle: 'Go'\n    objectName: \"moveDialog\"\n"
                   "    text: \"A \" + name\n    message: \"\" }\n");
        card.close();
        QStringList found = literalTexts(root.path());
        // The scan lists texts pattern by pattern and file by file, so they are sorted before the
        // comparison.
        found.sort();
        QCOMPARE(found, (QStringList{"%1 chats", "Alert.", "Done", "Go", "Gone", "It's",
                                     "Line\nbreak", "Move Chat", "Not here.", "Refused.", "Saved.",
                                     "Say \"hi\"", "Stopped.", "The \"%1\" folder.", "Title",
                                     "Too big.", "Two lines", "Unable."}));
    }

    void theShippedTablesCoverEveryText()
    {
        const LanguageHandler::Tables tables =
            LanguageHandler::loadTables(LanguageHandler::shippedTableFolder());
        QVERIFY(tables.contains("en"));
        QVERIFY(tables.contains("de"));
        const LanguageHandler::Table english = tables.value("en");
        const LanguageHandler::Table german = tables.value("de");
        // English values have to equal their keys, because the key is what a view falls back to
        // when there is no entry.
        for (auto it = english.begin(); it != english.end(); ++it) {
            // The language row's key keeps its stored misspelling; English shows it right.
            if (it.key() == QLatin1String("Langauge"))
                QCOMPARE(it.value(), QStringLiteral("Language"));
            else
                QCOMPARE(it.value(), it.key());
        }
        // Both key lists are sorted so that equality means the same keys, whatever order the
        // tables keep them in. A key missing on either side fails.
        QStringList englishKeys = english.keys();
        QStringList germanKeys = german.keys();
        englishKeys.sort();
        germanKeys.sort();
        QCOMPARE(germanKeys, englishKeys);
        // A value of blanks alone counts as missing, since it would show as an empty label.
        for (auto it = german.begin(); it != german.end(); ++it)
            QVERIFY2(!it.value().trimmed().isEmpty(), qPrintable(it.key()));

        // Counted from the end, en.json is part -1 and src is part -4, so keeping everything up to
        // part -5 leaves the folder that holds src.
        const QString root =
            TestSupport::testSourceFile("../src/shell/i18n/en.json").section('/', 0, -5);
        // Scanning a folder that does not exist just finds no texts, so a wrong root is caught
        // here, where the cause is plain.
        QVERIFY(QFileInfo(root + "/src").isDir());
        // Constants named like shown texts that no view shows: they need no entry.
        const QStringList notShown{
            "TriggerPendingMessage",            // a notification's identifier
            "Unexpected response from server.", // logged; the chat shows its own failure text
            "Pasted Text", // a pasted card's stored title, kept with the chat as it was made
            // Shown as written in every language: the product's names and key hints.
            "Dudava Controls",
            "Mirelo",
            "Ctrl+N",
            "Ctrl+K",
            // Joined with the count (3), which the table holds whole.
            "You can attach up to ",
            " files per message.",
        };
        const QStringList found = literalTexts(root);
        // The missing texts are collected first, so that one failing run names all of them.
        QStringList missing;
        for (const QString &text : found) {
            if (!english.contains(text) && !notShown.contains(text))
                missing.append(text);
        }
        // An exception that the scan no longer finds fails the test, which keeps the list from
        // outliving the texts it was written for.
        for (const QString &text : notShown)
            QVERIFY2(found.contains(text), qPrintable("no longer kept, drop it: " + text));
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no entry in src/shell/i18n for:\n") +
                                               missing.join(QLatin1Char('\n'))));
    }
};

LANTERNFOX_TEST_MAIN(TestLanguageHandler)
#include "tst_LanguageHandler.moc"
