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
