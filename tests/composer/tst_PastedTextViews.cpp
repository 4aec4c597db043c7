/*
 * Loads small QML scenes holding the pasted text card and its preview sheet, drives them with
 * synthetic mouse, wheel and key input, and checks what the items then report. Test data enters
 * through one property of the scene's root, which the views are bound to; parts are found by
 * objectName, and taps, removals and dismissals are read back from counters on the root. A scene
 * must be loaded before a lookup helper is called, since these read the current host. Layout,
 * opening and hover settle over several event loop turns, so such checks retry instead of
 * comparing once. The colour singleton outlives a scene and is reset around each test.
 */
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "composer/PastedTextFormat.h"
#include "ui/ColorResource.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QQuickItem>

namespace {

// The counts are passed in, not measured, so a test can pair the content "x" with 12,345 words to
// exercise the label alone. The keys are the ones the views and PastedTextFormat read by name.
QVariantMap pasted(const QString &title, const QString &content, int characters, int words)
{
    // The id is the same for each map built here, so two calls with different text differ in
    // content but not in identity.
    return {{"id", "6F1C2B8E-0A54-4E43-9C35-8D1E7C2A9B10"},
            {"title", title},
            {"content", content},
            {"characterCount", characters},
            {"wordCount", words},
            {"lineCount", 1}};
}

// Two cards of the same pasted text, one with a remove button, in a 360-wide column.
const char *cardScene =
    "import QtQuick\nimport Lanternfox\n"
    "Rectangle {\n"
    "  color: ColorResource.ivoryMedium\n"
    "  property var item\n"
    "  property int taps: 0\n"
    "  property int removals: 0\n"
    "  Column {\n"
    "    x: 20; y: 20; width: 360; spacing: 6\n"
    "    PastedTextAttachmentCard { objectName: 'plain'; width: parent.width; attachment: item }\n"
    "    PastedTextAttachmentCard { objectName: 'removable'; width: parent.width;"
    " attachment: item; removable: true; onTap: taps++; onRemove: removals++ }\n"
    "  }\n"
    "}\n";

// An owner with its own selection, as the composer and the bubble hold one.
const char *sheetScene =
    "import QtQuick\nimport Lanternfox\n"
    "Rectangle {\n"
    "  id: owner\n"
    "  color: ColorResource.ivoryDark\n"
    "  property var selected: null\n"
    "  property int dismissals: 0\n"
    "  PastedTextPreviewSheet { objectName: 'sheet'; attachment: owner.selected;"
    " onDismiss: { owner.dismissals++; owner.selected = null } }\n"
    "}\n";

} // namespace

// One host is alive at a time: each load replaces the previous one, which invalidates item
// pointers taken from the earlier scene.
class TestPastedTextViews : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::QmlTestHost> host;

    // The default width of 400 is the 360-wide column plus its offset of 20 on the left and the
    // same space on the right, which leaves room to move the mouse off the cards. The result is
    // tested by the callers, so a scene that fails to load stops the test there.
    QQuickItem *loadCards(const QVariantMap &attachment, const QSize &size = QSize(400, 160))
    {
        host = std::make_unique<TestSupport::QmlTestHost>();
        return host->loadText(QString::fromUtf8(cardScene), size, {{"item", attachment}});
    }
    QQuickItem *card(const QString &name) { return host->find(name); }
    // Searches the whole subtree, which matters because both cards contain parts of the same
    // names. A null card gives null instead of a crash inside the lookup.
    static QQuickItem *part(QQuickItem *card, const QString &name)
    {
        return card ? card->findChild<QQuickItem *>(name) : nullptr;
    }
    void clickAt(QQuickItem *item, QPointF local) { host->clickAt(item, local); }

    // The scene starts with a null selection, so the sheet is closed until select() is called.
    QQuickItem *loadSheet(const QSize &size = QSize(900, 700))
    {
        host = std::make_unique<TestSupport::QmlTestHost>();
        return host->loadText(QString::fromUtf8(sheetScene), size);
    }
    // Held as a plain QObject and read through properties, so the lookup does not depend on the
    // sheet being a visual item.
    QObject *sheet() { return host->root()->findChild<QObject *>("sheet"); }
    // Tells whether the sheet is showing at all. Tests that measure it or type into it wait for
    // "opened" instead, so that they don't act while it is still appearing.
    bool sheetShown() { return sheet()->property("visible").toBool(); }
    // Gives null for a part that does not exist yet, which is the expected state of the text area
    // before the first selection.
    QQuickItem *sheetPart(const QString &name) { return sheet()->findChild<QQuickItem *>(name); }
    QQuickItem *textArea() { return sheetPart("pastedTextArea"); }
    // Writes the owner's property, not the sheet's. The sheet's binding to it therefore stays
    // intact and later selections still arrive.
    void select(const QVariantMap &attachment)
    {
        host->root()->setProperty("selected", attachment);
    }

