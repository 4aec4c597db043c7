/*
 * Drives the settings screen in a real window with clicks, hovers and typing, and checks the
 * outcome both in the QML items, looked up by object name, and in the C++ state behind them.
 * init() builds fresh state before each test row and load() then creates the window, so whatever
 * must be in place at first show, such as stored chats, a language or a scripted service, is set
 * between the two. cleanup() takes the window down before the state and resets the shared
 * services. main() has a second role: with an environment variable set, the same executable runs
 * just the screen and an event loop, so that quitting can be checked from a parent process.
 */
#include "Contrast.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "ScriptedSaveDialog.h"
#include "SettingsTestSupport.h"
#include "TestEnvironment.h"

#include "platform/FileRevealer.h"
#include "platform/FileWriter.h"
#include "platform/SaveDialogService.h"
#include "settings/SettingsActions.h"
#include "ui/ColorResource.h"
#include "ui/OverlayPresence.h"

#include <QApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace SettingsTest;

namespace {

// Put into the child's environment by quitEndsTheProcess and looked for in main(), which then
// shows the screen instead of running the tests. Its presence alone counts; the value is not read.
const char *quitChildVariable = "LANTERNFOX_SETTINGS_QUIT_CHILD";

// The settings screen as the main window shows it: the palette follows the appearance.
const QString screenQml = QStringLiteral(R"(
import QtQuick
import Lanternfox
Item {
    Rectangle { anchors.fill: parent; color: ColorResource.ivoryDark }
    SettingsView { anchors.fill: parent }
    Binding { target: ColorResource; property: "appearanceMode"; value: MainViewModel.preferences.selectedAppearanceMode }
    %1
}
)");

// Writes like the standard writer until told to refuse.
class SwitchableWriter : public FileWriter {
public:
    // Read on each write, so a test can flip it while the launch manager already holds the writer.
    bool refuse = false;
    bool writeFileExplaining(const QString &path, const QByteArray &data, QString &error) override
    {
        // A refusal returns before the base class is reached, so nothing gets to the disk, and the
        // caller has both a false result and a text to show.
        if (refuse) {
            error = QStringLiteral("refused");
            return false;
        }
        return FileWriter::writeFileExplaining(path, data, error);
    }
};

// Keeps the order of the items. A property an item does not have becomes an empty string, so a
// misspelt name shows up as a failed comparison, not as a crash.
QStringList texts(const QList<QQuickItem *> &items, const char *property = "text")
{
    QStringList out;
    for (QQuickItem *item : items)
        out.append(item->property(property).toString());
    return out;
}

} // namespace

class TestSettingsView : public QObject {
    Q_OBJECT

    std::unique_ptr<MainViewModel> state;
    // Declared after the state and so destroyed before it, the same order cleanup() follows.
    std::unique_ptr<TestSupport::QmlTestHost> host;
    // Lives as long as the test object: what one test writes here is still there for the next, and
    // the directory is removed at the end.
    QTemporaryDir files;
    // Shared with the launch manager and made anew in init(), so each test row starts with a
    // writer that accepts.
    std::shared_ptr<SwitchableWriter> autostartWriter;

