#include "TestEnvironment.h"

#include "QmlTestHost.h"
#include "markdown/MarkdownCodePieces.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace {

using Pieces = QList<MarkdownCodePieces::Piece>;
using Shown = QList<QPair<int, int>>; // each piece's share of a selection

QStringList textsOf(const QString &code, const Pieces &pieces)
{
    QStringList texts;
    for (const auto &piece : pieces)
        texts << code.sliced(piece.start, piece.length);
    return texts;
}

QStringList rowsOf(const MarkdownCodePieces &model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.data(model.index(row), MarkdownCodePieces::TextRole).toString();
    return texts;
}

QString numberedLines(int count)
{
    QString code;
    for (int i = 0; i < count; ++i)
        code += QStringLiteral("line %1 = value(%1);\n").arg(i);
    return code;
}

// The rows the model reported as changed, inserted or removed, lowest first.
struct Touched {
    explicit Touched(MarkdownCodePieces *model)
        : changed(model, &QAbstractItemModel::dataChanged),
          inserted(model, &QAbstractItemModel::rowsInserted),
          removed(model, &QAbstractItemModel::rowsRemoved),
          reset(model, &QAbstractItemModel::modelReset)
    {}
    int lowest() const
    {
        int low = INT_MAX;
        for (const auto &c : changed)
            low = std::min(low, c.at(0).toModelIndex().row());
        for (const QSignalSpy *spy : {&inserted, &removed})
            for (const auto &c : *spy)
                low = std::min(low, c.at(1).toInt());
        return low;
    }
    void clear()
    {
        changed.clear();
        inserted.clear();
        removed.clear();
    }
    QSignalSpy changed, inserted, removed, reset;
};

} // namespace

class TestMarkdownCodePieces : public QObject {
    Q_OBJECT

private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // Pieces end at line feeds, after the line that reaches either limit; the last piece holds
    // the rest, however short, and the pieces joined by line feeds are the code.
    void cutsAtLineFeeds_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("maxCharacters");
        QTest::addColumn<QStringList>("pieces");

