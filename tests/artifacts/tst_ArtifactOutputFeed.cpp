// What the output panel's document shows while an answer streams in: after every chunk, the
// same blocks as the whole-text rewrite of the answer so far, though it is given only what
// each chunk added.
#include "ArtifactOutputs.h"
#include "TestEnvironment.h"

#include "artifacts/ArtifactOutputFeed.h"
#include "artifacts/ArtifactOutputFormatter.h"
#include "markdown/MarkdownDocument.h"

#include <QApplication>
#include <QSignalSpy>

using ArtifactOutputFormatter::markdownDisplayText;

namespace {

QList<MarkdownBlock> shownBlocks(MarkdownDocument &document)
{
    document.flush();
    return document.blocks()->blocks();
}

// The blocks a document made afresh from the whole rewrite shows.
QList<MarkdownBlock> freshBlocks(const QString &answer)
{
    MarkdownDocument fresh;
    fresh.setText(markdownDisplayText(answer));
    return shownBlocks(fresh);
}

QString describe(const QList<MarkdownBlock> &blocks)
{
    QStringList parts;
    for (const MarkdownBlock &b : blocks)
        parts << QStringLiteral("[%1 %2 |%3|]").arg(int(b.kind)).arg(b.language, b.plainText);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestArtifactOutputFeed : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void showsTheWholeRewriteAfterEveryChunk_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("prose only") << "Just words,\n\n- and a list\n- of two\n";
        QTest::newRow("cut moves down")
            << "Here is the code:\n\nIt is *short*.\nlet x = 1\nfunc f() {}\nThat is all.";
        QTest::newRow("language changes") << "// util\nimport os\nconst a = 1\nfunc go() {}\n";
        QTest::newRow("fence arrives late")
            << "Intro\nlet x = 1\nlet y = 2\n```swift\nlet z = 3\n```\nDone.";
        QTest::newRow("json closes then goes on") << "{\"a\": [1, 2]}\n\n trailing words\n";
        QTest::newRow("whole json crlf") << "\r\n[1,\r\n{\"k\": \"v\"}\r\n]\r\n\r\n";
        QTest::newRow("code lines like markdown")
            << "Code:\n@Published var v\n# not a heading\n    indented\n\n\n- not a list\n~~~\n";
        QTest::newRow("prose in an open html comment")
            << "<!-- a note\nlet x = 1\nstill the note -->\nlet y = 2\n";
        QTest::newRow("prose opens a tilde fence") << "~~~\nquoted\nimport os\nprint(1)\n";
        QTest::newRow("prose with a link definition")
            << "See [docs].\n\n[docs]: https://example.com\nvar a = [docs]\n";
        QTest::newRow("nul and pairs") << QString::fromUtf16(u"Intro\nlet a = \"\U0001F600\"\n") +
                                              QChar(0) + QStringLiteral("b\n");
    }
    void showsTheWholeRewriteAfterEveryChunk()
    {
        QFETCH(QString, answer);
        for (const int chunk : {1, 3, 20}) {
            MarkdownDocument document;
            ArtifactOutputFeed feed;
            feed.setDocument(&document);
            QString sent;
            for (qsizetype at = 0; at < answer.size(); at += chunk) {
                sent += answer.mid(at, chunk);
                feed.setText(sent);
                const QList<MarkdownBlock> shown = shownBlocks(document);
                const QList<MarkdownBlock> wanted = freshBlocks(sent);
                QVERIFY2(shown == wanted, qPrintable(QStringLiteral("chunks of %1, after %2:\n "
                                                                    "shown %3\n wanted %4")
                                                         .arg(chunk)
                                                         .arg(sent.size())
                                                         .arg(describe(shown), describe(wanted))));
            }
        }
    }

    // While the code only grows, the document is only added to: it is never given the whole
    // answer again, so a chunk costs the same late in a long answer as early.
    void growingCodeOnlyAddsToTheDocument()
    {
        MarkdownDocument document;
        ArtifactOutputFeed feed;
        feed.setDocument(&document);
        QString answer = QStringLiteral("Here it is:\n\nstruct A {\n");
        feed.setText(answer);
        QString before = document.text();
        QVERIFY(before.contains(QStringLiteral("```swift\n")));
        for (int i = 0; i < 200; ++i) {
            answer += QStringLiteral("    let v%1 = %1\n").arg(i);
            feed.setText(answer);
            QVERIFY2(document.text().startsWith(before), qPrintable(document.text()));
            before = document.text();
        }
        QCOMPARE(shownBlocks(document), freshBlocks(answer));
    }