    // Popups live in the window's overlay, outside the view's own tree.
    QQuickItem *find(const QString &name) const
    {
        // Needs load() first. The result is null when nothing has the name; shown() and
        // checkmarkShown() allow for that, while a test that uses the result directly counts on
        // the item being there.
        return TestSupport::findIn(host->window()->contentItem(), name);
    }
    QList<QQuickItem *> findAll(const QString &name) const
    {
        return TestSupport::findAll(host->window()->contentItem(), name);
    }
    bool shown(const QString &name) const
    {
        // An item counts as visible only if its ancestors are visible too. Opacity plays no part:
        // a fully faded item is still shown by this measure.
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    bool checkmarkShown(const QString &code) const
    {
        // The mark is searched for inside the row, as the name alone would not say whose mark it
        // is. A row the list has not made yet gives false just like an unmarked one, so wait for
        // the row before reading false as an answer.
        QQuickItem *row = find("languageRow_" + code);
        QQuickItem *mark = row ? TestSupport::findIn(row, "languageCheckmark") : nullptr;
        return mark && mark->isVisible();
    }
    QQuickItem *page() const
    {
        // Read afresh on each call because changing the section replaces the page; a pointer kept
        // from before the change must not be used after it.
        return find("settingsPage")->property("item").value<QQuickItem *>();
    }
    // more: items over the screen.
    void load(TestSupport::QmlTestHost::Incubation incubation =
                  TestSupport::QmlTestHost::Incubation::Window,
              const QString &more = {})
    {
        host = std::make_unique<TestSupport::QmlTestHost>(incubation);
        // On failure this returns from load() alone: the failure is recorded, but the calling test
        // carries on with its next line.
        QVERIFY2(host->loadText(screenQml.arg(more), QSize(1000, 680)),
                 qPrintable(host->lastError()));
    }
    // Rows count from the top: 0 Personalization, 1 Archived, 2 Data Control, 3 Usage History, 4
    // Miscellaneous. Inserting a section shifts the numbers the tests pass here.
    void selectRow(int index) { host->click(findAll("settingsSidebarRow").at(index)); }
    // The archived page's row that shows this title, if one is made.
    QQuickItem *rowTitled(const QString &title) const
    {
        // The list makes rows only around what is in view, so null can also mean that the chat is
        // listed but scrolled away. The menu test uses this to see a row go and come back.
        for (QQuickItem *row : findAll("archivedChatRow")) {
            if (TestSupport::findIn(row, "archivedChatTitle")->property("text").toString() == title)
                return row;
        }
        return nullptr;
    }
    // Light and dark side by side, and each alone.
    void saveBoth(const QString &name)
    {
        // The pictures are switched through the stored preference, which the Binding in the
        // screen's QML passes on to the palette. The preference is changed by this, so a test that
        // depends on the mode must set it again afterwards.
        TestSupport::saveLightAndDark(host->window(), name, [this](bool dark) {
            state->preferences()->setSelectedAppearanceMode(dark ? AppearanceMode::Dark
                                                                 : AppearanceMode::Light);
        });
    }

private slots:
    void init()
    {
        // Comes first, so that a warning from the set-up below or from loading the QML fails the
        // test as well.
        TestSupport::failOnAnyWarning();
        autostartWriter = std::make_shared<SwitchableWriter>();
        // Set before the state is built, so whatever the state asks about launching at login is
        // already answered through this writer.
        LaunchAtLoginManager::setSharedForTesting(autostartWriter,
                                                  QStringLiteral("/usr/bin/lanternfox"));
        state = freshState();
        ColorResource::instance()->resetForTesting();
    }

    void cleanup()
    {
        // The order matters. The window goes first, so no binding is left looking at the state;
        // pending events, deferred deletions among them, are then handled while the state still
        // exists; the shared pointer is cleared before the object it names is destroyed.
        host.reset();
        TestSupport::processPendingEvents();
        MainViewModel::setShared(nullptr);
        state.reset();
        SaveDialogService::setShared(nullptr);
        // The handler set by the export test holds a reference to a list on that test's stack, so
        // it must not outlive the test.
        FileRevealer::shared().setHandlerForTesting({});
        SettingsActions::shared().setQuitterForTesting({});
        SettingsActions::shared().setConfigurationSourceForTesting({});
        // The language is process-wide: left in German, it would translate the titles that later
        // tests compare in English.
        LanguageHandler::shared().setLanguage(QStringLiteral("en"));
        LaunchAtLoginManager::setSharedForTesting(nullptr);
        ColorResource::instance()->resetForTesting();
    }

    void sidebarListsTheSectionsAndSwitchesPages()
    {
        load();
        QCOMPARE(texts(findAll("settingsSidebarRowTitle")),
                 (QStringList{"Personalization", "Archived", "Data Control", "Usage History",
                              "Miscellaneous"}));
        QVERIFY(shown("quitAppButton"));
        // The last row's top is mapped into the sidebar so that it can be compared with the
        // button's own position. Only the order is checked, not the distance.
        QVERIFY(find("quitAppButton")->y() > findAll("settingsSidebarRow")
                                                 .last()
                                                 ->mapToItem(find("settingsSidebar"), QPointF())
                                                 .y());
        QCOMPARE(page()->objectName(), QStringLiteral("personalizationView"));

        // From C++, as the URL scheme does: the page follows at once.
        state->setSettingsSidebarOption(SettingsOptions::UsageHistory);
        QCOMPARE(page()->objectName(), QStringLiteral("usageHistoryView"));
        QVERIFY(findAll("settingsSidebarRow").at(3)->property("isSelected").toBool());
        // The other direction: a click on a row changes the page and also writes the option back
        // to the view model.
        selectRow(4);
        QCOMPARE(page()->objectName(), QStringLiteral("miscellanousView"));
        QCOMPARE(state->settingsSidebarOption(), SettingsOptions::Miscellaneous);
        QCOMPARE(texts(findAll("settingsRowTitle")),
                 (QStringList{"Rate us", "Share App", "More Apps", "Help & Support"}));
        // Four rows have four lines: the last row is closed by one too, which is why the height of
        // each row in the layout test includes its 1 point.
        QCOMPARE(findAll("settingsRowDivider").size(), 4);
        ApplicationConfiguration configuration;
        // An identifier gives "Share App" a page to link to. With a default configuration the same
        // click opens no menu, so the source has to be replaced before the row is clicked.
        configuration.identifier = QStringLiteral("1234567890");
        SettingsActions::shared().setConfigurationSourceForTesting(
            [configuration] { return configuration; });
        host->click(find("shareAppRow"));
        QTRY_VERIFY(shown("copyAppLinkAction"));
        saveBoth("settings_miscellaneous");
    }

    // Each page's rows sit in a block inset 16 on every side below the 59-point title band
    // (Personalization adds its 8-point spacing); each row is 40 high plus 24 above and below,
    // with its 1-point line.
    void pageRowsAreInsetBelowTheTitle_data()
    {
        QTest::addColumn<int>("sidebarRow");
        QTest::addColumn<qreal>("firstRowTop");
        // The extra spacing puts this page's first row at 83, against 75 on the other two.
        QTest::newRow("personalization") << 0 << qreal(59 + 8 + 16);
        QTest::newRow("data control") << 2 << qreal(59 + 16);
        QTest::newRow("miscellaneous") << 4 << qreal(59 + 16);
    }
    void pageRowsAreInsetBelowTheTitle()
    {
        QFETCH(int, sidebarRow);
        QFETCH(qreal, firstRowTop);
        load();
        selectRow(sidebarRow);
        QQuickItem *rows = TestSupport::findIn(page(), "settingsRows");
        QVERIFY(rows);
        QList<QQuickItem *> titles = TestSupport::findAll(rows, "settingsRowTitle");
        QVERIFY(!titles.isEmpty());
        // The row itself is reached as the title's grandparent. Wrapping the title in one more
        // item, or taking one away, makes the checks below measure the wrong item.
        QQuickItem *first = titles.first()->parentItem()->parentItem();
        QCOMPARE(first->mapToItem(page(), QPointF()).y(), firstRowTop);
        QCOMPARE(first->mapToItem(page(), QPointF()).x(), 16.0);
        QCOMPARE(first->height(), 24 + 40 + 24 + 1.0);
        // One title stands for one row, and all rows are taken to be as high as the first. With
        // the four rows of Miscellaneous and 89 for each, the block is 16 + 4 * 89 + 16 = 388
        // high.
        QCOMPARE(rows->height(), 16 + titles.size() * first->height() + 16);
    }

    // Without a store page to share, "Share App" does nothing: no menu of dead actions.
    void shareAppWithoutAStorePageDoesNothing()
    {
        SettingsActions::shared().setConfigurationSourceForTesting(
            [] { return ApplicationConfiguration(); });
        load();
        selectRow(4);
        QCOMPARE(page()->objectName(), QStringLiteral("miscellanousView"));
        host->click(find("shareAppRow"));
        QVERIFY(!shown("copyAppLinkAction"));
        QVERIFY(!shown("mailAppLinkAction"));
    }

    // Archived titles and project names with markup show as typed, nothing rendered.
    void archivedTitlesArePlainText()
    {
        // Rendered, the tags would vanish from the text and the image tag would make it try to
        // fetch a picture; shown as typed, they are ordinary characters.
        const QString markup = QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:9/a.png\">");
        // Created before the chat, which is stored with the project's ID; the project's name is
        // the second place where markup could be rendered.
        const QUuid project = ProjectDataService::shared().createProject(markup);
        storeChat(1, markup, -120, {}, project);
        state->chatLists()->setArchivedChatIDs({uuid(1)});
        load();
        selectRow(1);
        QTRY_COMPARE(findAll("archivedChatRow").size(), 1);
        QCOMPARE(texts(findAll("archivedChatTitle")), QStringList{markup});
        QCOMPARE(texts(findAll("archivedChatProject")), QStringList{markup});
        // The text property holds the markup whether or not it is rendered, so the comparisons
        // above cannot tell the two apart. This looks for formatted text items showing the tag and
        // expects none.
        QCOMPARE(TestSupport::formattedTextsShowing(host->window()->contentItem(), "<b>"),
                 QList<QQuickItem *>());
    }

    void aPageStartsOverWhenItsSectionIsEnteredAgain()
    {
        load();
        selectRow(1);
        QQuickItem *archived = page();
        host->click(find("archivedSearchField"));
        host->typeText(QStringLiteral("lamp"));
        QCOMPARE(find("archivedSearchField")->property("text").toString(), QStringLiteral("lamp"));
        selectRow(1); // the same row keeps the page
        // The same pointer means the page was kept, not rebuilt with its text copied over.
        QCOMPARE(page(), archived);
        QCOMPARE(find("archivedSearchField")->property("text").toString(), QStringLiteral("lamp"));
        selectRow(2);
        QCOMPARE(page()->objectName(), QStringLiteral("dataControlView"));
        selectRow(1);
        // The text is checked here and not the pointer, because a new page may be allocated at the
        // address the old one had.
        QCOMPARE(find("archivedSearchField")->property("text").toString(), QString());
    }