        QTest::newRow("nothing") << QString() << 2 << 100 << QStringList{QString()};
        QTest::newRow("one line") << "int a;" << 2 << 100 << QStringList{"int a;"};
        QTest::newRow("within the limits") << "a\nb" << 2 << 100 << QStringList{"a\nb"};
        QTest::newRow("by lines") << "a\nb\nc\nd\ne" << 2 << 100
                                  << QStringList{"a\nb", "c\nd", "e"};
        QTest::newRow("a line feed that ends a piece ends the code")
            << "a\nb\n"
            << 2 << 100 << QStringList{"a\nb", QString()};
        QTest::newRow("empty lines count") << "\n\n\n"
                                           << 2 << 100 << QStringList{"\n", "\n"}; // "" "" | "" ""
        QTest::newRow("by characters")
            << "abcdef\ngh\nij\nk" << 100 << 5 << QStringList{"abcdef", "gh\nij", "k"};
        QTest::newRow("a line longer than the limit stays whole")
            << QString(50, 'x') + "\ny" << 100 << 10 << QStringList{QString(50, 'x'), "y"};
        QTest::newRow("carriage returns stay in their line")
            << "a\r\nb\r\nc" << 2 << 100 << QStringList{"a\r\nb\r", "c"};
        QTest::newRow("one line a piece") << "a\nb\nc" << 1 << 100 << QStringList{"a", "b", "c"};
    }
    void cutsAtLineFeeds()
    {
        QFETCH(QString, code);
        QFETCH(int, maxLines);
        QFETCH(int, maxCharacters);
        QFETCH(QStringList, pieces);
        const Pieces cut = MarkdownCodePieces::split(code, maxLines, maxCharacters);
        QCOMPARE(textsOf(code, cut), pieces);
        QCOMPARE(pieces.join(QLatin1Char('\n')), code);
        for (qsizetype i = 1; i < cut.size(); ++i)
            QCOMPARE(cut.at(i).start, cut.at(i - 1).start + cut.at(i - 1).length + 1);

        MarkdownCodePieces model;
        model.setMaxLines(maxLines);
        model.setMaxCharacters(maxCharacters);
        model.setCode(code);
        QCOMPARE(rowsOf(model), pieces);
    }

    // A line longer than the line limit has pieces of its own, every that many characters
    // (never inside a character as seen: a pair, a letter and its marks); the pieces together
    // are still the code, with a line feed only after the pieces whose line ends there, and a
    // selection across such a cut takes no line feed.
    void cutsLongLinesAcrossPieces_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("maxLineLength");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QList<bool>>("goOn");

        QTest::newRow("one long line")
            << QString(25, 'x') << 10 << QStringList{QString(10, 'x'), QString(10, 'x'), "xxxxx"}
            << QList<bool>{true, true, false};
        QTest::newRow("a long line among short ones, in pieces of its own")
            << "ab\n" + QString(12, 'y') + "\ncd" << 10
            << QStringList{"ab", QString(10, 'y'), "yy", "cd"}
            << QList<bool>{false, true, false, false};
        QTest::newRow("exactly the limit stays whole")
            << QString(10, 'z') + "\nz" << 10 << QStringList{QString(10, 'z') + "\nz"}
            << QList<bool>{false};
        const QString fox = QStringLiteral("🦊");
        QTest::newRow("a pair at the cut")
            << "abcd" + fox + "ef" << 5 << QStringList{"abcd", fox + "ef"}
            << QList<bool>{true, false};
        QTest::newRow("a combining mark at the cut")
            << QStringLiteral("abcde\u0301\u0327fg") << 5
            << QStringList{"abcd", QStringLiteral("e\u0301\u0327fg")} << QList<bool>{true, false};
    }
    void cutsLongLinesAcrossPieces()
    {
        QFETCH(QString, code);
        QFETCH(int, maxLineLength);
        QFETCH(QStringList, pieces);
        QFETCH(QList<bool>, goOn);
        const Pieces cut = MarkdownCodePieces::split(code, 100, 1000, maxLineLength);
        QCOMPARE(textsOf(code, cut), pieces);
        QString joined;
        for (qsizetype i = 0; i < cut.size(); ++i) {
            QCOMPARE(cut.at(i).goesOn, goOn.at(i));
            joined += pieces.at(i);
            if (i + 1 < cut.size() && !cut.at(i).goesOn)
                joined += QLatin1Char('\n');
        }
        QCOMPARE(joined, code);

        // Streamed a character at a time, the rows are the fresh cut each time.
        MarkdownCodePieces model;
        model.setMaxLineLength(maxLineLength);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (qsizetype sent = 1; sent <= code.size(); ++sent) {
            model.setCode(code.left(sent));
            QCOMPARE(rowsOf(model),
                     textsOf(code.left(sent),
                             MarkdownCodePieces::split(code.left(sent), 100, 1000, maxLineLength)));
        }
        model.selectAll();
        QCOMPARE(model.selectedText(), code);
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.data(model.index(row), MarkdownCodePieces::SelectsLineFeedRole).toBool(),
                     row + 1 < model.rowCount() && !goOn.at(row));
    }

    // A block streamed in chunks: after every chunk the rows are the fresh cut of the code so
    // far, and only the last row changes or rows are added after it; earlier rows are never
    // touched again.
    void growthTouchesOnlyTheLastPiece_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("a character at a time") << 1;
        QTest::newRow("7 characters") << 7;
        QTest::newRow("20 characters") << 20;
        QTest::newRow("a line and more") << 31;
        QTest::newRow("several lines at once") << 150;
    }
    void growthTouchesOnlyTheLastPiece()
    {
        QFETCH(int, chunk);
        const QString code = numberedLines(60) + QStringLiteral("return 0;");
        MarkdownCodePieces model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setMaxLines(4);
        model.setMaxCharacters(70);
        Touched touched(&model);
        for (qsizetype sent = chunk; sent < code.size() + chunk; sent += chunk) {
            const QString shown = code.left(sent);
            const int lastRow = model.rowCount() - 1;
            touched.clear();
            model.setCode(shown);
            QCOMPARE(rowsOf(model), textsOf(shown, MarkdownCodePieces::split(shown, 4, 70)));
            QCOMPARE(rowsOf(model).join(QLatin1Char('\n')), shown);
            QVERIFY2(touched.lowest() >= lastRow,
                     qPrintable(QStringLiteral("row %1 touched at %2 characters, last row %3")
                                    .arg(touched.lowest())
                                    .arg(sent)
                                    .arg(lastRow)));
            QCOMPARE(touched.removed.count(), 0);
        }
        QVERIFY(model.rowCount() > 10);
        QCOMPARE(touched.reset.count(), 0);
    }

    // A rewrite that changes earlier text (a fence taken back, a line changed, lines taken out
    // or put in) cuts the code again from the first piece it reaches; the rows before it stay
    // untouched and the rows after it are the fresh cut.
    void rewritesCutAgainFromTheChange_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        const QString lines = numberedLines(20); // 4-line pieces
        QTest::newRow("half a fence taken back") << lines + "``" << lines;
        QTest::newRow("a line changed in the middle")
            << lines << QString(lines).replace("line 9 =", "line 9 ==");
        QTest::newRow("the first line changed") << lines << "//\n" + lines.sliced(9);
        QTest::newRow("lines taken out")
            << lines
            << lines.left(lines.indexOf("line 5 ")) + lines.sliced(lines.indexOf("line 11 "));
        QTest::newRow("a line put in before the rest") << lines << "#pragma once\n" + lines;
        QTest::newRow("the line feed between two pieces taken out")
            << lines << QString(lines).replace("(3);\nline 4", "(3); line 4");
        QTest::newRow("everything taken away") << lines << QString();
        QTest::newRow("from nothing") << QString() << lines;
        QTest::newRow("the end cut back into an earlier piece") << lines << lines.left(50);
    }
    void rewritesCutAgainFromTheChange()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        MarkdownCodePieces model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setMaxLines(4);
        model.setCode(before);
        Touched touched(&model);
        model.setCode(after);
        const QStringList fresh = textsOf(after, MarkdownCodePieces::split(after, 4, 4000));
        QCOMPARE(rowsOf(model), fresh);
        QCOMPARE(rowsOf(model).join(QLatin1Char('\n')), after);
        const QStringList old = textsOf(before, MarkdownCodePieces::split(before, 4, 4000));
        int same = 0;
        while (same < old.size() - 1 && same < fresh.size() - 1 && old.at(same) == fresh.at(same))
            ++same;
        QCOMPARE(touched.lowest(), same);
        QCOMPARE(touched.reset.count(), 0);
    }

    // One selection over the whole code: each piece shows its share of it (in its own
    // characters) and whether it takes the line feed after the piece, and the selected text
    // is the code between its ends, whichever way it was made.
    void oneSelectionAcrossPieces_data()
    {
        using Feeds = QList<bool>;
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("active");
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<Feeds>("feeds");
        // "ab\ncd" | "ef\ngh" | "ij"
        QTest::newRow("within a piece")
            << 1 << 4 << Shown{{1, 4}, {0, 0}, {0, 0}} << Feeds{false, false, false};
        QTest::newRow("over a cut")
            << 3 << 8 << Shown{{3, 5}, {0, 2}, {0, 0}} << Feeds{true, false, false};
        QTest::newRow("backwards over two cuts")
            << 14 << 1 << Shown{{1, 5}, {0, 5}, {0, 2}} << Feeds{true, true, false};
        QTest::newRow("only the line feed between pieces")
            << 5 << 6 << Shown{{0, 0}, {0, 0}, {0, 0}} << Feeds{true, false, false};
        QTest::newRow("up to the cut")
            << 3 << 5 << Shown{{3, 5}, {0, 0}, {0, 0}} << Feeds{false, false, false};
        QTest::newRow("from the cut's line feed")
            << 6 << 8 << Shown{{0, 0}, {0, 2}, {0, 0}} << Feeds{false, false, false};
        QTest::newRow("beyond the ends is clamped")
            << -5 << 99 << Shown{{0, 5}, {0, 5}, {0, 2}} << Feeds{true, true, false};
        QTest::newRow("nothing") << 7 << 7 << Shown{{0, 0}, {0, 0}, {0, 0}}
                                 << Feeds{false, false, false};
    }
    void oneSelectionAcrossPieces()
    {
        QFETCH(int, anchor);
        QFETCH(int, active);
        QFETCH(Shown, shown);
        QFETCH(QList<bool>, feeds);
        const QString code = QStringLiteral("ab\ncd\nef\ngh\nij");
        MarkdownCodePieces model;
        model.setMaxLines(2);
        model.setCode(code);
        QCOMPARE(model.rowCount(), 3);
        QSignalSpy selection(&model, &MarkdownCodePieces::selectionChanged);
        Touched touched(&model);
        model.select(anchor, active);
        const int from = std::clamp(std::min(anchor, active), 0, int(code.size()));
        const int to = std::clamp(std::max(anchor, active), 0, int(code.size()));
        QCOMPARE(model.selectionStart(), from);
        QCOMPARE(model.selectionEnd(), to);
        QCOMPARE(model.selectedText(), code.mid(from, to - from));
        QCOMPARE(selection.count(), 1);
        for (int row = 0; row < 3; ++row) {
            const QModelIndex index = model.index(row);
            QCOMPARE(qMakePair(index.data(MarkdownCodePieces::SelectionStartRole).toInt(),
                               index.data(MarkdownCodePieces::SelectionEndRole).toInt()),
                     shown.at(row));
            QCOMPARE(index.data(MarkdownCodePieces::SelectsLineFeedRole).toBool(), feeds.at(row));
        }
        // Every piece whose share changed was told, and told again when it goes.
        const int shownPieces = int(std::count_if(shown.cbegin(), shown.cend(),
                                                  [](auto s) { return s.first != s.second; }));
        const bool anyFeed = feeds.contains(true);
        QCOMPARE(touched.changed.isEmpty(), shownPieces == 0 && !anyFeed);
        touched.clear();
        model.clearSelection();
        QCOMPARE(touched.changed.isEmpty(), shownPieces == 0 && !anyFeed);
        for (int row = 0; row < 3; ++row)
            QVERIFY(!model.index(row).data(MarkdownCodePieces::SelectsLineFeedRole).toBool());
    }

    // Double click takes a word (or the one character there), extending keeps the anchor,
    // select all takes the code, and copying puts exactly the selection on the clipboard.
    void wordsExtendingAndCopying()
    {
        const QString code = QStringLiteral("int first_value = 1;\nint second = 2;");
        MarkdownCodePieces model;
        model.setMaxLines(1);
        model.setCode(code);
        model.selectWordAt(6);
        QCOMPARE(model.selectedText(), QStringLiteral("first_value"));
        model.selectWordAt(16); // the '='
        QCOMPARE(model.selectedText(), QStringLiteral("="));
        model.selectWordAt(20); // the line feed: nothing to take
        QVERIFY(model.selectedText().isEmpty());
        model.selectWordAt(15); // just after a word
        QCOMPARE(model.selectedText(), QStringLiteral("first_value"));

        model.select(4, 4);
        model.extendTo(31);
        QCOMPARE(model.selectedText(), QStringLiteral("first_value = 1;\nint second"));
        model.extendTo(0);
        QCOMPARE(model.selectedText(), QStringLiteral("int "));

        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QVERIFY(model.copySelection());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("int "));
        model.selectAll();
        QVERIFY(model.copySelection());
        QCOMPARE(QGuiApplication::clipboard()->text(), code);
        model.clearSelection();
        QVERIFY(!model.copySelection());
        QCOMPARE(QGuiApplication::clipboard()->text(), code);
    }

    // A selection holds while the block grows after it and follows text changed inside it; a
    // block cut back shorter than the selection cuts the selection back too.
    void theSelectionFollowsTheCode()
    {
        MarkdownCodePieces model;
        model.setMaxLines(2);
        model.setCode(QStringLiteral("ab\ncd\nef"));
        model.select(1, 7);
        QSignalSpy selection(&model, &MarkdownCodePieces::selectionChanged);
        model.setCode(QStringLiteral("ab\ncd\nefgh\nij"));
        QCOMPARE(model.selectedText(), QStringLiteral("b\ncd\ne"));
        QCOMPARE(selection.count(), 0);
        model.setCode(QStringLiteral("ab\nXd\nefgh\nij"));
        QCOMPARE(model.selectedText(), QStringLiteral("b\nXd\ne"));
        QCOMPARE(selection.count(), 1);
        model.setCode(QStringLiteral("ab\nX"));
        QCOMPARE(model.selectedText(), QStringLiteral("b\nX"));
        QCOMPARE(selection.count(), 2);
    }

    // The content width is the widest piece's, also after pieces went away.
    void contentWidthIsTheWidestPieces()
    {
        MarkdownCodePieces model;
        model.setMaxLines(1);
        model.setCode(QStringLiteral("a\nb\nc"));
        QSignalSpy width(&model, &MarkdownCodePieces::contentWidthChanged);
        model.setPieceWidth(0, 10);
        model.setPieceWidth(2, 30);
        model.setPieceWidth(1, 20);
        QCOMPARE(model.contentWidth(), 30.0);
        QCOMPARE(width.count(), 2);
        model.setPieceWidth(7, 99); // no such piece
        QCOMPARE(model.contentWidth(), 30.0);
        model.setCode(QStringLiteral("a\nb"));
        QCOMPARE(model.contentWidth(), 20.0);
    }

    // Placed items stack one under the other by their heights, follow a height that changes
    // and a piece that comes or goes; only those near the visible part of the view are in
    // the scene (the band is widened by a margin and rounded to 256-pixel steps).
    void placedPiecesStackAndShowNearSight_data()
    {
        QTest::addColumn<qreal>("viewTop");
        QTest::addColumn<qreal>("viewHeight");
        QTest::addColumn<QList<int>>("shown");
        // Ten pieces, 100 pixels each.
        QTest::newRow("no view") << 0.0 << -1.0 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        QTest::newRow("at the top") << 0.0 << 200.0 << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("in the middle") << 300.0 << 100.0 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("lower") << 700.0 << 100.0 << QList<int>{2, 3, 4, 5, 6, 7, 8, 9};
        QTest::newRow("below the end") << 2000.0 << 300.0 << QList<int>{};
        QTest::newRow("above the start") << -900.0 << 300.0 << QList<int>{};
    }
    void placedPiecesStackAndShowNearSight()
    {
        QFETCH(qreal, viewTop);
        QFETCH(qreal, viewHeight);
        QFETCH(QList<int>, shown);
        MarkdownCodePieces model;
        model.setMaxLines(1);
        model.setCode(QStringList(10, QStringLiteral("x")).join(QLatin1Char('\n')));
        std::vector<std::unique_ptr<QQuickItem>> items;
        for (int row = 0; row < model.rowCount(); ++row) {
            items.push_back(std::make_unique<QQuickItem>());
            items.back()->setHeight(100);
            model.placeItem(row, items.back().get());
        }
        model.setViewTop(viewTop);
        model.setViewHeight(viewHeight);
        const auto shownNow = [&] {
            QList<int> rows;
            for (int row = 0; row < int(items.size()); ++row) {
                if (model.isShown(row))
                    rows << row;
            }
            return rows;
        };
        QCOMPARE(shownNow(), shown);
        for (int row = 0; row < int(items.size()); ++row)
            QCOMPARE(items.at(row)->isVisible(), model.isShown(row));
        for (int row = 0; row < int(items.size()); ++row)
            QCOMPARE(items.at(row)->y(), 100.0 * row);
        QCOMPARE(model.contentHeight(), 1000.0);

        // A piece grows: those under it move down by as much.
        QSignalSpy height(&model, &MarkdownCodePieces::contentHeightChanged);
        items.at(3)->setHeight(150);
        QCOMPARE(items.at(3)->y(), 300.0);
        QCOMPARE(items.at(4)->y(), 450.0);
        QCOMPARE(items.at(9)->y(), 950.0);
        QCOMPARE(model.contentHeight(), 1050.0);
        QCOMPARE(height.count(), 1);

        // The last pieces go; the height is what is left.
        model.setCode(QStringList(8, QStringLiteral("x")).join(QLatin1Char('\n')));
        QCOMPARE(model.contentHeight(), 850.0);
    }

    // A long line's pieces stand side by side on one row, each where the one before ends, a
    // piece not laid out yet at its characters' width; the rows before and after it stack as
    // usual.
    void aLongLinesPiecesStandSideBySide()
    {
        MarkdownCodePieces model;
        model.setMaxLineLength(10);
        model.setCode("ab\n" + QString(25, 'y') + "\ncd");
        QCOMPARE(model.pieces().size(), 5);
        std::vector<std::unique_ptr<QQuickItem>> items;
        for (int row = 0; row < model.rowCount(); ++row) {
            items.push_back(std::make_unique<QQuickItem>());
            items.back()->setHeight(20);
            model.placeItem(row, items.back().get());
        }
        // Laid out in 3 pixels a character, but for the last piece of the line.
        for (int row : {0, 1, 2, 4})
            model.setPieceWidth(row, 3.0 * model.pieces().at(row).length);
        const auto position = [&](int row) { return items.at(row)->position(); };
        QCOMPARE(position(0), QPointF(0, 0));
        QCOMPARE(position(1), QPointF(0, 20));
        QCOMPARE(position(2), QPointF(30, 20));
        QCOMPARE(position(3), QPointF(60, 20));
        QCOMPARE(position(4), QPointF(0, 40));
        QCOMPARE(model.contentHeight(), 60.0);
        QCOMPARE(model.contentWidth(), 75.0); // the last piece stands in at 5 characters
        model.setPieceWidth(3, 16);
        QCOMPARE(model.contentWidth(), 76.0);
        items.at(2)->setHeight(24); // the row is as high as its highest piece
        QCOMPARE(position(4), QPointF(0, 44));
        QCOMPARE(model.contentHeight(), 64.0);
    }

    // A long line that grows (a minified file streamed or given whole a share a frame) places
    // only the pieces it gained, not the line's row again from its start.
    void aGrowingLongLinePlacesOnlyItsNewPieces()
    {
        MarkdownCodePieces model;
        model.setMaxLineLength(10);
        std::vector<std::unique_ptr<QQuickItem>> items;
        QString code;
        for (int step = 0; step < 100; ++step) {
            code += QString(10, QLatin1Char('x'));
            const qsizetype before = model.placedCountForTesting();
            model.setCode(code);
            // The last piece and the one it became (cut again), and the new one's item.
            QVERIFY2(model.placedCountForTesting() - before <= 2,
                     qPrintable(QStringLiteral("step %1 placed %2 pieces")
                                    .arg(step)
                                    .arg(model.placedCountForTesting() - before)));
            for (int row = int(items.size()); row < model.rowCount(); ++row) {
                items.push_back(std::make_unique<QQuickItem>());
                items.back()->setHeight(20);
                const qsizetype placed = model.placedCountForTesting();
                model.placeItem(row, items.back().get());
                model.setPieceWidth(row, 3.0 * model.pieces().at(row).length);
                QVERIFY(model.placedCountForTesting() - placed <= 4);
            }
        }
        QCOMPARE(model.pieces().size(), 100);
        for (int row = 0; row < 100; ++row)
            QCOMPARE(items.at(row)->position(), QPointF(30.0 * row, 0));
        QCOMPARE(model.contentWidth(), 3000.0);
        QCOMPARE(model.contentHeight(), 20.0);
    }

    // In a view that scrolls sideways, a long line's pieces get items only as far across as
    // sight has come: a minified file opened at its start makes a few, not a thousand.
    void aLongLineMakesItemsOnlyNearSightAcross()
    {
        MarkdownCodePieces model;
        model.setMaxLineLength(10);
        model.setViewHeight(400);
        model.setViewWidth(300);
        model.setCode(QString(1000, QLatin1Char('x')));
        QCOMPARE(model.pieces().size(), 100);
        std::vector<std::unique_ptr<QQuickItem>> items;
        const auto placeNewRows = [&] {
            for (int row = int(items.size()); row < model.rowCount(); ++row) {
                items.push_back(std::make_unique<QQuickItem>());
                items.back()->setImplicitHeight(20);
                items.back()->setHeight(20);
                model.placeItem(row, items.back().get());
                model.setPieceWidth(row, 3.0 * model.pieces().at(row).length);
            }
        };
        for (int round = 0; round < 4; ++round)
            placeNewRows();
        // 30 pixels a piece: those up to the band's right edge (768), not the hundred.
        QCOMPARE(model.rowCount(), 26);
        // Scrolled to the line's end, the pieces up to there get items.
        model.setViewLeft(2800);
        placeNewRows();
        QCOMPARE(model.rowCount(), 100);
        QCOMPARE(items.back()->position(), QPointF(2970, 0));
    }

    // A long line's pieces stand where the pieces before them end, and a tab in one stops
    // where it does in the whole line, not where it would from the piece's own left.
    void aTabAfterACutStopsWhereTheWholeLinesDoes()
    {
        TestSupport::QmlTestHost host;
        const QString line = QStringLiteral("ab\tc\tdefgh\tij\tkl\t\tm");
        QQuickItem *root = host.loadText(
            QStringLiteral(
                "import QtQuick\nimport Lanternfox\n"
                "Item {\n id: root\n property string code\n"
                " TextEdit { objectName: 'whole'; text: root.code; font.pixelSize: 13 }\n"
                " MarkdownCodePieceView {\n  id: view; y: 50; width: 2000; height: implicitHeight\n"
                "  code: root.code; pieces.maxLineLength: 3\n"
                "  pieceDelegate: MarkdownCodePiece {\n   objectName: 'piece'; width: 2000\n"
                "   pieces: view.pieces; font.pixelSize: 13\n  }\n }\n}\n"),
            QSize(800, 200), {{"code", line}});
        QVERIFY(root);
        auto *whole = host.find(QStringLiteral("whole"));
        QVERIFY(whole);
        const auto xAt = [](QQuickItem *text, int position) {
            QRectF rect;
            QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, rect),
                                      Q_ARG(int, position));
            return text->x() + rect.x();
        };
        // Each character's place across, in the pieces against the whole line.
        const auto worstMiss = [&] {
            qreal worst = 0;
            const QList<QQuickItem *> pieces = TestSupport::findAll(root, QStringLiteral("piece"));
            if (pieces.size() < 6)
                return qreal(1e9);
            for (QQuickItem *piece : pieces) {
                const int start = piece->property("pieceStart").toInt();
                const int length = piece->property("length").toInt();
                for (int at = 0; at <= length; ++at)
                    worst = std::max(worst, qAbs(xAt(piece, at) - xAt(whole, start + at)));
            }
            return worst;
        };
        QTRY_VERIFY2(worstMiss() < 1, qPrintable(QString::number(worstMiss())));
    }

    // In a scrolling view, a long block makes items only as far down as sight has come, keeps
    // the pieces far from sight out of the scene and without their text, and scrolling brings
    // them in; the pieces stack as one text, whichever are shown.
    void aLongBlockShowsOnlyPiecesNearSight()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root = host.loadText(
            QStringLiteral(
                "import QtQuick\nimport Lanternfox\n"
                "Flickable {\n id: flick\n property string code\n contentHeight: view.height\n"
                " MarkdownCodePieceView {\n  id: view; objectName: 'view'; width: flick.width\n"
                "  height: implicitHeight; code: flick.code\n"
                "  pieceDelegate: Text {\n   required property int index\n"
                "   required property string pieceText\n   required property int pieceStart\n"
                "   required property int pieceSelectionStart\n"
                "   required property int pieceSelectionEnd\n"
                "   required property bool pieceSelectsLineFeed\n"
                "   objectName: 'piece'; text: pieceText\n  }\n }\n}\n"),
            QSize(300, 400), {{"code", numberedLines(2000).chopped(1)}});
        QVERIFY(root);
        auto *view = root->findChild<QQuickItem *>(QStringLiteral("view"));
        auto *pieces =
            qobject_cast<MarkdownCodePieces *>(view->property("pieces").value<QObject *>());
        QCOMPARE(pieces->pieces().size(), 20);
        QList<QQuickItem *> items;
        const auto itemsNow = [&] {
            items = TestSupport::findAll(root, QStringLiteral("piece"));
            std::sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) {
                return a->property("index").toInt() < b->property("index").toInt();
            });
            return items.size();
        };
        const auto shownRows = [&] {
            QList<int> rows;
            for (int row = 0; row < itemsNow(); ++row) {
                if (items.at(row)->isVisible())
                    rows << row;
            }
            return rows;
        };
        // Only the first piece is near sight: it alone has an item, and only it has its text
        // laid out. The others stand in at the height of their lines.
        QTRY_COMPARE(shownRows(), QList<int>{0});
        QCOMPARE(itemsNow(), 1);
        QCOMPARE(pieces->rowCount(), 1);
        const auto textOf = [&](int row) { return items.at(row)->property("text").toString(); };
        QCOMPARE(textOf(0), pieces->data(pieces->index(0), MarkdownCodePieces::TextRole));
        QVERIFY(textOf(0).startsWith(QStringLiteral("line 0 = value(0);")));
        const qreal pieceHeight = items.at(0)->height();
        QVERIFY(pieceHeight > 0);
        QVERIFY(qAbs(view->height() - 20 * pieceHeight) < 20);

        // Further down, the pieces down to there get items; those passed stand in, empty.
        root->setProperty("contentY", 12 * pieceHeight + 10);
        QTRY_COMPARE(shownRows(), (QList<int>{11, 12}));
        QCOMPARE(itemsNow(), 13);
        QVERIFY(textOf(12).startsWith(QStringLiteral("line 1200 = value(1200);")));
        QCOMPARE(textOf(5), QString());
        root->setProperty("contentY", view->height() - root->height());
        QTRY_COMPARE(shownRows(), QList<int>{19});
        QCOMPARE(itemsNow(), 20);
        QVERIFY(textOf(19).endsWith(QStringLiteral("line 1999 = value(1999);")));
        for (int row = 1; row < items.size(); ++row)
            QCOMPARE(items.at(row)->y(), items.at(row - 1)->y() + items.at(row - 1)->height());
        QCOMPARE(view->height(), items.last()->y() + items.last()->height());
    }
};

LANTERNFOX_TEST_MAIN(TestMarkdownCodePieces)
#include "tst_MarkdownCodePieces.moc"
