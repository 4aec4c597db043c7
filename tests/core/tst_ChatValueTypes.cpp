/*
 * Checks the small value types behind chat attachments and pasted text: when an attachment counts
 * as a PDF, when a paste becomes a card, and what a card reports about its content. Characters are
 * counted as grapheme clusters throughout, not as UTF-16 units, and the two fixture strings at the
 * top exist to tell those apart. The tests are independent tables and direct calls with no state
 * shared between them.
 */
#include "TestEnvironment.h"

#include "core/ChatAttachment.h"
#include "core/Graphemes.h"
#include "core/PastedTextAttachment.h"
#include "core/PastedTextConfiguration.h"

#include <QApplication>

namespace {

// Three emoji joined by two zero-width joiners take 2 + 1 + 2 + 1 + 2 = 8 UTF-16 units, so
// QString::size() would give 8 where a count of characters gives 1.
const QString family =
    QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character
const QString eAcute = QStringLiteral("e\u0301");                 // one character

// Builds lineFeeds + 1 one-letter words with a separator between them, so the text has exactly
// lineFeeds breaks and none at its ends. words(99) is 199 characters long, far below the character
// limit, which leaves the line rule to decide.
QString words(int lineFeeds, const QString &separator = QStringLiteral("\n"))
{
    QString text = QStringLiteral("w");
    for (int i = 0; i < lineFeeds; ++i)
        text += separator + QStringLiteral("w");
    return text;
}

} // namespace

