// The output panel's rewrite of a streamed answer, chunk by chunk: after every chunk it is the
// rewrite of the whole text received so far.
#include "TestEnvironment.h"

#include "artifacts/ArtifactOutputFormatter.h"
#include "artifacts/ArtifactOutputRewriter.h"

#include <QApplication>

using ArtifactOutputFormatter::markdownDisplayText;
using Shape = ArtifactOutputRewriter::Shape;

namespace {

// Feeds `answer` in chunks of the given sizes, in turn (0: a chunk that adds nothing), and
// compares each step with a fresh rewrite of the text so far. Returns the first step that
// differs, or an empty string.
QString firstDifference(const QString &answer, const QList<int> &sizes)
{
    // One rewriter lives through all the steps, so whatever it keeps from earlier chunks has to
    // stay right as the text grows.
    ArtifactOutputRewriter rewriter;
    QString sent;
    qsizetype at = 0;
    // `step == 0` gives an empty answer one round as well. The sizes go round in a circle: {3, 0,
    // 5} leaves the text at 3, 3, 8, 11 characters and so on. One size must be above zero, or a
    // non-empty answer would never end the loop.
    for (int step = 0; at < answer.size() || step == 0; ++step) {
        const int size = sizes.at(step % sizes.size());
        sent += answer.mid(at, size);
        at += size;
        // Takes the whole text so far, not just the new chunk.
        rewriter.setText(sent);
        const QString whole = markdownDisplayText(sent);
        if (rewriter.displayText() != whole) {
            // Both texts go into one arg() call, so a %3 inside the first would not be filled in
            // by the second.
            return QStringLiteral("after %1 characters:\n got  %2\n want %3")
                .arg(sent.size())
                .arg(rewriter.displayText(), whole);
        }
    }
    return {};
}

} // namespace

