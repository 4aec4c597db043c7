/*
 * Exports chats as Markdown, plain text and PDF and checks what comes out. The text formats are
 * compared with golden files, while a PDF is read back through Poppler, which gives page sizes,
 * words with their boxes and rendered pixels. Tests of the whole path call exportChat, which asks
 * the shared save dialog for a path, renders and writes; a scripted dialog, a failing writer and a
 * substitute PDF renderer let them control those steps. These settings are process-wide, so init
 * installs a new dialog, and init and cleanup both reset the service around each test.
 */
#include "ScriptedSaveDialog.h"
#include "StoredChats.h"
#include "TestEnvironment.h"

#include "chatexport/ChatExportService.h"
#include "platform/FileWriter.h"
#include "platform/SaveDialogService.h"
#include "ui/AppFonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>
#include <poppler-qt6.h>

#include <algorithm>

using namespace ChatExportService;

namespace {

// Fails each write without touching the disk and hands back a known message, which
// failedWriteReportsFailureAndLeavesNoFile expects to find unchanged in the ExportResult.
class FailingWriter : public FileWriter {
public:
    bool writeFileExplaining(const QString &, const QByteArray &, QString &errorMessage) override
    {
        errorMessage = QStringLiteral("No space left on device");
        return false;
    }
};

// 2025-01-05 09:34 UTC, shown in New York.
ExportDate fixedDate()
{
    return {QDateTime::fromString(QStringLiteral("2025-01-05T09:34:00Z"), Qt::ISODate),
            QLocale(QStringLiteral("en_US")), QTimeZone("America/New_York")};
}

using StoredChats::turn;

// fromContent takes the content first and the title second, the reverse of this helper's order.
PastedTextAttachment pasted(const QString &title, const QString &content)
{
    return PastedTextAttachment::fromContent(content, title);
}

// Titles, both speakers, pasted texts, an attachment (not exported) and citations with a
// title, without one and with an empty one.
RecentChat fullChat()
{
    RecentChat chat;
    // The title ends in an emoji made of several joined code points; the PDF test looks only for
    // the words "Lisbon trip" before it.
    chat.title = QStringLiteral("Lisbon trip \U0001F469\U0001F3FD\u200D\U0001F4BB");
    chat.createdAt = QDateTime::fromString(QStringLiteral("2024-12-01T10:00:00Z"), Qt::ISODate);

    ChatMessage first = turn(ChatMessage::MessageRole::user,
                             QStringLiteral("Plan 3 days in Lisbon.\nKeep it *cheap* & [simple]."));
    first.attachments.append(ChatAttachment{.publicURL = QStringLiteral("https://cdn.test/p.jpg"),
                                            .fileName = QStringLiteral("photo.jpg"),
                                            .mimeType = QStringLiteral("image/jpeg")});
    first.pastedTexts.append(
        pasted(QStringLiteral("Pasted Text"), QStringLiteral("Day 1: Alfama\nDay 2: Belém")));

    ChatMessage second = turn(ChatMessage::MessageRole::assistant,
                              QStringLiteral("## Day 1\nWalk through **Alfama**."));
    // The three citations show how a title is chosen. Without one, the link is printed in its
    // place and so appears twice, whereas an empty title stays empty and leaves "- : " before the
    // link.
    second.citations = {
        WSCitation{QStringLiteral("https://example.org/alfama"), QStringLiteral("Alfama guide"),
                   QStringLiteral("cited text is not exported")},
        WSCitation{QStringLiteral("https://example.org/belem"), std::nullopt, std::nullopt},
        WSCitation{QStringLiteral("https://example.org/tram"), QString(), std::nullopt}};

    ChatMessage third = turn(ChatMessage::MessageRole::user, QStringLiteral("Thanks!"));
    // The last pasted text holds backticks of its own, which the PDF test expects to come out
    // unchanged.
    third.pastedTexts = {pasted(QStringLiteral("Notes"), QStringLiteral("a\nb")),
                         pasted(QStringLiteral("Pasted Text"), QStringLiteral("```code```"))};

    // The turn itself is exported. It is the last text of the PDF, and exportWritesTheChosenFile
    // looks for it on the last page to see that the file is complete.
    ChatMessage fourth = turn(ChatMessage::MessageRole::assistant,
                              QStringLiteral("Generation Failed. Please try again."));
    fourth.isStreaming = true; // not exported

    chat.messages = {first, second, third, fourth};
    return chat;
}

RecentChat emptyChat()
{
    return RecentChat{};
}

// Even turns are the user's and hold the phrase once; odd ones are the assistant's and hold it six
// times, 6 * 38 = 228 characters. The space after "Turn%1" makes the label a word of its own,
// which longPdfFillsPagesWithinTheMargins counts.
RecentChat longChat(int turns)
{
    RecentChat chat;
    chat.title = QStringLiteral("Long chat");
    for (int i = 0; i < turns; ++i) {
        const bool user = i % 2 == 0;
        // Long enough to wrap inside the 504 pt wide frame.
        chat.messages.append(turn(
            user ? ChatMessage::MessageRole::user : ChatMessage::MessageRole::assistant,
            QStringLiteral("Turn%1 ").arg(i) +
                QStringLiteral("words that wrap across the text frame ").repeated(user ? 1 : 6)));
    }
    return chat;
}

// A golden that cannot be opened yields a marker text instead of an empty string, so the
// comparison fails and names the file.
QString readGolden(const QString &name)
{
    QFile file(TestSupport::testSourceFile(QStringLiteral("chatexport/data/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing golden %1>").arg(name);
    return QString::fromUtf8(file.readAll());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// exportChat takes no date, and the text it wrote is compared with a second export made a moment
// later, so the two dates may differ by a minute. The match stops at a line end or an asterisk,
// which leaves Markdown marks after the date in the comparison.
QString withoutDate(QString text)
{
    static const QRegularExpression dateLine(QStringLiteral("Exported on [^\\n*]*"));
    return text.replace(dateLine, QStringLiteral("Exported on <date>"));
}

// One page as Poppler reads it: size and boxes in points, 72 to the inch, with y growing downwards
// from the top edge.
struct PdfPage {
    QSizeF size;
    QString text;
    std::vector<std::pair<QString, QRectF>> words;
};

// Data that does not load, or a locked PDF, gives no pages, so callers check the number of pages
// before they rely on the content.
std::vector<PdfPage> readPdf(const QByteArray &data)
{
    std::vector<PdfPage> pages;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
    if (!document || document->isLocked())
        return pages;
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        // An empty QRectF asks Poppler for the text of the whole page.
        PdfPage result{page->pageSizeF(), page->text(QRectF()), {}};
        for (const std::unique_ptr<Poppler::TextBox> &box : page->textList())
            result.words.emplace_back(box->text(), box->boundingBox());
        pages.push_back(std::move(result));
    }
    return pages;
}

// Matches a whole word exactly, punctuation included, and returns the first box found. An absent
// word gives an empty rectangle.
QRectF wordBox(const PdfPage &page, const QString &word)
{
    for (const auto &[text, box] : page.words) {
        if (text == word)
            return box;
    }
    return {};
}

// The darkest grey level inside box of a page rendered at 4 pixels per point.
int darkestLevel(const QByteArray &pdf, const QRectF &box)
{
    // At 288 dpi a point is 288 / 72 = 4 pixels, so box coordinates are multiplied by 4. The
    // darkest pixel is taken because smoothed edges and the paper between strokes would pull an
    // average towards white. An empty box from wordBox leaves just the page's corner pixel, white
    // paper at 255, which lies outside both ranges the caller accepts.
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    const QImage image = document->page(0)->renderToImage(288, 288);
    int darkest = 255;
    const QRect pixels(QPoint(int(box.left() * 4), int(box.top() * 4)),
                       QPoint(int(box.right() * 4), int(box.bottom() * 4)));
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            darkest = qMin(darkest, qGray(image.pixel(x, y)));
    }
    return darkest;
}

// A picture of the first page beside the view screenshots, for looking at the layout.
void savePageImage(const QByteArray &pdf, const QString &name)
{
    // Does nothing unless the environment variable names a folder that exists or can be made. At
    // 144 dpi the 612 by 792 pt page becomes a picture of 1224 by 1584 pixels.
    const QString folder = qEnvironmentVariable("LANTERNFOX_SCREENSHOT_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (document && document->numPages() > 0)
        document->page(0)->renderToImage(144, 144).save(folder + QLatin1Char('/') + name +
                                                        QStringLiteral(".png"));
}

} // namespace

class TestChatExportService : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        // Tests that install a writer or a PDF renderer do not take it out again themselves; they
        // leave that to this reset and the one in cleanup.
        ChatExportService::resetForTesting();
        // A new dialog for each test, because it records what it was asked and the tests compare
        // the complete lists.
        m_dialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        SaveDialogService::setShared(m_dialog);
        QVERIFY(m_folder.isValid());
        // removeRecursively deletes the folder itself along with its contents, so it has to be
        // made again. One QTemporaryDir serves the whole run, and directory listings are compared
        // exactly, so a leftover file would fail a later test.
        QDir(m_folder.path()).removeRecursively();
        QDir().mkpath(m_folder.path());
    }