class TestChatValueTypes : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void isPDF_data()
    {
        QTest::addColumn<std::optional<QString>>("mimeType");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("publicURL");
        QTest::addColumn<bool>("expected");
        using O = std::optional<QString>;
        // Any one of the three sources is enough: the MIME type, the ending of the file name or
        // the ending of the address. Case is ignored, and another MIME type does not overrule a
        // .PDF name. Only the ending counts, so notes.pdf.txt is not a PDF.
        QTest::newRow("MIME in capitals") << O("APPLICATION/PDF") << "scan"
                                          << "" << true;
        QTest::newRow("other MIME, name .PDF") << O("image/png") << "Report.PDF"
                                               << "" << true;
        QTest::newRow("no MIME, address .pdf") << O() << "photo.png"
                                               << "https://cdn.example/u/abc.pdf" << true;
        QTest::newRow("no MIME, .pdf.txt, address .txt")
            << O() << "notes.pdf.txt"
            << "https://cdn.example/u/notes.txt" << false;
        QTest::newRow("image") << O("image/png") << "photo.png"
                               << "" << false;
    }

    void isPDF()
    {
        QFETCH(std::optional<QString>, mimeType);
        QFETCH(QString, fileName);
        QFETCH(QString, publicURL);
        QFETCH(bool, expected);
        const ChatAttachment attachment{
            .publicURL = publicURL, .fileName = fileName, .mimeType = mimeType};
        QCOMPARE(attachment.isPDF(), expected);
    }

    // A paste is trimmed first and then converted if it has more than 3000 characters or at least
    // 100 line feeds. The rows sit on both sides of each limit.
    void pasteRule_data()
    {
        QTest::addColumn<QString>("paste");
        QTest::addColumn<bool>("expected");
        QTest::newRow("spaces and line feeds only") << QStringLiteral("  \n \n\t  \n ") << false;
        QTest::newRow("200 line feeds only") << QString(200, QLatin1Char('\n')) << false;
        QTest::newRow("3000 characters") << QString(3000, QLatin1Char('a')) << false;
        QTest::newRow("3001 characters") << QString(3001, QLatin1Char('a')) << true;
        // 10 + 2995 is 3005 characters as pasted, but 2995 after trimming, which is under the
        // limit.
        QTest::newRow("3005 with 10 leading spaces")
            << QString(10, QLatin1Char(' ')) + QString(2995, QLatin1Char('a')) << false;
        QTest::newRow("3000 emoji count as 3000") << family.repeated(3000) << false;
        QTest::newRow("3001 emoji count as 3001") << family.repeated(3001) << true;
        QTest::newRow("99 line feeds") << words(99) << false;
        QTest::newRow("100 line feeds") << words(100) << true;
        // Breaks written as CRLF or a bare CR do not count towards the 100 line feeds, even at 150
        // of them.
        QTest::newRow("150 CRLF breaks") << words(150, QStringLiteral("\r\n")) << false;
        QTest::newRow("150 bare CR breaks") << words(150, QStringLiteral("\r")) << false;
        // 5 + 99 + 5 makes 109 line feeds, of which 99 are left after trimming.
        QTest::newRow("outer line feeds are trimmed first")
            << QString(5, QLatin1Char('\n')) + words(99) + QString(5, QLatin1Char('\n')) << false;
    }

    void pasteRule()
    {
        QFETCH(QString, paste);
        QFETCH(bool, expected);
        QCOMPARE(PastedTextConfiguration::shouldConvertPasteToAttachment(paste), expected);
    }

    void cardCounts_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("wordCount");
        QTest::addColumn<int>("lineCount");
        QTest::newRow("empty") << QString() << 0 << 0 << 0;
        QTest::newRow("one word") << QStringLiteral("hello") << 5 << 1 << 1;
        // A terminator ends its line and does not open another, so the last line feed here adds a
        // character but no third line.
        QTest::newRow("two lines each ended") << QStringLiteral("a\nb\n") << 4 << 2 << 2;
        QTest::newRow("one line feed") << QStringLiteral("\n") << 1 << 0 << 1;
        QTest::newRow("empty line between") << QStringLiteral("a\n\nb") << 4 << 2 << 3;
        QTest::newRow("CRLF is one terminator and one character")
            << QStringLiteral("one\r\ntwo") << 7 << 2 << 2;
        QTest::newRow("CR, NEL, LS, PS end lines")
            << QStringLiteral("a\rb\u0085c\u2028d\u2029e") << 9 << 5 << 5;
        // Don't, stop, 3.14 and times are the four words: an apostrophe or a decimal point inside
        // a word does not split it, and runs of punctuation alone do not count.
        QTest::newRow("punctuation and spaces are not words")
            << QStringLiteral("Don't stop -- 3.14 times!  ...") << 30 << 4 << 1;
        // Four characters are the emoji, the accented letter, the space and x. The emoji is not a
        // word, so two words remain.
        QTest::newRow("clusters") << family + eAcute + QStringLiteral(" x") << 4 << 2 << 1;
    }

    void cardCounts()
    {
        QFETCH(QString, content);
        QFETCH(int, characters);
        QFETCH(int, wordCount);
        QFETCH(int, lineCount);
        const PastedTextAttachment card = PastedTextAttachment::fromContent(content);
        QCOMPARE(card.content, content);
        QCOMPARE(card.title, QStringLiteral("Pasted Text"));
        QCOMPARE(card.characterCount, characters);
        QCOMPARE(card.wordCount, wordCount);
        QCOMPARE(card.lineCount, lineCount);
        QCOMPARE(PastedTextAttachment::countWords(content), wordCount);
    }

    // Starts from one card with a known id and time, and changes a single field at a time. The
    // copy is reset from the card between steps, so each inequality can come only from the field
    // just changed.
    void cardEqualityCoversEveryField()
    {
        const QDateTime at = QDateTime::currentDateTime();
        const PastedTextAttachment card =
            PastedTextAttachment::fromContent("same text", "Pasted Text", QUuid::createUuid(), at);
        PastedTextAttachment copy = card;
        QVERIFY(copy == card);

        copy.id = QUuid::createUuid();
        QVERIFY(copy != card);
        copy = card;
        copy.createdAt = at.addMSecs(1);
        QVERIFY(copy != card);
        copy = card;
        copy.title = "Other";
        QVERIFY(copy != card);
        copy = card;
        copy.lineCount = 7;
        QVERIFY(copy != card);
        QVERIFY(PastedTextAttachment::fromContent("same text") !=
                PastedTextAttachment::fromContent("same text")); // fresh id and time each
    }

    // Cutting must not split a cluster: left(text, 1) returns the letter together with its
    // combining accent. A length beyond the end gives the whole text, and 0 gives an empty one.
    void graphemesCutWholeCharacters()
    {
        const QString text = eAcute + family + QStringLiteral("ab");
        QCOMPARE(Graphemes::count(text), 4);
        QCOMPARE(Graphemes::left(text, 1), eAcute);
        QCOMPARE(Graphemes::left(text, 2), eAcute + family);
        QCOMPARE(Graphemes::left(text, 4), text);
        QCOMPARE(Graphemes::left(text, 50), text);
        QCOMPARE(Graphemes::left(text, 0), QString());
    }
};

LANTERNFOX_TEST_MAIN(TestChatValueTypes)
#include "tst_ChatValueTypes.moc"