private slots:
    // A test may have switched the shared colours to light; starting from the reset state keeps
    // the order of the tests from mattering.
    void init()
    {
        TestSupport::failOnAnyWarning();
        ColorResource::instance()->resetForTesting();
    }
    // The scene is destroyed before the colours are reset, so no live binding has to react to the
    // change.
    void cleanup()
    {
        host.reset();
        ColorResource::instance()->resetForTesting();
    }

    // --- the counts line --------------------------------------------------------------------

    void countsLine_data()
    {
        QTest::addColumn<QLocale>("locale");
        // QTest compares the type of each streamed value with its column's type, so the rows need
        // LL literals; a plain int would not match qint64.
        QTest::addColumn<qint64>("characters");
        QTest::addColumn<qint64>("words");
        QTest::addColumn<QString>("label");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("zero") << us << 0LL << 0LL << QString::fromUtf8("0 characters · 0 words");
        QTest::newRow("one, still plural")
            << us << 1LL << 1LL << QString::fromUtf8("1 characters · 1 words");
        // The two numbers sit on either side of the limit: 999 has no separator, 1000 gets one.
        QTest::newRow("grouped from 1,000")
            << us << 999LL << 1000LL << QString::fromUtf8("999 characters · 1,000 words");
        QTest::newRow("example") << us << 12345LL << 2001LL
                                 << QString::fromUtf8("12,345 characters · 2,001 words");
        QTest::newRow("German grouping")
            << QLocale(QLocale::German, QLocale::Germany) << 12345LL << 1000000LL
            << QString::fromUtf8("12.345 characters · 1.000.000 words");
        // QLocale::c() leaves out group separators by default, so 12345 stays as it is.
        QTest::newRow("C locale: plain digits")
            << QLocale::c() << 12345LL << 7LL << QString::fromUtf8("12345 characters · 7 words");
    }
    void countsLine()
    {
        QFETCH(QLocale, locale);
        QFETCH(qint64, characters);
        QFETCH(qint64, words);
        QFETCH(QString, label);
        QCOMPARE(PastedTextFormat::metadataLabel(characters, words, locale), label);
        // The overload for maps must give the same label, and needs no keys beyond these two. The
        // values are qint64 here, while pasted() stores int, so both number types pass through it.
        const QVariantMap map{{"characterCount", characters}, {"wordCount", words}};
        QCOMPARE(PastedTextFormat::metadataLabel(map, locale), label);
    }

    void viewsCountInTheSystemLocaleNotTheDefaultOne()
    {
        // The interface language may move QLocale's default; the counts stay with the system.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The cards are created after the default has moved, so a view that used the default
        // locale would show "1.000" where an en_US system expects "1,000".
        QVERIFY(loadCards(pasted("Pasted Text", "x", 1000, 12345)));
        const QString expected = PastedTextFormat::metadataLabel(1000, 12345, QLocale::system());
        QCOMPARE(part(card("plain"), "cardCounts")->property("text").toString(), expected);
        // CTest runs this test in en_US (tests.cmake).
        if (QLocale::system().name() == QLatin1String("en_US"))
            QCOMPARE(expected, QString::fromUtf8("1,000 characters · 12,345 words"));
        else
            qInfo("system locale %s: its grouping is not checked here",
                  qPrintable(QLocale::system().name()));
        // The default locale belongs to the whole process and would reach the tests that follow.
        QLocale::setDefault(QLocale::c());
    }

    // --- the card ---------------------------------------------------------------------------

    void withoutRemoveThereIsNoButtonAndNoRoomForIt()
    {
        // The 300-letter title is wider than either card, so its width shows the room it is given
        // and not the length of its text.
        QVERIFY(loadCards(pasted(QString(300, 'T'), "x", 3, 1)));
        QQuickItem *plain = card("plain");
        QQuickItem *removable = card("removable");
        // The button item exists in both cards; without "removable" it is hidden, and the width
        // checks below show that it takes no space either.
        QVERIFY(!part(plain, "removeButton")->isVisible());
        QVERIFY(part(removable, "removeButton")->isVisible());
        QTRY_COMPARE(plain->width(), 360.0);
        QTRY_VERIFY(plain->implicitHeight() >= 48);
        // The title runs to the trailing padding without a button, and stops 10 before it.
        QQuickItem *plainTitle = part(plain, "cardTitle");
        // The title's right edge is mapped into the card's coordinates: 360 less the padding of 12
        // is 348.
        QTRY_COMPARE(plainTitle->mapToItem(plain, QPointF(plainTitle->width(), 0)).x(), 360.0 - 12);
        QQuickItem *button = part(removable, "removeButton");
        QTRY_COMPARE(button->width(), 22.0);
        QTRY_COMPARE(button->mapToItem(removable, QPointF(22, 0)).x(), 360.0 - 12);
        QQuickItem *removableTitle = part(removable, "cardTitle");
        // The button spans 326 to 348 and the title ends 10 before it, at 316. That is 22 + 10 =
        // 32 less than in the card without a button.
        QTRY_COMPARE(removableTitle->width(), plainTitle->width() - 32);
    }

    void longTitleAndCountsStayOnOneLineCutAtTheEnd()
    {
        const QString title = QString("A very long title of a pasted text ").repeated(12);
        QVERIFY(loadCards(pasted(title, "x", 1234567890, 987654321)));
        // Taken at full width as the reference; a title that wrapped after narrowing would be
        // taller than this.
        const qreal oneLine = part(card("plain"), "cardTitle")->height();
        // The owner narrows the cards: they follow and cut their lines instead of wrapping.
        card("plain")->parentItem()->setWidth(170);
        for (const char *name : {"plain", "removable"}) {
            QTRY_COMPARE(card(name)->width(), 170.0);
            for (const char *line : {"cardTitle", "cardCounts"}) {
                QQuickItem *text = part(card(name), line);
                // A single line alone could also mean that the text fits, so "truncated" is needed
                // to show that it was cut. The name of the line is printed on failure.
                QVERIFY2(text->property("truncated").toBool(), line);
                QCOMPARE(text->property("lineCount").toInt(), 1);
            }
        }
        QTRY_COMPARE(part(card("plain"), "cardTitle")->height(), oneLine);
    }

    void clicksTapEverywhereButOnTheRemoveButton()
    {
        QVERIFY(loadCards(pasted("Pasted Text", "x", 10, 2)));
        QQuickItem *removable = card("removable");
        const qreal h = removable->height();
        // The points are in the card's own coordinates. The last is 360 - 12 - 22 - 4 = 322, four
        // before the button's left edge at 326, so the button's clickable area must not reach that
        // far.
        const QList<QPointF> tapPoints = {
            {26, h / 2},                                                 // icon
            part(removable, "cardTitle")->mapToItem(removable, {5, 5}),  // title
            part(removable, "cardCounts")->mapToItem(removable, {5, 5}), // counts
            {4, 4},                                                      // padding
            {300, h / 2},               // background between text and button
            {360 - 12 - 22 - 4, h / 2}, // just before the button
        };
        for (const QPointF &p : tapPoints)
            clickAt(removable, p);
        // Six clicks must give six taps: a lower number means a dead spot, a higher one a click
        // handled twice.
        QCOMPARE(host->root()->property("taps").toInt(), tapPoints.size());
        QCOMPARE(host->root()->property("removals").toInt(), 0);

        host->click(part(removable, "removeButton"));
        QCOMPARE(host->root()->property("removals").toInt(), 1);
        // The tap count must not move, which shows that the button keeps its click from reaching
        // the card beneath it.
        QCOMPARE(host->root()->property("taps").toInt(), tapPoints.size());
    }

    void hoverStrengthensTheTintAndTheBorderStays()
    {
        QVERIFY(loadCards(pasted("Pasted Text", "x", 12345, 2001)));
        QQuickItem *removable = card("removable");
        QQuickItem *background = part(removable, "cardBackground");
        auto *colors = ColorResource::instance();
        const QColor border =
            background->property("border").value<QObject *>()->property("color").value<QColor>();
        // Reads the colour anew at each call, so the retrying checks can follow it while it
        // changes.
        auto alphaOf = [&] { return background->property("color").value<QColor>().alphaF(); };
        const qreal base = colors->slateLight().alphaF();
        // The tint is slateLight at 5% of its own alpha, and 10% when hovered. With an opaque base
        // the rounded values are 5 and 10; rounding to whole percent absorbs the limited precision
        // of stored colours.
        QCOMPARE(qRound(alphaOf() * 100), qRound(base * 5));
        TestSupport::saveScreenshot(host->window(), "pasted_text_card_dark");

        host->moveTo(removable, {200, 10});
        QTRY_VERIFY(removable->property("isHovered").toBool());
        QVERIFY(!removable->property("removeHovered").toBool());
        QTRY_COMPARE(qRound(alphaOf() * 100), qRound(base * 10));
        QCOMPARE(
            background->property("border").value<QObject *>()->property("color").value<QColor>(),
            border);
        // Both cards share one attachment, so this shows that hover belongs to the single card and
        // not to the data.
        QVERIFY(!card("plain")->property("isHovered").toBool());
        TestSupport::saveScreenshot(host->window(), "pasted_text_card_dark_hovered");

        host->hover(part(removable, "removeButton"));
        QTRY_VERIFY(removable->property("removeHovered").toBool());
        // The button lies inside the card, so moving onto it must not end the card's own hover.
        QVERIFY(removable->property("isHovered").toBool());
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        TestSupport::saveScreenshot(host->window(), "pasted_text_card_dark_remove_hovered");

        // Switched while the pointer still rests on the button, so the hovered look is taken in
        // both appearances without reloading the scene.
        colors->setAppearanceMode(AppearanceMode::Light);
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        TestSupport::saveScreenshot(host->window(), "pasted_text_card_light_remove_hovered");
        // The cards end at x = 380, so this point near the window's corner is off both of them.
        host->moveTo(QPoint(395, 155));
        QTRY_VERIFY(!removable->property("isHovered").toBool());
        // slateLight is read again because the appearance has changed; "base" still holds the
        // alpha from before the switch.
        QTRY_COMPARE(qRound(alphaOf() * 100), qRound(colors->slateLight().alphaF() * 5));
        TestSupport::saveScreenshot(host->window(), "pasted_text_card_light");
    }

    // --- the sheet --------------------------------------------------------------------------

    void sheetSize_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSizeF>("sheet");
        // The window exceeds 650 by 500 in both directions, so the sheet takes its preferred size.
        QTest::newRow("ideal") << QSize(1147, 650) << QSizeF(650, 500);
        QTest::newRow("clamped to the window") << QSize(600, 450) << QSizeF(600, 450);
        // The minimum of 500 by 350 wins over the window: at 420 by 300 the sheet is larger than
        // the window that holds it.
        QTest::newRow("never under the minimum") << QSize(420, 300) << QSizeF(500, 350);
    }
    void sheetSize()
    {
        QFETCH(QSize, window);
        QFETCH(QSizeF, sheet);
        QVERIFY(loadSheet(window));
        select(pasted("Pasted Text", "hello", 5, 1));
        // "this->" is required, since the fetched variable "sheet" hides the method of the same
        // name.
        QTRY_VERIFY(this->sheet()->property("opened").toBool());
        QCOMPARE(QSizeF(this->sheet()->property("width").toReal(),
                        this->sheet()->property("height").toReal()),
                 sheet);
    }

    void sheetFollowsTheOwnersSelectionAndOnlyItsCloseButtonAsks()
    {
        QVERIFY(loadSheet());
        QVERIFY(!sheetShown());
        // The text area cannot be found before something is selected, so code that reaches for it
        // has to wait for the sheet to open.
        QVERIFY(!textArea());
        const QString title =
            QString("A pasted text with a title far too long for one line ").repeated(4);
        select(pasted(title, "line one\nline two", 16, 4));
        QTRY_VERIFY(sheet()->property("opened").toBool());
        QCOMPARE(sheetPart("sheetTitle")->property("text").toString(), title);
        // Unlike the card, which cuts its title to one line, the sheet wraps it.
        QVERIFY(sheetPart("sheetTitle")->property("lineCount").toInt() > 1);
        QCOMPARE(sheetPart("sheetCounts")->property("text").toString(),
                 PastedTextFormat::metadataLabel(16, 4));
        QCOMPARE(textArea()->property("text").toString(), QString("line one\nline two"));
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        TestSupport::saveScreenshot(host->window(), "pasted_text_sheet_dark_long_title");

        // Escape and a click outside leave it open.
        QTest::keyClick(host->window(), Qt::Key_Escape);
        host->clickAt(QPoint(5, 5));
        // Lets a close that was wrongly set off by the key or the click take effect before the
        // checks, which would otherwise pass too early.
        TestSupport::processPendingEvents();
        QVERIFY(sheetShown());
        QCOMPARE(host->root()->property("dismissals").toInt(), 0);

        host->click(sheetPart("closeButton"));
        // The button reports a dismissal and the owner answers by clearing its selection; the
        // sheet then closes because its attachment is null.
        QCOMPARE(host->root()->property("dismissals").toInt(), 1);
        QTRY_VERIFY(!sheetShown());

        // Cleared by the owner without the button: it closes too.
        select(pasted("Pasted Text", "again", 5, 1));
        QTRY_VERIFY(sheetShown());
        // A null pointer in the variant arrives in QML as null, the same value the owner sets on
        // dismissal. An empty QVariant would arrive as undefined.
        host->root()->setProperty("selected", QVariant::fromValue(nullptr));
        QTRY_VERIFY(!sheetShown());
        // Still 1: closing because the owner cleared the selection must not be reported back as a
        // dismissal.
        QCOMPARE(host->root()->property("dismissals").toInt(), 1);
    }

    void textViewIsReadOnlySelectableAndMonospaced()
    {
        QVERIFY(loadSheet());
        const QString content = "The quick brown fox\njumps over the lazy dog.";
        select(pasted("Pasted Text", content, 44, 9));
        QTRY_VERIFY(sheet()->property("opened").toBool());
        QQuickItem *area = textArea();
        QVERIFY(area);

        const QFont font = area->property("font").value<QFont>();
        QCOMPARE(font.pixelSize(), 13);
        // The font the composer picks as fixed-pitch; whether the installed face really is
        // one (Qt calls some monospaced faces proportional) is not this test's business.
        QCOMPARE(font, PastedTextFormat::monospacedFont(13));
        // The text starts 16 in from the side and 12 down, with nothing more.
        QRectF first;
        // Asks for the cursor rectangle at position 0, whose top left corner is where the first
        // character begins, insets included.
        QMetaObject::invokeMethod(area, "positionToRectangle", Q_RETURN_ARG(QRectF, first),
                                  Q_ARG(int, 0));
        QCOMPARE(first.topLeft(), QPointF(16, 12));

        // Typing, deleting and pasting change nothing.
        host->click(area);
        // Without focus the keys below would never reach the text area, and the read-only check
        // would pass without testing anything.
        QTRY_VERIFY(area->hasActiveFocus());
        // Gives the paste below something to insert. It also differs from the content, so the copy
        // check at the end cannot succeed on an old clipboard.
        QGuiApplication::clipboard()->setText("PASTED");
        host->typeText("xyz");
        host->pressKey(Qt::Key_Backspace);
        host->pressKey(Qt::Key_Delete);
        host->pressKey(Qt::Key_Return);
        host->pressKey(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(area->property("text").toString(), content);

        // Selecting and copying work.
        host->pressKey(Qt::Key_A, Qt::ControlModifier);
        // Qt marks line breaks in a selection with U+2029, so they are turned into newlines before
        // the comparison.
        QCOMPARE(area->property("selectedText").toString().replace(QChar(0x2029), '\n'), content);
        host->pressKey(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), content);
    }

    void textViewWrapsAnywhereAndScrollsOnlyVertically()
    {
        QVERIFY(loadSheet());
        // One unbroken word far wider than the view, then many lines.
        QString content = QString(600, QLatin1Char('w'));
        // Adds 80 short lines, which with the long word makes 81 paragraphs.
        for (int i = 0; i < 80; ++i)
            content += QStringLiteral("\nline %1").arg(i);
        select(pasted("Pasted Text", content, int(content.size()), 81));
        QTRY_VERIFY(sheet()->property("opened").toBool());
        QQuickItem *area = textArea();
        auto *view = sheetPart("pastedTextContent");
        QVERIFY(area && view);
        // The numbered lines take 80, so a total above 84 means that the long word was broken over
        // at least five lines.
        QVERIFY(area->property("lineCount").toInt() > 81 + 3);
        // The long word's second line starts mid-word at the left inset.
        QRectF r;
        // Position 300 is the middle of the 600-letter word. A y below the top inset of 12 shows
        // that the word was broken inside and does not run on past the edge.
        QMetaObject::invokeMethod(area, "positionToRectangle", Q_RETURN_ARG(QRectF, r),
                                  Q_ARG(int, 300));
        QTRY_VERIFY(r.y() > 12);
        auto *flickable = view->property("contentItem").value<QQuickItem *>();
        QVERIFY(flickable);
        QTRY_VERIFY(flickable->property("contentWidth").toReal() <= view->width());
        QTRY_VERIFY(area->width() <= view->width());
        QTRY_VERIFY(flickable->property("contentHeight").toReal() > view->height());
        // A vertical scroll bar that covers part of the text; no horizontal one in use.
        int verticalBars = 0;
        for (QQuickItem *bar : view->findChildren<QQuickItem *>()) {
            // The search returns all nested items, so the bars are picked out by class name, which
            // needs no private Qt header.
            if (!bar->inherits("QQuickScrollBar"))
                continue;
            if (bar->property("orientation").toInt() == Qt::Vertical) {
                ++verticalBars;
                // The size of a scroll bar is the visible share of the content; below 1.0 there is
                // something left to scroll.
                QVERIFY(bar->property("size").toReal() < 1.0);
            } else {
                QCOMPARE(bar->property("policy").toInt(), int(Qt::ScrollBarAlwaysOff));
            }
        }
        // Also guards the loop itself, which would pass without checking anything if it found no
        // bars.
        QCOMPARE(verticalBars, 1);

        // A wheel turn scrolls down, never sideways.
        const QPoint centre = view->mapToScene(view->boundingRect().center()).toPoint();
        // The turn has a sideways part of -120 besides the -240 downwards, so contentX staying at
        // 0 shows that horizontal movement is ignored and was not merely absent.
        QVERIFY(host->wheel(centre, QPoint(-120, -240)));
        QTRY_VERIFY(flickable->property("contentY").toReal() > 0);
        QCOMPARE(flickable->property("contentX").toReal(), 0.0);
        TestSupport::saveScreenshot(host->window(), "pasted_text_sheet_dark_scrolled");
    }

    void unchangedTextKeepsTheSelectionAChangedOneReplacesIt()
    {
        QVERIFY(loadSheet());
        const QVariantMap first = pasted("Pasted Text", "alpha beta gamma delta", 22, 4);
        select(first);
        QTRY_VERIFY(sheet()->property("opened").toBool());
        QQuickItem *area = textArea();
        // "alpha " takes positions 0 to 5, so "beta" starts at 6; the end position 10 is not
        // included.
        QMetaObject::invokeMethod(area, "select", Q_ARG(int, 6), Q_ARG(int, 10));
        QCOMPARE(area->property("selectedText").toString(), QString("beta"));

        // The owner hands an equal pasted text again (a fresh map, as a list refresh does).
        select(QVariantMap(first));
        TestSupport::processPendingEvents();
        // The same item must survive. Rebuilding it, or assigning its text again, would lose the
        // reader's selection.
        QCOMPARE(textArea(), area);
        QCOMPARE(area->property("selectedText").toString(), QString("beta"));

        select(pasted("Pasted Text", "another text", 12, 2));
        // The id is unchanged here, so it is the different content that has to bring in the new
        // text. The old selection goes with the old text.
        QTRY_COMPARE(area->property("text").toString(), QString("another text"));
        QCOMPARE(area->property("selectedText").toString(), QString());
    }

    void screenshotsOfTheSheet()
    {
        QVERIFY(loadSheet(QSize(900, 640)));
        QString content;
        // The 40 lines overflow the sheet, so the pictures show it with a scrollable text. Both %1
        // marks in a line take the same number.
        for (int i = 1; i <= 40; ++i)
            content += QStringLiteral("%1. Some pasted log line with a path "
                                      "/usr/lib/x86_64-linux-gnu/libsomething.so.%1\n")
                           .arg(i);
        select(pasted("Pasted Text", content, int(content.size()), 400));
        QTRY_VERIFY(sheet()->property("opened").toBool());
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        TestSupport::saveScreenshot(host->window(), "pasted_text_sheet_dark");
        // The open sheet is recoloured in place, so the two pictures differ in appearance but not
        // in content or scroll position.
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        TestSupport::saveScreenshot(host->window(), "pasted_text_sheet_light");
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
LANTERNFOX_TEST_MAIN(TestPastedTextViews)
#include "tst_PastedTextViews.moc"