    void cleanup()
    {
        // QtTest runs cleanup after each test function and data row, also after a failed check, so
        // the shared dialog does not outlast its test.
        SaveDialogService::setShared(nullptr);
        ChatExportService::resetForTesting();
    }

    void textExportsMatchGoldens_data()
    {
        QTest::addColumn<RecentChat>("chat");
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<QString>("golden");
        QTest::newRow("full chat, Markdown") << fullChat() << true << "chat.md";
        QTest::newRow("full chat, plain text") << fullChat() << false << "chat.txt";
        QTest::newRow("empty title, no turns, Markdown") << emptyChat() << true << "empty-chat.md";
        QTest::newRow("empty title, no turns, plain text")
            << emptyChat() << false << "empty-chat.txt";
    }

    void textExportsMatchGoldens()
    {
        QFETCH(RecentChat, chat);
        QFETCH(bool, markdown);
        QFETCH(QString, golden);
        // fixedDate pins the moment, the locale and the zone; with the current time the goldens
        // could not match.
        const QString text =
            markdown ? exportAsMarkdown(chat, fixedDate()) : exportAsPlainText(chat, fixedDate());
        QCOMPARE(text, readGolden(golden));
    }

    // One instant, 09:34 UTC, seen from four zones: 4:34 in New York (UTC-5), 09:34 in London,
    // 10:34 in Berlin (UTC+1) and 22:34 on 4 January in Pago Pago (UTC-11), where the day changes
    // too. The US text has a narrow no-break space before AM.
    void dateLineFollowsLocaleAndTimeZone_data()
    {
        QTest::addColumn<QString>("locale");
        // A plain literal streamed into a row becomes a QString, so the zones below need an
        // explicit QByteArray to match this column.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en_US") << "en_US" << QByteArray("America/New_York")
                               << QStringLiteral("January 5, 2025 at 4:34\u202FAM");
        QTest::newRow("en_GB") << "en_GB" << QByteArray("Europe/London")
                               << QStringLiteral("5 January 2025 at 09:34");
        QTest::newRow("de_DE") << "de_DE" << QByteArray("Europe/Berlin")
                               << QStringLiteral("5. Januar 2025 um 10:34");
        QTest::newRow("ja_JP, day before")
            << "ja_JP" << QByteArray("Pacific/Pago_Pago") << QStringLiteral("2025年1月4日 22:34");
    }