// Holds the rewriter to the formatter's result, first over many ways of cutting an answer, then
// over texts that replace each other, and last looks at the shape, prose, code and language behind
// the display text.
class TestArtifactOutputRewriter : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // There is no column for the expected text: markdownDisplayText supplies it at each step.
    void streamedLikeWhole_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("prose only") << "Just words.\nMore words, no code at all.\n";
        QTest::newRow("cut moves down")
            << "Here is the code:\n\nIt is short.\nlet x = 1\nfunc f() {}\nThat is all.";
        QTest::newRow("code first") << "import os\nprint(1)\n\n";
        // The answer is fenced by the rewrite until its own ``` arrives, and from then on must be
        // shown as it came.
        QTest::newRow("fence arrives late")
            << "let x = 1\nlet y = 2\nNow in a block:\n```swift\nlet z = 3\n```\n";
        // Stops at two backticks, one short of a fence.
        QTest::newRow("fence at the very end") << "Intro\nvar a = 1\n``";
        QTest::newRow("language grows") << "// util\nimport os\nconst a = 1\nfunc go() {}\n"
                                           "struct S {}\n@Published var v\nimport SwiftUI\n";
        QTest::newRow("word split by chunks") << "Intro\nlet \n  \nlet x\nimport  y\nimport z";
        QTest::newRow("words at the end") << "var a\ndef \nlet \t\n";
        QTest::newRow("crlf") << "Intro\r\nmore\r\n\r\nlet a = 1\r\nlet b = 2\r\n";
        QTest::newRow("lone cr and separators")
            << QString::fromUtf16(u"Prose\u2028still\rlet a\u2029\u0085b\vc\fd");
        // The brackets and the escaped quote inside the string must not be taken for the
        // document's end.
        QTest::newRow("whole json") << "\n\n{\"a\": [1, {\"b\": \"]}\\\"\"}], \"c\": null}\n\n";
        // Until the last bracket arrives this is fenced line by line, with \r\n doubled to two \n;
        // once it parses as a whole, the \r\n must be back.
        QTest::newRow("json with cr lf") << "[1,\r\n2,\r\n{\"k\": \"v\"}\r\n]\r\n\r\n";
        QTest::newRow("json then text") << "{\"a\": 1}\r\n trailing words\r\n";
        QTest::newRow("json never closes") << "[1, 2,\r\n3";
        QTest::newRow("json closes early") << "[1] [2]\r\n";
        QTest::newRow("blank only") << "   \n\t\n  ";
        QTest::newRow("mention and link") << "See below\n@team look\n[docs](https://x)";
        // Each of these characters is two UTF-16 units, so chunks of one unit end between its
        // halves.
        QTest::newRow("pairs split by chunks")
            << QString::fromUtf16(u"Intro \U0001F600\nlet \U0001F600 = \"\U0001D400\"\n");
        QTest::newRow("special lower case") << QString::fromUtf16(
            u"Intro\nvar a\n\u0130MPORT x\nDEF \u212A\nLET y\n\u03A3\u0391\u03A3");
        QTest::newRow("ends on a high surrogate")
            << QString::fromUtf16(u"var a\nlet ") + QChar(0xD83D);
    }
    void streamedLikeWhole()
    {
        QFETCH(QString, answer);
        // The zeros are chunks that add nothing, in mid-answer and, in the last list, before any
        // text has come.
        const QList<QList<int>> chunkings{{1}, {2}, {3, 0, 5}, {7}, {20}, {0, 1, 0, 13}};
        for (const QList<int> &sizes : chunkings) {
            const QString difference = firstDifference(answer, sizes);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QStringLiteral("chunks %1, %2").arg(sizes.at(0)).arg(difference)));
        }
    }

    // A new run, a cleared output or another tool's output is not a continuation: it is
    // rewritten from its beginning.
    void otherTextStartsOver()
    {
        // Some entries extend the one before and some do not: "Intro\nlet" is a shortened form of
        // its predecessor, and "Intro\nlet ```" then grows from it.
        const QStringList texts{"{\"a\": 1}\r\n",
                                "{\"a\": 1}\r\nmore",
                                "",
                                "Intro\nlet x = 1",
                                "Intro\nlet",
                                "Intro\nlet ```",
                                "Other\nimport os",
                                "Other\nimport os\nfunc f"};
        ArtifactOutputRewriter rewriter;
        for (const QString &text : texts) {
            rewriter.setText(text);
            QCOMPARE(rewriter.displayText(), markdownDisplayText(text));
        }
    }

    void partsOfTheRewrite()
    {
        ArtifactOutputRewriter rewriter;
        rewriter.setText("Here it is:\r\n\r\nlet a = 1\r\n");
        QCOMPARE(rewriter.shape(), Shape::Fenced);
        QCOMPARE(rewriter.prose(), QString("Here it is:"));
        QCOMPARE(rewriter.code().toString(), QString("let a = 1"));
        QCOMPARE(rewriter.language(), QString("javascript"));
        // The added `func` changes the language of code already taken in.
        rewriter.setText("Here it is:\r\n\r\nlet a = 1\r\nfunc b() {}");
        QCOMPARE(rewriter.language(), QString("swift"));
        rewriter.setText("Here it is:\r\n\r\nlet a = 1\r\nfunc b() {}\n```");
        QCOMPARE(rewriter.shape(), Shape::AsIs);
        rewriter.setText("{\r\n}");
        QCOMPARE(rewriter.shape(), Shape::WholeJson);
        // Two more characters end the whole-document JSON, so the text falls back to a fence from
        // its first code-like line.
        rewriter.setText("{\r\n} x");
        QCOMPARE(rewriter.shape(), Shape::Fenced);
        rewriter.clear();
        QCOMPARE(rewriter.shape(), Shape::AsIs);
        QCOMPARE(rewriter.displayText(), QString());
    }
};

// The .moc include has to follow the class, since a Q_OBJECT class in a .cpp file gets its
// meta-object code from there.
LANTERNFOX_TEST_MAIN(TestArtifactOutputRewriter)
#include "tst_ArtifactOutputRewriter.moc"
