// The code colouring of the artifact output, as runs of (text, colour).
#include "TestEnvironment.h"

#include "artifacts/ArtifactSyntaxHighlighter.h"

#include <QApplication>

using namespace ArtifactSyntaxHighlighter;

namespace {

// Runs as "text:K" pieces joined by "|": K keyword, T type, S string, C comment, N number,
// D default.
QString describe(const QList<Run> &runs)
{
    QStringList out;
    for (const Run &run : runs) {
        QChar kind = '?';
        if (run.color == keywordColor())
            kind = 'K';
        else if (run.color == typeColor())
            kind = 'T';
        else if (run.color == stringColor())
            kind = 'S';
        else if (run.color == commentColor())
            kind = 'C';
        else if (run.color == numberColor())
            kind = 'N';
        else if (run.color == defaultColor())
            kind = 'D';
        out << run.text + ':' + kind;
    }
    return out.join('|');
}

} // namespace

class TestArtifactSyntaxHighlighter : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void wordSets()
    {
        QCOMPARE(keywords("swift").size(), 56);
        QCOMPARE(keywords("javascript").size(), 47);
        QCOMPARE(keywords("tsx"), keywords("javascript"));
        QCOMPARE(keywords("python").size(), 36);
        QCOMPARE(keywords("py"), keywords("python"));
        QCOMPARE(keywords("json").size(), 3);
        QCOMPARE(keywords("text").size(), 23);
        QCOMPARE(keywords("python3"), keywords(""));
        QCOMPARE(types("swift").size(), 35);
        QCOMPARE(types("js").size(), 19);
        QCOMPARE(types("python").size(), 16);
        QVERIFY(types("json").isEmpty());
        QVERIFY(types("").isEmpty());
    }

    // Every set word for word, as the tables of the colouring's rules give them.
    void wordSetsMatchTheirTables_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QStringList>("keywordSet");
        QTest::addColumn<QStringList>("typeSet");
        QTest::newRow("swift")
            << QStringList{"swift"}
            << QStringList{"import",      "let",     "var",     "func",     "struct",   "class",
                           "enum",        "return",  "if",      "else",     "for",      "while",
                           "switch",      "case",    "guard",   "do",       "try",      "catch",
                           "throw",       "throws",  "async",   "await",    "protocol", "extension",
                           "typealias",   "init",    "deinit",  "private",  "public",   "internal",
                           "fileprivate", "open",    "static",  "override", "mutating", "some",
                           "any",         "in",      "where",   "self",     "super",    "nil",
                           "true",        "false",   "break",   "continue", "default",  "defer",
                           "repeat",      "weak",    "unowned", "lazy",     "final",    "inout",
                           "convenience", "required"}
            << QStringList{"String",     "Int",    "Double",   "Float",  "Bool",      "Array",
                           "Dictionary", "Set",    "Optional", "Any",    "AnyObject", "Void",
                           "Never",      "View",   "Text",     "Color",  "CGFloat",   "CGPoint",
                           "CGSize",     "CGRect", "URL",      "Data",   "Date",      "Error",
                           "Result",     "Int8",   "Int16",    "Int32",  "Int64",     "UInt",
                           "UInt8",      "UInt16", "UInt32",   "UInt64", "Character"};
        QTest::newRow("javascript")
            << QStringList{"javascript", "js", "typescript", "ts", "jsx", "tsx"}
            << QStringList{"function", "const",    "let",    "var",        "return",    "if",
                           "else",     "for",      "while",  "class",      "import",    "export",
                           "default",  "async",    "await",  "try",        "catch",     "throw",
                           "new",      "this",     "typeof", "instanceof", "null",      "undefined",
                           "true",     "false",    "switch", "case",       "break",     "continue",
                           "do",       "of",       "in",     "from",       "extends",   "interface",
                           "type",     "enum",     "static", "public",     "private",   "protected",
                           "abstract", "readonly", "as",     "is",         "implements"}
            << QStringList{"String",  "Number",  "Boolean", "Array",  "Object", "Map",  "Set",
                           "Promise", "Date",    "Error",   "RegExp", "Symbol", "void", "never",
                           "any",     "unknown", "string",  "number", "boolean"};
        QTest::newRow("python")
            << QStringList{"python", "py"}
            << QStringList{"def",    "class",  "return",   "if",       "elif",  "else",
                           "for",    "while",  "import",   "from",     "as",    "try",
                           "except", "raise",  "with",     "lambda",   "yield", "async",
                           "await",  "pass",   "break",    "continue", "and",   "or",
                           "not",    "in",     "is",       "None",     "True",  "False",
                           "self",   "global", "nonlocal", "assert",   "del",   "finally"}
            << QStringList{"str",        "int",          "float",     "bool",
                           "list",       "dict",         "set",       "tuple",
                           "type",       "object",       "Exception", "TypeError",
                           "ValueError", "RuntimeError", "KeyError",  "IndexError"};
        QTest::newRow("json") << QStringList{"json"} << QStringList{"true", "false", "null"}
                              << QStringList{};
        QTest::newRow("other") << QStringList{"", "text", "sql", "html", "python3"}
                               << QStringList{"import", "let",    "var",  "func",  "return",
                                              "if",     "else",   "for",  "while", "class",
                                              "struct", "enum",   "true", "false", "null",
                                              "nil",    "switch", "case", "break", "continue",
                                              "try",    "catch",  "throw"}
                               << QStringList{};
    }
    void wordSetsMatchTheirTables()
    {
        QFETCH(QStringList, tags);
        QFETCH(QStringList, keywordSet);
        QFETCH(QStringList, typeSet);
        const QSet<QString> expectedKeywords(keywordSet.cbegin(), keywordSet.cend());
        const QSet<QString> expectedTypes(typeSet.cbegin(), typeSet.cend());
        QCOMPARE(expectedKeywords.size(), keywordSet.size());
        for (const QString &tag : tags) {
            QCOMPARE(keywords(tag), expectedKeywords);
            QCOMPARE(types(tag), expectedTypes);
        }
    }

    void lines_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("language"); // "<none>": no language
        QTest::addColumn<QString>("runs");
        QTest::newRow("swift let") << "let x = 3.14"
                                   << "swift"
                                   << "let:K| :D|x:D| :D|=:D| :D|3:N|.:D|14:N";
        QTest::newRow("tag case") << "const a"
                                  << "JS"
                                  << "const:K| :D|a:D";
        QTest::newRow("numbers") << "1_000 0x1F 1e10 _1"
                                 << "<none>"
                                 << "1_000:N| :D|0x1F:D| :D|1e10:D| :D|_1:D";
        QTest::newRow("capitals")
            << "MAX_SIZE ID MaxSize URLSession Foo1"
            << "text"
            << "MAX_SIZE:D| :D|ID:D| :D|MaxSize:T| :D|URLSession:T| :D|Foo1:T";
        QTest::newRow("at sign") << "@Published @ var"
                                 << "python"
                                 << "@Published:K| :D|@:K| :D|var:D";
        QTest::newRow("apostrophe") << "don't stop"
                                    << "text"
                                    << "don:D|'t stop:S";
        QTest::newRow("escaped quote") << "s = \"a\\\"b\" + 'c\"'"
                                       << "js"
                                       << "s:D| :D|=:D| :D|\"a\\\"b\":S| :D|+:D| :D|'c\"':S";
        QTest::newRow("backslash at end") << "x = \"ab\\"
                                          << "js"
                                          << "x:D| :D|=:D| :D|\"ab\\:S";
        QTest::newRow("inline comment") << "x//y"
                                        << "swift"
                                        << "x:D|//y:C";
        QTest::newRow("division") << "a/b"
                                  << "swift"
                                  << "a:D|/:D|b:D";
        QTest::newRow("indented comment") << "  // note"
                                          << "swift"
                                          << "  // note:C";
        QTest::newRow("block comment start") << "/* a\nb */ c"
                                             << "swift"
                                             << "/* a:C|\n:D|b:D| :D|*:D|/:D| :D|c:D";
        QTest::newRow("python hash") << "x = 1 # one\n# whole"
                                     << "python"
                                     << "x:D| :D|=:D| :D|1:N| :D|# one:C|\n:D|# whole:C";
        QTest::newRow("py hash is code") << "# no\nNone none str"
                                         << "py"
                                         << "#:D| :D|no:D|\n:D|None:K| :D|none:D| :D|str:T";
        QTest::newRow("indentation") << "\t  if"
                                     << "swift"
                                     << "\t:D| :D| :D|if:K";
        QTest::newRow("json") << "{\"a\": true}"
                              << "json"
                              << "{:D|\"a\":S|::D| :D|true:K|}:D";
        QTest::newRow("crlf") << "let\r\nvar"
                              << "swift"
                              << "let:K|\r:D|\n:D|var:K";
        QTest::newRow("empty") << ""
                               << "swift"
                               << "";
        QTest::newRow("one line feed") << "\n"
                                       << "swift"
                                       << "\n:D";
        QTest::newRow("trailing line feed") << "if\n"
                                            << "swift"
                                            << "if:K|\n:D";
        QTest::newRow("unterminated") << "'abc"
                                      << "swift"
                                      << "'abc:S";
        QTest::newRow("emoji in string")
            << QString::fromUtf8("\"👩‍👩‍👧\" Ünïcode") << "text"
            << QString::fromUtf8("\"👩‍👩‍👧\":S| :D|Ünïcode:T");
    }
    void lines()
    {
        QFETCH(QString, code);
        QFETCH(QString, language);
        QFETCH(QString, runs);
        const std::optional<QString> tag =
            language == "<none>" ? std::nullopt : std::optional<QString>(language);
        const QList<Run> result = highlight(code, tag);
        QCOMPARE(describe(result), runs);
        QString joined;
        for (const Run &run : result)
            joined += run.text;
        QCOMPARE(joined, code);
    }
};

LANTERNFOX_TEST_MAIN(TestArtifactSyntaxHighlighter)
#include "tst_ArtifactSyntaxHighlighter.moc"