    void germanAppliesAtOnce()
    {
        load();
        host->click(find("languageButton"));
        QTRY_VERIFY(shown("languagePicker"));
        // No click on the search field comes before the typing: opening the picker has to move the
        // keyboard there by itself.
        host->typeText(QStringLiteral("Germ"));
        QTRY_COMPARE(findAll("languageName").size(), 1);
        host->click(find("languageRow_de"));
        QTRY_VERIFY(!shown("languagePicker"));
        QCOMPARE(state->preferences()->userLanguageCode(), QStringLiteral("de"));
        QCOMPARE(find("settingsHeader")->property("text").toString(),
                 QStringLiteral("Einstellungen"));
        QCOMPARE(texts(findAll("settingsSidebarRowTitle")).first(),
                 QStringLiteral("Personalisierung"));
        QCOMPARE(find("quitAppTitle")->property("text").toString(), QStringLiteral("App beenden"));
        // The interface is translated but the names of the languages are not: the button says
        // "German" even while the screen is in German.
        QCOMPARE(find("currentLanguageName")->property("text").toString(),
                 QStringLiteral("German"));
        // Index 1 is the second row of Personalization, the one with the language button.
        QCOMPARE(findAll("settingsRowTitle").at(1)->property("text").toString(),
                 QStringLiteral("Sprache"));
    }