    void dateLineFollowsLocaleAndTimeZone()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, zone);
        QFETCH(QString, expected);
        ExportDate date = fixedDate();
        date.locale = QLocale(locale);
        date.timeZone = QTimeZone(zone);
        QCOMPARE(formattedDate(date), expected);
        // An empty chat leaves the date as the end of the plain text, followed by a newline.
        QVERIFY(exportAsPlainText(emptyChat(), date).endsWith(expected + QLatin1Char('\n')));
    }

    // The underline counts characters as a reader sees them, not UTF-16 units. In the emoji row,
    // three single units plus a thumb and a skin tone of two units each make 7 units but 4
    // characters. The accent row has 5 units and 4 characters.
    void plainTextUnderlineCountsCharacters_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("length");
        QTest::newRow("five letters") << "Hello" << 5;
        QTest::newRow("emoji with modifiers") << "Hi \U0001F44D\U0001F3FF" << 4;
        QTest::newRow("combining accent") << "Cafe\u0301" << 4;
    }

    void plainTextUnderlineCountsCharacters()
    {
        QFETCH(QString, title);
        QFETCH(int, length);
        RecentChat chat;
        chat.title = title;
        const QStringList lines = exportAsPlainText(chat, fixedDate()).split(QLatin1Char('\n'));
        QCOMPARE(lines.at(0), title);
        QCOMPARE(lines.at(1), QString(length, QLatin1Char('=')));
    }

    // Slashes and colons become hyphens, outer white space goes, at most 60 characters are kept,
    // and the extension follows. An empty title leaves just the extension.
    void suggestedFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slashes and colons")
            << "Q1/Q2: plan" << int(ChatExportFormat::markdown) << "Q1-Q2- plan.md";
        QTest::newRow("trimmed") << "  \n Notes \t" << int(ChatExportFormat::pdf) << "Notes.pdf";
        QTest::newRow("empty") << "" << int(ChatExportFormat::plainText) << ".txt";
        // 59 letters, a space and 10 more letters make 70 characters. The cut at 60 leaves the
        // space at the end, and the expected name lacks it, so white space has to be trimmed after
        // the cut too.
        QTest::newRow("70 characters, space at the cut")
            << QString(59, QLatin1Char('a')) + QStringLiteral(" ") + QString(10, QLatin1Char('b'))
            << int(ChatExportFormat::markdown) << QString(59, QLatin1Char('a')) + ".md";
        // 59 letters and the emoji with its skin tone make exactly 60 characters, though 63 UTF-16
        // units. The cut must fall behind the emoji and drop just "zz".
        QTest::newRow("emoji count as one character")
            << QString(59, QLatin1Char('x')) + QStringLiteral("\U0001F44D\U0001F3FFzz")
            << int(ChatExportFormat::pdf)
            << QString(59, QLatin1Char('x')) + QStringLiteral("\U0001F44D\U0001F3FF.pdf");
    }

    void suggestedFileName()
    {
        QFETCH(QString, title);
        QFETCH(int, format);
        QFETCH(QString, expected);
        // This test slot has the same name and hides the free function inside the class, so the
        // call names the namespace.
        QCOMPARE(ChatExportService::suggestedFileName(title, ChatExportFormat(format)), expected);
    }

    void pdfHoldsEveryTurnInOrder()
    {
        const QByteArray pdf = exportAsPDF(fullChat());
        QVERIFY(pdf.startsWith("%PDF"));
        const std::vector<PdfPage> pages = readPdf(pdf);
        QVERIFY(!pages.empty());
        QString text;
        for (const PdfPage &page : pages) {
            QCOMPARE(page.size, QSizeF(612, 792));
            text += page.text + QLatin1Char(' ');
        }
        // simplified turns line breaks and page joins into single spaces, so the test does not
        // depend on where lines wrap. This is why the pasted "a\nb" is expected as "a b".
        text = text.simplified();
        QStringList expected{"Lisbon trip",
                             "You:",
                             "Plan 3 days in Lisbon.",
                             "Keep it *cheap* & [simple].",
                             "Pasted Text:",
                             "Day 1: Alfama",
                             "Day 2: Belém",
                             "Brindle:",
                             "## Day 1",
                             "Walk through **Alfama**.",
                             "Sources:",
                             "- Alfama guide: https://example.org/alfama",
                             "- https://example.org/belem: https://example.org/belem",
                             "- : https://example.org/tram",
                             "You:",
                             "Thanks!",
                             "Notes:",
                             "a b",
                             "Pasted Text:",
                             "```code```",
                             "Brindle:",
                             "Generation Failed. Please try again."};
        // Each search starts behind the previous hit, so repeated labels such as "You:" must occur
        // again in their place, and a turn out of order is not found.
        qsizetype from = 0;
        for (const QString &piece : expected) {
            const qsizetype at = text.indexOf(piece, from);
            QVERIFY2(at >= 0, qPrintable(piece));
            from = at + piece.size();
        }
        // Nothing may follow the last piece. Text between two pieces is tolerated, so what must
        // stay out of the PDF is checked by name below.
        QCOMPARE(text.mid(from), QString());
        QVERIFY(!text.contains(QStringLiteral("Exported on")));
        QVERIFY(!text.contains(QStringLiteral("photo.jpg")));
        QVERIFY(!text.contains(QStringLiteral("cited text")));
    }

    void shortPdfIsOnePageInTheChatsFonts()
    {
        RecentChat chat = fullChat();
        // Two turns are short enough for one page and still bring a pasted text and citations, the
        // two grey parts.
        chat.messages = chat.messages.mid(0, 2);
        const QByteArray pdf = exportAsPDF(chat);
        savePageImage(pdf, QStringLiteral("chat-export-pdf"));
        const std::vector<PdfPage> pages = readPdf(pdf);
        QCOMPARE(pages.size(), size_t(1));
        const PdfPage &page = pages.front();
        QCOMPARE(page.size, QSizeF(612, 792));

        // The title starts at the top left margin, in the larger font.
        const QRectF title = wordBox(page, QStringLiteral("Lisbon"));
        const QRectF body = wordBox(page, QStringLiteral("Plan"));
        QVERIFY(!title.isEmpty() && !body.isEmpty());
        QVERIFY2(qAbs(title.left() - 54) < 2 && title.top() >= 53 && title.top() < 62,
                 qPrintable(QStringLiteral("title at %1,%2").arg(title.left()).arg(title.top())));
        QVERIFY(title.height() > body.height() * 1.3);

        // Pasted texts and sources are grey, everything else black.
        const std::pair<const char *, bool> words[] = {
            {"Lisbon", false}, {"You:", false},    {"Plan", false},
            {"Belém", true},   {"Sources:", true}, {"https://example.org/alfama", true}};
        // Black must give a level under 60 and grey one between 90 and 170; the range between them
        // belongs to neither, so a borderline shade fails.
        for (const auto &[word, secondary] : words) {
            const int level = darkestLevel(pdf, wordBox(page, QString::fromUtf8(word)));
            QVERIFY2(secondary ? level > 90 && level < 170 : level < 60,
                     qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(word)).arg(level)));
        }
    }

    // The PDF is set in the desktop's sans serif, not the app's typeface, even while the app's
    // own font is loaded (fallbacks, an emoji font say, may join it).
    void pdfIsSetInTheSystemSansFont()
    {
        // Accepts two states: the app has loaded its own font, or no font of that family is known
        // at all.
        QVERIFY(AppFonts::instance()->bundledFontsLoaded() ||
                !QFontDatabase::families().contains(AppFonts::bundledFamily));
        const QString system =
            QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
        // Were the two families the same, the last two checks would contradict each other.
        QVERIFY(system != AppFonts::bundledFamily);
        // Font names inside a PDF are written without spaces, so "DejaVu Sans" has to be compared
        // as "DejaVuSans".
        const auto squeezed = [](QString name) { return name.remove(QLatin1Char(' ')); };

        const std::unique_ptr<Poppler::Document> document =
            Poppler::Document::loadFromData(exportAsPDF(fullChat()));
        QVERIFY(document);
        QStringList names;
        for (const Poppler::FontInfo &font : document->fonts()) {
            // Embedded subsets are named "ABCDEF+Family-Style".
            names << font.name().section(QLatin1Char('+'), -1);
        }
        const QString joined = names.join(QStringLiteral(", "));
        // One font of the system's family is enough, since fallbacks may join it, but not one may
        // be the app's. Comparing the start of the name leaves room for a style behind it.
        QVERIFY2(
            std::any_of(names.cbegin(), names.cend(),
                        [&](const QString &name) { return name.startsWith(squeezed(system)); }),
            qPrintable(joined + QStringLiteral(" lack ") + system));
        QVERIFY2(std::none_of(names.cbegin(), names.cend(),
                              [&](const QString &name) {
                                  return name.startsWith(squeezed(AppFonts::bundledFamily));
                              }),
                 qPrintable(joined));
    }

    void pdfOfEmptyChatIsOnePageWithTheTitle()
    {
        RecentChat chat;
        chat.title = QStringLiteral("Only a title");
        const std::vector<PdfPage> pages = readPdf(exportAsPDF(chat));
        QCOMPARE(pages.size(), size_t(1));
        // The comparison covers the whole page, so a speaker label, a date or a page number would
        // fail it.
        QCOMPARE(pages.front().text.simplified(), QStringLiteral("Only a title"));
    }

    void longPdfFillsPagesWithinTheMargins()
    {
        const RecentChat chat = longChat(80);
        const std::vector<PdfPage> pages = readPdf(exportAsPDF(chat));
        QVERIFY2(pages.size() >= 4, qPrintable(QString::number(pages.size())));

        // Rises only when exactly the expected label turns up, so a missing or misplaced turn
        // stops the count and the final comparison with 80 fails.
        int nextTurn = 0;
        for (size_t i = 0; i < pages.size(); ++i) {
            const PdfPage &page = pages[i];
            QCOMPARE(page.size, QSizeF(612, 792));
            QVERIFY2(!page.words.empty(), "a page without text");
            qreal top = 792, bottom = 0;
            for (const auto &[word, box] : page.words) {
                // The frame runs from 54 to 612 - 54 = 558 across and from 54 to 792 - 54 = 738
                // down, with half a point of tolerance.
                QVERIFY2(box.left() >= 54 - 0.5 && box.right() <= 558 + 0.5 &&
                             box.top() >= 54 - 0.5 && box.bottom() <= 738 + 0.5,
                         qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 on page %6")
                                        .arg(word)
                                        .arg(box.left())
                                        .arg(box.top())
                                        .arg(box.width())
                                        .arg(box.height())
                                        .arg(i + 1)));
                top = qMin(top, box.top());
                bottom = qMax(bottom, box.bottom());
                // Every turn appears once, in order, across the pages.
                if (word == QStringLiteral("Turn%1").arg(nextTurn))
                    ++nextTurn;
            }
            // A page may open with an empty line, never with more.
            QVERIFY2(top < 54 + 30, qPrintable(QString::number(top)));
            // A page ends only when the next lines no longer fit.
            if (i + 1 < pages.size())
                QVERIFY2(bottom > 738 - 60, qPrintable(QString::number(bottom)));
        }
        QCOMPARE(nextTurn, 80);
    }

    void exportWritesTheChosenFile_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("extension");
        QTest::newRow("Markdown") << int(ChatExportFormat::markdown) << "Trip- day 1-2.md"
                                  << "md";
        QTest::newRow("PDF") << int(ChatExportFormat::pdf) << "Trip- day 1-2.pdf"
                             << "pdf";
        QTest::newRow("plain text") << int(ChatExportFormat::plainText) << "Trip- day 1-2.txt"
                                    << "txt";
    }

    void exportWritesTheChosenFile()
    {
        QFETCH(int, format);
        QFETCH(QString, suggested);
        QFETCH(QString, extension);
        RecentChat chat = fullChat();
        // The colon and the slash make the suggested name differ from the title, and the scripted
        // answer differs from the suggestion, so the test can tell that the chosen path is the one
        // written.
        chat.title = QStringLiteral("Trip: day 1/2");
        const QString path = m_folder.filePath(QStringLiteral("my export.") + extension);
        m_dialog->answer = path;

        const ExportResult result = exportChat(chat, ChatExportFormat(format));

        QCOMPARE(m_dialog->suggestedNames, QStringList{suggested});
        QCOMPARE(m_dialog->extensions, QList<QStringList>{QStringList{extension}});
        QVERIFY2(result.isSuccess(), qPrintable(result.errorMessage()));
        QCOMPARE(result.fileName(), QStringLiteral("my export.") + extension);
        const QByteArray written = readFile(path);
        switch (ChatExportFormat(format)) {
        case ChatExportFormat::markdown:
            QCOMPARE(withoutDate(QString::fromUtf8(written)), withoutDate(exportAsMarkdown(chat)));
            break;
        case ChatExportFormat::plainText:
            QCOMPARE(withoutDate(QString::fromUtf8(written)), withoutDate(exportAsPlainText(chat)));
            break;
        case ChatExportFormat::pdf: {
            // A PDF is judged by the text read back from it, not byte by byte like the text
            // formats.
            const std::vector<PdfPage> pages = readPdf(written);
            QVERIFY(!pages.empty());
            QVERIFY(pages.back().text.contains(QStringLiteral("Generation Failed.")));
            break;
        }
        }
        // Just the chosen file may be there, so a temporary file left beside it would fail here.
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files),
                 QStringList{QFileInfo(path).fileName()});
    }

    // Two ways to come back without a path: no answer at all, and an answer with an empty path.
    // Both must count as cancelled, not as failed.
    void cancelledDialogRendersAndWritesNothing_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::newRow("dismissed") << std::optional<QString>();
        QTest::newRow("no location") << std::optional<QString>(QString());
    }

    void cancelledDialogRendersAndWritesNothing()
    {
        QFETCH(std::optional<QString>, answer);
        m_dialog->answer = answer;
        int rendered = 0;
        // Wraps the real renderer to count its calls. A count of zero shows that the dialog is
        // asked before the PDF is made, so a cancelled export does no rendering.
        setPdfRendererForTesting([&](const RecentChat &chat) {
            ++rendered;
            return exportAsPDF(chat);
        });

        QCOMPARE(exportChat(fullChat(), ChatExportFormat::pdf), ExportResult::cancelled());
        QCOMPARE(rendered, 0);
        QCOMPARE(m_dialog->suggestedNames.size(), 1);
        QVERIFY(QDir(m_folder.path()).isEmpty());
    }

    // With seam true the write goes to FailingWriter. With seam false the normal writer stays, and
    // a folder placed where the file should go makes the real write fail.
    void failedWriteReportsFailureAndLeavesNoFile_data()
    {
        QTest::addColumn<bool>("seam");
        QTest::addColumn<int>("format");
        QTest::newRow("writer fails, Markdown") << true << int(ChatExportFormat::markdown);
        QTest::newRow("writer fails, PDF") << true << int(ChatExportFormat::pdf);
        QTest::newRow("folder in the way, plain text") << false << int(ChatExportFormat::plainText);
        QTest::newRow("folder in the way, PDF") << false << int(ChatExportFormat::pdf);
    }

    void failedWriteReportsFailureAndLeavesNoFile()
    {
        QFETCH(bool, seam);
        QFETCH(int, format);
        const QString path =
            m_folder.filePath(QStringLiteral("chat.") + fileExtension(ChatExportFormat(format)));
        if (seam)
            setFileWriterForTesting(std::make_shared<FailingWriter>());
        else
            QVERIFY(QDir().mkpath(path));
        m_dialog->answer = path;

        const ExportResult result = exportChat(fullChat(), ChatExportFormat(format));

        QVERIFY(result.isFailure());
        QVERIFY(!result.errorMessage().isEmpty());
        // The normal writer's wording is not pinned; for it the test asks only for some message.
        if (seam)
            QCOMPARE(result.errorMessage(), QStringLiteral("No space left on device"));
        // A folder in the way must survive the failed write; in the other rows none may appear.
        QCOMPARE(QFileInfo(path).isDir(), !seam);
        // Hidden files are listed too, since a temporary file may start with a dot.
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // A path that does not exist counts as empty as well, so this check fits both kinds of
        // row.
        QCOMPARE(QDir(path).isEmpty(), true);
    }

    void pdfThatCannotBeMadeFailsAndKeepsTheOldFile()
    {
        const QString path = m_folder.filePath(QStringLiteral("chat.pdf"));
        {
            // The inner block closes the file, so its bytes are written before the export starts.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old file");
        }
        m_dialog->answer = path;
        // An empty byte array means that no PDF could be made. It has to end the export before
        // anything is written, or the old file would be replaced by nothing.
        setPdfRendererForTesting([](const RecentChat &) { return QByteArray(); });

        const ExportResult result = exportChat(fullChat(), ChatExportFormat::pdf);

        QVERIFY(result.isFailure());
        QVERIFY(!result.errorMessage().isEmpty());
        QCOMPARE(readFile(path), QByteArray("old file"));
    }

private:
    QTemporaryDir m_folder;
    // Shared with SaveDialogService while a test runs, so the test can set the answer beforehand
    // and read the recorded requests afterwards.
    std::shared_ptr<TestSupport::ScriptedSaveDialog> m_dialog;
};

LANTERNFOX_TEST_MAIN(TestChatExportService)
#include "tst_ChatExportService.moc"
