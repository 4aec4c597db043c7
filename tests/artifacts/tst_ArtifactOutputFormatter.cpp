// How a tool's answer is turned into Markdown for the output panel.
#include "TestEnvironment.h"

#include "artifacts/ArtifactOutputFormatter.h"

#include <QApplication>

using namespace ArtifactOutputFormatter;

// Checks markdownDisplayText on whole texts, one table row each, and then the detectors on their
// own. The rows show the choices it makes: a text with its own fence or without a code-like line
// is left alone, a JSON document is fenced whole, and other text is cut at its first code-like
// line into prose and a fenced rest. The detector cases pin what counts as JSON, as a code start
// and as each language.
class TestArtifactOutputFormatter : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void markdown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Stands for the input itself in the expected column: markdown() swaps it for `text`.
        const QString same = "<same>";
        QTest::newRow("empty") << "" << same;
        QTest::newRow("blanks stay") << "  \n \n" << same;
        // `let x = 1` would start code, but the text has a fence of its own, so no second one goes
        // round it.
        QTest::newRow("own fence at end") << "let x = 1\n```swift\nx\n```" << same;
        QTest::newRow("json object") << "\n\n{\"a\": [1, 2]}\n\n"
                                     << "```json\n{\"a\": [1, 2]}\n```";
        // Whole JSON keeps its inner \r\n; only the break at the end is dropped.
        QTest::newRow("json array crlf") << "[1,\r\n2]\r\n"
                                         << "```json\n[1,\r\n2]\n```";
        QTest::newRow("broken json") << "[1, 2"
                                     << "```json\n[1, 2\n```";
        QTest::newRow("json then text") << "{} trailing"
                                        << "```json\n{} trailing\n```";
        QTest::newRow("prose then swift")
            << "Here is the code:\n\nstruct A {}\nfunc f() {}"
            << "Here is the code:\n\n```swift\nstruct A {}\nfunc f() {}\n```";
        QTest::newRow("python import") << "import os\nprint(1)"
                                       << "```python\nimport os\nprint(1)\n```";
        QTest::newRow("import Foundation") << "import Foundation"
                                           << "```python\nimport Foundation\n```";
        QTest::newRow("def is no start") << "def f():\n    return 1" << same;
        QTest::newRow("function inside") << "// util\nfunction f() {}"
                                         << "```javascript\n// util\nfunction f() {}\n```";
        QTest::newRow("plain sql") << "SELECT *\nFROM users;" << same;
        // Blanks before the first code line go with the cut, and `let` alone gives javascript.
        QTest::newRow("indented let") << "Intro\n    let x = 1"
                                      << "Intro\n\n```javascript\nlet x = 1\n```";
        QTest::newRow("case sensitive") << "Import x\nLET x" << same;
        QTest::newRow("letter is prose") << "letter\nvariable" << same;
        QTest::newRow("prose after code") << "var a = 1\nThat is all."
                                          << "```text\nvar a = 1\nThat is all.\n```";
        QTest::newRow("markdown link") << "See\n[docs](https://x)"
                                       << "See\n\n```json\n[docs](https://x)\n```";
        QTest::newRow("mention") << "@team hi"
                                 << "```text\n@team hi\n```";
        // Outside whole JSON, \r and \n each end a line, so the \r\n between the two code lines
        // comes out as two \n.
        QTest::newRow("crlf lines") << "Intro\r\nlet a = 1\r\nlet b = 2"
                                    << "Intro\n\n```javascript\nlet a = 1\n\nlet b = 2\n```";
        QTest::newRow("include") << "#include <x>\nint main() {}"
                                 << "```text\n#include <x>\nint main() {}\n```";
    }
    void markdown()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(markdownDisplayText(text), shown == "<same>" ? text : shown);
    }

    void detectors()
    {
        QCOMPARE(detectedWholeDocumentJSONLanguage("{\"a\":1}"), QString("json"));
        // The text must begin with its bracket: a blank before it, words after it or a bare string
        // give no language.
        QVERIFY(!detectedWholeDocumentJSONLanguage(" {\"a\":1}"));
        QVERIFY(!detectedWholeDocumentJSONLanguage("{\"a\":1} x"));
        QVERIFY(!detectedWholeDocumentJSONLanguage("\"text\""));
        QVERIFY(!detectedWholeDocumentJSONLanguage(""));
        QVERIFY(isLikelyCodeStart("  let x"));
        // A keyword needs something after it, while `//` is enough alone.
        QVERIFY(!isLikelyCodeStart("let"));
        QVERIFY(isLikelyCodeStart("//"));
        QVERIFY(!isLikelyCodeStart("   "));
        // `func` outranks `let`: with both present the language is swift, not javascript.
        QCOMPARE(detectedCodeLanguage("let a\nfunc b"), QString("swift"));
        QCOMPARE(detectedCodeLanguage("x = @Published"), QString("swift"));
        QCOMPARE(detectedCodeLanguage("const a"), QString("javascript"));
        QCOMPARE(detectedCodeLanguage("SELECT 1"), QString("text"));
    }
};

LANTERNFOX_TEST_MAIN(TestArtifactOutputFormatter)
#include "tst_ArtifactOutputFormatter.moc"
