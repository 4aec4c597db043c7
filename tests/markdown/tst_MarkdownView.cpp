#include "EncodedImage.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "TextPositions.h"

#include "StandinMediaHost.h"
#include "StandinServer.h"
#include "backend/RemoteImageCache.h"
#include "markdown/MarkdownDocument.h"
#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownThemes.h"
#include "ui/ColorResource.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QQmlProperty>
#include <QQuickTextDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

using TestSupport::characterPoint;
using TestSupport::findAll;
using TestSupport::findIn;
using TestSupport::lineTop;

namespace {

QByteArray pngPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor(0x3b, 0x82, 0xf6));
    g.setColorAt(1, QColor(0xf5, 0x9e, 0x0b));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    p.drawEllipse(QPoint(width / 2, height / 2), height / 3, height / 3);
    p.end();
    return TestSupport::encodedImage(image);
}

QString longReply(const QString &imageUrl)
{
    return QStringLiteral(
               "# Setting up the project\n\n"
               "Here is a **short guide** to get the *build* running, with `cmake` and a few "
               "[documented options](https://example.com/docs). Raw <b>HTML</b> stays text, and "
               "[this link](javascript:alert(1)) is not a link.\n\n"
               "## 1. Install\n\n"
               "1. Install the compiler and ~~make~~ Ninja\n"
               "2. Fetch the sources:\n\n"
               "   ```sh\n   git clone https://example.com/repo.git\n   cd repo\n   ```\n\n"
               "3. Configure and build\n\n"
               "### Checklist\n\n"
               "- [x] compiler installed\n- [ ] tests passing\n  - unit tests\n  - view tests\n\n"
               "> **Note:** the first build takes longer.\n> > Later builds reuse the cache.\n\n"
               "## 2. Options\n\n"
               "| Option | Default | Effect |\n|:-------|:-------:|-------:|\n"
               "| `BUILD_TESTS` | ON | builds the tests |\n"
               "| `WITH_DOCS` | OFF | writes the manual, which takes a while on slow machines |\n\n"
               "```cpp\n#include <iostream>\n\nint main()\n{\n    std::cout << \"Hello, world\" "
               "<< std::endl; // a rather long line that does not fit the width of the "
               "column\n}\n```\n\n"
               "---\n\n"
               "![A diagram of the build](%1)\n\n"
               "That is all.")
        .arg(imageUrl);
}

const char *viewQml =
    "import QtQuick\n"
    "import Lanternfox\n"
    "Rectangle {\n"
    "    id: page\n"
    "    property string markdown\n"
    "    property bool dark: false\n"
    "    color: page.dark ? '#1e1f22' : '#ffffff'\n"
    "    MarkdownTheme {\n"
    "        id: darkTheme\n"
    "        textColor: '#e6e6e6'; secondaryTextColor: '#a0a4ab'; headingColor: '#f2f2f2'\n"
    "        linkColor: '#6ea8fe'; inlineCodeColor: '#e6e6e6'; inlineCodeBackground: '#33363c'\n"
    "        codeBlockBackground: '#26282c'; codeBlockBorderColor: '#3a3d42'\n"
    "        codeBlockTextColor: '#e6e6e6'; codeBlockLabelColor: '#a0a4ab'\n"
    "        quoteBarColor: '#4a4e55'; thematicBreakColor: '#3a3d42'; tableBorderColor: '#3a3d42'\n"
    "        tableHeaderBackground: '#26282c'; imagePlaceholderColor: '#2b2d31'\n"
    "        selectionColor: '#2f5d9a'; selectedTextColor: '#ffffff'\n"
    "    }\n"
    "    MarkdownView {\n"
    "        id: view\n"
    "        objectName: 'view'\n"
    "        x: 24; y: 24\n"
    "        width: page.width - 48\n"
    "        text: page.markdown\n"
    "        theme: page.dark ? darkTheme : MarkdownThemes.defaultTheme\n"
    "    }\n"
    "}\n";

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

QQuickItem *loadView(TestSupport::QmlTestHost &host, const QString &markdown,
                     const QString &extra = {}, QSize size = QSize(520, 400))
{
    const QString qml =
        QStringLiteral(
            "import QtQuick\nimport Lanternfox\n"
            "Rectangle {\n id: page\n color: 'white'\n property string markdown\n"
            " property MarkdownTheme viewTheme\n%1\n"
            " MarkdownView {\n  objectName: 'view'; x: 10; y: 10; width: 500; text: page.markdown\n"
            "  theme: page.viewTheme ? page.viewTheme : MarkdownThemes.defaultTheme\n }\n}\n")
            .arg(extra);
    return host.loadText(qml, size, {{"markdown", markdown}});
}

// A view in a scrolling Flickable of the given size, objectName "view".
QQuickItem *loadScrolling(TestSupport::QmlTestHost &host, QSize size, const QString &markdown)
{
    return host.loadText(
        QStringLiteral(
            "import QtQuick\nimport Lanternfox\n"
            "Flickable {\n id: flick\n property string markdown\n contentHeight: view.height\n"
            " MarkdownView { id: view; objectName: 'view'; width: flick.width; text: "
            "flick.markdown }\n}\n"),
        size, {{"markdown", markdown}});
}

// Paragraphs numbered from 0, one block each.
QString numberedParagraphs(int count)
{
    QString markdown;
    for (int i = 0; i < count; ++i)
        markdown += QStringLiteral("Paragraph number %1 of a long reply.\n\n").arg(i);
    return markdown;
}

// The paragraphs shown, top to bottom (the pieces of a long one among them).
QList<QQuickItem *> paragraphsTopDown(QQuickItem *root)
{
    QList<QQuickItem *> all = findAll(root, QStringLiteral("markdownParagraph"));
    std::sort(all.begin(), all.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    return all;
}

// The item a column made for a row, or null.
QQuickItem *rowItem(QObject *column, int row)
{
    QQuickItem *it = nullptr;
    QMetaObject::invokeMethod(column, "itemAt", Q_RETURN_ARG(QQuickItem *, it), Q_ARG(int, row));
    return it;
}

} // namespace