    // The language button takes the room the row gives it up to 220: the name shown whole
    // when it fits, cut short otherwise, then a flexible space and the chevron at the
    // trailing end; in a short row it is narrower, beside the row's texts, not over them.
    void languageButtonFitsTheNameWithinItsWidth_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("windowWidth");
        // The longest and the shortest name are each tried at both window widths: at 1000 the
        // button must reach its full 220, at 640 it must stay below that.
        QTest::newRow("the longest name") << "pt-PT"
                                          << "Portuguese (Portugal)" << 1000;
        QTest::newRow("the shortest name") << "cs"
                                           << "Czech" << 1000;
        QTest::newRow("in German") << "de"
                                   << "German" << 1000;
        QTest::newRow("the longest name in a short row") << "pt-PT"
                                                         << "Portuguese (Portugal)" << 640;
        QTest::newRow("the shortest name in a short row") << "cs"
                                                          << "Czech" << 640;
    }
    void languageButtonFitsTheNameWithinItsWidth()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(int, windowWidth);
        // As a launch with the language stored.
        state->preferences()->setUserLanguageCode(code);
        // Done before load(), so the row's texts, whose lengths decide how much room is left for
        // the button, are in this language from the first layout.
        LanguageHandler::shared().setLanguage(code);
        load();
        host->window()->resize(windowWidth, 680);
        // The root item is given the size as well as the window, so that the layout has the new
        // width. Nothing is measured until the scene has settled.
        host->root()->setSize(QSizeF(windowWidth, 680));
        QQuickItem *button = find("languageButton");
        QQuickItem *label = find("currentLanguageName");
        QQuickItem *row = find("languageRow");
        QVERIFY(button && label && row);
        QVERIFY(host->waitForSettledScene());
        QCOMPARE(label->property("text").toString(), name);
        if (windowWidth >= 1000)
            QCOMPARE(button->width(), 220.0);
        else
            QVERIFY2(button->width() < 220.0, qPrintable(QString::number(button->width())));
        const QRectF inButton = label->mapRectToItem(button, label->boundingRect());
        QCOMPARE(inButton.left(), 12.0);
        // The chevron is taken by its place, as the last child beside the label. An item added
        // after it would be measured in its stead.
        QQuickItem *chevron = label->parentItem()->childItems().last();
        const QRectF chevronBox = chevron->mapRectToItem(button, chevron->boundingRect());
        // The insets are 12 at both ends, so in the full-width button the chevron ends at 208.
        QCOMPARE(chevronBox.right(), button->width() - 12);
        QVERIFY(chevronBox.left() >= inButton.right() + 8);
        // The room for the name runs from its left edge to 8 short of the chevron: in a button 220
        // wide, 220 - 12 - 8 - 12 = 188 less the chevron's width. The implicit width is what the
        // name would take uncut, so it tells whether cutting is due even when the label has been
        // narrowed.
        const bool fits = label->implicitWidth() <= chevronBox.left() - 8 - inButton.left();
        QCOMPARE(label->property("truncated").toBool(), !fits);
        if (windowWidth >= 1000)
            QVERIFY(fits);
        // Beside the row's texts, not over them.
        for (QQuickItem *text : TestSupport::findAll(row, "settingsRowSubtitle") +
                                    TestSupport::findAll(row, "settingsRowTitle")) {
            // When room is short the button has to give way: neither the title nor the subtitle
            // may be cut to make space for it.
            QVERIFY(!text->property("truncated").toBool());
            QVERIFY(text->mapToItem(row, QPointF(text->width(), 0)).x() <=
                    button->mapToItem(row, QPointF()).x());
        }
        QVERIFY(button->mapToItem(row, QPointF()).x() + button->width() <= row->width() - 16);
        // The code and the suffix keep the pictures of the data rows apart; without the suffix the
        // short row would overwrite the wide one of the same language.
        saveBoth("settings_language_button_" + code + (windowWidth < 1000 ? "_short_row" : ""));
    }

    void languagePickerSearchesAndMarksTheCurrentLanguage()
    {
        load();
        QCOMPARE(find("currentLanguageName")->property("text").toString(),
                 QStringLiteral("English (US)"));
        host->click(find("languageButton"));
        QTRY_VERIFY(shown("languagePicker"));
        QVERIFY(checkmarkShown("en-US"));
        saveBoth("settings_language_picker");
        host->typeText(QStringLiteral("xyz"));
        QTRY_VERIFY(shown("languageEmptyState"));
        for (int i = 0; i < 3; ++i)
            host->pressKey(Qt::Key_Backspace);
        host->typeText(QStringLiteral("fr"));
        // Two languages match, so choosing fr-CA also shows that the code is stored whole and not
        // just its language part.
        QTRY_COMPARE(findAll("languageName").size(), 2);
        host->click(find("languageRow_fr-CA"));
        QTRY_VERIFY(!shown("languagePicker"));
        QCOMPARE(state->preferences()->userLanguageCode(), QStringLiteral("fr-CA"));
        QCOMPARE(find("currentLanguageName")->property("text").toString(),
                 QStringLiteral("French (Canada)"));
        // Reopening starts with an empty search.
        host->click(find("languageButton"));
        QTRY_VERIFY(shown("languagePicker"));
        QCOMPARE(find("languageSearchField")->property("text").toString(), QString());
        host->typeText(QStringLiteral("Canada"));
        // The search brings the row into the list, which makes only the rows near its view. Until
        // the row exists the checkmark reads as missing, hence the wait.
        QTRY_VERIFY(checkmarkShown("fr-CA"));
    }

    // The picker holds the keyboard while open (its search takes the letters) and, however it
    // goes, gives it back to the text that had it before.
    void languagePickerGivesTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("leaving");
        QTest::newRow("escape") << "escape";
        QTest::newRow("a language chosen") << "choose";
        QTest::newRow("the button again") << "button";
        QTest::newRow("a click beside") << "beside";
    }
    void languagePickerGivesTheKeyboardBack()
    {
        QFETCH(QString, leaving);
        // A text field outside the settings view, there to own the keyboard before the picker
        // opens and to show afterwards whether it came back.
        load(TestSupport::QmlTestHost::Incubation::Window,
             "TextEdit { objectName: 'elsewhere'; y: 650; width: 200; height: 20 }");
        const QString language = state->preferences()->userLanguageCode();
        QQuickItem *elsewhere = find("elsewhere");
        elsewhere->forceActiveFocus();
        host->typeText("ab");
        QVERIFY(host->click(find("languageButton")));
        QTRY_VERIFY(shown("languagePicker"));
        // Clicks go to positions in the window, so the popup has to be in its final place before
        // one of its rows is aimed at.
        QVERIFY(host->waitForPopupPlaced(find("languagePicker")));
        host->typeText("fr");
        QTRY_COMPARE(findAll("languageName").size(), 2);
        QCOMPARE(find("languageSearchField")->property("text").toString(), QString("fr"));
        if (leaving == "escape")
            QVERIFY(host->pressKey(Qt::Key_Escape));
        else if (leaving == "choose")
            QVERIFY(host->click(find("languageRow_fr-CA")));
        else if (leaving == "button")
            QVERIFY(host->click(find("languageButton")));
        else
            QVERIFY(host->click(find("settingsHeader")));
        QTRY_VERIFY(!shown("languagePicker"));
        QVERIFY(host->waitForSettledScene());
        host->typeText("cd");
        // One comparison shows two things. Had the picker let its letters through, the text would
        // be "abfrcd"; had the keyboard not come back, it would still be "ab".
        QCOMPARE(elsewhere->property("text").toString(), QString("abcd"));
        QCOMPARE(state->preferences()->userLanguageCode(),
                 leaving == "choose" ? QString("fr-CA") : language);
    }

    // A language row's hover fill fades in and out over 0.15 s.
    void languageRowHoverFades()
    {
        load();
        host->click(find("languageButton"));
        QTRY_VERIFY(shown("languagePicker"));
        QVERIFY(host->waitForPopupPlaced(find("languagePicker")));
        QQuickItem *row = find("languageRow_ar");
        QVERIFY(row);
        // Reads the colour at the moment of the call, so the same function can catch the fill
        // during the fade and at its end.
        const auto fill = [row] { return row->property("color").value<QColor>(); };
        const QColor rest = ColorResource::instance()->ivoryMedium();
        const QColor hovered = ColorResource::instance()->ivoryDark();
        QCOMPARE(fill(), rest);
        host->hover(row);
        QVERIFY(fill() != hovered); // on its way, not switched
        QTRY_COMPARE(fill(), hovered);
        // Moving onto another item ends the hover. Straight after it the fill must still differ
        // from its resting colour; a fill switched at once would already equal it.
        host->hover(find("languageSearchField"));
        QVERIFY(fill() != rest);
        QTRY_COMPARE(fill(), rest);
    }

    // The flags are emoji: with the colour emoji font the install script adds, fontconfig
    // draws them in colour instead of as empty boxes in the text colour.
    void languageFlagsAreDrawnInColour()
    {
        load();
        host->click(find("languageButton"));
        QTRY_VERIFY(shown("languagePicker"));
        QVERIFY(host->waitForPopupPlaced(find("languagePicker")));
        QQuickItem *flag = TestSupport::findIn(find("languageRow_en-US"), "languageFlag");
        QVERIFY(flag);
        // A flag without a size would give an empty picture, and the count below would then say
        // nothing about colour.
        QVERIFY(flag->width() > 0 && flag->height() > 0);
        const QImage window = host->window()->grabWindow();
        // The grabbed picture is in device pixels and the item in logical ones. At a ratio of 2, a
        // flag at 20, 10 that is 16 wide is found at 40, 20 and is 32 wide. The aligned rectangle
        // rounds outwards, so no edge of the flag is cut off.
        const qreal ratio = window.devicePixelRatio();
        const QRectF area = flag->mapRectToScene(QRectF(0, 0, flag->width(), flag->height()));
        const QImage picture =
            window.copy(QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect());
        int coloured = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                // Both limits are needed. Grey and lightly tinted pixels have a low saturation,
                // while a nearly black one can have the highest: red 10 with no green or blue has
                // saturation 255 but a value of just 10.
                if (pixel.hsvSaturation() > 120 && pixel.value() > 60)
                    ++coloured;
            }
        }
        // Ten pixels are asked for, so a few stray ones on an edge do not pass as a flag. A
        // failure prints how many were found.
        QVERIFY2(coloured >= 10, qPrintable(QString::number(coloured)));
    }

    void personalizationControls()
    {
        load();
        saveBoth("settings_personalization");
        host->click(find("appearanceButton_light-mode"));
        QCOMPARE(state->preferences()->selectedAppearanceMode(), AppearanceMode::Light);
        // Read without waiting: the preference, the binding and the palette all have to change
        // within the click.
        QVERIFY(!ColorResource::instance()->isDark());
        host->click(find("appearanceButton_dark-mode"));
        QVERIFY(ColorResource::instance()->isDark());

        // The launch switch goes through the autostart entry.
        QVERIFY(state->preferences()->launchAtLogin());
        // The switch starts on, so the first click turns launching off and the second on again.
        // The preference and the manager are both asked, since one could change without the other.
        host->click(find("launchAtLoginSwitch"));
        QVERIFY(!state->preferences()->launchAtLogin());
        QVERIFY(!LaunchAtLoginManager::shared().isEnabled());
        host->click(find("launchAtLoginSwitch"));
        QVERIFY(state->preferences()->launchAtLogin());
        QVERIFY(LaunchAtLoginManager::shared().isEnabled());
        // No alert so far, so the one found below can only come from the refused change.
        QVERIFY(!state->showAlert());

        // A refused change leaves the switch on the real state and raises the alert.
        host->click(find("launchAtLoginSwitch"));
        // The click just before turned launching off while writes still worked. The next one tries
        // to turn it on and is refused, so off is the state that the preference and the switch
        // must both show.
        autostartWriter->refuse = true;
        host->click(find("launchAtLoginSwitch"));
        QVERIFY(!state->preferences()->launchAtLogin());
        QVERIFY(!find("launchAtLoginSwitch")->property("checked").toBool());
        QVERIFY(state->showAlert());

        host->click(find("queryCountSwitch"));
        host->click(find("menuBarIconSwitch"));
        QVERIFY(state->preferences()->showPercentageInMenuBar());
        QVERIFY(!state->preferences()->showMenuBar());
        // The values are read from the settings store itself, which shows that the clicks were
        // saved and not just held in the preferences object.
        UserDefaults *suite = UserDefaults::settingsSuiteIfAvailable();
        QCOMPARE(suite->value("showPercentageInMenuBar").toBool(), true);
        QCOMPARE(suite->value("showMenuBar").toBool(), false);
    }

    // Every switch reads on the page at 3:1 or more, its track against the page and its knob
    // against the track, on and off, light and dark (an off switch once all but vanished on
    // the light page).
    void switchesReadOnThePage_data()
    {
        QTest::addColumn<AppearanceMode::Value>("mode");
        QTest::newRow("light") << AppearanceMode::Light;
        QTest::newRow("dark") << AppearanceMode::Dark;
    }
    void switchesReadOnThePage()
    {
        QFETCH(AppearanceMode::Value, mode);
        state->preferences()->setSelectedAppearanceMode(mode);
        load();
        QList<QQuickItem *> switches;
        for (const char *name : {"launchAtLoginSwitch", "queryCountSwitch", "menuBarIconSwitch"})
            switches.append(find(name));
        // Checked before the loops, which use each pointer without asking.
        QVERIFY(!switches.contains(nullptr));
        // The colour of the rectangle that the screen's QML puts behind the view, so this is what
        // a track is really seen against.
        const QColor page = ColorResource::instance()->ivoryDark();
        QSet<QString> seen;
        // Each switch is read and then clicked, so the second pass meets it in its other state,
        // whichever one it started in. Three switches in two states make the six names counted at
        // the end.
        for (int pass = 0; pass < 2; ++pass) {
            for (QQuickItem *toggle : switches) {
                const bool on = toggle->property("checked").toBool();
                const QString name = toggle->objectName() + (on ? " on" : " off");
                seen.insert(name);
                const QColor track = toggle->property("color").value<QColor>();
                const QColor knob =
                    TestSupport::findIn(toggle, "switchKnob")->property("color").value<QColor>();
                // The contrast is worked out from the colour value alone. A translucent colour
                // would look different over the page, and the ratio would not be the one seen.
                QCOMPARE(track.alphaF(), 1.0);
                QCOMPARE(knob.alphaF(), 1.0);
                QVERIFY2(TestSupport::contrast(track, page) >= 3.0, qPrintable(name));
                QVERIFY2(TestSupport::contrast(knob, track) >= 3.0, qPrintable(name));
                host->click(toggle);
                QCOMPARE(toggle->property("checked").toBool(), !on);
            }
        }
        // Both states of every switch were read.
        QCOMPARE(seen.size(), 6);
        saveBoth("settings_switches");
    }

    void archivedPageListsSearchesAndDeletes()
    {
        const QUuid project = ProjectDataService::shared().createProject(QStringLiteral("Garden"));
        storeChat(1, "Lamp wiring", -120, {}, project);
        // Stored without a title, to be listed as "Untitled Chat".
        storeChat(2, "", -7200);
        // Stored but not archived, so it must appear neither in the list nor in the count.
        storeChat(3, "visible", -60);
        state->chatLists()->setArchivedChatIDs({uuid(1), uuid(2)});
        load();
        selectRow(1);
        QTRY_COMPARE(findAll("archivedChatRow").size(), 2);
        // The space after the digit keeps a count such as 20 from passing and leaves the wording
        // after it open.
        QVERIFY(find("archivedCount")->property("text").toString().startsWith("2 "));
        QCOMPARE(texts(findAll("archivedChatTitle")),
                 (QStringList{"Lamp wiring", "Untitled Chat"}));
        saveBoth("settings_archived");

        host->click(find("archivedSearchField"));
        // Capitals find "Lamp wiring", so the search takes no notice of case. One more letter
        // makes it "LAMPx", which matches nothing.
        host->typeText(QStringLiteral("LAMP"));
        QTRY_COMPARE(findAll("archivedChatRow").size(), 1);
        host->typeText(QStringLiteral("x"));
        QTRY_VERIFY(shown("archivedEmptyState"));
        host->pressKey(Qt::Key_Backspace);
        QTRY_COMPARE(findAll("archivedChatRow").size(), 1);

        // The search has left one row, so the first menu button found is the one of "Lamp wiring".
        host->click(find("archivedChatMenuButton"));
        QTRY_VERIFY(shown("deleteAction"));
        host->click(find("deleteAction"));
        QTRY_VERIFY(shown("dataControlConfirmationDialog"));
        QCOMPARE(find("dialogSubtitle")->property("text").toString(),
                 QStringLiteral("This will permanently delete \"Lamp wiring\"."));
        host->click(find("confirmButton")); // not ticked yet
        QVERIFY(ChatDataService::shared().loadSession(uuid(1)));
        host->click(find("acknowledgementToggle"));
        host->click(find("confirmButton"));
        QTRY_VERIFY(!shown("dataControlConfirmationDialog"));
        QVERIFY(!ChatDataService::shared().loadSession(uuid(1)));
        // A confirmed deletion has to take the chat from the store and its ID from the archived
        // set as well.
        QVERIFY(!state->chatLists()->archivedChatIDs().contains(uuid(1)));
    }

    // An archived row's fill and its menu button fade in and out over 0.12 s; its actions show
    // their icon and whole title side by side within the row, centred on its height, hovered
    // in slateLight at 0.1 or, for the delete, miscError at 0.18.
    void archivedRowHoverAndActionRows()
    {
        storeChat(1, "Lamp wiring", -120);
        state->chatLists()->setArchivedChatIDs({uuid(1)});
        load();
        selectRow(1);
        QTRY_COMPARE(findAll("archivedChatRow").size(), 1);
        QQuickItem *rowFill = find("archivedChatRowFill");
        QQuickItem *menu = find("archivedChatMenuButton");
        const auto colorOf = [](QQuickItem *item) {
            return item->property("color").value<QColor>();
        };
        ColorResource *colors = ColorResource::instance();
        const QColor hoveredFill = colors->withOpacity(colors->slateLight(), 0.06);
        // The pointer is over the title and not the bare row: the row has to count as hovered
        // under its contents too.
        host->hover(find("archivedChatTitle"));
        QVERIFY(colorOf(rowFill) != hoveredFill); // on its way, not switched
        QVERIFY(colorOf(menu) != colors->ivoryMedium());
        QTRY_COMPARE(colorOf(rowFill), hoveredFill);
        QTRY_COMPARE(colorOf(menu), colors->ivoryMedium());
        host->hover(find("archivedSearchField"));
        QVERIFY(colorOf(rowFill).alphaF() > 0);
        // At rest the fill is recognised by its alpha, since a fully transparent colour may carry
        // any red, green and blue.
        QTRY_COMPARE(colorOf(rowFill).alphaF(), 0.0);
        QTRY_COMPARE(colorOf(menu).alphaF(), 0.0);

        host->click(menu);
        QTRY_VERIFY(shown("deleteAction"));
        QVERIFY(host->waitForPopupPlaced(find("archivedChatActions")));
        struct Expected {
            const char *name;
            QColor tint;
            QColor hover;
        };
        // The icon and title of an action share one tint, and its hover fill is the same colour at
        // a low opacity.
        const Expected rows[] = {
            {"unarchiveAction", colors->slateLight(),
             colors->withOpacity(colors->slateLight(), 0.1)},
            {"deleteAction", colors->miscError(), colors->withOpacity(colors->miscError(), 0.18)},
        };
        for (const Expected &expected : rows) {
            QQuickItem *row = find(expected.name);
            QQuickItem *icon = TestSupport::findIn(row, "rowIcon");
            QCOMPARE(icon->property("color").value<QColor>(), expected.tint);
            QQuickItem *title = TestSupport::findIn(row, "rowTitle");
            QCOMPARE(title->property("color").value<QColor>(), expected.tint);
            QVERIFY(!title->property("truncated").toBool());
            const QRectF iconBox = icon->mapRectToItem(row, icon->boundingRect());
            const QRectF titleBox = title->mapRectToItem(row, title->boundingRect());
            // An empty icon would pass the checks of order and containment below, so it is ruled
            // out first.
            QVERIFY(!iconBox.isEmpty());
            QVERIFY(iconBox.right() < titleBox.left());
            QVERIFY(QRectF(0, 0, row->width(), row->height()).contains(iconBox | titleBox));
            // Centred to a whole pixel.
            QVERIFY(std::abs(iconBox.center().y() - row->height() / 2) <= 0.5);
            // The slack is needed for odd heights. In a row 33 high, an item 16 high belongs at
            // 8.5; put on a whole pixel, at 8 or 9, its centre lies at 16 or 17 instead of 16.5.
            QVERIFY(std::abs(titleBox.center().y() - row->height() / 2) <= 0.5);
            QQuickItem *background = TestSupport::findIn(row, "rowBackground");
            QCOMPARE(colorOf(background).alphaF(), 0.0);
            host->hover(row);
            QVERIFY(colorOf(background) != expected.hover);
            QTRY_COMPARE(colorOf(background), expected.hover);
        }
        saveBoth("settings_archived_actions");
    }

    // A row's menu is made on its first opening and kept with the row: opened again, after
    // another row's, or once its row was scrolled away and made anew, it acts on its own chat.
    void archivedRowMenusActOnTheirOwnChat()
    {
        // Also the expected result later on: unarchive() takes an ID out of this set and compares
        // the whole of it with the view model's.
        QSet<QUuid> ids;
        // Forty rows are more than the list shows at once, so scrolling to the end makes it drop
        // the first ones.
        for (int n = 1; n <= 40; ++n) {
            storeChat(n, QStringLiteral("Chat %1").arg(n), -60 * n);
            ids.insert(uuid(n));
        }
        state->chatLists()->setArchivedChatIDs(ids);
        load();
        selectRow(1);
        QTRY_VERIFY(rowTitled("Chat 2"));
        // A menu stays with its row after closing, so several items can have the same name with
        // all but one hidden, and find() might return a hidden one. Null means none is visible or
        // more than one, so two menus open at once fail as well.
        const auto shownOne = [this](const QString &name) -> QQuickItem * {
            QList<QQuickItem *> items = findAll(name);
            items.removeIf([](QQuickItem *item) { return !item->isVisible(); });
            return items.size() == 1 ? items.first() : nullptr;
        };
        const auto openMenu = [&](const QString &title) {
            QQuickItem *row = rowTitled(title);
            QVERIFY2(row, qPrintable(title));
            QVERIFY(host->click(TestSupport::findIn(row, "archivedChatMenuButton")));
            QTRY_VERIFY(shownOne("archivedChatActions"));
            QVERIFY(host->waitForPopupPlaced(shownOne("archivedChatActions")));
        };
        // Opens the confirmation to read which chat it names and then closes it again. Nothing is
        // deleted, so the chat can be used in later steps.
        const auto deleteAsks = [&](const QString &title) {
            openMenu(title);
            QVERIFY(host->click(shownOne("deleteAction")));
            QTRY_VERIFY(shown("dataControlConfirmationDialog"));
            QVERIFY(!shownOne("archivedChatActions"));
            QCOMPARE(find("dialogSubtitle")->property("text").toString(),
                     QStringLiteral("This will permanently delete \"%1\".").arg(title));
            QVERIFY(host->click(find("dialogCloseButton")));
            QTRY_VERIFY(!shown("dataControlConfirmationDialog"));
        };
        // The number has to belong to the title. Comparing the whole set also catches a menu that
        // took out another chat, or one too many.
        const auto unarchive = [&](const QString &title, int n) {
            openMenu(title);
            QVERIFY(host->click(shownOne("unarchiveAction")));
            QTRY_VERIFY(!rowTitled(title));
            ids.remove(uuid(n));
            QCOMPARE(state->chatLists()->archivedChatIDs(), ids);
        };

        deleteAsks("Chat 2");
        // Escape closes a menu.
        openMenu("Chat 4");
        QVERIFY(host->pressKey(Qt::Key_Escape));
        QTRY_VERIFY(!shownOne("archivedChatActions"));
        // Comes after the menus of Chat 2 and Chat 4 have been made: one that still pointed at an
        // earlier row would put the wrong title into the question.
        deleteAsks("Chat 3");
        deleteAsks("Chat 2"); // its menu again
        // With this row gone the ones below it move up, so a menu tied to a position in the list
        // and not to its chat would be off by one from here on.
        unarchive("Chat 2", 2);

        // Chat 3's row, its menu made, scrolled away and back: a new row with a menu of its own
        // (the list keeps the first row, its current one, whatever it shows).
        QQuickItem *list = find("archivedList");
        // Called by name because the list is a QML type whose positioning methods have no public
        // C++ class.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        // Waiting until the row is really gone is the point of scrolling: if it were still there,
        // scrolling back would show the old row and its old menu.
        QTRY_VERIFY(!rowTitled("Chat 3"));
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QTRY_VERIFY(rowTitled("Chat 3"));
        deleteAsks("Chat 3");
        unarchive("Chat 3", 3);
        // Neither chat was lost: the questions were closed without confirming, and unarchiving
        // takes a chat off this page without deleting it.
        QVERIFY(ChatDataService::shared().loadSession(uuid(2)));
        QVERIFY(ChatDataService::shared().loadSession(uuid(3)));
    }

    // An archived chat's menu holds the keyboard while it is open; once it has gone (Escape, a
    // click beside it, or the confirmation its Delete opened, cancelled), the search field
    // that had the keyboard has it again.
    void archivedMenuGivesTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("leaving");
        QTest::newRow("escape") << "escape";
        QTest::newRow("click beside") << "click";
        QTest::newRow("delete, cancelled") << "delete";
    }
    void archivedMenuGivesTheKeyboardBack()
    {
        QFETCH(QString, leaving);
        storeChat(1, "Lamp wiring", -120);
        state->chatLists()->setArchivedChatIDs({uuid(1)});
        load();
        selectRow(1);
        QTRY_VERIFY(rowTitled("Lamp wiring"));
        QQuickItem *search = find("archivedSearchField");
        QVERIFY(host->click(search));
        // These letters still match the one chat, so its row and menu button stay in the list
        // while the search field has the keyboard.
        host->typeText("La");

        QVERIFY(host->click(find("archivedChatMenuButton")));
        QTRY_VERIFY(shown("archivedChatActions"));
        QVERIFY(host->waitForPopupPlaced(find("archivedChatActions")));
        QVERIFY(!search->hasActiveFocus());
        host->typeText("z");
        // The letter typed with the menu open must not reach the field.
        QCOMPARE(search->property("text").toString(), QString("La"));
        if (leaving == "escape") {
            QVERIFY(host->pressKey(Qt::Key_Escape));
        } else if (leaving == "click") {
            QVERIFY(host->click(find("archivedCount")));
        } else {
            // Here two layers follow each other: the menu gives way to the confirmation, and once
            // that is closed the keyboard has to go to the search field and not to the menu that
            // is gone.
            QVERIFY(host->click(find("deleteAction")));
            QTRY_VERIFY(shown("dataControlConfirmationDialog"));
            QVERIFY(host->waitForSettledScene());
            QVERIFY(host->click(find("dialogCloseButton")));
            QTRY_VERIFY(!shown("dataControlConfirmationDialog"));
        }
        QTRY_VERIFY(!shown("archivedChatActions"));
        QVERIFY(host->waitForSettledScene());
        host->typeText("mp");
        // "La" from before and "mp" from after the menu make "Lamp". Without the keyboard back in
        // the field it would still read "La".
        QCOMPARE(search->property("text").toString(), QString("Lamp"));
        QVERIFY(ChatDataService::shared().loadSession(uuid(1)));
    }

    void aSearchLeavesNoRowHalfBuilt_data()
    {
        // Chooses how the list is reached. The remaining columns name the list, its search field,
        // the text to type and the item counted afterwards.
        QTest::addColumn<bool>("archived"); // else the language picker
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("row");
        // The whole title is typed because "7" alone would also match Chat 17, 27 and 37; "Chat 7"
        // leaves a single row.
        QTest::newRow("archived chats") << true << "archivedList"
                                        << "archivedSearchField"
                                        << "Chat 7"
                                        << "archivedChatRow";
        QTest::newRow("languages") << false << "languageList"
                                   << "languageSearchField"
                                   << "Germ"
                                   << "languageName";
    }

    // Both lists are filtered on every keystroke. With the rows a list builds ahead held half
    // built, a search that leaves one row lets go of none of them half built (Qt warned, and
    // any warning fails).
    void aSearchLeavesNoRowHalfBuilt()
    {
        QFETCH(bool, archived);
        QFETCH(QString, list);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, row);
        // Enough chats that the list has rows to build ahead of its view. The language case stores
        // them too but does not use them.
        QSet<QUuid> ids;
        for (int n = 1; n <= 40; ++n) {
            storeChat(n, QStringLiteral("Chat %1").arg(n), -60 * n);
            ids.insert(uuid(n));
        }
        state->chatLists()->setArchivedChatIDs(ids);
        // Held incubation keeps the rows built ahead unfinished, so the typing below reaches the
        // list while they are in that state. With the usual mode they could be complete before the
        // first letter.
        load(TestSupport::QmlTestHost::Incubation::Held);
        if (archived) {
            selectRow(1);
        } else {
            host->click(find("languageButton"));
            QTRY_VERIFY(shown("languagePicker"));
            QVERIFY(host->waitForPopupPlaced(find("languagePicker")));
        }
        QVERIFY(host->typeFilterOverHeldRows(find(list), find(field), typed));
        QTRY_COMPARE(findAll(row).size(), 1);
        // Gone, the list lets go of any row it still waited for.
        host.reset();
    }

    void confirmationNeedsTheTickEveryTime()
    {
        storeChat(1, "a", 0);
        load();
        selectRow(2);
        host->click(find("deleteAllButton"));
        QTRY_VERIFY(shown("dataControlConfirmationDialog"));
        QCOMPARE(find("dialogTitle")->property("text").toString(), QStringLiteral("Delete Chats"));
        QCOMPARE(find("confirmButton")->property("text").toString(), QStringLiteral("Delete All"));
        // The button is disabled and also drawn at half strength, so both what it does and how it
        // looks depend on the tick.
        QVERIFY(!find("confirmButton")->isEnabled());
        QCOMPARE(find("confirmButton")->opacity(), 0.5);
        host->click(find("acknowledgementToggle"));
        QVERIFY(find("confirmButton")->isEnabled());
        // Header, 16, title, 4, subtitle; the close button is a bare 16-point cross.
        QQuickItem *card = find("dialogCard");
        // The parts measured may have different parents, so each is mapped into the card before
        // edges are compared.
        const auto box = [card](QQuickItem *item) {
            return item->mapRectToItem(card, QRectF(0, 0, item->width(), item->height()));
        };
        const QRectF header = box(find("dialogHeader"));
        const QRectF title = box(find("dialogTitle"));
        const QRectF subtitle = box(find("dialogSubtitle"));
        QCOMPARE(header.top(), 16.0);
        // Gaps are measured from the bottom of one part to the top of the next, so they hold
        // whatever the height of the texts.
        QCOMPARE(title.top() - header.bottom(), 16.0);
        QCOMPARE(subtitle.top() - title.bottom(), 4.0);
        QCOMPARE(find("dialogCloseButton")->size(), QSizeF(16, 16));
        QCOMPARE(box(find("dialogCloseButton")).right(), card->width() - 16);
        saveBoth("settings_delete_confirmation");
        host->click(find("acknowledgementToggle"));
        QVERIFY(!find("confirmButton")->isEnabled());
        // Ticked again before closing, so that there is a tick to forget when the dialog is next
        // opened.
        host->click(find("acknowledgementToggle"));
        host->click(find("dialogCloseButton"));
        QTRY_VERIFY(!shown("dataControlConfirmationDialog"));
        QCOMPARE(ChatDataService::shared().loadAllSessions().size(), 1);

        host->click(find("archiveAllButton"));
        QTRY_VERIFY(shown("dataControlConfirmationDialog"));
        QVERIFY(!find("confirmButton")->isEnabled()); // reopened unticked
        QCOMPARE(find("confirmButton")->property("text").toString(), QStringLiteral("Archive All"));
        QVERIFY(host->clickAt(QPoint(300, 20))); // the backdrop
        QTRY_VERIFY(!shown("dataControlConfirmationDialog"));
        // A click on the backdrop counts as cancelling: nothing may have been archived.
        QVERIFY(state->chatLists()->archivedChatIDs().isEmpty());

        host->click(find("unpinAllButton"));
        QTRY_VERIFY(shown("dataControlConfirmationDialog"));
        host->click(find("acknowledgementToggle"));
        host->click(find("confirmButton"));
        QTRY_VERIFY(!shown("dataControlConfirmationDialog"));
        // The confirmed action was unpinning, so the one stored chat must still be there.
        QCOMPARE(ChatDataService::shared().loadAllSessions().size(), 1);
    }

    // A dialog over a page holds the keyboard and takes every click its controls leave: a click
    // on its backdrop over one of the page's buttons only closes it.
    void aDialogTakesWhatItsControlsLeave_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("behind"); // whose click would show the confirmation
        QTest::newRow("confirmation") << "archiveAllButton"
                                      << "dataControlConfirmationDialog"
                                      << "unpinAllButton";
        QTest::newRow("export complete") << "exportAllButton"
                                         << "fileExportSuccessDialog"
                                         << "archiveAllButton";
    }
    void aDialogTakesWhatItsControlsLeave()
    {
        QFETCH(QString, opener);
        QFETCH(QString, dialog);
        QFETCH(QString, behind);
        // Needed for the export row, where it answers with a path in place of a user. The
        // confirmation row sets it too but does not use it.
        auto saveDialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        saveDialog->answer = files.filePath("chats.txt");
        SaveDialogService::setShared(saveDialog);
        storeChat(1, "a", 0);
        load();
        selectRow(2);
        QVERIFY(host->click(find(opener)));
        QTRY_VERIFY(shown(dialog));
        QVERIFY(host->waitForSettledScene());
        QQuickItem *shownDialog = find(dialog);
        QQuickItem *focused = host->window()->activeFocusItem();
        // The focus may be on the dialog itself or on anything inside it, but not on the page
        // behind.
        QVERIFY(focused && (focused == shownDialog || shownDialog->isAncestorOf(focused)));
        QVERIFY(OverlayPresence::anyShownIn(host->window()));

        QQuickItem *control = find(behind);
        // A point near the left end of the button behind, halfway down, given in that button's own
        // coordinates.
        const QPointF local(8, control->height() / 2);
        QQuickItem *card = TestSupport::findIn(shownDialog, "dialogCard");
        QVERIFY(card);
        // Makes sure the point is beside the card. Under the card the click would land on the
        // dialog's own content and say nothing about the backdrop.
        QVERIFY(!card->mapRectToScene(card->boundingRect()).contains(control->mapToScene(local)));
        QVERIFY(host->clickAt(control, local));
        QTRY_VERIFY(!shown(dialog));
        // Gives a click that did get through the time to open the confirmation before its absence
        // is checked.
        QVERIFY(host->waitForSettledScene());
        QVERIFY(!shown("dataControlConfirmationDialog"));
    }

    void exportEndsInTheCompleteDialog()
    {
        // The test and the service share this object, so changing its answer later in the test
        // redirects the next export.
        auto dialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        dialog->answer = files.filePath("chats.txt");
        SaveDialogService::setShared(dialog);
        QList<QUrl> revealed;
        FileRevealer::shared().setHandlerForTesting([&](const QUrl &url) { revealed.append(url); });
        load();
        selectRow(2);
        saveBoth("settings_data_control");
        host->click(find("exportAllButton"));
        QTRY_VERIFY(shown("fileExportSuccessDialog"));
        // By the time the dialog is up, the loader must have been taken down.
        QVERIFY(!state->showAppLoader());
        saveBoth("settings_export_complete");
        host->click(find("showInFolderButton"));
        // Clicked twice on purpose: revealing the file neither closes the dialog nor uses up the
        // button, so the same URL has to arrive two times.
        host->click(find("showInFolderButton"));
        QCOMPARE(revealed, (QList<QUrl>{QUrl::fromLocalFile(files.filePath("chats.txt")),
                                        QUrl::fromLocalFile(files.filePath("chats.txt"))}));
        QVERIFY(shown("fileExportSuccessDialog"));
        host->click(find("doneButton"));
        QTRY_VERIFY(!shown("fileExportSuccessDialog"));
        QVERIFY(QFile::exists(files.filePath("chats.txt")));

        // A write that fails ends in the alert, never in "Export Complete".
        QFile blocker(files.filePath("blocker"));
        // A plain file stands where the path needs a directory, so creating a file beneath it
        // fails even for a user whom permissions would not stop.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        dialog->answer = files.filePath("blocker/chats.txt");
        host->click(find("exportAllButton"));
        QTRY_VERIFY(state->showAlert());
        QCOMPARE(state->alertTitle(), QStringLiteral("Export Failed"));
        QVERIFY(!shown("fileExportSuccessDialog"));
        QVERIFY(!state->showAppLoader());
    }

    void quitEndsTheProcess()
    {
        // Quitting ends the event loop of its process, so it is tried in a child and not in the
        // one running the tests.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(quitChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath());
        // Longer than the 20 seconds the child allows itself, so a quit that does nothing comes
        // back as the child's own error code and not as a timeout here.
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, child.readAllStandardError().constData());
    }
};

