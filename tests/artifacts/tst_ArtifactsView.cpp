// The artifacts screen, headless, over the real engine against the in-process stand-in.
#include "ArtifactOutputs.h"
#include "ArtifactsTestFixture.h"
#include "FreshStore.h"
#include "ManualClock.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "TextPositions.h"

#include "artifacts/ArtifactOutputFeed.h"
#include "artifacts/ArtifactSyntaxHighlighter.h"
#include "markdown/MarkdownCodePieces.h"
#include "platform/ShareService.h"
#include "reviews/MilestoneReviewManager.h"
#include "reviews/ReviewRequester.h"
#include "store/ArtifactHistoryDataService.h"
#include "store/PersistenceController.h"
#include "ui/ColorResource.h"
#include "ui/ConfirmationFlag.h"
#include "ui/OverlayPresence.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using Fault = StandinChatBackend::Fault;
using ArtifactsTest::eventFrame;
using ArtifactsTest::Fixture;
using TestSupport::characterPoint;
using TestSupport::findAll;
using TestSupport::findIn;
using TestSupport::lineTop;

namespace {

// Where the output comes from.
enum class Source {
    Run,          // the run that made it
    History,      // the history, read back from the store
    ToolsKeptWork // its tool chosen again
};

// The lines of text the output panel shows, in its paragraphs and code pieces (the text the
// pieces were given).
QStringList shownLines(QQuickItem *panel)
{
    QStringList lines;
    for (QQuickItem *paragraph : findAll(panel, "markdownParagraph"))
        lines << paragraph->property("textDocument")
                     .value<QQuickTextDocument *>()
                     ->textDocument()
                     ->toPlainText()
                     .split('\n');
    for (QQuickItem *view : findAll(panel, "codeBlockPieces")) {
        // As placed: pieces side by side on a row read as one line, pieces under one another
        // as lines under one another.
        QList<QQuickItem *> pieces = findAll(view, "codeBlockText");
        std::sort(pieces.begin(), pieces.end(), [](QQuickItem *a, QQuickItem *b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        QStringList shown;
        for (int i = 0; i < pieces.size(); ++i) {
            const QStringList pieceLines = pieces.at(i)->property("text").toString().split('\n');
            if (i > 0 && pieces.at(i)->y() == pieces.at(i - 1)->y()) {
                shown.last() += pieceLines.first();
                shown << pieceLines.mid(1);
            } else {
                shown << pieceLines;
            }
        }
        lines << shown;
    }
    return lines;
}

// The colour of each character of a one-line piece, as its highlighter set it.
QList<QColor> coloursOf(QQuickItem *piece)
{
    const QTextBlock line =
        piece->property("textDocument").value<QQuickTextDocument *>()->textDocument()->firstBlock();
    QList<QColor> colours(line.length() - 1);
    for (const QTextLayout::FormatRange &range : line.layout()->formats()) {
        for (int at = range.start; at < range.start + range.length && at < colours.size(); ++at)
            colours[at] = range.format.foreground().color();
    }
    return colours;
}

// Scrolls each code block of the panel that is wider than its place across to its end, a
// width at a time, waiting at each step for the pieces near sight to be laid out.
bool readAcross(QQuickItem *panel)
{
    for (QQuickItem *scroller : findAll(panel, "codeBlockScroller")) {
        const qreal step = scroller->width();
        for (qreal x = 0;; x += step) {
            scroller->setProperty("contentX", x);
            const bool laidOut = QTest::qWaitFor([&] {
                for (QQuickItem *piece : findAll(scroller, "codeBlockText")) {
                    if (piece->isVisible() && piece->property("text").toString().isEmpty())
                        return false;
                }
                return true;
            });
            if (!laidOut)
                return false;
            if (x >= scroller->property("maxContentX").toReal())
                break;
        }
        scroller->setProperty("contentX", 0);
    }
    return true;
}

// The screen in a window, on the fixture's engine.
struct Screen {
    Fixture f;
    mutable TestSupport::QmlTestHost host;
    QQuickItem *view = nullptr;

    explicit Screen(QSize size = {1280, 820})
    {
        view = host.loadModuleFile("artifacts/ArtifactsView.qml", size);
        if (!view)
            qFatal("%s", qPrintable(host.lastError()));
        QCoreApplication::processEvents();
    }
    // The screen with what loads asynchronously held until the test builds it, alone or in an
    // asynchronous loader, as the window builds it behind the splash.
    enum class Held {
        Alone,
        InAsynchronousLoader
    };
    explicit Screen(Held held) : host(TestSupport::QmlTestHost::Incubation::Held)
    {
        const bool inAsynchronousLoader = held == Held::InAsynchronousLoader;
        view =
            inAsynchronousLoader
                ? host.loadText("import QtQuick\n"
                                "Loader { asynchronous: true;"
                                " source: 'qrc:/qt/qml/Lanternfox/artifacts/ArtifactsView.qml' }",
                                {1280, 820})
                : host.loadModuleFile("artifacts/ArtifactsView.qml", {1280, 820});
        if (!view)
            qFatal("%s", qPrintable(host.lastError()));
        if (!inAsynchronousLoader)
            return;
        // The loader reads its file in the event loop, then is built up to its screen, not a
        // row further: rows ahead are asked for only as frames pass.
        const auto ready = [this] { return view->property("status").toInt() == 1; };
        if (!QTest::qWaitFor([this] { return host.incubatingCount() > 0; }))
            qFatal("the loader never started");
        while (!ready() && host.incubatingCount() > 0)
            host.incubateFor(1);
        if (!ready())
            qFatal("the screen never loaded");
    }
    QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = findIn(host.window()->contentItem(), name);
        if (!found)
            qWarning("no item %s", qPrintable(name));
        return found;
    }
    // The visible one of the items of that name (a list may still hold leaving delegates), or
    // none yet: a condition to wait for.
    QQuickItem *visibleOne(const QString &name) const
    {
        for (QQuickItem *i : findAll(host.window()->contentItem(), name))
            if (i->isVisible() && i->opacity() > 0)
                return i;
        return nullptr;
    }
    // The same, where it must be there already.
    QQuickItem *shown(const QString &name) const
    {
        QQuickItem *found = visibleOne(name);
        if (!found)
            qWarning("no visible item %s", qPrintable(name));
        return found;
    }
    bool click(const QString &name)
    {
        QQuickItem *target = shown(name);
        return target && host.click(target);
    }
    bool enabled(const QString &name) const { return item(name)->isEnabled(); }
    bool visible(const QString &name) const
    {
        QQuickItem *i = findIn(host.window()->contentItem(), name);
        return i && i->isVisible();
    }
    QString text(const QString &name) const { return item(name)->property("text").toString(); }
    QStringList listedTools() const
    {
        QStringList ids;
        for (int row = 0; row < f.vm->filteredToolsModel()->rowCount(); ++row)
            ids << f.vm->filteredToolsModel()
                       ->index(row)
                       .data(ArtifactToolListModel::ToolIdRole)
                       .toString();
        return ids;
    }
    // The output's document has parsed all it was given and its blocks are all in the panel.
    bool outputSettled() const
    {
        return !item("outputPanel")
                    ->property("markdownView")
                    .value<QQuickItem *>()
                    ->property("document")
                    .value<QObject *>()
                    ->property("updatePending")
                    .toBool();
    }
    QQuickItem *textArea() const
    {
        return item("inputEditor")->property("textArea").value<QQuickItem *>();
    }
};

// A Swift block of numbered lines in the output panel of a tool that shows code; its code.
QString showNumberedBlock(Screen &s, int lineCount)
{
    s.f.vm->selectTool("json-validator");
    QStringList lines;
    for (int i = 0; i < lineCount; ++i)
        lines << QString("let value%1 = compute(%1) // step").arg(i);
    const QString code = lines.join('\n');
    s.f.vm->setOutputText("```swift\n" + code + "\n```");
    return code;
}

} // namespace

using namespace std::chrono_literals;

class TestArtifactsView : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        TestSupport::resetStoreAndReviews();
        TestSupport::AppStateFixture::wipeSettings();
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
    }

    void sidebarKeepsItsWidth()
    {
        Screen s({1000, 700});
        QTRY_COMPARE(s.item("artifactsSidebar")->width(), 232.0);
        s.host.window()->resize(1600, 900);
        s.host.root()->setSize({1600, 900});
        QTRY_COMPARE(s.item("artifactsWorkspace")->width(), 1600.0 - 233);
        QTRY_COMPARE(s.item("artifactsSidebar")->width(), 232.0);
    }

    void searchAndChips()
    {
        Screen s;
        QQuickItem *field = s.item("artifactsSearchField");
        field->forceActiveFocus();
        s.host.typeText("json");
        QCOMPARE(s.f.vm->searchText(), QString("json"));
        QCOMPARE(s.listedTools(), (QStringList{"json-validator", "json-maker", "csv-to-json"}));
        QTRY_COMPARE(findAll(s.item("artifactsToolList"), "toolRow_json-maker").size(), 1);
        s.f.vm->setSearchText("zzz");
        QTRY_COMPARE(s.item("artifactsToolList")->property("count").toInt(), 0);
        QCOMPARE(s.text("workspaceTitle"), QString("Code Generator"));
        s.f.vm->setSearchText("");
        QVERIFY(s.click("categoryChip_data"));
        QCOMPARE(s.f.vm->selectedToolId(), QString("regex-generator"));
        QTRY_COMPARE(s.item("artifactsToolList")->property("count").toInt(), 6);
        // The row comes into sight as the list settles on the new category.
        QTRY_VERIFY(s.visibleOne("toolRow_json-maker") &&
                    s.visibleOne("toolRow_json-maker")->mapToScene({0, 0}).y() < 400);
        QVERIFY(s.click("toolRow_json-maker"));
        QCOMPARE(s.f.vm->selectedToolId(), QString("json-maker"));
        QCOMPARE(findAll(s.item("optionGrid"), "dropdown_constraints").size(), 1);
        QVERIFY(!s.visible("instructionField"));
    }

    void aFilterLeavesNoRowHalfBuilt_data()
    {
        QTest::addColumn<Screen::Held>("held");
        QTest::newRow("screen") << Screen::Held::Alone;
        QTest::newRow("screen in an asynchronous loader") << Screen::Held::InAsynchronousLoader;
    }

    // Rows built in the window's spare time are held half built; a little scroll asks for
    // any the list builds ahead, and a typed filter removes them: the list shows the tools
    // found and lets go of nothing half built (Qt would warn, and any warning fails).
    void aFilterLeavesNoRowHalfBuilt()
    {
        QFETCH(Screen::Held, held);
        Screen s(held);
        QQuickItem *list = s.item("artifactsToolList");
        QVERIFY(s.host.typeFilterOverHeldRows(list, s.item("artifactsSearchField"), "json"));
        QCOMPARE(s.listedTools(), (QStringList{"json-validator", "json-maker", "csv-to-json"}));
        QTRY_COMPARE(findAll(list, "toolRow_csv-to-json").size(), 1);
        // Emptied, the list lets go of any row it still waited for: Qt warned here.
        QVERIFY(s.host.typeText("zzz"));
        QTRY_COMPARE(list->property("count").toInt(), 0);
    }

    void duringAndAfterARun()
    {
        Screen s;
        s.f.chat->setSlowChunkInterval(40);
        s.f.chat->queueRequestFault(Fault::SlowStream);
        s.f.vm->setInputText("a list");
        QVERIFY(s.click("generateButton"));
        QTRY_VERIFY(!s.f.vm->outputText().isEmpty());
        QVERIFY(s.visible("stopButton"));
        QVERIFY(!s.visible("generateButton"));
        QVERIFY(
            findIn(s.item("artifactsToolList"), "toolRow_code-generator")->property("isDisabled") ==
            false);
        QVERIFY(
            findIn(s.item("artifactsToolList"), "toolRow_custom-prompt")->property("isDisabled") ==
            true);
        QVERIFY(!s.textArea()->isEnabled());
        QVERIFY(!findIn(s.item("optionGrid"), "dropdown_language")->isEnabled());
        QVERIFY(s.enabled("pasteButton"));
        QVERIFY(s.enabled("historyButton"));
        QVERIFY(!s.enabled("clearButton"));
        QVERIFY(!s.enabled("exportButton"));
        QVERIFY(!s.enabled("copyButton"));

        QVERIFY(s.click("stopButton"));
        QVERIFY(!s.f.vm->isGenerating());
        const QString partial = s.f.vm->outputText();
        QVERIFY(!partial.isEmpty());
        QVERIFY(s.enabled("clearButton") && s.enabled("exportButton") && s.enabled("copyButton"));
        QVERIFY(s.textArea()->isEnabled());
        QVERIFY(s.click("clearButton"));
        QCOMPARE(s.f.vm->outputText(), QString());
        QCOMPARE(s.f.vm->inputText(), QString("a list"));
        QTRY_VERIFY(s.visible("outputPlaceholder"));
        QCOMPARE(s.text("outputPlaceholder"),
                 QString("Tap on, Generate Button to get output here..."));
    }

    void anAnswerIsTakenInOnScreenWithoutCopyingItWhole_data()
    {
        QTest::addColumn<qsizetype>("chunk");
        QTest::newRow("60-character events") << qsizetype(60);
        QTest::newRow("1 KiB events") << qsizetype(1024);
    }

    // With the screen showing it, the output still grows where it is: nothing on the screen
    // keeps a copy of the whole answer from one chunk to the next (a script string of it kept
    // alive until the next collection made every chunk copy all that came before). The panel
    // shows the whole answer, taken in a chunk at a time.
    void anAnswerIsTakenInOnScreenWithoutCopyingItWhole()
    {
        QFETCH(qsizetype, chunk);
        constexpr int chunks = 400;
        Screen s;
        const auto taken =
            s.f.takeIn("code-generator", "a quote",
                       QStringLiteral("> quoted line %1 of a long answer\n"), chunk, chunks);
        QVERIFY(taken.answered);
        QVERIFY2(taken.changes > chunks / 2, qPrintable(QString::number(taken.changes)));
        QVERIFY2(taken.moves <= 32,
                 qPrintable(
                     QStringLiteral("%1 moves in %2 changes").arg(taken.moves).arg(taken.changes)));
        QTRY_VERIFY(s.outputSettled());
        auto *feed = s.item("outputPanel")->property("feed").value<ArtifactOutputFeed *>();
        QVERIFY(feed);
        QCOMPARE(feed->text(), s.f.vm->outputText());
        QVERIFY(s.enabled("copyButton"));
    }

    void alerts()
    {
        Screen s;
        s.f.chat->queueRequestFault(Fault::CloseMidStream);
        s.f.vm->setInputText("x");
        QVERIFY(s.click("generateButton"));
        QTRY_VERIFY(s.f.vm->showAlert());
        QTRY_VERIFY(s.visible("artifactsAlert"));
        QCOMPARE(s.text("alertTitle"), QString("Connection Lost"));
        QVERIFY(!s.f.vm->outputText().isEmpty());
        QTRY_VERIFY(s.visible("outputMarkdown"));
        QVERIFY(s.click("alertOkButton"));
        QVERIFY(!s.f.vm->showAlert());

        s.f.vm->setInputText("  ");
        QVERIFY(s.click("generateButton"));
        QTRY_VERIFY(s.visible("artifactsAlert"));
        QCOMPARE(s.text("alertTitle"), QString("Missing Input"));
        QCOMPARE(findAll(s.item("artifactsAlert"), "alertOkButton").size(), 1);
        QVERIFY(s.click("alertOkButton"));
        QVERIFY(!s.f.vm->showAlert());
    }

    void consentGate()
    {
        Screen s;
        s.f.app->main->preferences()->setHasAcknowledgedDataRetention(false);
        s.f.vm->setInputText("x");
        QVERIFY(s.click("generateButton"));
        QVERIFY(s.f.app->main->showDataRetentionAlert());
        QVERIFY(!s.f.vm->isGenerating());
        TestSupport::processPendingEvents();
        QCOMPARE(s.f.chat->connections().size(), 0);
        s.f.app->main->preferences()->setHasAcknowledgedDataRetention(true);
        s.f.app->main->setShowDataRetentionAlert(false);
        QVERIFY(!s.f.vm->isGenerating());
        QVERIFY(s.click("generateButton"));
        QVERIFY(s.f.vm->isGenerating());
        QVERIFY(s.f.waitIdle());
    }

    void historySheet()
    {
        Screen s;
        QVERIFY(s.f.run("base64-encoder", "first"));
        QVERIFY(s.f.run("base64-decoder", "YWJj"));
        QVERIFY(s.f.run("custom-prompt", "  ", "only instructions"));
        s.f.vm->setOutputText("");
        // Escape closes the sheet even when an editor had the keyboard.
        s.item("inputEditor")->forceActiveFocus();
        QVERIFY(s.click("historyButton"));
        QTRY_VERIFY(s.visible("historyPanel"));
        s.host.pressKey(Qt::Key_Escape);
        QTRY_VERIFY(!s.f.vm->showingHistory());
        QVERIFY(s.click("historyButton"));
        QTRY_VERIFY(s.visible("historyPanel"));
        QQuickItem *panel = s.item("historyPanel");
        QCOMPARE(panel->size(), QSizeF(560, 600));
        // A press on the dim area, over a category chip, neither closes the sheet nor reaches
        // the chip behind it.
        QQuickItem *chip = s.shown("categoryChip_data");
        QVERIFY(chip);
        const QPointF chipCentre(chip->width() / 2, chip->height() / 2);
        QVERIFY(s.host.waitForPopupPlaced(panel));
        QVERIFY(!panel->contains(panel->mapFromItem(chip, chipCentre)));
        QVERIFY(s.host.clickAt(chip, chipCentre));
        QVERIFY(s.f.vm->showingHistory());
        QVERIFY(s.visible("historyPanel"));
        QCOMPARE(s.f.vm->selectedCategory(), ArtifactCategory::All);
        QTRY_COMPARE(findAll(panel, "historyCard").size(), 3);
        QStringList previews;
        for (QQuickItem *p : findAll(panel, "historyCardPreview"))
            previews << p->property("text").toString();
        QCOMPARE(previews, (QStringList{"only instructions", "YWJj", "first"}));
        TestSupport::saveScreenshot(s.host.window(), "artifacts-history-light");

        // Delete asks first; Cancel calls nothing.
        QVERIFY(s.click("historyCardDelete"));
        QTRY_VERIFY(s.visible("deleteEntryDialog"));
        QVERIFY(s.click("confirmCancel"));
        QCOMPARE(s.f.vm->historyItems().size(), 3);
        QVERIFY(s.visible("historyPanel"));
        QVERIFY(s.click("historyCardDelete"));
        QTRY_VERIFY(s.visible("deleteEntryDialog"));
        QQuickItem *dialog = s.item("deleteEntryDialog");
        s.host.click(findIn(dialog, "confirmAccept"));
        QTRY_COMPARE(findAll(panel, "historyCard").size(), 2);
        PersistenceController::resetSharedForTesting();
        QCOMPARE(ArtifactHistoryDataService().loadAll().size(), 2);

        // A card click restores and closes.
        QList<QQuickItem *> cards = findAll(panel, "historyCard");
        s.host.click(cards.last());
        QTRY_VERIFY(!s.f.vm->showingHistory());
        QCOMPARE(s.f.vm->selectedToolId(), QString("base64-encoder"));
        QCOMPARE(s.f.vm->inputText(), QString("first"));

        // Clear All, confirmed, in a new panel.
        QVERIFY(s.click("historyButton"));
        QTRY_VERIFY(s.visible("historyPanel"));
        panel = s.item("historyPanel");
        QVERIFY(s.click("historyClearAllButton"));
        QTRY_VERIFY(s.visible("clearAllDialog"));
        s.host.click(findIn(s.item("clearAllDialog"), "confirmAccept"));
        QTRY_VERIFY(s.visible("historyEmptyState"));
        QVERIFY(!s.visible("historyClearAllButton"));
        QCOMPARE(ArtifactHistoryDataService().loadAll().size(), 0);
        s.host.pressKey(Qt::Key_Escape);
        QTRY_VERIFY(!s.f.vm->showingHistory());
    }

    void counterAndCap()
    {
        Screen s;
        QQuickItem *editor = s.item("inputEditor");
        QQuickItem *counter = findIn(editor, "editorCounter");
        QQuickItem *hint = findIn(editor, "editorHint");
        s.f.vm->setInputText(QString(4499, 'a'));
        QTRY_VERIFY(!findIn(editor, "editorCounterRow")->isVisible());
        s.f.vm->setInputText(QString(4500, 'a'));
        QTRY_VERIFY(findIn(editor, "editorCounterRow")->isVisible());
        QCOMPARE(counter->property("text").toString(), QString("4500/5000"));
        QCOMPARE(counter->property("color").value<QColor>(),
                 ColorResource::instance()->cloudMedium());
        QVERIFY(!hint->isVisible());
        s.f.vm->setInputText(QString(5000, 'a'));
        QCOMPARE(counter->property("text").toString(), QString("5000/5000"));
        QCOMPARE(counter->property("color").value<QColor>(),
                 ColorResource::instance()->miscError());
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->property("text").toString(), QString("Use Chat for longer inputs"));

        // Typing at the cap changes nothing.
        QQuickItem *area = s.textArea();
        area->forceActiveFocus();
        area->setProperty("cursorPosition", 5000);
        s.host.typeText("b");
        QCOMPARE(s.f.vm->inputText(), QString(5000, 'a'));

        // 300 pasted into the middle of 4900 keep the first 5000.
        const QString old = QString(2450, 'x') + QString(2450, 'y');
        s.f.vm->setInputText(old);
        area->setProperty("cursorPosition", 2450);
        QGuiApplication::clipboard()->setText(QString(300, 'p'));
        QMetaObject::invokeMethod(area, "paste");
        const QString expected =
            (QString(2450, 'x') + QString(300, 'p') + QString(2450, 'y')).left(5000);
        QCOMPARE(s.f.vm->inputText(), expected);
        QCOMPARE(area->property("cursorPosition").toInt(), 2750);

        // A family emoji counts as one.
        const QString family = QString::fromUtf8("👨‍👩‍👧‍👦");
        s.f.vm->setInputText(QString(4499, 'a') + family);
        QCOMPARE(counter->property("text").toString(), QString("4500/5000"));

        // A longer text from the program shows whole until the next edit.
        s.f.vm->setInputText(QString(5200, 'r'));
        QCOMPARE(area->property("text").toString().size(), 5200);
        QCOMPARE(counter->property("text").toString(), QString("5200/5000"));
        area->setProperty("cursorPosition", 0);
        s.host.typeText("s");
        QCOMPARE(s.f.vm->inputText(), QString("s") + QString(4999, 'r'));
    }

    void dropdowns()
    {
        TestSupport::QmlTestHost host;
        QQuickItem *root = host.loadText(
            "import QtQuick\n"
            "import Lanternfox\n"
            "Item {\n"
            "property string lastChoice\n"
            "ArtifactDropdown { objectName: \"six\"; x: 10; y: 10; width: 200\n"
            "title: \"b\"; options: [\"a\", \"b\", \"c\", \"d\", \"e\", \"f\"]\n"
            "onSelected: option => { parent.lastChoice = option; title = option } }\n"
            "ArtifactDropdown { objectName: \"seven\"; x: 300; y: 10; width: 200\n"
            "title: \"none\"; options: [\"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"g\"] }\n"
            "}\n",
            QSize(600, 400));
        QVERIFY2(root, qPrintable(host.lastError()));
        QQuickItem *six = host.find("six");
        QQuickItem *seven = host.find("seven");
        QCOMPARE(six->property("listHeight").toReal(), 212.0);
        QCOMPARE(seven->property("listHeight").toReal(), 240.0);

        // The border turns to the accent inside the same 0.15 s as the chevron and the list.
        QObject *border = findIn(six, "dropdownControl")->property("border").value<QObject *>();
        const auto borderColor = [border] { return border->property("color").value<QColor>(); };
        const QColor openBorder =
            ColorResource::instance()->withOpacity(ColorResource::instance()->brandBase(), 0.5);
        host.click(findIn(six, "dropdownControl"));
        QVERIFY(six->property("isExpanded").toBool());
        QCOMPARE(six->z(), 10.0);
        QVERIFY(borderColor() != openBorder); // on its way, not switched
        QTRY_COMPARE(borderColor(), openBorder);
        // A click elsewhere does not close it.
        host.click(findIn(seven, "dropdownControl"));
        QVERIFY(six->property("isExpanded").toBool());
        QVERIFY(seven->property("isExpanded").toBool());
        host.click(findIn(seven, "dropdownControl"));
        QVERIFY(!seven->property("isExpanded").toBool());
        QTRY_VERIFY(!findAll(host.window()->contentItem(), "dropdownOption").isEmpty());
        TestSupport::saveScreenshot(host.window(), "artifacts-dropdown");
        QObject *popup = six->property("popup").value<QObject *>();
        QList<QQuickItem *> options =
            findAll(popup->property("contentItem").value<QQuickItem *>(), "dropdownOption");
        QCOMPARE(options.size(), 6);
        QCOMPARE(findAll(host.window()->contentItem(), "dropdownCheckmark").size() > 0, true);
        host.click(options.at(3));
        QCOMPARE(root->property("lastChoice").toString(), QString("d"));
        QVERIFY(!six->property("isExpanded").toBool());
        host.click(findIn(six, "dropdownControl"));
        host.click(findIn(six, "dropdownControl"));
        QVERIFY(!six->property("isExpanded").toBool());
        QTRY_COMPARE(borderColor(), ColorResource::instance()->miscBorder());
        host.click(findIn(six, "dropdownControl"));
        QTRY_COMPARE(borderColor(), openBorder);
        TestSupport::saveLightAndDark(host.window(), "artifacts-dropdown-open", [](bool dark) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
        });
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
    }

    void outputBlocks()
    {
        ManualClock clock; // outlives the screen's copy buttons
        Screen s;
        s.f.vm->selectTool("json-validator");
        const QString longLine = "let wide = \"" + QString(400, 'w') + "\"";
        s.f.vm->setOutputText("Result:\n\n```json\n{\"a\": 1}\n```\n\n```\n" + longLine + "\n```");
        QTRY_COMPARE(findAll(s.item("outputPanel"), "codeBlockLanguage").size(), 2);
        QList<QQuickItem *> labels = findAll(s.item("outputPanel"), "codeBlockLanguage");
        QCOMPARE(labels.at(0)->property("text").toString(), QString("Json"));
        QCOMPARE(labels.at(1)->property("text").toString(), QString("Code"));
        QList<QQuickItem *> scrollers = findAll(s.item("outputPanel"), "codeBlockScroller");
        QTRY_VERIFY(scrollers.at(1)->property("contentWidth").toReal() > scrollers.at(1)->width());
        QTRY_VERIFY(scrollers.at(0)->property("contentWidth").toReal() <= scrollers.at(0)->width());

        QQuickItem *copy = findAll(s.item("outputPanel"), "codeBlockCopyButton").at(0);
        auto *confirmation = copy->findChild<ConfirmationFlag *>("copyConfirmation");
        QVERIFY(confirmation);
        confirmation->setClock(&clock);
        const auto label = [copy] {
            return findIn(copy, "copyButtonLabel")->property("text").toString();
        };
        QGuiApplication::clipboard()->setText("before");
        s.host.click(copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("{\"a\": 1}"));
        QCOMPARE(label(), QString("Copied!"));
        clock.advance(1000ms); // part of the way through the label's time
        s.host.click(copy);
        QCOMPARE(label(), QString("Copied!"));
        // It goes 1.5 s after the first click: the second does not put it off.
        clock.advance(499ms);
        QCOMPARE(label(), QString("Copied!"));
        clock.advance(1ms);
        QCOMPARE(label(), QString("Copy"));
        QVERIFY(!copy->property("copied").toBool());
        clock.advance(1000ms); // the second click's wait ends too, quietly
        QCOMPARE(label(), QString("Copy"));
        QCOMPARE(confirmation->pendingWaits(), 0);
    }

    // The pieces of a long block not laid out yet stand in at the height their lines will take,
    // measured on a piece that was: one jump to the end the output first tells shows the last
    // line, and the output is as tall as it said.
    void aJumpToTheEndOfALongBlockShowsItsLastLine()
    {
        ManualClock clock; // outlives the screen's copy buttons
        Screen s;
        showNumberedBlock(s, 3000);
        QQuickItem *panel = s.item("outputPanel");
        const auto pieceText = [&](bool last) {
            QList<QQuickItem *> pieces = findAll(panel, "codeBlockText");
            const auto byIndex = [](QQuickItem *a, QQuickItem *b) {
                return a->property("index").toInt() < b->property("index").toInt();
            };
            return pieces.isEmpty()
                       ? QString()
                       : (last ? *std::max_element(pieces.begin(), pieces.end(), byIndex)
                               : *std::min_element(pieces.begin(), pieces.end(), byIndex))
                             ->property("text")
                             .toString();
        };
        QTRY_VERIFY(pieceText(false).startsWith("let value0 ="));
        auto *output = s.item("outputScroller")->property("contentItem").value<QQuickItem *>();
        const qreal told = output->property("contentHeight").toReal();
        QVERIFY(told > 10000);
        output->setProperty("contentY", told - output->height());
        QTRY_VERIFY(pieceText(true).endsWith("let value2999 = compute(2999) // step"));
        QVERIFY(TestSupport::waitForStillPicture(s.host.window()));
        QVERIFY2(qAbs(output->property("contentHeight").toReal() - told) < 20,
                 qPrintable(QString("told %1, is %2")
                                .arg(told)
                                .arg(output->property("contentHeight").toReal())));
    }

    // A code line longer than a piece's share is one row of the block, as high as a line,
    // and scrolls sideways over all of it: a jump to the end shows its last character, with
    // the block's width and height what they were told before.
    void aLongCodeLineIsOneRowThatScrollsToItsEnd_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("13,656 characters") << 13656;
        QTest::newRow("2,500 characters") << 2500;
    }
    void aLongCodeLineIsOneRowThatScrollsToItsEnd()
    {
        QFETCH(int, length);
        ManualClock clock; // outlives the screen's copy buttons
        Screen s;
        s.f.vm->selectTool("json-validator");
        const QString line = ArtifactsTest::minifiedCsvJson(200).left(length);
        QCOMPARE(line.size(), length);
        s.f.vm->setOutputText("```json\n" + line + "\n```");
        QTRY_VERIFY(s.outputSettled());
        QQuickItem *scroller = s.item("codeBlockScroller");
        QQuickItem *view = s.item("codeBlockPieces");
        const auto byIndex = [&](bool last) {
            QList<QQuickItem *> pieces = findAll(view, "codeBlockText");
            const auto less = [](QQuickItem *a, QQuickItem *b) {
                return a->property("index").toInt() < b->property("index").toInt();
            };
            return pieces.isEmpty() ? nullptr
                   : last           ? *std::max_element(pieces.begin(), pieces.end(), less)
                                    : *std::min_element(pieces.begin(), pieces.end(), less);
        };
        QTRY_VERIFY(byIndex(false) && !byIndex(false)->property("text").toString().isEmpty());
        QQuickItem *first = byIndex(false);
        const QString firstText = first->property("text").toString();
        QVERIFY(line.startsWith(firstText) && firstText.size() < length);
        const qreal character = first->property("contentWidth").toReal() / firstText.size();
        QTRY_VERIFY(qAbs(view->height() - first->height()) < 0.5);
        const qreal told = scroller->property("contentWidth").toReal();
        QVERIFY2(qAbs(told - 32 - length * character) < 1,
                 qPrintable(QString("told %1 for %2 characters").arg(told).arg(length)));

        scroller->setProperty("contentX", scroller->property("maxContentX"));
        const auto lastShown = [&] {
            QQuickItem *last = byIndex(true);
            return last && last->isVisible() && last->property("text").toString().size() > 0 &&
                   line.endsWith(last->property("text").toString());
        };
        QTRY_VERIFY(lastShown());
        QQuickItem *last = byIndex(true);
        QCOMPARE(last->y(), first->y());
        const QRectF end = last->mapRectToScene(
            TestSupport::caretRectangle(last, int(last->property("text").toString().size())));
        const QRectF place =
            scroller->mapRectToScene({0, 0, scroller->width(), scroller->height()});
        QVERIFY2(place.contains(end.center()),
                 qPrintable(QString("the end at %1, the block from %2 to %3")
                                .arg(end.center().x())
                                .arg(place.left())
                                .arg(place.right())));
        QVERIFY(qAbs(view->height() - first->height()) < 0.5);
        QCOMPARE(scroller->property("contentWidth").toReal(), told);
        QVERIFY(TestSupport::waitForStillPicture(s.host.window()));
        TestSupport::saveScreenshot(s.host.window(), "artifacts-long-code-line-end");

        // The whole line reads as one, scrolled across, and copies whole from a selection.
        QVERIFY(readAcross(s.item("outputPanel")));
        QVERIFY(shownLines(s.item("outputPanel")).contains(line));
        // Each piece coloured as the whole line: strings cut at a piece's end stay strings to
        // their closing quote, and what follows is coloured as it is.
        QList<QColor> whole;
        for (const auto &run : ArtifactSyntaxHighlighter::highlight(line, QString("json")))
            whole << QList<QColor>(run.text.size(), run.color);
        for (QQuickItem *piece : findAll(view, "codeBlockText")) {
            const int start = piece->property("pieceStart").toInt();
            QTRY_COMPARE(coloursOf(piece),
                         whole.mid(start, piece->property("text").toString().size()));
        }
        view->forceActiveFocus();
        s.host.pressKey(Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText("before");
        s.host.pressKey(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), line);
    }

    // A new result opens at its start, whatever the last one's view was left at: scrolled
    // across and down, with a selection. Each kept state starts over with the new text.
    void aNewResultOpensAtItsStart()
    {
        ManualClock clock; // outlives the screen's copy buttons
        Screen s;
        s.f.vm->selectTool("json-validator");
        const auto result = [](int n) {
            QStringList lines;
            for (int i = 0; i < 200; ++i)
                lines << QString("let value%1 = \"%2\"").arg(i).arg(QString(300, QChar('a' + n)));
            return "```json\n" + lines.join('\n') + "\n```";
        };
        s.f.vm->setOutputText(result(0));
        QTRY_VERIFY(s.outputSettled());
        QQuickItem *scroller = s.item("codeBlockScroller");
        auto *output = s.item("outputScroller")->property("contentItem").value<QQuickItem *>();
        QTRY_VERIFY(scroller->property("maxContentX").toReal() > 500);
        QTRY_VERIFY(output->property("contentHeight").toReal() > output->height() + 500);
        scroller->setProperty("contentX", 500);
        output->setProperty("contentY", 500);
        auto *pieces = s.item("codeBlockPieces")->property("pieces").value<MarkdownCodePieces *>();
        pieces->select(10, 4000);

        s.f.vm->setOutputText(result(1));
        QTRY_VERIFY(s.outputSettled());
        QTRY_VERIFY(s.item("codeBlockPieces")
                        ->property("code")
                        .toString()
                        .startsWith("let value0 = \"bbb"));
        const auto shownPieces = [&] {
            return s.item("codeBlockPieces")->property("pieces").value<MarkdownCodePieces *>();
        };
        QCOMPARE(s.item("codeBlockScroller")->property("contentX").toReal(), 0.0);
        QCOMPARE(shownPieces()->selectionStart(), shownPieces()->selectionEnd());
        QCOMPARE(output->property("contentY").toReal(), 0.0);
    }

    // A long block is drawn as pieces and still reads and works as one block: the pieces
    // stack as one text would (their line spacing included), a line after the cut is coloured
    // as any other, a selection dragged over the cut copies as one text, and the copy button
    // copies the whole block.
    void aLongBlockIsOneBlockAcrossItsPieces()
    {
        ManualClock clock; // outlives the screen's copy buttons
        Screen s;
        const QString code = showNumberedBlock(s, 130);
        const QStringList lines = code.split('\n');
        // A piece gets its item once sight comes near it: the output scrolled to its end.
        QQuickItem *panel = s.item("outputScroller");
        auto *output = panel->property("contentItem").value<QQuickItem *>();
        const auto bothPiecesMade = [&] {
            output->setProperty(
                "contentY",
                qMax<qreal>(0, output->property("contentHeight").toReal() - output->height()));
            return findAll(s.item("outputPanel"), "codeBlockText").size() == 2;
        };
        QTRY_VERIFY(bothPiecesMade());
        QList<QQuickItem *> pieces = findAll(s.item("outputPanel"), "codeBlockText");
        std::sort(pieces.begin(), pieces.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        QQuickItem *first = pieces.at(0);
        QQuickItem *second = pieces.at(1);
        // A piece is given its text once it comes near sight: the output scrolled so that the
        // cut is in the middle of its panel.
        const qreal middle = panel->mapToScene({0, panel->height() / 2}).y();
        const auto cutToTheMiddle = [&] {
            output->setProperty("contentY", output->property("contentY").toReal() +
                                                lineTop(second, 0) - middle);
        };
        cutToTheMiddle();
        QTRY_VERIFY(!second->property("text").toString().isEmpty());
        cutToTheMiddle();
        QTRY_VERIFY(qAbs(lineTop(second, 0) - middle) < 1);
        const QString firstText = first->property("text").toString();
        QCOMPARE(firstText + '\n' + second->property("text").toString(), code);

        const qreal step = lineTop(first, int(firstText.indexOf('\n')) + 1) - lineTop(first, 0);
        QVERIFY(step > 5);
        QCOMPARE(lineTop(second, 0) - lineTop(first, int(firstText.lastIndexOf('\n')) + 1), step);

        const auto colourAtStart = [](QQuickItem *edit) {
            const QTextBlock line = edit->property("textDocument")
                                        .value<QQuickTextDocument *>()
                                        ->textDocument()
                                        ->firstBlock();
            const QList<QTextLayout::FormatRange> formats = line.layout()->formats();
            return formats.isEmpty() ? QColor() : formats.first().format.foreground().color();
        };
        QTRY_COMPARE(colourAtStart(second), ArtifactSyntaxHighlighter::keywordColor());
        QCOMPARE(colourAtStart(first), ArtifactSyntaxHighlighter::keywordColor());

        QVERIFY(TestSupport::waitForStillPicture(s.host.window()));
        TestSupport::saveLightAndDark(s.host.window(), "artifacts-long-code-cut", [](bool dark) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
        });
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        QVERIFY(TestSupport::waitForStillPicture(s.host.window()));

        const int from = int(code.indexOf(lines.at(97)));
        const int to = int(code.indexOf(lines.at(102))) + 3;
        const int secondStart = int(firstText.size()) + 1;
        QVERIFY(s.host.press(first, characterPoint(first, from)));
        QVERIFY(s.host.moveTo(second, characterPoint(second, 1)));
        QVERIFY(s.host.moveTo(second, characterPoint(second, to - secondStart)));
        QVERIFY(s.host.release(second, characterPoint(second, to - secondStart)));
        QTRY_COMPARE(second->property("selectedText").toString(),
                     code.mid(secondStart, to - secondStart));
        QCOMPARE(first->property("selectedText").toString(),
                 code.mid(from, secondStart - 1 - from));
        QVERIFY(TestSupport::waitForStillPicture(s.host.window()));
        TestSupport::saveScreenshot(s.host.window(), "artifacts-long-code-selection");
        QGuiApplication::clipboard()->setText("before");
        s.host.pressKey(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), code.mid(from, to - from));

        // Only the line feed between the pieces, which neither piece's text holds: it shows
        // after the first piece's last line, as a selected line end, and it copies.
        // The selection across the cut holds it too.
        QQuickItem *feed = findIn(first, "codeLineFeedSelection");
        QVERIFY(feed && feed->isVisible());
        const int lastLine = int(firstText.size());
        QVERIFY(s.host.press(first, characterPoint(first, lastLine)));
        QVERIFY(s.host.moveTo(second, characterPoint(second, 0)));
        QVERIFY(s.host.release(second, characterPoint(second, 0)));
        QTRY_VERIFY(feed->isVisible());
        QVERIFY(first->property("selectedText").toString().isEmpty());
        QVERIFY(second->property("selectedText").toString().isEmpty());
        QVERIFY(!findIn(second, "codeLineFeedSelection")->isVisible());
        const QRectF lineEnd = TestSupport::caretRectangle(first, lastLine);
        QCOMPARE(QRectF(feed->position(), feed->size()).topLeft(), lineEnd.topLeft());
        QCOMPARE(feed->height(), lineEnd.height());
        QVERIFY(feed->width() > 2);
        QVERIFY(TestSupport::waitForStillPicture(s.host.window()));
        TestSupport::saveScreenshot(s.host.window(), "artifacts-long-code-line-feed");
        s.host.pressKey(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("\n"));

        output->setProperty("contentY", 0);
        QQuickItem *copy = findAll(s.item("outputPanel"), "codeBlockCopyButton").at(0);
        QTRY_VERIFY(copy->mapToScene({0, 0}).y() > panel->mapToScene({0, 0}).y());
        copy->findChild<ConfirmationFlag *>("copyConfirmation")->setClock(&clock);
        s.host.click(copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), code);
    }

    // Ordinary answers with a line of more than 10,000 characters, however they reach the
    // panel (a run, the history, the tool's kept work), are shown whole; a code block's copy
    // button puts its whole code on the clipboard and says "Copied!", and only when the
    // clipboard took it.
    void aLongLineIsShownAndCopiedWhole_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("answer"); // the backend's, none for a tool run here
        QTest::addColumn<QString>("line");   // shown as one whole line
        QTest::addColumn<QString>("code");   // of the code block, if any
        QTest::addColumn<Source>("source");
        const QString text = ArtifactsTest::tenKilobytesOfText();
        const QString base64 = ArtifactsTest::base64Of10KB();
        const QString fenced = "Here it is:\n\n```\n" + base64 + "\n```";
        const QString json = ArtifactsTest::minifiedCsvJson(100);
        QTest::newRow("Base64 Encoder of 10 KB")
            << "base64-encoder" << text << QString() << base64 << QString() << Source::Run;
        QTest::newRow("Base64 Encoder of 10 KB, kept for its tool")
            << "base64-encoder" << text << QString() << base64 << QString()
            << Source::ToolsKeptWork;
        QTest::newRow("Base64 in a code block, streamed")
            << "code-generator"
            << "input" << fenced << base64 << base64 << Source::Run;
        QTest::newRow("Base64 in a code block, kept for its tool")
            << "code-generator"
            << "input" << fenced << base64 << base64 << Source::ToolsKeptWork;
        QTest::newRow("minified CSV to JSON, streamed")
            << "csv-to-json"
            << "input" << json << json << json << Source::Run;
        QTest::newRow("minified CSV to JSON, restored from the history")
            << "csv-to-json"
            << "input" << json << json << json << Source::History;
    }
    void aLongLineIsShownAndCopiedWhole()
    {
        QFETCH(QString, tool);
        QFETCH(QString, input);
        QFETCH(QString, answer);
        QFETCH(QString, line);
        QFETCH(QString, code);
        QFETCH(Source, source);
        ManualClock clock; // outlives the screen's copy buttons
        Screen s;
        QVERIFY(line.size() > 10000);
        QVERIFY(answer.isEmpty() ? s.f.run(tool, input) : s.f.runAnswered(tool, input, answer));
        const QString output = s.f.vm->outputText();
        QVERIFY(output.contains(line));
        if (source == Source::History) {
            s.f.vm->selectTool("json-validator");
            s.f.vm->reloadHistory(); // read back from the store
            QCOMPARE(s.f.vm->historyItems().size(), 1);
            s.f.vm->restore(PersistedArtifactHistoryItem(s.f.vm->historyItems().first()));
        } else if (source == Source::ToolsKeptWork) {
            s.f.vm->selectTool("json-maker");
            QTRY_VERIFY(s.visible("outputPlaceholder"));
            s.f.vm->selectTool(tool);
        }
        QTRY_COMPARE(s.f.vm->outputText(), output);

        QTRY_VERIFY(s.outputSettled());
        QTRY_VERIFY2(readAcross(s.item("outputPanel")) &&
                         shownLines(s.item("outputPanel")).contains(line),
                     qPrintable(QString::number(shownLines(s.item("outputPanel")).size())));
        if (code.isEmpty())
            return;

        QQuickItem *copy = s.visibleOne("codeBlockCopyButton");
        QVERIFY(copy);
        copy->findChild<ConfirmationFlag *>("copyConfirmation")->setClock(&clock);
        const auto label = [copy] {
            return findIn(copy, "copyButtonLabel")->property("text").toString();
        };
        QGuiApplication::clipboard()->setText("before");
        QVERIFY(s.host.click(copy));
        QCOMPARE(QGuiApplication::clipboard()->text(), code);
        QCOMPARE(label(), QString("Copied!"));
        clock.advance(1500ms);
        QCOMPARE(label(), QString("Copy"));

        // A clipboard that does not take the text: no confirmation.
        ShareService::shared().setClipboardWriter([](const QString &) { return false; });
        const auto restore = qScopeGuard([] { ShareService::shared().setClipboardWriter({}); });
        QVERIFY(s.host.click(copy));
        QCOMPARE(label(), QString("Copy"));
        QVERIFY(!copy->property("copied").toBool());
    }

    // An answer refused at the output's limit (a flood of 1 KiB lines): the panel shows all
    // that was kept, the code block's copy and the workspace's Copy give all of it, and its
    // notice stays with it when another tool is chosen and then this one again.
    void aFloodedOutputIsShownWholeWithItsNotice()
    {
        Screen s;
        s.f.chat->queueRequestFault(Fault::NoReply);
        s.f.vm->selectTool("code-generator");
        s.f.vm->setInputText("a button");
        QVERIFY(s.click("generateButton"));
        QTRY_COMPARE(s.f.chat->requests().size(), 1);
        const int connection = s.f.chat->requests().last().connectionId;
        QVERIFY(s.f.chat->sendText(connection, eventFrame("chunk", "let line = ")));
        QVERIFY(s.f.chat->flood(connection, eventFrame("chunk", QString(1024 - 31, 'a') + '\n'),
                                qint64(100) << 20));
        QTRY_VERIFY_WITH_TIMEOUT(s.visible("artifactsAlert"), 120000);
        const QString kept = s.f.vm->outputText();
        QCOMPARE(kept.size(), ArtifactsViewModel::maxOutputCharacters);
        QTRY_VERIFY(s.visible("outputCutOffNotice"));

        QTRY_VERIFY_WITH_TIMEOUT(s.outputSettled(), 120000);
        const QString code = kept.trimmed();
        QCOMPARE(
            s.shown("codeBlockPieces")->property("pieces").value<QObject *>()->property("code"),
            code);
        QVERIFY(readAcross(s.item("outputPanel")));
        QVERIFY(
            shownLines(s.item("outputPanel")).contains("let line = " + QString(1024 - 31, 'a')));

        QVERIFY(s.click("alertOkButton"));
        QGuiApplication::clipboard()->setText("before");
        QVERIFY(s.click("copyButton"));
        QCOMPARE(QGuiApplication::clipboard()->text(), kept);
        QGuiApplication::clipboard()->setText("before");
        QVERIFY(s.click("codeBlockCopyButton"));
        QCOMPARE(QGuiApplication::clipboard()->text(), code);

        s.f.vm->selectTool("json-maker");
        QTRY_VERIFY(!s.visible("outputCutOffNotice"));
        s.f.vm->selectTool("code-generator");
        QTRY_COMPARE(s.f.vm->outputText(), kept);
        QTRY_VERIFY(s.visible("outputCutOffNotice"));
    }

    // A click on an overlay acts there only: the control that lies under the same point (checked
    // first) does not react, and the overlay does what that click asks of it.
    void aClickOnAnOverlayActsOnlyThere_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<QString>("clicked"); // the overlay's part under the point
        QTest::addColumn<QString>("behind");  // the control under it
        QTest::addColumn<bool>("atBehind");   // the point is the middle of behind, else of clicked
        QTest::newRow("a drop-down option over Clear") << "dropdown"
                                                       << "dropdownOption"
                                                       << "clearButton" << true;
        QTest::newRow("a drop-down option over the code block's copy button")
            << "dropdown"
            << "dropdownOption"
            << "codeBlockCopyButton" << true;
        QTest::newRow("the history panel's header over the input editor") << "history"
                                                                          << "historyHeader"
                                                                          << "inputEditor" << false;
        QTest::newRow("the delete dialog's Cancel over a history card") << "confirm"
                                                                        << "confirmCancel"
                                                                        << "historyCard" << false;
        QTest::newRow("the delete dialog's backdrop over a history card") << "confirm"
                                                                          << "deleteEntryDialog"
                                                                          << "historyCard" << true;
        QTest::newRow("the alert's backdrop over Generate") << "alert"
                                                            << "artifactsAlert"
                                                            << "generateButton" << true;
    }
    void aClickOnAnOverlayActsOnlyThere()
    {
        QFETCH(QString, overlay);
        QFETCH(QString, clicked);
        QFETCH(QString, behind);
        QFETCH(bool, atBehind);
        Screen s;
        for (const char *input : {"one", "two", "three", "four", "five"})
            QVERIFY(s.f.run("base64-encoder", input));
        s.f.vm->selectTool("code-generator");
        s.f.vm->setInputText("a button");
        s.f.vm->setOutputText("```swift\nlet x = 1\n```");
        QVERIFY(s.host.waitForSettledScene());
        QQuickItem *format = findIn(s.item("optionGrid"), "dropdown_format");

        if (overlay == "dropdown") {
            QVERIFY(s.host.click(findIn(format, "dropdownControl")));
            QVERIFY(s.host.waitForPopupPlaced(format->property("popup").value<QObject *>()));
        } else if (overlay == "history" || overlay == "confirm") {
            s.f.vm->setShowingHistory(true);
            QTRY_VERIFY(s.visibleOne("historyPanel"));
            QVERIFY(s.host.waitForPopupPlaced(s.item("historyPanel")));
            QTRY_COMPARE(findAll(s.item("historyPanel"), "historyCard").size(), 5);
            if (overlay == "confirm") {
                QVERIFY(s.click("historyCardDelete"));
                QTRY_VERIFY(s.visibleOne("deleteEntryDialog"));
            }
        } else {
            s.f.vm->setInputText("  ");
            s.f.vm->attemptGenerate();
            QTRY_VERIFY(s.visibleOne("alertOkButton"));
            s.f.vm->setInputText("a button");
        }
        QVERIFY(s.host.waitForSettledScene());

        const auto rectOf = [](QQuickItem *i) {
            return i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
        };
        const auto lyingAt = [&](const QString &name, QPointF point) -> QQuickItem * {
            for (QQuickItem *i : findAll(s.host.window()->contentItem(), name))
                if (i->isVisible() && rectOf(i).contains(point))
                    return i;
            return nullptr;
        };
        QList<QQuickItem *> candidates =
            findAll(s.host.window()->contentItem(), atBehind ? behind : clicked);
        QVERIFY(!candidates.isEmpty());
        const QPointF point = rectOf(candidates.first()).center();
        QQuickItem *target = lyingAt(behind, point);
        QVERIFY2(target, "no control lies behind the point");
        QVERIFY2(lyingAt(clicked, point), "the overlay's part is not at the point");

        const int historyBefore = int(s.f.vm->historyItems().size());
        QGuiApplication::clipboard()->setText("before");
        QVERIFY(s.host.clickAt(target, target->mapFromScene(point)));

        // Nothing behind reacted.
        QCOMPARE(s.f.vm->outputText(), QString("```swift\nlet x = 1\n```"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
        QCOMPARE(s.f.vm->selectedToolId(), QString("code-generator"));
        QCOMPARE(s.f.vm->inputText(), QString("a button"));
        QCOMPARE(int(s.f.vm->historyItems().size()), historyBefore);
        QVERIFY(!s.textArea()->hasActiveFocus());
        // The overlay did what was asked of it.
        if (overlay == "dropdown") {
            QTRY_VERIFY(!format->property("isExpanded").toBool());
        } else if (overlay == "history") {
            QVERIFY(s.f.vm->showingHistory());
        } else if (overlay == "confirm") {
            QTRY_VERIFY(!s.visible("deleteEntryDialog"));
            QVERIFY(s.f.vm->showingHistory());
        } else {
            QVERIFY(s.f.vm->showAlert());
        }
    }

    // While an overlay covering the screen is up, it counts as one for the window's own key
    // rules, and typing reaches nothing behind it; once it has gone (the delete dialog first,
    // then its sheet), the input editor that had the keyboard types again.
    void anOverlayTakesTheKeys_data()
    {
        QTest::addColumn<QString>("overlay");
        QTest::newRow("history sheet") << "history";
        QTest::newRow("delete dialog") << "confirm";
        QTest::newRow("alert") << "alert";
    }
    void anOverlayTakesTheKeys()
    {
        QFETCH(QString, overlay);
        Screen s;
        QVERIFY(s.f.run("base64-encoder", "one"));
        s.f.vm->setInputText("a button");
        QVERIFY(s.host.click(s.textArea()));
        QVERIFY(s.textArea()->hasActiveFocus());
        QVERIFY(!OverlayPresence::anyShownIn(s.host.window()));
        if (overlay == "alert") {
            s.f.vm->setInputText("  ");
            s.f.vm->attemptGenerate();
            QTRY_VERIFY(s.visibleOne("alertOkButton"));
        } else {
            QVERIFY(s.click("historyButton"));
            QTRY_VERIFY(s.visibleOne("historyPanel"));
            QVERIFY(s.host.waitForPopupPlaced(s.item("historyPanel")));
            if (overlay == "confirm") {
                QVERIFY(s.click("historyCardDelete"));
                QTRY_VERIFY(s.visibleOne("deleteEntryDialog"));
            }
        }
        QVERIFY(s.host.waitForSettledScene());
        QVERIFY(OverlayPresence::anyShownIn(s.host.window()));
        const QString before = s.f.vm->inputText();
        QVERIFY(s.host.typeText(" more"));
        QVERIFY(s.host.pressKey(Qt::Key_Backspace));
        QCOMPARE(s.f.vm->inputText(), before);
        QVERIFY(!s.f.vm->isGenerating());

        if (overlay == "alert") {
            QVERIFY(s.click("alertOkButton"));
            QTRY_VERIFY(!s.f.vm->showAlert());
        } else {
            if (overlay == "confirm") {
                QVERIFY(s.host.pressKey(Qt::Key_Escape));
                QTRY_VERIFY(!s.visible("deleteEntryDialog"));
                QVERIFY(s.f.vm->showingHistory());
            }
            QVERIFY(s.host.pressKey(Qt::Key_Escape));
            QTRY_VERIFY(!s.f.vm->showingHistory());
        }
        QVERIFY(s.host.waitForSettledScene());
        QVERIFY(s.textArea()->hasActiveFocus());
        QVERIFY(s.host.typeText("!"));
        QCOMPARE(s.f.vm->inputText().size(), before.size() + 1);
        QVERIFY(s.f.vm->inputText().contains(u'!'));
    }

    // Escape while a confirmation is up cancels only it: nothing is deleted, and the history
    // sheet under it stays until a second Escape.
    void escapeCancelsOnlyTheConfirmation_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("delete an entry") << "historyCardDelete"
                                         << "deleteEntryDialog";
        QTest::newRow("clear all") << "historyClearAllButton"
                                   << "clearAllDialog";
    }
    void escapeCancelsOnlyTheConfirmation()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        Screen s;
        QVERIFY(s.f.run("base64-encoder", "one"));
        QVERIFY(s.f.run("base64-encoder", "two"));
        QVERIFY(s.click("historyButton"));
        QTRY_VERIFY(s.visibleOne("historyPanel"));
        QVERIFY(s.host.waitForPopupPlaced(s.item("historyPanel")));
        QVERIFY(s.click(button));
        QTRY_VERIFY(s.visibleOne(dialog));
        QVERIFY(s.host.pressKey(Qt::Key_Escape));
        QTRY_VERIFY(!s.visible(dialog));
        TestSupport::processPendingEvents();
        QVERIFY(s.f.vm->showingHistory());
        QVERIFY(s.visible("historyPanel"));
        QCOMPARE(s.f.vm->historyItems().size(), 2);
        QCOMPARE(findAll(s.item("historyPanel"), "historyCard").size(), 2);
        QVERIFY(s.host.pressKey(Qt::Key_Escape));
        QTRY_VERIFY(!s.f.vm->showingHistory());
        QCOMPARE(s.f.vm->historyItems().size(), 2);
    }

    // The screen's reusable controls take a click alone: a control under them (here a tap
    // handler that counts its taps) does not react to a click on them.
    void aControlTakesItsClickAlone_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("action button") << "ArtifactActionButton { objectName: \"control\";"
                                          " title: \"Copy\"; icon: \"doc.on.doc\" }";
        QTest::newRow("drop-down") << "ArtifactDropdown { objectName: \"control\"; width: 200;"
                                      " title: \"a\"; options: [\"a\", \"b\"] }";
    }
    void aControlTakesItsClickAlone()
    {
        QFETCH(QString, control);
        TestSupport::QmlTestHost host;
        QQuickItem *root = host.loadText("import QtQuick\nimport Lanternfox\n"
                                         "Item {\n"
                                         "id: root\n"
                                         "property int tapsBehind: 0\n"
                                         "TapHandler { onTapped: root.tapsBehind++ }\n" +
                                             control + "\n}\n",
                                         QSize(400, 300));
        QVERIFY2(root, qPrintable(host.lastError()));
        QVERIFY(host.click(host.find("control")));
        QCOMPARE(root->property("tapsBehind").toInt(), 0);
        QVERIFY(host.clickAt(root, QPointF(390, 290)));
        QTRY_COMPARE(root->property("tapsBehind").toInt(), 1);
    }

    void screenshots()
    {
        for (AppearanceMode::Value mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
            ColorResource::instance()->setAppearanceMode(mode);
            Screen s;
            QVERIFY(s.f.run("code-generator", "A counter view with a button"));
            QTRY_VERIFY(!findAll(s.item("outputPanel"), "codeBlockText").isEmpty());
            QVERIFY(TestSupport::waitForStillPicture(s.host.window()));
            const QString suffix = mode == AppearanceMode::Dark ? "dark" : "light";
            TestSupport::saveScreenshot(s.host.window(), "artifacts-screen-" + suffix);
            s.f.vm->selectTool("json-maker");
            QTRY_VERIFY(findIn(s.item("optionGrid"), "dropdown_constraints"));
            QQuickItem *constraints = findIn(s.item("optionGrid"), "dropdown_constraints");
            QTRY_VERIFY(constraints->width() > 100 && constraints->mapToScene({0, 0}).x() < 300);
            s.host.click(findIn(constraints, "dropdownControl"));
            // The list has slid and faded in, and the list's highlight has moved on.
            QObject *list = constraints->property("popup").value<QObject *>();
            QTRY_COMPARE(list->property("opacity").toReal(), 1.0);
            QTRY_COMPARE(list->property("y").toReal(), 42.0);
            QTRY_VERIFY(findIn(s.item("toolRow_code-generator"), "toolRowFill")
                            ->property("color")
                            .value<QColor>()
                            .alpha() == 0);
            QVERIFY(TestSupport::waitForStillPicture(s.host.window()));
            TestSupport::saveScreenshot(s.host.window(), "artifacts-dropdown-open-" + suffix);
            s.host.click(findIn(constraints, "dropdownControl"));
            QTRY_VERIFY(!constraints->property("isExpanded").toBool());
            QTRY_VERIFY(!list->property("visible").toBool());
            QVERIFY(TestSupport::waitForStillPicture(s.host.window()));
            s.f.vm->setShowingHistory(true);
            QTRY_VERIFY(s.visible("historyPanel"));
            QVERIFY(TestSupport::waitForStillPicture(s.host.window()));
            TestSupport::saveScreenshot(s.host.window(), "artifacts-history-" + suffix);
            s.f.vm->setShowingHistory(false);
        }
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
    }
};

LANTERNFOX_TEST_MAIN(TestArtifactsView)
#include "tst_ArtifactsView.moc"
