#include "ManualClock.h"
#include "QmlTestHost.h"
#include "TestEnvironment.h"

#include "markdown/FrameSource.h"
#include "markdown/MarkdownColumn.h"
#include "markdown/MarkdownDocument.h"
#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownThemes.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>

namespace {

// Frames come only when the test says so.
class ManualFrameSource : public FrameSource {
public:
    int scheduled = 0;
    void tick() { deliverFrame(); }

protected:
    void scheduleFrame() override { ++scheduled; }
};

// A document on those frames, its block model checked by Qt's model tester throughout.
struct PacedDocument {
    ManualFrameSource frames;
    MarkdownDocument doc;
    QAbstractItemModelTester tester{doc.blocks(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest};
    PacedDocument() { doc.setFrameSource(&frames); }
};

// A MarkdownView in a window, made with text, whose document parses only on the test's
// frames, or, on the window's, on the frames the window draws.
struct SteppedView {
    enum class Frames {
        Test,
        Window
    };

    TestSupport::QmlTestHost host;
    QQuickItem *view = nullptr;
    MarkdownDocument *doc = nullptr;
    MarkdownColumn *column = nullptr;
    ManualFrameSource frames;

    bool load(const QString &text = QString(), Frames pacing = Frames::Test)
    {
        view = host.loadText(QStringLiteral("import QtQuick\nimport Lanternfox\nMarkdownView {}"),
                             QSize(600, 900), {{QStringLiteral("text"), text}});
        if (!view)
            return false;
        doc = view->property("document").value<MarkdownDocument *>();
        column = view->findChild<MarkdownColumn *>(QStringLiteral("markdownBlockList"));
        if (!doc || !column)
            return false;
        if (pacing == Frames::Test)
            doc->setFrameSource(&frames);
        return true;
    }
};

// The frames a window prepares, counted right after their polish (where the paced parse
// happens), on this thread: a swap may be reported later, from the render thread.
class FrameCounter {
public:
    explicit FrameCounter(QQuickWindow *window) : m_window(window)
    {
        QObject::connect(
            window, &QQuickWindow::afterAnimating, &m_context,
            [this] {
                ++m_count;
                if (m_onEach)
                    m_onEach();
            },
            Qt::DirectConnection);
    }
    int count() const { return m_count; }
    void onEach(std::function<void()> callback) { m_onEach = std::move(callback); }
    // Asks for a frame and waits until one has been prepared.
    bool next()
    {
        const int before = m_count;
        m_window->update();
        return QTest::qWaitFor([&] { return m_count > before; });
    }

private:
    QQuickWindow *m_window;
    QObject m_context;
    int m_count = 0;
    std::function<void()> m_onEach;
};

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

QString streamedReply()
{
    return QStringLiteral("# Plan\n\nFirst a paragraph with **bold** text and `code`.\n\n"
                          "1. one\n2. two\n   - nested a\n   - nested b\n3. three\n\n"
                          "> quoted line\n> second line\n\n"
                          "| a | b |\n|---|--:|\n| 1 | 2 |\n| 3 | 4 |\n| 5 | 6 |\n\n"
                          "```js\nconst x = 1;\nconsole.log(x);\n```\n\n"
                          "Setext title\n============\n\n- [x] done\n- [ ] open\n\nThe end.\n");
}

// The delegate items under a top-level block, the block's own item first.
QList<QPointer<QQuickItem>> subtree(QQuickItem *item)
{
    QList<QPointer<QQuickItem>> items{item};
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        items += subtree(child);
    return items;
}

QQuickItem *itemAt(QObject *repeater, int index)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem *, item),
                              Q_ARG(int, index));
    return item;
}

} // namespace