// The child of quitEndsTheProcess: the settings screen in a running event loop, whose
// "Quit App" is clicked; the loop must end with 0 on its own.
static int runQuitChild()
{
    // Declared before the host and so destroyed after it: the window is gone before the state it
    // shows.
    auto state = freshState();
    TestSupport::QmlTestHost host;
    // The results differ so that the parent can tell the cases apart: 2 if the screen did not
    // load, 3 if the quit never came, 0 if the loop ended by itself.
    if (!host.loadText(screenQml.arg(QString()), QSize(900, 600)))
        return 2;
    // Posted and not called directly, so the click happens once the loop is running; a quit before
    // exec() would have no loop to end.
    QTimer::singleShot(0, [&] { host.click(TestSupport::findIn(host.root(), "quitAppButton")); });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
    const int code = QCoreApplication::exec();
    MainViewModel::setShared(nullptr);
    return code;
}

// Written out by hand because the executable has two roles. Both share the same environment and
// application set-up, and both pass their result through finish(). The environment is created
// before the application object and destroyed after it.
int main(int argc, char **argv)
{
    TestSupport::TestEnvironment environment;
    QApplication app(argc, argv);
    TestSupport::prepareApplication();
    // Asked before the test object is made, so the child never starts the tests, which would in
    // turn start another child.
    if (qEnvironmentVariableIsSet(quitChildVariable))
        return environment.finish(runQuitChild());
    TestSettingsView tc;
    // Qt's ready-made test main does this itself; with a main written by hand it has to be
    // repeated, so that test data is looked up relative to this source.
    QTEST_SET_MAIN_SOURCE_PATH
    return environment.finish(QTest::qExec(&tc, argc, argv));
}

#include "tst_SettingsView.moc"