class TestMarkdownView : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        RemoteImageCache::resetForTesting();
        MarkdownThemes::resetForTesting();
    }

    void longReplyInLightAndDark_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void longReplyInLightAndDark()
    {
        QFETCH(bool, dark);
        StandinServer server;
        QVERIFY(server.listen());
        server.module<StandinMediaHost>()->put(QStringLiteral("diagram.png"), pngPicture(480, 200),
                                               "image/png");
        const QString imageUrl =
            server.httpBase().toString() + StandinMediaHost::path(QStringLiteral("diagram.png"));

        TestSupport::QmlTestHost host;
        QQuickItem *root = host.loadText(QString::fromLatin1(viewQml), QSize(760, 1500),
                                         {{"markdown", longReply(imageUrl)}, {"dark", dark}});
        QVERIFY2(root, qPrintable(host.lastError()));
        QQuickItem *view = host.find(QStringLiteral("view"));
        QVERIFY(view);

        // Every kind of block is drawn.
        QTRY_COMPARE(findAll(root, "remoteImageContent").size(), 1);
        QTRY_VERIFY(findAll(root, "remoteImageContent").first()->property("status").toInt() == 1);
        QCOMPARE(findAll(root, "markdownHeading").size(), 4);
        QCOMPARE(findAll(root, "markdownTable").size(), 1);
        QCOMPARE(findAll(root, "markdownTableCell").size(), 9);
        QCOMPARE(findAll(root, "markdownCode").size(), 2);
        QCOMPARE(findAll(root, "markdownQuote").size(), 2);
        QCOMPARE(findAll(root, "markdownTaskDone").size(), 1);
        QCOMPARE(findAll(root, "markdownTaskOpen").size(), 1);
        QCOMPARE(findAll(root, "markdownBreak").size(), 1);
        QTRY_VERIFY(view->height() > 900);
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        const QString file = TestSupport::saveScreenshot(
            host.window(),
            dark ? QStringLiteral("markdown-reply-dark") : QStringLiteral("markdown-reply-light"));
        QVERIFY(!file.isEmpty());
    }

    void clickOnALinkOpensItOnlyForWebAddresses()
    {
        UrlRecorder recorder;
        for (const char *scheme : {"http", "https", "javascript", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadView(
            host, QStringLiteral("[site](https://example.com/x) then [bad](javascript:alert(1)) "
                                 "and [local](file:///etc/passwd)"));
        QVERIFY2(root, qPrintable(host.lastError()));
        QQuickItem *view = host.find(QStringLiteral("view"));
        QSignalSpy activated(view, SIGNAL(linkActivated(QString)));
        const QList<QQuickItem *> paragraphs = findAll(root, QStringLiteral("markdownParagraph"));
        QCOMPARE(paragraphs.size(), 1);
        QQuickItem *text = paragraphs.first();
        const QString plain = QStringLiteral("site then bad and local");

        QVERIFY(host.clickAt(text, characterPoint(text, plain.indexOf(QLatin1String("bad")) + 1)));
        QVERIFY(
            host.clickAt(text, characterPoint(text, plain.indexOf(QLatin1String("local")) + 1)));
        QCOMPARE(recorder.opened.size(), 0);
        QCOMPARE(activated.count(), 0);

        QVERIFY(host.clickAt(text, characterPoint(text, 1)));
        QTRY_COMPARE(recorder.opened.size(), 1);
        QCOMPARE(recorder.opened.first(), QUrl(QStringLiteral("https://example.com/x")));
        QCOMPARE(activated.count(), 1);
        for (const char *scheme : {"http", "https", "javascript", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void tableCellsShowTheirTextInColumnsAsWideAsTheirWidest()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadView(
            host, QStringLiteral("| Name | Value |\n|---|---:|\n| a much longer name | 7 |\n"));
        QVERIFY2(root, qPrintable(host.lastError()));
        const QList<QQuickItem *> cells = findAll(root, QStringLiteral("markdownTableCell"));
        QCOMPARE(cells.size(), 4);
        const auto plain = [](QQuickItem *cell) {
            QString text;
            QMetaObject::invokeMethod(cell, "getText", Q_RETURN_ARG(QString, text), Q_ARG(int, 0),
                                      Q_ARG(int, cell->property("length").toInt()));
            return text;
        };
        QTRY_COMPARE(plain(cells.at(2)), QStringLiteral("a much longer name"));
        QCOMPARE((QStringList{plain(cells.at(0)), plain(cells.at(1)), plain(cells.at(3))}),
                 (QStringList{"Name", "Value", "7"}));
        // A column is as wide as its widest cell, in every row.
        QTRY_COMPARE(cells.at(0)->width(), cells.at(2)->width());
        QTRY_VERIFY(cells.at(2)->width() >= cells.at(2)->implicitWidth());
        QTRY_VERIFY(cells.at(0)->width() > cells.at(1)->width());
    }

    void aStreamedTableGrowsInPlace()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadView(host, QStringLiteral("| Name | Value |\n|---|---:|\n| a |"));
        QVERIFY2(root, qPrintable(host.lastError()));
        QQuickItem *grid = host.find(QStringLiteral("markdownTableGrid"));
        QVERIFY(grid);
        const auto cellAt = [grid](int row, int column) {
            QQuickItem *cell = nullptr;
            QMetaObject::invokeMethod(grid, "cellAt", Q_RETURN_ARG(QQuickItem *, cell),
                                      Q_ARG(int, row), Q_ARG(int, column));
            return cell;
        };
        QTRY_VERIFY(cellAt(1, 0));
        QPointer<QQuickItem> header = cellAt(0, 0);
        QPointer<QQuickItem> first = cellAt(1, 0);
        const qreal narrow = first->width();

        // More text in a cell, and rows after it: the cells made stay, the column widens,
        // up to the theme's limit, past which the text wraps.
        const QString longText(60, QLatin1Char('w'));
        root->setProperty("markdown", QStringLiteral("| Name | Value |\n|---|---:|\n"
                                                     "| a longer name | 7 |\n| %1 %1 | 8 |\n")
                                          .arg(longText));
        QTRY_VERIFY(cellAt(2, 1));
        QCOMPARE(cellAt(0, 0), header.data());
        QCOMPARE(cellAt(1, 0), first.data());
        QCOMPARE(first->property("html").toString(), QStringLiteral("a longer name"));
        const qreal limit =
            MarkdownThemes::instance()->defaultTheme()->property("tableMaxColumnWidth").toReal();
        QTRY_COMPARE(first->width(), limit);
        QTRY_VERIFY(first->width() > narrow);
        QTRY_COMPARE(cellAt(2, 0)->width(), limit);
        QTRY_VERIFY(cellAt(2, 0)->height() > 2 * first->height() - 1); // wrapped
        // Cells of a row share its top; the rows stack.
        QTRY_COMPARE(cellAt(2, 1)->y(), cellAt(2, 0)->y());
        QTRY_COMPARE(cellAt(2, 0)->y(), first->y() + first->height());
        QTRY_COMPARE(cellAt(2, 1)->x(), limit);

        // Rows taken away go with their cells.
        root->setProperty("markdown", QStringLiteral("| Name | Value |\n|---|---:|\n"));
        QTRY_VERIFY(!cellAt(1, 0));
        QTRY_VERIFY(!first);
        QCOMPARE(cellAt(0, 0), header.data());
    }

    // A table long enough to be cut in pieces reads as one: no gap or header between its
    // pieces, a rule where one goes on from the other, and columns that line up, as wide as
    // the widest cell of any piece.
    void aLongTableInPiecesLinesUp()
    {
        QString markdown = QStringLiteral("| Name | Count |\n|---|--:|\n");
        const QString wide = QStringLiteral("a cell far wider than the others");
        // Two pieces, the wide cell in the second.
        for (int i = 0; markdown.size() < 2 * MarkdownParser::itemPieceLength - 100; ++i)
            markdown += QStringLiteral("| row %1 | %1 |\n").arg(i);
        markdown += QStringLiteral("| %1 | 0 |\n").arg(wide);
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadScrolling(host, QSize(520, 400), markdown);
        QVERIFY2(root, qPrintable(host.lastError()));
        const auto tables = [&] { return findAll(root, QStringLiteral("markdownTable")); };
        QTRY_VERIFY(!tables().isEmpty());
        QQuickItem *first = tables().first();
        // Scrolled to where the first piece ends, the next in sight too.
        root->setProperty("contentY", first->height() - 200);
        QTRY_COMPARE(tables().size(), 2);
        QQuickItem *next = tables().at(1);
        QCOMPARE(next->property("goesOnFromPieceBefore").toBool(), true);
        QCOMPARE(first->property("goesOnFromPieceBefore").toBool(), false);
        QCOMPARE(first->property("goesOnInNextPiece").toBool(), true);
        QCOMPARE(next->mapToItem(root, QPointF()).y(),
                 first->mapToItem(root, QPointF(0, first->height())).y());
        QQuickItem *grid = next->findChild<QQuickItem *>(QStringLiteral("markdownTableGrid"));
        QQuickItem *firstGrid = first->findChild<QQuickItem *>(QStringLiteral("markdownTableGrid"));
        QCOMPARE(grid->property("topRule").toBool(), true);
        QCOMPARE(firstGrid->property("topRule").toBool(), false);
        const auto cellAt = [](QQuickItem *g, int row, int col) {
            QQuickItem *cell = nullptr;
            QMetaObject::invokeMethod(g, "cellAt", Q_RETURN_ARG(QQuickItem *, cell),
                                      Q_ARG(int, row), Q_ARG(int, col));
            return cell;
        };
        QVERIFY(cellAt(firstGrid, 0, 0)->property("html").toString().contains("Name"));
        QVERIFY(!cellAt(grid, 0, 0)->property("html").toString().contains("Name"));
        // The wide cell is in the second piece; both pieces' columns are as wide as it.
        QTRY_VERIFY(cellAt(firstGrid, 0, 0)->width() >
                    2 * cellAt(firstGrid, 1, 0)->implicitWidth());
        QTRY_COMPARE(cellAt(firstGrid, 1, 0)->width(), cellAt(grid, 0, 0)->width());
        QTRY_COMPARE(cellAt(firstGrid, 1, 1)->x(), cellAt(grid, 0, 1)->x());
        QCOMPARE(firstGrid->implicitWidth(), grid->implicitWidth());

        // Another text with a long table at the same place (the code tool's panel given a new
        // answer): its columns are as wide as its own cells, not the last table's.
        const qreal wideWidth = cellAt(firstGrid, 1, 0)->width();
        root->setProperty("contentY", 0);
        root->setProperty("markdown", QString(markdown).replace(wide, QStringLiteral("short")));
        QTRY_VERIFY(
            !cellAt(tables().first()->findChild<QQuickItem *>(QStringLiteral("markdownTableGrid")),
                    1, 0)
                 ->property("html")
                 .toString()
                 .isEmpty());
        QQuickItem *again =
            tables().first()->findChild<QQuickItem *>(QStringLiteral("markdownTableGrid"));
        QTRY_VERIFY(cellAt(again, 1, 0)->width() < wideWidth);
    }

    // The columns of a long table are as wide as its widest cells from the first sight of it,
    // whichever piece those cells are in: scrolling through it widens nothing. The oracle is
    // each cell's own width, as its text item lays it out, over every piece.
    void aLongTableHasItsWidthsBeforeItsPiecesAreSeen()
    {
        const QStringList words{"a",     "table", "of",     "many", "rows", "cell",
                                "value", "wide",  "narrow", "漢字", "🙂", "ünïcode"};
        // More tables: LANTERNFOX_MARKDOWN_TABLE_SEEDS=<count>.
        const int seeds = qMax(3, qEnvironmentVariableIntValue("LANTERNFOX_MARKDOWN_TABLE_SEEDS"));
        for (quint32 seed = 1; seed <= quint32(seeds); ++seed) {
            QRandomGenerator random(seed);
            const auto phrase = [&](int count) {
                QStringList out;
                for (int i = 0; i < count; ++i) {
                    QString word = words.at(random.bounded(words.size()));
                    switch (random.bounded(8)) {
                    case 0:
                        word = QStringLiteral("**%1**").arg(word);
                        break;
                    case 1:
                        word = QStringLiteral("`%1`").arg(word);
                        break;
                    case 2:
                        word = QStringLiteral("*%1*").arg(word);
                        break;
                    case 3:
                        word = QStringLiteral("[%1](https://a.example/%2)").arg(word).arg(i);
                        break;
                    default:
                        break;
                    }
                    out << word;
                }
                return out.join(QLatin1Char(' '));
            };
            constexpr int columns = 3;
            QString markdown = QStringLiteral("| A | B | C |\n|---|:-:|--:|\n");
            QList<QStringList> rows;
            while (markdown.size() < 4 * MarkdownParser::itemPieceLength) {
                QStringList row;
                for (int c = 0; c < columns; ++c)
                    row << phrase(1 + random.bounded(2));
                rows << row;
                markdown += QStringLiteral("| %1 |\n").arg(row.join(QStringLiteral(" | ")));
            }
            // Each column's widest cell somewhere in the table, most of them past the first
            // piece.
            for (int c = 0; c < columns; ++c) {
                const int at = int(random.bounded(rows.size()));
                const QString wide = phrase(4 + random.bounded(3));
                markdown.replace(QStringLiteral("| %1 |").arg(rows.at(at).join(" | ")), [&] {
                    QStringList row = rows.at(at);
                    row[c] = wide;
                    rows[at] = row;
                    return QStringLiteral("| %1 |").arg(row.join(" | "));
                }());
            }
            TestSupport::QmlTestHost host;
            QQuickItem *root = loadScrolling(host, QSize(520, 400), markdown);
            QVERIFY2(root, qPrintable(host.lastError()));
            const qreal limit = MarkdownThemes::instance()
                                    ->defaultTheme()
                                    ->property("tableMaxColumnWidth")
                                    .toReal();
            const qreal least =
                2 *
                MarkdownThemes::instance()->defaultTheme()->property("tableCellPadding").toReal();
            const auto cellAt = [](QQuickItem *grid, int row, int col) {
                QQuickItem *cell = nullptr;
                QMetaObject::invokeMethod(grid, "cellAt", Q_RETURN_ARG(QQuickItem *, cell),
                                          Q_ARG(int, row), Q_ARG(int, col));
                return cell;
            };
            const auto widthsOf = [&](QQuickItem *grid) {
                QList<qreal> widths;
                for (int c = 0; c < columns; ++c)
                    widths << cellAt(grid, 0, c)->width();
                return widths;
            };
            QVERIFY(host.waitForSettledScene());
            const QList<QQuickItem *> firstGrids =
                findAll(root, QStringLiteral("markdownTableGrid"));
            QCOMPARE(firstGrids.size(), 1);
            const QList<qreal> firstSight = widthsOf(firstGrids.first());

            // Through every piece: each cell's own width, and the columns as first seen.
            QList<qreal> own(columns, least);
            QSet<int> pieceTops;
            const qreal contentHeight = root->property("contentHeight").toReal();
            for (qreal y = 0;; y += 300) {
                root->setProperty("contentY", qMin(y, contentHeight - root->height()));
                QVERIFY(host.waitForSettledScene());
                for (QQuickItem *grid : findAll(root, QStringLiteral("markdownTableGrid"))) {
                    QCOMPARE(widthsOf(grid), firstSight);
                    pieceTops.insert(
                        qRound(grid->mapToItem(root->property("contentItem").value<QQuickItem *>(),
                                               QPointF())
                                   .y()));
                    for (int r = 0; cellAt(grid, r, 0); ++r) {
                        for (int c = 0; c < columns; ++c)
                            own[c] = qMax(
                                own.at(c),
                                qMin<qreal>(std::ceil(cellAt(grid, r, c)->implicitWidth()), limit));
                    }
                }
                if (y >= contentHeight - root->height())
                    break;
            }
            QVERIFY2(pieceTops.size() >= 4, qPrintable(QString::number(pieceTops.size())));
            QCOMPARE(firstSight, own);
        }
    }

    // A long table wider than the text column scrolls sideways as one table: a single bar,
    // under its last piece, moves every piece.
    void aWideLongTableScrollsSidewaysAsOne()
    {
        QString markdown = QStringLiteral("| First | Second | Third |\n|---|---|---|\n");
        for (int i = 0; markdown.size() < 2 * MarkdownParser::itemPieceLength - 300; ++i)
            markdown += QStringLiteral("| row %1 has a cell of some width | and a second one "
                                       "as wide | then a third |\n")
                            .arg(i);
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadScrolling(host, QSize(360, 400), markdown);
        QVERIFY2(root, qPrintable(host.lastError()));
        const auto tables = [&] {
            QList<QQuickItem *> all = findAll(root, QStringLiteral("markdownTable"));
            std::sort(all.begin(), all.end(),
                      [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
            return all;
        };
        QTRY_VERIFY(!tables().isEmpty());
        root->setProperty("contentY", tables().first()->height() - 200);
        QTRY_COMPARE(tables().size(), 2);
        QQuickItem *first = tables().at(0);
        QQuickItem *last = tables().at(1);
        const auto barOf = [](QQuickItem *table) {
            return table->findChild<QQuickItem *>(QStringLiteral("markdownTableScrollBar"));
        };
        QTRY_VERIFY(barOf(last));
        QVERIFY(!barOf(first));
        QCOMPARE(last->mapToItem(root, QPointF()).y(),
                 first->mapToItem(root, QPointF(0, first->height())).y());

        const auto cellX = [&](QQuickItem *table) {
            QQuickItem *grid = table->findChild<QQuickItem *>(QStringLiteral("markdownTableGrid"));
            QQuickItem *cell = nullptr;
            QMetaObject::invokeMethod(grid, "cellAt", Q_RETURN_ARG(QQuickItem *, cell),
                                      Q_ARG(int, 0), Q_ARG(int, 1));
            return cell->mapToItem(table, QPointF()).x();
        };
        const qreal unscrolled = cellX(last);
        barOf(last)->setProperty("position", 0.25);
        QVERIFY(cellX(last) < unscrolled);
        QCOMPARE(cellX(first), cellX(last));
        TestSupport::saveScreenshot(host.window(), QStringLiteral("markdown-wide-long-table"));
    }

    // A list long enough to be cut in pieces keeps the space between its items where one piece
    // goes on with the next.
    void aLongListInPiecesKeepsItsItemSpacing()
    {
        QString markdown;
        for (int i = 0; markdown.size() < 2 * MarkdownParser::itemPieceLength - 100; ++i)
            markdown += QStringLiteral("- item %1 of a long list\n").arg(i);
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadScrolling(host, QSize(520, 400), markdown);
        QVERIFY2(root, qPrintable(host.lastError()));
        const auto lists = [&] { return findAll(root, QStringLiteral("markdownList")); };
        QTRY_VERIFY(!lists().isEmpty());
        root->setProperty("contentY", lists().first()->height() - 200);
        QTRY_COMPARE(lists().size(), 2);
        QQuickItem *first = lists().at(0);
        QQuickItem *next = lists().at(1);
        QList<QQuickItem *> items = first->childItems();
        std::sort(items.begin(), items.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        QVERIFY(items.size() >= 2);
        QQuickItem *last = items.last();
        QQuickItem *beforeLast = items.at(items.size() - 2);
        const qreal between = last->y() - (beforeLast->y() + beforeLast->height());
        QVERIFY(between > 0);
        QTRY_COMPARE(next->mapToItem(root, QPointF()).y() -
                         last->mapToItem(root, QPointF(0, last->height())).y(),
                     between);
    }

    // A quote of short paragraphs long enough to be cut between them keeps the space between
    // its paragraphs where one piece goes on with the next.
    void aLongQuoteInPiecesKeepsItsParagraphSpacing()
    {
        QString markdown;
        for (int i = 0; markdown.size() < 3 * MarkdownParser::containerPieceLength / 2; ++i)
            markdown += QStringLiteral("> paragraph %1 of a long quote\n>\n").arg(i);
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadScrolling(host, QSize(520, 400), markdown);
        QVERIFY2(root, qPrintable(host.lastError()));
        const auto quotes = [&] { return findAll(root, QStringLiteral("markdownQuote")); };
        QTRY_VERIFY(!quotes().isEmpty());
        root->setProperty("contentY", quotes().first()->height() - 200);
        QTRY_COMPARE(quotes().size(), 2);
        const auto paragraphs = [](QQuickItem *quote) {
            QList<QQuickItem *> items = findAll(quote, QStringLiteral("markdownParagraph"));
            std::sort(items.begin(), items.end(), [quote](QQuickItem *a, QQuickItem *b) {
                return a->mapToItem(quote, QPointF()).y() < b->mapToItem(quote, QPointF()).y();
            });
            return items;
        };
        const QList<QQuickItem *> first = paragraphs(quotes().at(0));
        QTRY_VERIFY(!paragraphs(quotes().at(1)).isEmpty());
        QVERIFY(first.size() >= 2);
        const auto top = [&](QQuickItem *item) { return item->mapToItem(root, QPointF()).y(); };
        const auto bottom = [&](QQuickItem *item) {
            return item->mapToItem(root, QPointF(0, item->height())).y();
        };
        const qreal between = top(first.last()) - bottom(first.at(first.size() - 2));
        QVERIFY(between > 0);
        QTRY_COMPARE(top(paragraphs(quotes().at(1)).first()) - bottom(first.last()), between);
    }

    // A paragraph long enough to be cut in pieces is laid out as the uncut paragraph: each
    // piece goes on on the last line of the one before, or begins the next line where the
    // uncut paragraph's next word would.
    void aLongParagraphInPiecesReadsAsOne_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<bool>("cutsInWords");
        QString words, lines, longWords, oneWord;
        const QStringList some{"a", "reply", "of", "Markdown", "text", "that", "goes", "on"};
        for (int i = 0; words.size() < 2 * MarkdownParser::paragraphPieceLength + 5000; ++i)
            words += (i % 97 == 5   ? QStringLiteral("*stressed* ")
                      : i % 89 == 7 ? QStringLiteral("[a link](https://example.com/%1) ").arg(i)
                                    : some.at(i % some.size()) + QLatin1Char(' '));
        for (int i = 0; lines.size() < 2 * MarkdownParser::paragraphPieceLength + 5000; ++i)
            lines += QStringLiteral("line %1 of a paragraph written with soft breaks\n").arg(i);
        // One word a line: after a cut the next word does not fit beside the last.
        for (int i = 0; longWords.size() < 2 * MarkdownParser::paragraphPieceLength + 5000; ++i)
            longWords += QString(44, QChar(u'a' + i % 26)) + QLatin1Char(' ');
        for (int i = 0; oneWord.size() < 2 * MarkdownParser::paragraphPieceLength + 5000; ++i)
            oneWord += QStringLiteral("QmFzZTY0IG91dHB1dA%1").arg(i % 10);
        QTest::newRow("words") << words << false;
        QTest::newRow("lines with soft breaks") << lines << false;
        QTest::newRow("words a line long") << longWords << false;
        QTest::newRow("one long word") << oneWord << true;
        // A long quote is cut inside its paragraph, at a line start.
        QString quoted = lines;
        QTest::newRow("quoted lines")
            << quoted.replace(QLatin1String("line "), QLatin1String("> line ")) << false;
        QTest::newRow("lines of a quote in a quote")
            << quoted.replace(QLatin1String("> line "), QLatin1String("> > line ")) << false;
        // Right to left, the piece goes on at the left end of the last line, as its words do.
        QString hebrew;
        const QStringList hebrewWords{"שלום", "עולם", "זה", "טקסט", "ארוך", "מאוד", "של", "תשובה"};
        for (int i = 0; hebrew.size() < 2 * MarkdownParser::paragraphPieceLength + 5000; ++i)
            hebrew += hebrewWords.at(i % hebrewWords.size()) + QLatin1Char(' ');
        QTest::newRow("right-to-left words") << hebrew << false;
        // Strong, emphasis, code and links that run over line ends, as in the markup flood.
        QString markup;
        for (int i = 0; markup.size() < 2 * MarkdownParser::paragraphPieceLength + 5000; ++i)
            markup += QStringLiteral("Some **strong words\nover a line end** and *emphasis\nover a "
                                     "line end* and `code\nspans` and [a link\nover lines]"
                                     "(https://example.com/%1) go on,\n")
                          .arg(i);
        QTest::newRow("markup over line ends") << markup << false;
    }
    void aLongParagraphInPiecesReadsAsOne()
    {
        QFETCH(QString, markdown);
        QFETCH(bool, cutsInWords);
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadView(host, markdown);
        QVERIFY2(root, qPrintable(host.lastError()));
        const auto pieces = [root] { return paragraphsTopDown(root); };
        const auto allShown = [&] {
            const QList<QQuickItem *> all = pieces();
            return all.size() >= 3 && std::all_of(all.begin(), all.end(), [](QQuickItem *p) {
                       return p->property("length").toInt() > 0;
                   });
        };
        QTRY_VERIFY(allShown());
        const QList<QQuickItem *> shown = pieces();
        QQuickItem *view = root->findChild<QQuickItem *>(QStringLiteral("view"));
        QTRY_VERIFY(!view->property("rowsPending").toBool());

        // The uncut paragraph, laid out as a text item lays out its own.
        QString html;
        QList<int> starts;
        for (qsizetype k = 0; k < shown.size(); ++k) {
            const QString markup = shown.at(k)->property("markup").toString();
            if (k > 0 && !cutsInWords)
                html += QLatin1Char(' ');
            starts.append(k == 0 ? 0
                                 : starts.last() + shown.at(k - 1)->property("length").toInt() +
                                       (cutsInWords ? 0 : 1));
            html += markup;
        }
        QTextDocument uncut;
        uncut.setDocumentMargin(0);
        uncut.setDefaultFont(shown.first()->property("font").value<QFont>());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        uncut.setDefaultTextOption(option);
        uncut.setTextWidth(shown.first()->width());
        uncut.setHtml(html);
        uncut.size();
        const QTextLayout *layout = uncut.firstBlock().layout();
        const auto uncutAt = [&](int position) {
            const QTextLine line = layout->lineForTextPosition(position);
            return QPointF(line.cursorToX(position), line.y());
        };
        // The first and last characters of every piece, and one in its middle, are where the
        // uncut paragraph has them.
        const auto topOf = [root](QQuickItem *piece) {
            return piece->mapToItem(root, QPointF()).y();
        };
        const qreal top = topOf(shown.first());
        for (qsizetype k = 0; k < shown.size(); ++k) {
            QQuickItem *piece = shown.at(k);
            const int length = piece->property("length").toInt();
            for (const int at : {0, length / 2, length}) {
                QRectF rect;
                QMetaObject::invokeMethod(piece, "positionToRectangle", Q_RETURN_ARG(QRectF, rect),
                                          Q_ARG(int, at));
                const QPointF want = uncutAt(starts.at(k) + at);
                const QPointF got(rect.x(), topOf(piece) - top + rect.y());
                QVERIFY2(qAbs(got.x() - want.x()) < 1 && qAbs(got.y() - want.y()) < 1,
                         qPrintable(QStringLiteral("piece %1 at %2: (%3, %4), uncut (%5, %6)")
                                        .arg(k)
                                        .arg(at)
                                        .arg(got.x())
                                        .arg(got.y())
                                        .arg(want.x())
                                        .arg(want.y())));
            }
        }
    }

    // Where a piece goes on on the last line of the one before, a drag on that line selects in
    // the piece whose text it is on.
    void aDragOnTheLineTwoPiecesShareSelectsTheTextUnderIt()
    {
        QString markdown;
        for (int i = 0; markdown.size() < MarkdownParser::paragraphPieceLength * 3 / 2; ++i)
            markdown += QStringLiteral("word%1 and more ").arg(i % 7);
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadScrolling(host, QSize(520, 400), markdown);
        QVERIFY2(root, qPrintable(host.lastError()));
        const auto pieces = [root] { return paragraphsTopDown(root); };
        QTRY_VERIFY(!pieces().isEmpty() && pieces().first()->height() > 400);
        root->setProperty("contentY", pieces().first()->height() - 200);
        QTRY_VERIFY(pieces().size() == 2 &&
                    pieces().at(1)->property("firstLineIndent").toReal() > 0);
        QQuickItem *view = root->findChild<QQuickItem *>(QStringLiteral("view"));
        QTRY_VERIFY(!view->property("rowsPending").toBool());
        QQuickItem *first = pieces().at(0);
        QQuickItem *next = pieces().at(1);
        TestSupport::saveScreenshot(host.window(), QStringLiteral("markdown-long-paragraph-join"));
        const int end = first->property("length").toInt();
        QVERIFY(host.press(first, characterPoint(first, end - 1)));
        QVERIFY(host.moveTo(first, characterPoint(first, end)));
        QVERIFY(host.release(first, characterPoint(first, end)));
        QTRY_VERIFY(!first->property("selectedText").toString().isEmpty());
        QVERIFY(next->property("selectedText").toString().isEmpty());

        QVERIFY(host.press(next, characterPoint(next, 0)));
        QVERIFY(host.moveTo(next, characterPoint(next, 3)));
        QVERIFY(host.release(next, characterPoint(next, 3)));
        QTRY_VERIFY(!next->property("selectedText").toString().isEmpty());
    }

    // A paragraph (or a quote's) cut in pieces is selected as the uncut one: a drag from the
    // first piece into the last, a double click on a word a cut goes through, a triple click
    // and the select-all key, each copied as the uncut text.
    void aLongParagraphInPiecesSelectsAsOne_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<bool>("cutsInWords");
        QString words, lines, oneWord;
        const QStringList some{"a", "reply", "of", "Markdown", "text", "that", "goes", "on"};
        for (int i = 0; words.size() < 40 * 1024; ++i)
            words += some.at(i % some.size()) + QLatin1Char(' ');
        words.chop(1);
        for (int i = 0; lines.size() < 40 * 1024; ++i)
            lines += QStringLiteral("line %1 of a quoted paragraph with soft breaks\n").arg(i);
        lines.chop(1);
        // A Base64 text: one word.
        for (int i = 0; oneWord.size() < 40 * 1024; ++i)
            oneWord += QStringLiteral("QmFzZTY0IG91dHB1dA%1").arg(i % 10);
        QString quoted = QStringLiteral("> ") + lines;
        quoted.replace(QLatin1String("\n"), QLatin1String("\n> "));
        QTest::newRow("paragraph") << words << words << false;
        QTest::newRow("quote") << quoted << QString(lines).replace(QLatin1Char('\n'), u' ')
                               << false;
        QTest::newRow("one long word") << oneWord << oneWord << true;
    }
    void aLongParagraphInPiecesSelectsAsOne()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, plain);
        QFETCH(bool, cutsInWords);
        TestSupport::QmlTestHost host;
        // Wide and small enough for every piece to be in the window at once.
        QQuickItem *root = host.loadText(
            QStringLiteral("import QtQuick\nimport Lanternfox\n"
                           "Rectangle {\n id: page\n color: 'white'\n property string markdown\n"
                           " MarkdownTheme { id: small; font.pixelSize: 8 }\n"
                           " MarkdownView {\n  objectName: 'view'; x: 10; y: 10\n"
                           "  width: page.width - 20; text: page.markdown; theme: small\n }\n}\n"),
            QSize(1600, 1900), {{"markdown", markdown}});
        QVERIFY2(root, qPrintable(host.lastError()));
        QQuickItem *view = host.find(QStringLiteral("view"));
        const auto allShown = [&] {
            const QList<QQuickItem *> all = paragraphsTopDown(root);
            return all.size() >= 3 && std::all_of(all.begin(), all.end(), [](QQuickItem *p) {
                       return p->property("length").toInt() > 0;
                   });
        };
        QTRY_VERIFY(allShown());
        QTRY_VERIFY(!view->property("rowsPending").toBool());
        const QList<QQuickItem *> pieces = paragraphsTopDown(root);
        QQuickItem *first = pieces.first();
        QQuickItem *last = pieces.last();
        QVERIFY2(last->mapToScene(QPointF(0, last->height())).y() < 1900,
                 "every piece in the window");
        // Where each piece begins in the uncut text.
        QList<int> starts;
        for (qsizetype k = 0; k < pieces.size(); ++k)
            starts << (k == 0 ? 0
                              : starts.last() + pieces.at(k - 1)->property("length").toInt() +
                                    (cutsInWords ? 0 : 1));
        QCOMPARE(starts.last() + last->property("length").toInt(), int(plain.size()));
        const auto copied = [&] {
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            host.pressKey(Qt::Key_C, Qt::ControlModifier);
            return QGuiApplication::clipboard()->text();
        };
        const auto selectionOf = [](QQuickItem *piece) {
            return std::pair(piece->property("selectionStart").toInt(),
                             piece->property("selectionEnd").toInt());
        };

        // A drag from near the end of the first piece, through the middle, into the last.
        const int from = first->property("length").toInt() - 40;
        QVERIFY(host.press(first, characterPoint(first, from)));
        QVERIFY(host.moveTo(first, characterPoint(first, from + 20)));
        QVERIFY(host.moveTo(pieces.at(1), characterPoint(pieces.at(1), 30)));
        QVERIFY(host.moveTo(last, characterPoint(last, 25)));
        QVERIFY(host.release(last, characterPoint(last, 25)));
        const auto [anchor, firstEnd] = selectionOf(first);
        QVERIFY2(qAbs(anchor - from) <= 1, qPrintable(QString::number(anchor)));
        QCOMPARE(firstEnd, first->property("length").toInt());
        for (qsizetype k = 1; k + 1 < pieces.size(); ++k)
            QCOMPARE(pieces.at(k)->property("selectedText").toString().size(),
                     pieces.at(k)->property("length").toInt());
        const auto [lastStart, to] = selectionOf(last);
        QCOMPARE(lastStart, 0);
        QVERIFY2(qAbs(to - 25) <= 1, qPrintable(QString::number(to)));
        QCOMPARE(copied(), plain.mid(anchor, starts.last() + to - anchor));

        // The select-all key takes every piece.
        host.pressKey(Qt::Key_A, Qt::ControlModifier);
        for (QQuickItem *piece : pieces)
            QCOMPARE(selectionOf(piece), std::pair(0, piece->property("length").toInt()));
        QCOMPARE(copied(), plain);

        // A double click on the last character before the first cut takes its word whole, as
        // in the uncut text.
        const int atCut = first->property("length").toInt() - 1;
        QVERIFY(host.doubleClickAt(first, characterPoint(first, atCut)));
        const auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
        qsizetype wordStart = atCut, wordEnd = atCut;
        while (wordStart > 0 && isWord(plain.at(wordStart - 1)))
            --wordStart;
        while (wordEnd < plain.size() && isWord(plain.at(wordEnd)))
            ++wordEnd;
        QCOMPARE(copied(), plain.mid(wordStart, wordEnd - wordStart));
        QCOMPARE(!pieces.at(1)->property("selectedText").toString().isEmpty(), cutsInWords);

        // A triple click takes the paragraph: a press right after the double click.
        QVERIFY(host.doubleClickAt(pieces.at(1), characterPoint(pieces.at(1), 10)));
        QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
        QVERIFY(host.press(pieces.at(1), characterPoint(pieces.at(1), 10)));
        QVERIFY(host.release(pieces.at(1), characterPoint(pieces.at(1), 10)));
        QCOMPARE(copied(), plain);

        // A click elsewhere lets the selection go from every piece.
        QVERIFY(host.clickAt(pieces.at(1), characterPoint(pieces.at(1), 5)));
        for (QQuickItem *piece : pieces)
            QCOMPARE(piece->property("selectedText").toString(), QString());
    }

    void pointerIsAHandOverLinksOnly()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root =
            loadView(host, QStringLiteral("Read [the site](https://example.com/x) now"));
        QVERIFY2(root, qPrintable(host.lastError()));
        const QList<QQuickItem *> paragraphs = findAll(root, QStringLiteral("markdownParagraph"));
        QCOMPARE(paragraphs.size(), 1);
        QQuickItem *text = paragraphs.first();
        QVERIFY(host.moveTo(text, characterPoint(text, 7)));
        QTRY_COMPARE(text->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(host.moveTo(text, characterPoint(text, 1)));
        QTRY_COMPARE(text->cursor().shape(), Qt::IBeamCursor);

        host.find(QStringLiteral("view"))->setProperty("selectable", false);
        QVERIFY(host.moveTo(text, characterPoint(text, 7)));
        QTRY_COMPARE(text->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(host.moveTo(text, characterPoint(text, 2)));
        QTRY_COMPARE(text->cursor().shape(), Qt::ArrowCursor);
    }

    void textCanBeSelectedWithinABlock()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadView(host, QStringLiteral("First paragraph here.\n\nSecond one."));
        QVERIFY2(root, qPrintable(host.lastError()));
        const QList<QQuickItem *> paragraphs = findAll(root, QStringLiteral("markdownParagraph"));
        QCOMPARE(paragraphs.size(), 2);
        QQuickItem *first = paragraphs.first();
        QVERIFY(host.press(first, characterPoint(first, 0) - QPointF(2, 0)));
        QVERIFY(host.moveTo(first, characterPoint(first, 8)));
        QVERIFY(host.moveTo(first, characterPoint(first, 14)));
        QVERIFY(host.release(first, characterPoint(first, 14)));
        QTRY_VERIFY(
            first->property("selectedText").toString().startsWith(QLatin1String("First para")));
        QVERIFY(paragraphs.last()->property("selectedText").toString().isEmpty());

        host.find(QStringLiteral("view"))->setProperty("selectable", false);
        QVERIFY(!first->property("selectByMouse").toBool());
    }

    void themeComponentReplacesCodeBlocks()
    {
        TestSupport::QmlTestHost host;
        const QString theme = QStringLiteral(
            " MarkdownTheme {\n  id: artifactTheme\n"
            "  codeBlockMargin: 8\n"
            "  codeBlockComponent: Component {\n"
            "   Rectangle {\n    objectName: 'customCode'\n    property string language\n"
            "    property string code\n    implicitHeight: 40\n    color: '#1c1e26'\n"
            "    Text { x: 8; y: 8; color: 'white'; text: parent.language + ': ' + parent.code }\n "
            "  }\n  }\n }\n"
            " viewTheme: artifactTheme\n");
        QQuickItem *root =
            loadView(host, QStringLiteral("Intro\n\n```json\n{\"a\": 1}\n```\n"), theme);
        QVERIFY2(root, qPrintable(host.lastError()));
        QTRY_COMPARE(findAll(root, QStringLiteral("customCode")).size(), 1);
        QQuickItem *code = findAll(root, QStringLiteral("customCode")).first();
        QCOMPARE(code->property("language").toString(), QStringLiteral("json"));
        QCOMPARE(code->property("code").toString(), QStringLiteral("{\"a\": 1}"));
        QVERIFY(findAll(root, QStringLiteral("markdownCode")).isEmpty());
        TestSupport::saveScreenshot(host.window(), QStringLiteral("markdown-custom-code-block"));

        // While the block grows, the same item gets the new code.
        QPointer<QQuickItem> same(code);
        root->setProperty("markdown",
                          QStringLiteral("Intro\n\n```json\n{\"a\": 1, \"b\": 2}\n```\n"));
        QTRY_COMPARE(code->property("code").toString(), QStringLiteral("{\"a\": 1, \"b\": 2}"));
        QVERIFY(same);
    }

    // A code block that grows while a reply streams keeps its item, gets only its new end
    // (what was selected in it stays selected), and always shows the block's whole code,
    // also when its end changes otherwise (a closing fence arriving a character at a time).
    void aStreamedCodeBlockKeepsItsTextAndSelection()
    {
        const QString opening = QStringLiteral("Intro\n\n```cpp\n");
        const QStringList codeSteps = {
            QStringLiteral("int first = 1;\n"),
            QStringLiteral("int first = 1;\nint sec"),
            QStringLiteral("int first = 1;\nint second = 2;\n"),
            QStringLiteral("int first = 1;\nint second = 2;\n``"),
            QStringLiteral("int first = 1;\nint second = 2;\n```"),
            QStringLiteral("int first = 1;\nint second = 2;\n```\n\nAfter the code."),
        };
        const QStringList shownSteps = {
            QStringLiteral("int first = 1;"),
            QStringLiteral("int first = 1;\nint sec"),
            QStringLiteral("int first = 1;\nint second = 2;"),
            QStringLiteral("int first = 1;\nint second = 2;\n``"),
            QStringLiteral("int first = 1;\nint second = 2;"),
            QStringLiteral("int first = 1;\nint second = 2;"),
        };
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadView(host, opening + codeSteps.first());
        QVERIFY2(root, qPrintable(host.lastError()));
        QTRY_COMPARE(findAll(root, QStringLiteral("markdownCode")).size(), 1);
        QPointer<QQuickItem> code = findAll(root, QStringLiteral("markdownCode")).first();
        QTRY_COMPARE(code->property("text").toString(), shownSteps.first());
        QMetaObject::invokeMethod(code, "select", Q_ARG(int, 4), Q_ARG(int, 9));
        QCOMPARE(code->property("selectedText").toString(), QStringLiteral("first"));

        for (qsizetype i = 1; i < codeSteps.size(); ++i) {
            root->setProperty("markdown", opening + codeSteps.at(i));
            QTRY_COMPARE(code->property("text").toString(), shownSteps.at(i));
            QCOMPARE(findAll(root, QStringLiteral("markdownCode")).size(), 1);
            QVERIFY(findAll(root, QStringLiteral("markdownCode")).first() == code);
            QCOMPARE(code->property("selectedText").toString(), QStringLiteral("first"));
        }
        QTRY_COMPARE(findAll(root, QStringLiteral("markdownParagraph")).size(), 2);
    }

    // A paragraph that grows as a reply streams stays the same item and shows the rich text of
    // each step: marks that close later turn what they hold into formatted text, and the item
    // grows by the lines its text wraps into.
    void aGrowingParagraphShowsEachStep()
    {
        const QString longTail = QStringLiteral(" and then a good deal more").repeated(8);
        const QList<QPair<QString, QString>> steps = {
            {QStringLiteral("Some **bold"), QStringLiteral("Some **bold")},
            {QStringLiteral("Some **bold** words"), QStringLiteral("Some bold words")},
            {QStringLiteral("Some **bold** words and `co"),
             QStringLiteral("Some bold words and `co")},
            {QStringLiteral("Some **bold** words and `code`"),
             QStringLiteral("Some bold words and code")},
            {QStringLiteral("Some **bold** words and `code`") + longTail,
             QStringLiteral("Some bold words and code") + longTail},
        };
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadView(host, steps.first().first);
        QVERIFY2(root, qPrintable(host.lastError()));
        const auto plain = [](QQuickItem *text) {
            QString shown;
            QMetaObject::invokeMethod(text, "getText", Q_RETURN_ARG(QString, shown), Q_ARG(int, 0),
                                      Q_ARG(int, text->property("length").toInt()));
            return shown;
        };
        QTRY_COMPARE(findAll(root, QStringLiteral("markdownParagraph")).size(), 1);
        QPointer<QQuickItem> paragraph = findAll(root, QStringLiteral("markdownParagraph")).first();
        QTRY_COMPARE(plain(paragraph), steps.first().second);
        const qreal oneLine = paragraph->height();
        for (const auto &[markdown, shown] : steps) {
            root->setProperty("markdown", markdown);
            QTRY_COMPARE(plain(paragraph), shown);
            QCOMPARE(findAll(root, QStringLiteral("markdownParagraph")).size(), 1);
            QVERIFY(findAll(root, QStringLiteral("markdownParagraph")).first() == paragraph);
        }
        // Formatted, not shown as marks: the bold word is in a heavier weight than the rest.
        const auto weightAt = [&](int position) {
            auto *document = paragraph->property("textDocument").value<QQuickTextDocument *>();
            QTextCursor cursor(document->textDocument());
            cursor.setPosition(position + 1);
            return cursor.charFormat().fontWeight();
        };
        QVERIFY(weightAt(5) > weightAt(0));
        QTRY_VERIFY(paragraph->height() > 2 * oneLine);
    }

    // A code line longer than a piece's share is one row of its block, its pieces side by
    // side: the next line follows a line's height under it, the block scrolls sideways to
    // its last character, and a selection dragged across a cut copies as one text.
    void aLongCodeLineIsOneRowThatScrollsSideways()
    {
        QString line;
        for (int i = 0; line.size() < 2500; ++i)
            line += QStringLiteral("{\"id\":%1,\"name\":\"Customer %1\"},").arg(i);
        line.truncate(2500);
        const QString code = QStringLiteral("[\n") + line + QStringLiteral("\n]");
        TestSupport::QmlTestHost host;
        QQuickItem *root =
            loadView(host, QStringLiteral("```json\n") + code + QStringLiteral("\n```\n"));
        QVERIFY2(root, qPrintable(host.lastError()));
        QQuickItem *scroller = nullptr;
        QTRY_VERIFY((scroller = findIn(root, QStringLiteral("markdownCodeScroller"))));
        const auto pieceHolding = [&](int at) -> QQuickItem * {
            for (QQuickItem *piece : findAll(root, QStringLiteral("markdownCode"))) {
                const int start = piece->property("pieceStart").toInt();
                const int length = int(piece->property("text").toString().size());
                if (piece->isVisible() && length > 0 && start <= at && at < start + length)
                    return piece;
            }
            return nullptr;
        };
        const int lineStart = 2;
        QTRY_VERIFY(pieceHolding(lineStart) && pieceHolding(0));
        QQuickItem *first = pieceHolding(lineStart);
        const qreal lineHeight = first->height();
        QCOMPARE(pieceHolding(0)->y() + pieceHolding(0)->height(), first->y());
        const QString firstText = first->property("text").toString();
        QVERIFY(line.startsWith(firstText) && firstText.size() < line.size());
        const qreal character = first->property("contentWidth").toReal() / firstText.size();
        QVERIFY(qAbs(scroller->property("contentWidth").toReal() - line.size() * character) < 1);

        // The cut in the middle of the block, then a drag across it.
        const int cut = lineStart + int(firstText.size());
        scroller->setProperty("contentX", (cut - lineStart) * character - scroller->width() / 2);
        QTRY_VERIFY(pieceHolding(cut));
        QQuickItem *second = pieceHolding(cut);
        QCOMPARE(second->y(), first->y());
        QCOMPARE(second->x(), first->x() + first->property("contentWidth").toReal());
        QVERIFY(host.press(first, characterPoint(first, int(firstText.size()) - 12)));
        QVERIFY(host.moveTo(second, characterPoint(second, 3)));
        QVERIFY(host.release(second, characterPoint(second, 8)));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        host.pressKey(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), code.mid(cut - 12, 20));

        // At the end: the last character in sight, the closing line a line under the row.
        scroller->setProperty("contentX",
                              scroller->property("contentWidth").toReal() - scroller->width());
        const int lineEnd = lineStart + int(line.size()) - 1;
        QTRY_VERIFY(pieceHolding(lineEnd));
        QQuickItem *last = pieceHolding(lineEnd);
        QCOMPARE(last->y(), first->y());
        const QRectF end = last->mapRectToScene(
            TestSupport::caretRectangle(last, int(last->property("text").toString().size()) - 1));
        const QRectF place =
            scroller->mapRectToScene({0, 0, scroller->width(), scroller->height()});
        QVERIFY(place.contains(end.center()));
        QTRY_VERIFY(pieceHolding(lineEnd + 2));
        QCOMPARE(pieceHolding(lineEnd + 2)->y(), first->y() + lineHeight);
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        TestSupport::saveScreenshot(host.window(), QStringLiteral("markdown-long-code-line-end"));
    }

    // A long code block is drawn as pieces, stacked as one text would be (from a piece's last
    // line to the next piece's first is one line's step), and a selection dragged from one
    // piece into the next is one selection: Ctrl+C copies it whole, Ctrl+A takes the block.
    void aLongCodeBlockSelectsAcrossItsPieces()
    {
        QStringList lines;
        for (int i = 0; i < 130; ++i)
            lines << QStringLiteral("int value%1 = compute(%1);").arg(i);
        const QString code = lines.join(QLatin1Char('\n'));
        TestSupport::QmlTestHost host;
        QQuickItem *root =
            loadView(host, QStringLiteral("```cpp\n") + code + QStringLiteral("\n```\n"), {},
                     QSize(520, 2600));
        QVERIFY2(root, qPrintable(host.lastError()));
        QTRY_COMPARE(findAll(root, QStringLiteral("markdownCode")).size(), 2);
        QList<QQuickItem *> pieces = findAll(root, QStringLiteral("markdownCode"));
        std::sort(pieces.begin(), pieces.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        QQuickItem *first = pieces.at(0);
        QQuickItem *second = pieces.at(1);
        const QString firstText = first->property("text").toString();
        QCOMPARE(firstText + QLatin1Char('\n') + second->property("text").toString(), code);
        QVERIFY(firstText.endsWith(lines.at(99)));

        const qreal step =
            lineTop(first, int(firstText.indexOf(QLatin1Char('\n'))) + 1) - lineTop(first, 0);
        QVERIFY(step > 5);
        QCOMPARE(lineTop(second, 0) -
                     lineTop(first, int(firstText.lastIndexOf(QLatin1Char('\n'))) + 1),
                 step);
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        TestSupport::saveLightAndDark(host.window(), QStringLiteral("markdown-long-code-cut"),
                                      [](bool dark) {
                                          ColorResource::instance()->setAppearanceMode(
                                              dark ? AppearanceMode::Dark : AppearanceMode::Light);
                                      });
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        QVERIFY(TestSupport::waitForStillPicture(host.window()));

        const int from = int(code.indexOf(lines.at(95)));
        const int to = int(code.indexOf(lines.at(105)));
        const int secondStart = int(firstText.size()) + 1;
        QVERIFY(host.press(first, characterPoint(first, from)));
        QVERIFY(host.moveTo(first, characterPoint(first, from + 30)));
        QVERIFY(host.moveTo(second, characterPoint(second, 3)));
        QVERIFY(host.moveTo(second, characterPoint(second, to - secondStart)));
        QVERIFY(host.release(second, characterPoint(second, to - secondStart)));
        QTRY_COMPARE(first->property("selectedText").toString(),
                     code.mid(from, secondStart - 1 - from));
        QCOMPARE(second->property("selectedText").toString(),
                 code.mid(secondStart, to - secondStart));
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        TestSupport::saveScreenshot(host.window(), QStringLiteral("markdown-long-code-selection"));

        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        host.pressKey(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), code.mid(from, to - from));
        host.pressKey(Qt::Key_A, Qt::ControlModifier);
        host.pressKey(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), code);
    }

    // In a scrolling view only the blocks near sight are made; made blocks that go out of
    // sight are hidden in place; blocks made above the visible area do not move what is on
    // screen, however far their estimated height was off.
    void onlyBlocksNearSightAreMade()
    {
        QString markdown;
        for (int i = 0; i < 80; ++i) {
            // Wide letters wrap into more lines than an average width suggests.
            markdown += i % 2 ? QStringLiteral("Paragraph number %1 of a long reply.\n\n").arg(i)
                              : QStringLiteral("WWWWW WWW WWWWWW WW WWWW ").repeated(6) +
                                    QStringLiteral("\n\n");
        }
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadScrolling(host, QSize(400, 300), markdown);
        QVERIFY2(root, qPrintable(host.lastError()));
        QObject *column = root->findChild<QObject *>(QStringLiteral("markdownBlockList"));
        auto item = [column](int i) { return rowItem(column, i); };
        QTRY_VERIFY(item(0) && item(0)->isVisible());
        QVERIFY(!item(79));
        QTRY_VERIFY(root->property("contentHeight").toReal() > 2000);

        // Taken out of the window, as a list's row on its way out is, it makes nothing more.
        QQuickItem *view = host.find(QStringLiteral("view"));
        QQuickItem *content = view->parentItem();
        view->setParentItem(nullptr);
        TestSupport::processPendingEvents();
        QVERIFY(!item(79));
        view->setParentItem(content);

        // A screen further down, the first row is out of sight: hidden in place, out of the
        // scene too, and kept by its column.
        root->setProperty("contentY", 700);
        QTRY_VERIFY(!item(0)->isVisible());
        QVERIFY(!item(0)->window());
        QCOMPARE(item(0)->parent(), column);

        // Made a budget per frame: a loaded machine draws few frames a second. Rows made one a
        // frame may each outgrow their estimate and push the end further down, out of the band
        // where rows are made: follow the end, as a reader scrolling to it does.
        const auto showingTheEnd = [&] {
            root->setProperty("contentY", root->property("contentHeight").toReal() - 300);
            return item(79) && item(79)->isVisible();
        };
        QTRY_VERIFY_WITH_TIMEOUT(showingTheEnd(), 30000);
        QVERIFY(!item(40));
        QTRY_VERIFY_WITH_TIMEOUT(!column->property("rowsPending").toBool(), 30000);
        QVERIFY(TestSupport::waitForStillPicture(host.window()));

        // Up a screen at a time: what was on screen moves down by exactly the scroll.
        for (int step = 0; step < 20 && !item(30); ++step) {
            // The lowest row still made (rows far below let go of theirs), then up to the top.
            int anchor = 79;
            while (anchor > 0 && !item(anchor))
                --anchor;
            while (anchor > 0 && item(anchor - 1) &&
                   item(anchor - 1)->mapToItem(root, QPointF()).y() > 0)
                --anchor;
            const qreal contentY = root->property("contentY").toReal();
            const qreal before =
                item(anchor)->mapToItem(root, QPointF()).y() + (contentY - std::round(contentY));
            root->setProperty("contentY", std::round(contentY) - 300);
            QTRY_COMPARE(item(anchor)->mapToItem(root, QPointF()).y(), before + 300);
            // The rows that came into sight are made over the next frames, which a still
            // picture alone does not prove on a loaded machine.
            QTRY_VERIFY_WITH_TIMEOUT(!column->property("rowsPending").toBool(), 30000);
            QVERIFY(TestSupport::waitForStillPicture(host.window()));
        }
        QVERIFY(item(30));
        // Rows back in sight are back in the scene, in the order of their rows.
        auto *columnItem = qobject_cast<QQuickItem *>(column);
        QList<QQuickItem *> inScene;
        for (int i = 0; i < 80; ++i) {
            if (item(i) && item(i)->parentItem() == columnItem)
                inScene << item(i);
        }
        QCOMPARE(columnItem->childItems(), inScene);
        // Row 30 may have been made just above sight, still out of the scene; every row shown
        // is in it.
        int shown = 0;
        for (int i = 0; i < 80; ++i) {
            if (item(i) && item(i)->isVisible()) {
                QVERIFY2(item(i)->window(), qPrintable(QStringLiteral("row %1").arg(i)));
                ++shown;
            }
        }
        QVERIFY(shown > 0);

        // Without a scrolling view everything is made and drawn.
        QQmlProperty::write(view, QStringLiteral("viewport"),
                            QVariant::fromValue<QQuickItem *>(nullptr));
        QTRY_VERIFY(item(0) && item(0)->isVisible());
        QVERIFY(item(40) && item(40)->isVisible());
        QVERIFY(item(0)->window() && item(79)->window());
    }

    // While a reply grows at its end, the rows far above the visible area are not laid out
    // again; a change among them (an early block that grows) still moves everything below.
    // Laid out again from the top, every row stays where it is.
    void rowsAboveSightKeepTheirPlaceWhileTheEndGrows()
    {
        QString markdown = numberedParagraphs(60);
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadScrolling(host, QSize(400, 300), markdown);
        QVERIFY2(root, qPrintable(host.lastError()));
        QQuickItem *column = root->findChild<QQuickItem *>(QStringLiteral("markdownBlockList"));
        auto *document = host.find(QStringLiteral("view"))->property("document").value<QObject *>();
        // The text given is parsed in a later frame: the end is where it is once it is in.
        const auto toBottom = [&] {
            if (!QTest::qWaitFor([&] { return !document->property("updatePending").toBool(); }))
                return false;
            if (!TestSupport::waitForStillPicture(host.window()))
                return false;
            root->setProperty("contentY", qMax<qreal>(0, column->height() - 300));
            return TestSupport::waitForStillPicture(host.window());
        };
        QVERIFY(toBottom());
        for (int i = 0; i < 6; ++i) {
            markdown += QStringLiteral("More text at the end, step %1, ").arg(i).repeated(3);
            if (i % 2)
                markdown += QStringLiteral("\n\n- a list item\n- another\n\n");
            root->setProperty("markdown", markdown);
            QVERIFY(toBottom());
        }
        const qsizetype firstEnd = markdown.indexOf(QLatin1String("\n\n"));
        markdown.replace(0, firstEnd,
                         QStringLiteral("A much longer first paragraph ").repeated(40));
        const qreal heightBefore = column->height();
        root->setProperty("markdown", markdown);
        QTRY_VERIFY(column->height() > heightBefore);
        QVERIFY(toBottom());

        // Every row's place (-1: not made) and the column's height.
        const auto places = [column] {
            const int count =
                column->property("blocks").value<QObject *>()->property("count").toInt();
            QList<qreal> ys;
            for (int i = 0; i < count; ++i) {
                QQuickItem *it = rowItem(column, i);
                ys << (it ? it->y() : -1);
            }
            ys << column->height();
            return ys;
        };
        // Read once the rows are all made: none near sight is left for later frames, and the
        // same places on both sides of a still picture (rows made ahead of sight do not show
        // in the picture, and a loaded machine makes one a frame).
        const auto settledPlaces = [&] {
            QList<qreal> last = places();
            (void)QTest::qWaitFor(
                [&] {
                    const bool still = TestSupport::waitForStillPicture(host.window());
                    QList<qreal> now = places();
                    const bool same = now == last && !column->property("rowsPending").toBool();
                    last = std::move(now);
                    return still && same;
                },
                30000);
            return last;
        };
        const QList<qreal> incremental = settledPlaces();
        const qreal spacing = column->property("spacing").toReal();
        column->setProperty("spacing", spacing + 1);
        column->setProperty("spacing", spacing);
        QCOMPARE(settledPlaces(), incremental);
    }

    // A long text keeps the items of the rows near sight only: rows far out of sight let go
    // of theirs and stand in at the height they had, so nothing moves when they come back.
    // A row holding a selection keeps its item.
    void rowsFarOutOfSightLetGoOfTheirItems()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadScrolling(host, QSize(400, 300), numberedParagraphs(400));
        QVERIFY2(root, qPrintable(host.lastError()));
        QQuickItem *column = root->findChild<QQuickItem *>(QStringLiteral("markdownBlockList"));
        auto item = [column](int i) { return rowItem(column, i); };
        QTRY_VERIFY(item(0) && item(1) && item(2));
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        const qreal firstY = item(2)->y();
        QMetaObject::invokeMethod(item(1), "select", Q_ARG(int, 0), Q_ARG(int, 9));
        QCOMPARE(item(1)->property("selectedText").toString(), QStringLiteral("Paragraph"));

        // Down to the end a screen at a time, as a reader scrolls.
        const auto atTheEnd = [&] {
            const qreal end = column->height() - 300;
            const qreal contentY = root->property("contentY").toReal();
            root->setProperty("contentY", qMin(end, contentY + 300));
            return contentY >= end && item(399) && !column->property("rowsPending").toBool();
        };
        QTRY_VERIFY_WITH_TIMEOUT(atTheEnd(), 60000);
        QVERIFY(column->height() > 10000);
        QVERIFY(!item(0) && !item(2));
        QVERIFY(item(1));
        QCOMPARE(item(1)->property("selectedText").toString(), QStringLiteral("Paragraph"));
        const qreal height = column->height();

        // Back at the top: made again where they stood, the column as tall as it was.
        root->setProperty("contentY", 0);
        QTRY_VERIFY(item(0) && item(2) && !column->property("rowsPending").toBool());
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        QCOMPARE(item(2)->y(), firstY);
        QCOMPARE(column->height(), height);
        // And the rows at the end, far below now, let go of theirs.
        QTRY_VERIFY(!item(399));
    }

    // Blocks not made yet stand in at an estimated height near their real one, so that the
    // scroll bar tells the truth.
    void estimatedHeightsAreNearTheRealOnes_data()
    {
        QTest::addColumn<QString>("section");
        QTest::newRow("paragraphs") << QStringLiteral(
            "A paragraph that runs over a few lines, as the paragraphs of a reply do when they "
            "explain something at length, with **bold** and `code` in it.\n\nShort one.\n\n");
        QTest::newRow("headings") << QStringLiteral("# Title\n\n## Part\n\n### Step\n\n");
        QTest::newRow("list") << QStringLiteral(
            "1. First point\n2. Second point\n   - nested detail\n   - another\n3. Third\n\n");
        QTest::newRow("code") << QStringLiteral(
            "```cpp\nint total(int value)\n{\n    return value * 2;\n}\n```\n\n");
        QTest::newRow("table") << QStringLiteral(
            "| Name | Value |\n|---|---:|\n| alpha | 1 |\n| beta | 2 |\n\n");
        QTest::newRow("quote") << QStringLiteral("> A quoted remark, over two lines.\n\n");
        QTest::newRow("long reply")
            << longReply(QStringLiteral("https://example.com/a.png")) + QStringLiteral("\n\n");
    }
    void estimatedHeightsAreNearTheRealOnes()
    {
        QFETCH(QString, section);
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadScrolling(host, QSize(500, 200), section.repeated(30));
        QVERIFY2(root, qPrintable(host.lastError()));
        QQuickItem *view = host.find(QStringLiteral("view"));
        QObject *column = view->findChild<QObject *>(QStringLiteral("markdownBlockList"));
        QTRY_VERIFY(view->height() > 600);
        // The rows near sight are made over as many frames as a loaded machine needs.
        QTRY_VERIFY_WITH_TIMEOUT(!column->property("rowsPending").toBool(), 30000);
        QVERIFY(TestSupport::waitForStillPicture(host.window()));
        const qreal estimated = view->height();
        QQmlProperty::write(view, QStringLiteral("viewport"),
                            QVariant::fromValue<QQuickItem *>(nullptr));
        // Each drawing lays the column out: the real height is the one a drawing no longer
        // changes.
        qreal real = -1;
        QVERIFY(QTest::qWaitFor([&] {
            host.window()->grabWindow();
            const qreal now = view->height();
            const bool settled = now == real;
            real = now;
            return settled;
        }));
        QVERIFY2(estimated > real / 1.5 && estimated < real * 1.5,
                 qPrintable(QStringLiteral("%1 estimated, %2 real").arg(estimated).arg(real)));
    }

    void headingsFollowTheThemeFont()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root = loadView(host, QStringLiteral("# Title\n\nbody"));
        QVERIFY2(root, qPrintable(host.lastError()));
        QQuickItem *heading = findAll(root, QStringLiteral("markdownHeading")).first();
        QQuickItem *body = findAll(root, QStringLiteral("markdownParagraph")).first();
        QCOMPARE(heading->property("font").value<QFont>().pixelSize(), 22); // 14 x 1.6
        QCOMPARE(body->property("font").value<QFont>().pixelSize(), 14);

        MarkdownTheme *theme = MarkdownThemes::instance()->defaultTheme();
        QFont font = theme->property("font").value<QFont>();
        font.setPixelSize(20);
        theme->setProperty("font", font);
        QCOMPARE(heading->property("font").value<QFont>().pixelSize(), 32);
        QCOMPARE(body->property("font").value<QFont>().pixelSize(), 20);
        QCOMPARE(heading->property("font").value<QFont>().weight(), QFont::DemiBold);
    }

    void switchingThemesRedrawsNestedBlocks()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root =
            host.loadText(QString::fromLatin1(viewQml), QSize(500, 400),
                          {{"markdown", QStringLiteral("> - quoted item\n\nplain")}});
        QVERIFY2(root, qPrintable(host.lastError()));
        const QList<QQuickItem *> paragraphs = findAll(root, QStringLiteral("markdownParagraph"));
        QCOMPARE(paragraphs.size(), 2);
        QCOMPARE(paragraphs.last()->property("color").value<QColor>(), QColor(0x1f, 0x23, 0x28));
        QCOMPARE(paragraphs.first()->property("color").value<QColor>(), QColor(0x59, 0x63, 0x6e));
        root->setProperty("dark", true);
        QCOMPARE(paragraphs.last()->property("color").value<QColor>(), QColor(0xe6, 0xe6, 0xe6));
        QCOMPARE(paragraphs.first()->property("color").value<QColor>(), QColor(0xa0, 0xa4, 0xab));
        // The same theme with new colours, as when the appearance switches under a chat.
        auto *dark = root->findChild<MarkdownTheme *>();
        QVERIFY(dark);
        dark->setProperty("textColor", QColor(0x10, 0x20, 0x30));
        QCOMPARE(paragraphs.last()->property("color").value<QColor>(), QColor(0x10, 0x20, 0x30));
        const QString added = QStringLiteral("| a |\n|---|\n| b |\n\nafter");
        root->setProperty("markdown", root->property("markdown").toString() + "\n\n" + added);
        QTRY_VERIFY(!findAll(root, QStringLiteral("markdownTableCell")).isEmpty());
        dark->setProperty("textColor", QColor(0x40, 0x50, 0x60));
        for (QQuickItem *cell : findAll(root, QStringLiteral("markdownTableCell")))
            QCOMPARE(cell->property("color").value<QColor>(), QColor(0x40, 0x50, 0x60));

        // The table's rules redrawn in their new colour stay on the table, not at the window's
        // corner where the software renderer once put them.
        QQuickItem *grid = host.find(QStringLiteral("markdownTableGrid"));
        QVERIFY(grid);
        const QColor rule(0xff, 0x00, 0x00);
        dark->setProperty("tableBorderColor", rule);
        const QRect table = grid->mapRectToScene(grid->boundingRect()).toAlignedRect();
        const auto count = [&](const QImage &picture, bool inside) {
            int n = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (table.contains(x, y) == inside && picture.pixelColor(x, y) == rule)
                        ++n;
            return n;
        };
        QImage picture;
        QTRY_VERIFY((picture = host.window()->grabWindow(), count(picture, true) > 0));
        QCOMPARE(count(picture, false), 0);
    }
};

LANTERNFOX_TEST_MAIN(TestMarkdownView)
#include "tst_MarkdownView.moc"