    // Long lines are ordinary answers (a Base64 of 10 KB, a minified JSON of a hundred rows):
    // each is shown whole, the same whether it came whole or in chunks.
    void aLongLineIsShownWhole_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>(
            "line"); // the longest line, which one block (or its pieces) holds
        const QString base64 = ArtifactsTest::base64Of10KB();
        const QString json = ArtifactsTest::minifiedCsvJson(100);
        const QString run(30000, QLatin1Char('a'));
        QTest::newRow("bare base64") << base64 << base64;
        QTest::newRow("fenced base64") << "```\n" + base64 + "\n```\n" << base64;
        QTest::newRow("minified json") << json << json;
        QTest::newRow("prose then code") << "Intro\nlet x = \"" + run + "\"\nlet y = 2\n"
                                         << "let x = \"" + run + "\"";
        QTest::newRow("line ends in crlf") << "Intro\r\n" + run + "\r\nafter" << run;
        const QString pair = QString::fromUtf16(u"\U0001F600");
        QTest::newRow("pairs") << pair.repeated(8000) << pair.repeated(8000);
    }
    void aLongLineIsShownWhole()
    {
        QFETCH(QString, answer);
        QFETCH(QString, line);
        QVERIFY(line.size() > 10000);
        for (const qsizetype chunk : {answer.size(), qsizetype(1000), qsizetype(7)}) {
            MarkdownDocument document;
            ArtifactOutputFeed feed;
            feed.setDocument(&document);
            // Cut between characters, as answers arrive.
            for (qsizetype at = chunk; at < answer.size() + chunk; at += chunk)
                feed.setText(answer.left(
                    answer.at(std::min(at, answer.size()) - 1).isHighSurrogate() ? at + 1 : at));
            const QList<MarkdownBlock> shown = shownBlocks(document);
            QVERIFY2(shown == freshBlocks(answer),
                     qPrintable(QStringLiteral("chunks of %1").arg(chunk)));
            // A paragraph longer than the parser settles at is in pieces that go on in the next.
            QString blocks;
            for (const MarkdownBlock &b : shown)
                blocks += b.plainText + (b.goesOnInNextPiece ? QString() : QStringLiteral("\n"));
            QVERIFY(blocks.contains(line));
        }
    }

    // Another answer (a new run, a cleared output, another tool) is fed from its beginning;
    // an empty one empties the document. Whether there is any text at all (white space
    // counts) is told only when that changes, not for every chunk.
    void otherAnswersStartOver()
    {
        MarkdownDocument document;
        ArtifactOutputFeed feed;
        QVERIFY(feed.isEmpty());
        QSignalSpy changes(&feed, &ArtifactOutputFeed::textChanged);
        QSignalSpy emptiness(&feed, &ArtifactOutputFeed::emptyChanged);
        feed.setText(QStringLiteral("Intro\nlet x = 1"));
        feed.setDocument(&document); // given later: fed what it missed
        QCOMPARE(shownBlocks(document), freshBlocks(feed.text()));
        for (const QString &text :
             {QStringLiteral("[1, 2]"), QString(), QStringLiteral("Other\nimport os"),
              QStringLiteral("Other\nimport os\nfunc f"), QStringLiteral("words"),
              QStringLiteral(" \n")}) {
            feed.setText(text);
            QCOMPARE(shownBlocks(document), freshBlocks(text));
            QCOMPARE(feed.isEmpty(), text.isEmpty());
        }
        QCOMPARE(changes.count(), 7);
        QCOMPARE(emptiness.count(), 3); // filled, emptied, filled again
        feed.setText(QStringLiteral(" \n"));
        QCOMPARE(changes.count(), 7);
    }

    void opensLastBlock_data()
    {
        QTest::addColumn<QString>("opening");
        QTest::addColumn<bool>("opens");
        QTest::newRow("no prose") << "```swift\n" << true;
        QTest::newRow("plain prose") << "Here:\n\n```swift\n" << true;
        QTest::newRow("list in prose") << "- a\n- b\n\n```swift\n" << true;
        QTest::newRow("open comment") << "<!-- a\n\n```swift\n" << false;
        QTest::newRow("open script") << "<script>\n\n```swift\n" << false;
        QTest::newRow("tilde fence") << "~~~\na\n\n```swift\n" << false;
    }
    void opensLastBlock()
    {
        QFETCH(QString, opening);
        QFETCH(bool, opens);
        QCOMPARE(ArtifactOutputFeed::opensLastBlock(opening, "swift"), opens);
    }
};

LANTERNFOX_TEST_MAIN(TestArtifactOutputFeed)
#include "tst_ArtifactOutputFeed.moc"