class TestMarkdownDocument : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        MarkdownThemes::resetForTesting();
    }

    void parsesAtMostOncePerFrame()
    {
        PacedDocument paced;
        ManualFrameSource &frames = paced.frames;
        MarkdownDocument &doc = paced.doc;

        doc.setText(QStringLiteral("# Title"));
        QCOMPARE(doc.parseCount(), 1); // the first text at once
        QCOMPARE(doc.blocks()->count(), 1);
        QVERIFY(!doc.updatePending());

        QString text = QStringLiteral("# Title\n\n");
        for (int i = 0; i < 200; ++i) {
            text += QStringLiteral("word%1 ").arg(i);
            doc.setText(text);
        }
        QCOMPARE(doc.parseCount(), 1);
        QVERIFY(doc.updatePending());
        QCOMPARE(frames.scheduled, 1); // one request however many changes
        QCOMPARE(doc.blocks()->count(), 1);

        frames.tick();
        QCOMPARE(doc.parseCount(), 2);
        QVERIFY(!doc.updatePending());
        QCOMPARE(doc.blocks()->blocks(), MarkdownParser::parseAll(text));

        frames.tick(); // nothing pending: no parse
        QCOMPARE(doc.parseCount(), 2);
        doc.setText(text); // the same text: nothing to do
        QCOMPARE(frames.scheduled, 1);

        doc.setText(text + QStringLiteral("\n\nmore"));
        QCOMPARE(frames.scheduled, 2);
        doc.flush(); // parses a pending change at once
        QCOMPARE(doc.parseCount(), 3);
        QCOMPARE(doc.blocks()->count(), 3);
        frames.tick();
        QCOMPARE(doc.parseCount(), 3);
    }

    // In a window the view parses in the frame it draws, once the shortest gap since its last
    // parse has passed on its clock: changes alone parse nothing, frames within the gap parse
    // nothing, and the first frame after it parses what came meanwhile, once. The streamed
    // text ends as a whole parse of it would.
    void viewParsesOncePerDrawnFrame()
    {
        ManualClock clock; // outlives the view
        SteppedView stepped;
        QVERIFY2(stepped.load(QStringLiteral("# Start"), SteppedView::Frames::Window),
                 qPrintable(stepped.host.lastError()));
        QQuickItem *view = stepped.view;
        MarkdownDocument *doc = stepped.doc;
        MarkdownColumn *column = stepped.column;
        column->setClock(&clock);
        QCOMPARE(doc->parseCount(), 1); // the text it was made with, at once
        FrameCounter frames(stepped.host.window());
        const std::chrono::milliseconds gap(MarkdownColumn::minimumDeliveryGapMs);

        const QString reply = streamedReply();
        QString text = QStringLiteral("# Start\n\n");
        int parses = 1;
        for (qsizetype i = 0; i < reply.size();) {
            for (int burst = 0; burst < 3 && i < reply.size(); ++burst, i += 20) {
                text += reply.mid(i, 20);
                view->setProperty("text", text);
            }
            QVERIFY(doc->updatePending());
            QCOMPARE(doc->parseCount(), parses);
            // The first parse in the window waits for no gap; each later one is held through
            // a frame halfway through the gap that lays the column out.
            if (parses > 1) {
                clock.advance(gap / 2);
                column->polish();
                QVERIFY(frames.next());
                QCOMPARE(doc->parseCount(), parses);
                clock.advance(gap - gap / 2);
            }
            QTRY_VERIFY(doc->parseCount() > parses);
            ++parses;
            QCOMPARE(doc->parseCount(), parses); // all three changes at once
        }
        QTRY_VERIFY(!doc->updatePending());
        QVERIFY(parses > 2);
        QCOMPARE(doc->blocks()->blocks(),
                 MarkdownParser::parseAll(
                     text, MarkdownThemes::instance()->defaultTheme()->inlineStyle()));

        // A clock set back (the system's time put right) holds no parse back.
        clock.setNowMSecs(clock.nowMSecs() - 3'600'000);
        view->setProperty("text", text + QStringLiteral("\n\nThe very end."));
        QTRY_COMPARE(doc->parseCount(), parses + 1);
    }

    // In a window, too, a frame adds one budget of rows, however often it polishes: with the
    // gap between parses over at every reading of the clock, only the frame holds rows back.
    void viewAddsOneBudgetOfRowsPerFrame()
    {
        ManualClock clock; // outlives the view
        clock.setStepPerReading(std::chrono::milliseconds(MarkdownColumn::minimumDeliveryGapMs));
        SteppedView stepped;
        QVERIFY2(stepped.load(QStringLiteral("start"), SteppedView::Frames::Window),
                 qPrintable(stepped.host.lastError()));
        QQuickItem *view = stepped.view;
        MarkdownDocument *doc = stepped.doc;
        stepped.column->setClock(&clock);
        FrameCounter frames(stepped.host.window());
        // Read where rows are added, in the frame's polish, before anything else runs.
        QList<int> countsAtFrames{doc->blocks()->count()};
        frames.onEach([&countsAtFrames, doc] { countsAtFrames << doc->blocks()->count(); });

        QString text = QStringLiteral("start\n\n");
        for (int i = 0; i < 100; ++i)
            text += QStringLiteral("paragraph %1\n\n").arg(i);
        view->setProperty("text", text);
        while (doc->updatePending() && frames.count() < 100)
            QVERIFY(frames.next());
        QVERIFY(!doc->updatePending());
        QCOMPARE(doc->blocks()->count(), 101);
        QCOMPARE(doc->parseCount(), 2);
        int adding = 0;
        for (qsizetype i = 1; i < countsAtFrames.size(); ++i) {
            const int added = countsAtFrames.at(i) - countsAtFrames.at(i - 1);
            QVERIFY2(added <= MarkdownDocument::rowBudget,
                     qPrintable(QStringLiteral("frame %1 added %2 rows").arg(i).arg(added)));
            adding += added > 0 ? 1 : 0;
        }
        QCOMPARE(adding, (100 + MarkdownDocument::rowBudget - 1) / MarkdownDocument::rowBudget);
    }

    // A text streaming into a view that is not shown asks for no frames: hidden, or in a
    // minimized window, it waits through the frames the window draws for others and shows once
    // the view is shown; taken out of its window (a screen on its way out), nothing ticks for
    // it.
    void aViewNotShownAsksForNoFrames()
    {
        SteppedView stepped;
        QVERIFY2(stepped.load(QStringLiteral("# Start"), SteppedView::Frames::Window),
                 qPrintable(stepped.host.lastError()));
        QQuickItem *view = stepped.view;
        MarkdownDocument *doc = stepped.doc;
        QCOMPARE(doc->parseCount(), 1);
        FrameCounter frames(stepped.host.window());

        view->setVisible(false);
        doc->appendText(QStringLiteral("\n\nMore while hidden."));
        QVERIFY(frames.next());
        QVERIFY(frames.next());
        QCOMPARE(doc->parseCount(), 1);
        QVERIFY(doc->updatePending());
        view->setVisible(true);
        QTRY_VERIFY(!doc->updatePending());
        QCOMPARE(doc->blocks()->count(), 2);

        const int parses = doc->parseCount();
        view->setParentItem(nullptr);
        doc->appendText(QStringLiteral("\n\nMore out of the window."));
        QVERIFY(!FrameSource::shared()->hasPendingRequests());
        QCoreApplication::processEvents();
        QCOMPARE(doc->parseCount(), parses);
        view->setParentItem(stepped.host.window()->contentItem());
        QTRY_VERIFY(!doc->updatePending());
        QCOMPARE(doc->blocks()->count(), 3);

        stepped.host.window()->setWindowStates(Qt::WindowMinimized);
        QTRY_VERIFY(stepped.host.window()->windowStates().testFlag(Qt::WindowMinimized));
        doc->appendText(QStringLiteral("\n\nMore while minimized."));
        QVERIFY(frames.next());
        QVERIFY(frames.next());
        QCOMPARE(doc->blocks()->count(), 3);
        QVERIFY(doc->updatePending());
        stepped.host.window()->setWindowStates(Qt::WindowNoState);
        QTRY_VERIFY(!doc->updatePending());
        QCOMPARE(doc->blocks()->count(), 4);
    }

    // A backlog of rows of hundreds of blocks each (a flood of a long list, cut in pieces) is
    // added a few rows a frame, not one, so that it is in within about as many frames as its
    // text takes to parse; no frame adds more than a few.
    void aBacklogOfLongListPiecesIsAddedSeveralAFrame()
    {
        PacedDocument paced;
        MarkdownDocument &doc = paced.doc;
        doc.setText(QStringLiteral("start"));
        QString text;
        for (int i = 0; text.size() < 40 * MarkdownParser::itemPieceLength; ++i)
            text += QStringLiteral("- item %1 of a long list that a flood brought\n").arg(i);
        doc.setText(text);
        int ticks = 0;
        int before = doc.blocks()->count();
        while (doc.updatePending() && ticks < 200) {
            paced.frames.tick();
            ++ticks;
            const int added = doc.blocks()->count() - before;
            QVERIFY2(added <= MarkdownDocument::backlogRows,
                     qPrintable(QStringLiteral("frame %1 added %2 rows").arg(ticks).arg(added)));
            before = doc.blocks()->count();
        }
        const int pieces = doc.blocks()->count();
        QVERIFY(pieces >= 40);
        QVERIFY2(ticks < pieces * 3 / 4,
                 qPrintable(QStringLiteral("%1 frames for %2 rows").arg(ticks).arg(pieces)));
    }

    // A burst of text is added over several frames, parsed only once.
    void burstOfBlocksIsSpreadOverFrames()
    {
        PacedDocument paced;
        ManualFrameSource &frames = paced.frames;
        MarkdownDocument &doc = paced.doc;
        doc.setText(QStringLiteral("start"));
        QString text = QStringLiteral("start\n\n");
        for (int i = 0; i < 60; ++i)
            text += QStringLiteral("paragraph %1\n\n").arg(i);
        text += QStringLiteral("| a | b |\n|---|---|\n");
        for (int i = 0; i < 30; ++i)
            text += QStringLiteral("| %1 | x |\n").arg(i); // one block of 94 with rows and cells
        doc.setText(text);

        frames.tick();
        QCOMPARE(doc.parseCount(), 2);
        QCOMPARE(doc.blocks()->count(), 1 + MarkdownDocument::rowBudget);
        QVERIFY(doc.updatePending());
        int ticks = 1;
        while (doc.updatePending() && ticks < 20) {
            frames.tick();
            ++ticks;
        }
        QCOMPARE(ticks, 4); // 24 + 24 + 12 paragraphs, then the table alone
        QCOMPARE(doc.blocks()->count(), 62);
        QCOMPARE(doc.parseCount(), 2);
        QCOMPARE(doc.blocks()->blocks(),
                 MarkdownParser::parseAll(
                     text, MarkdownThemes::instance()->defaultTheme()->inlineStyle()));

        // Text that comes meanwhile is parsed on the next frame, rows kept.
        doc.setText(text + QStringLiteral("\n\nend"));
        doc.flush(); // all at once
        QCOMPARE(doc.blocks()->count(), 63);
        QVERIFY(!doc.updatePending());
    }

    // More text than a frame's share, however it comes, is parsed over several frames: each
    // frame's blocks are a fresh parse of the text up to a line end, never a split pair, and
    // the last frame's are the whole text's. A text that does not grow on the old one is
    // parsed whole.
    void aBurstIsParsedInSharesUpToLineEnds_data()
    {
        QTest::addColumn<QString>("burst");
        QTest::addColumn<bool>("appended");
        QTest::addColumn<bool>("grows");
        const QString lines = streamedReply().repeated(160);
        QString longLines; // lines longer than a share, a pair at every cut
        for (int i = 0; longLines.size() < 3 * MarkdownDocument::parseShare; ++i)
            longLines += QStringLiteral("🦊").repeated(5000 + i) + QStringLiteral("\n\n");
        QTest::newRow("appended") << lines << true << true;
        QTest::newRow("whole text set again") << lines << false << true;
        QTest::newRow("long lines of pairs") << longLines << true << true;
        QTest::newRow("another text") << QString(QStringLiteral("x") + lines) << false << false;
    }

    void aBurstIsParsedInSharesUpToLineEnds()
    {
        QFETCH(QString, burst);
        QFETCH(bool, appended);
        QFETCH(bool, grows);
        PacedDocument paced;
        MarkdownDocument &doc = paced.doc;
        const MarkdownInlineStyle style = MarkdownThemes::instance()->defaultTheme()->inlineStyle();
        const QString start = QStringLiteral("start\n\n");
        doc.setText(start);
        const QString text = grows ? start + burst : burst;
        if (appended)
            doc.appendText(burst);
        else
            doc.setText(text);
        QSignalSpy pendingChanged(&doc, &MarkdownDocument::updatePendingChanged);

        qsizetype parsed = grows ? start.size() : 0;
        int frames = 0;
        while (doc.updatePending() && frames < 1000) {
            paced.frames.tick();
            ++frames;
            const qsizetype now = doc.parsedLength();
            QVERIFY(now >= parsed);
            if (now == parsed)
                continue; // rows of the last share still coming
            QVERIFY2(!grows || now - parsed <= MarkdownDocument::parseShare,
                     qPrintable(QStringLiteral("%1 characters in a frame").arg(now - parsed)));
            QVERIFY(!text.at(now - 1).isHighSurrogate());
            if (now < text.size() && text.at(now - 1) != QLatin1Char('\n'))
                QVERIFY2(!QStringView(text).sliced(parsed, now - parsed).contains(u'\n'),
                         "cut inside a line although the share held a line end");
            const QList<MarkdownBlock> fresh = MarkdownParser::parseAll(text.left(now), style);
            const QList<MarkdownBlock> shown = doc.blocks()->blocks();
            QVERIFY(shown.size() <= fresh.size());
            QVERIFY2(shown == fresh.first(shown.size()),
                     qPrintable(QStringLiteral("after %1 characters").arg(now)));
            parsed = now;
        }
        QCOMPARE(doc.parsedLength(), text.size());
        QCOMPARE(doc.blocks()->blocks(), MarkdownParser::parseAll(text, style));
        QCOMPARE(doc.parseCount() - 1 > 1, grows);
        QCOMPARE(pendingChanged.count(), 1); // no longer pending, said once
    }

    // A whole text given again with more at its end (a binding to a growing reply) shows what
    // a fresh parse shows at every step, also when an earlier part changes or it shrinks.
    void wholeTextGivenAgainMatchesAFreshParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("chunksPerFrame");
        QTest::newRow("a character a frame") << streamedReply() << 1 << 1;
        QTest::newRow("7 characters, 3 a frame") << streamedReply() << 7 << 3;
        QTest::newRow("CR LF, 20 characters")
            << QString(streamedReply()).replace(QLatin1String("\n"), QLatin1String("\r\n")) << 20
            << 1;
        QTest::newRow("pairs, a character a frame")
            << QStringLiteral("# 🦊 fox\n\n- 🦊 **🦊**\n\n```\n🦊\n```\n").repeated(3) << 1
            << 1;
    }

    void wholeTextGivenAgainMatchesAFreshParse()
    {
        QFETCH(QString, text);
        QFETCH(int, chunk);
        QFETCH(int, chunksPerFrame);
        PacedDocument paced;
        MarkdownDocument &doc = paced.doc;
        const MarkdownInlineStyle style = MarkdownThemes::instance()->defaultTheme()->inlineStyle();
        const auto check = [&](const QString &shown) {
            while (doc.updatePending())
                paced.frames.tick();
            return doc.blocks()->blocks() == MarkdownParser::parseAll(shown, style);
        };
        int given = 0;
        for (qsizetype n = 1; n <= text.size();
             n = n == text.size() ? n + 1 : qMin(n + chunk, text.size())) {
            doc.setText(text.left(n));
            if (++given % chunksPerFrame == 0 || n == text.size())
                QVERIFY2(check(text.left(n)), qPrintable(QStringLiteral("at %1").arg(n)));
        }
        // An earlier character changed, then more again; then a shorter text.
        QString changed = text;
        changed[2] = QLatin1Char('*');
        doc.setText(changed);
        QVERIFY(check(changed));
        doc.setText(changed + QStringLiteral("\n\nmore"));
        QVERIFY(check(changed + QStringLiteral("\n\nmore")));
        doc.setText(changed.left(changed.size() / 2));
        QVERIFY(check(changed.left(changed.size() / 2)));
    }

    void destroyedDocumentIsNotCalledBack()
    {
        ManualFrameSource frames;
        auto *doc = new MarkdownDocument;
        doc->setFrameSource(&frames);
        doc->setText(QStringLiteral("a"));
        doc->setText(QStringLiteral("ab"));
        delete doc;
        frames.tick(); // would crash if the request outlived the document
        QVERIFY(!frames.hasPendingRequests());
    }

    // A reply streamed in small chunks: the delegates of the blocks before the last one
    // that changed stay the same objects, and the model ends equal to a fresh parse.
    void streamingKeepsSettledItems_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("chunksPerFrame");
        QTest::newRow("20 bytes, a frame each") << 20 << 1;
        QTest::newRow("20 bytes, 3 per frame") << 20 << 3;
        QTest::newRow("7 bytes, 5 per frame") << 7 << 5;
    }

    void streamingKeepsSettledItems()
    {
        QFETCH(int, chunk);
        QFETCH(int, chunksPerFrame);
        SteppedView stepped;
        QVERIFY2(stepped.load(), qPrintable(stepped.host.lastError()));
        QQuickItem *view = stepped.view;
        MarkdownDocument *doc = stepped.doc;
        ManualFrameSource &frames = stepped.frames;
        QObject *repeater = stepped.column;

        const QString reply = streamedReply();
        QList<MarkdownBlock> before;
        QList<QList<QPointer<QQuickItem>>> itemsBefore;
        int settledChecks = 0;
        for (qsizetype end = 0; end < reply.size();) {
            for (int i = 0; i < chunksPerFrame && end < reply.size(); ++i) {
                end = qMin(end + chunk, reply.size());
                view->setProperty("text", reply.left(end));
            }
            frames.tick();
            const QList<MarkdownBlock> after = doc->blocks()->blocks();
            qsizetype settled = 0;
            while (settled < before.size() && settled < after.size() &&
                   before.at(settled) == after.at(settled))
                ++settled;
            for (qsizetype i = 0; i < settled; ++i) {
                QCOMPARE(itemAt(repeater, int(i)), itemsBefore.at(i).first().data());
                for (const QPointer<QQuickItem> &item : itemsBefore.at(i))
                    QVERIFY2(item, "a settled block's item was rebuilt");
                ++settledChecks;
            }
            before = after;
            itemsBefore.clear();
            for (int i = 0; i < doc->blocks()->count(); ++i) {
                QQuickItem *item = itemAt(repeater, i);
                QVERIFY(item);
                itemsBefore.append(subtree(item));
            }
        }
        QVERIFY(settledChecks >= 10);
        QCOMPARE(doc->blocks()->blocks(),
                 MarkdownParser::parseAll(
                     reply, MarkdownThemes::instance()->defaultTheme()->inlineStyle()));
        QCOMPARE(doc->blocks()->count(), 9);
    }

    // A flood streamed in chunks costs what its length does: every character is parsed and
    // handed to a text item a bounded number of times, whatever the flood's shape, and the
    // blocks end as those of a parse of the whole text, showing all of it.
    void aFloodCostsWhatItsLengthDoes_data()
    {
        QTest::addColumn<QString>("flood");
        QTest::addColumn<bool>("cut");
        constexpr qsizetype length = 160 * 1024;
        QString kibLines;
        while (kibLines.size() < length)
            kibLines += QString(1023, QLatin1Char('x')) + QLatin1Char('\n');
        QString oneLine;
        for (int i = 0; oneLine.size() < length; ++i)
            oneLine += QStringLiteral("word%1 ").arg(i);
        QString prose;
        for (int i = 0; prose.size() < length; ++i)
            prose += QStringLiteral("Paragraph %1 says a few things, with **bold** words and a "
                                    "`code` span, then goes on for a while.\n\n")
                         .arg(i)
                         .repeated(1 + i % 5);
        // Lines of a block that grows line by line, a few words after their marks.
        const auto lines = [](const QString &lead, const QString &pattern) {
            QString text = lead;
            for (int i = 0; text.size() < length; ++i)
                text += pattern.arg(i);
            return text;
        };
        const QString words = QStringLiteral("words of line %1 that go on and on");
        QTest::newRow("1 KiB lines") << kibLines << true;
        QTest::newRow("one long line") << oneLine << true;
        QTest::newRow("prose paragraphs") << prose << false;
        QTest::newRow("quoted lines") << lines({}, "> " + words + '\n') << true;
        QTest::newRow("one long quoted line") << "> " + oneLine << true;
        QTest::newRow("one long line quoted twice") << "> > " + oneLine << true;
        QTest::newRow("bulleted items") << lines({}, "- " + words + '\n') << true;
        QTest::newRow("numbered items") << lines({}, "1. " + words + '\n') << true;
        QTest::newRow("nested quotes") << lines({}, "> > " + words + '\n') << true;
        QTest::newRow("quoted list items") << lines({}, "> - " + words + '\n') << true;
        QTest::newRow("quoted text, then quoted list items")
            << lines(QString("> " + words + '\n').repeated(300).arg(0), "> - " + words + '\n')
            << true;
        QTest::newRow("nested lists")
            << lines({}, "- " + words + "\n  - " + words + "\n  > " + words + '\n') << true;
        QTest::newRow("unclosed code fence") << lines("```\n", words + '\n') << false;
        QTest::newRow("headings") << lines({}, "## " + words + '\n') << false;
        QTest::newRow("table rows")
            << lines("| Line | Count |\n|:---|---:|\n", "| " + words + " | 1 |\n") << true;
        QTest::newRow("table rows, CR LF")
            << lines("| Line | Count |\r\n|:---|---:|\r\n", "| " + words + " | 1 |\r\n") << true;
        // Deeper than the views go, and rows longer than a piece.
        QTest::newRow("quoted lines 50 deep")
            << lines({}, QString("> ").repeated(50) + words + '\n') << true;
        QString ladder; // the items that open the levels
        for (int level = 0; level < 49; ++level)
            ladder += QString("  ").repeated(level) + "- " + words.arg(level) + '\n';
        QTest::newRow("list items indented 50 levels")
            << lines(ladder, QString("  ").repeated(49) + "- " + words + '\n') << true;
        QString numberedLadder;
        for (int level = 0; level < 49; ++level)
            numberedLadder += QString("   ").repeated(level) + "1. " + words.arg(level) + '\n';
        QTest::newRow("numbered items indented 50 levels")
            << lines(numberedLadder, QString("   ").repeated(49) + "1. " + words + '\n') << true;
        QTest::newRow("numbered items in a quote") << lines({}, "> 1. " + words + '\n') << true;
        QTest::newRow("list items in quotes 50 deep")
            << lines({}, QString("> ").repeated(50) + "- " + words + '\n') << true;
        QTest::newRow("4 KiB table rows")
            << lines("| Line | Count |\n|:---|---:|\n",
                     "| " + QString(words + ' ').repeated(110) + " | 1 |\n")
            << true;
    }

    void aFloodCostsWhatItsLengthDoes()
    {
        QFETCH(QString, flood);
        QFETCH(bool, cut);
        SteppedView stepped;
        QVERIFY2(stepped.load(), qPrintable(stepped.host.lastError()));
        MarkdownDocument *doc = stepped.doc;
        MarkdownColumn *column = stepped.column;
        ManualFrameSource &frames = stepped.frames;

        constexpr qsizetype chunk = 4096; // a frame's worth of a fast stream
        for (qsizetype at = 0; at < flood.size(); at += chunk) {
            doc->appendText(QStringView(flood).sliced(at, qMin(chunk, flood.size() - at)));
            frames.tick();
        }
        while (doc->updatePending())
            frames.tick();
        const qsizetype bytes = flood.toUtf8().size();
        QVERIFY2(doc->parsedBytesForTesting() <= 8 * bytes,
                 qPrintable(QStringLiteral("%1 bytes parsed").arg(doc->parsedBytesForTesting())));
        // The rich text is about as long as the text.
        QVERIFY2(column->handedOverLengthForTesting() <= 8 * flood.size(),
                 qPrintable(QStringLiteral("%1 characters handed over")
                                .arg(column->handedOverLengthForTesting())));

        // What a parse of the whole text shows: a long paragraph in pieces, each but the last
        // going on in the next, together all its text.
        const MarkdownInlineStyle style = MarkdownThemes::instance()->defaultTheme()->inlineStyle();
        const QList<MarkdownBlock> &shown = doc->blocks()->blocks();
        QCOMPARE(shown, MarkdownParser::parseAll(flood, style));
        const auto goingOn =
            std::count_if(shown.cbegin(), shown.cend(),
                          [](const MarkdownBlock &b) { return b.goesOnInNextPiece; });
        QCOMPARE(goingOn > 0, cut);
        if (!cut)
            return;
        QVERIFY(!shown.last().goesOnInNextPiece);
        // A list in pieces, or a quote's list, numbers its items on; an item a piece's lead
        // opened goes on from the piece before.
        int number = 1;
        for (const MarkdownBlock &piece : shown) {
            const MarkdownBlock &block =
                piece.kind == MarkdownBlock::Kind::Quote ? piece.children.constFirst() : piece;
            for (const MarkdownBlock &item : block.children) {
                if (block.ordered && !item.goesOnFromPieceBefore)
                    QCOMPARE(item.marker, QString::number(number++) + '.');
            }
        }
        // A table in pieces: every row once, the header only in the first.
        if (shown.first().kind == MarkdownBlock::Kind::Table) {
            QStringList rows;
            for (const MarkdownBlock &block : shown) {
                QCOMPARE(block.kind, MarkdownBlock::Kind::Table);
                QCOMPARE(block.goesOnFromPieceBefore, &block != &shown.first());
                QCOMPARE(block.tableOffset, 0);
                for (const MarkdownBlock &row : block.children) {
                    QCOMPARE(row.header, rows.isEmpty());
                    QCOMPARE(row.children.last().alignment, MarkdownBlock::Alignment::Right);
                    rows << row.children.first().plainText;
                }
            }
            const QStringList lines = flood.split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(rows.size(), lines.size() - 1);
            QCOMPARE(rows.last(), lines.last().section(u'|', 1, 1).trimmed());
            return;
        }
        if (shown.first().kind != MarkdownBlock::Kind::Paragraph)
            return;
        QString text;
        for (const MarkdownBlock &block : shown)
            text += block.plainText;
        const auto letters = [](QString t) { return t.remove(QLatin1Char(' ')).remove(u'\n'); };
        QCOMPARE(letters(text), letters(flood));
    }

    // A flood that came faster than the frames (the backlog at a cut) is shown in a few dozen
    // frames, not in one frame per share: a large backlog is taken in larger steps, each
    // frame still taking a bounded part of it.
    void aBacklogIsShownInFewFrames()
    {
        PacedDocument paced;
        MarkdownDocument &doc = paced.doc;
        doc.setText(QStringLiteral("start"));
        QString flood;
        for (int i = 0; flood.size() < 512 * 1024; ++i)
            flood += QStringLiteral("\n\nParagraph %1 with a few words in it.").arg(i);
        doc.appendText(flood);
        int frames = 0;
        qsizetype parsed = doc.parsedLength();
        while (doc.updatePending() && frames < 1000) {
            paced.frames.tick();
            ++frames;
            QVERIFY(doc.parsedLength() - parsed <= 16 * MarkdownDocument::parseShare);
            parsed = doc.parsedLength();
        }
        QVERIFY2(frames <= 64, qPrintable(QStringLiteral("%1 frames").arg(frames)));
        QCOMPARE(doc.blocks()->count(), MarkdownParser::parseAll(doc.text()).size());
    }

    // A growing list keeps the items of its earlier entries: children are diffed too.
    void nestedBlocksAreUpdatedInPlace()
    {
        PacedDocument paced;
        ManualFrameSource &frames = paced.frames;
        MarkdownDocument &doc = paced.doc;
        doc.setText(QStringLiteral("- one\n- two"));
        MarkdownBlockModel *list = doc.blocks()->childModel(0);
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        QSignalSpy removed(list, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(list, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(list, &QAbstractItemModel::modelReset);
        MarkdownBlockModel *secondItem = list->childModel(1);

        doc.setText(QStringLiteral("- one\n- two more\n- three"));
        frames.tick();
        QCOMPARE(doc.blocks()->childModel(0), list); // the same list model
        QCOMPARE(list->count(), 3);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(list->childModel(1), secondItem);
        QCOMPARE(secondItem->blocks().first().plainText, QStringLiteral("two more"));

        // A change of kind replaces the row from there on.
        doc.setText(QStringLiteral("- one\n- two more\n- three\n\nafter"));
        frames.tick();
        doc.setText(QStringLiteral("# one"));
        frames.tick();
        QCOMPARE(doc.blocks()->count(), 1);
        QCOMPARE(doc.blocks()->blocks().first().kind, MarkdownBlock::Kind::Heading);
    }

    void themeChangeRedrawsTheText()
    {
        PacedDocument paced;
        ManualFrameSource &frames = paced.frames;
        MarkdownDocument &doc = paced.doc;
        MarkdownTheme theme;
        doc.setTheme(&theme);
        doc.setText(QStringLiteral("a `b` [c](https://e.com)"));
        QVERIFY(doc.blocks()->blocks().first().html.contains(QLatin1String("#0969da")));

        theme.setProperty("linkColor", QColor(0x11, 0x22, 0x33));
        QVERIFY(doc.updatePending());
        frames.tick();
        QVERIFY(doc.blocks()->blocks().first().html.contains(QLatin1String("#112233")));

        theme.setProperty("blockSpacing", 30); // drawn by the view, nothing to parse
        QVERIFY(!doc.updatePending());

        doc.setTheme(nullptr); // back to the shared default, on the next frame
        QVERIFY(doc.updatePending());
        frames.tick();
        QVERIFY(doc.blocks()->blocks().first().html.contains(QLatin1String("#0969da")));
    }

    void onlyWebLinksAreOpened_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.com/a" << true;
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("relative") << "docs/readme.md" << false;
        QTest::newRow("mail") << "mailto:a@b.c" << false;
        QTest::newRow("no host") << "https:///x" << false;
    }

    void onlyWebLinksAreOpened()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        UrlRecorder recorder;
        for (const char *scheme : {"http", "https", "file", "javascript", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
        MarkdownDocument doc;
        QAbstractItemModelTester tester(doc.blocks(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy activated(&doc, &MarkdownDocument::linkActivated);

        doc.activateLink(link);
        QCOMPARE(recorder.opened.size(), opened ? 1 : 0);
        QCOMPARE(activated.count(), opened ? 1 : 0);

        doc.setOpensLinks(false); // reported, but not opened
        doc.activateLink(link);
        QCOMPARE(recorder.opened.size(), opened ? 1 : 0);
        QCOMPARE(activated.count(), opened ? 2 : 0);
        for (const char *scheme : {"http", "https", "file", "javascript", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
};

LANTERNFOX_TEST_MAIN(TestMarkdownDocument)
#include "tst_MarkdownDocument.moc"
