/*
 * Drives the search palette through a small QML scene that sits on real view models and a real
 * chat store. Before each test init() empties the store, builds the app state and then the scene;
 * cleanup() takes them down in reverse. A test stores chats with storeChat(), calls open(), which
 * sets a flag on the main view model, and reads the outcome from the items through shown(),
 * results() and resultRow(). Chats must be stored before open(), since an open palette does not
 * pick up later ones. QTRY macros poll where the scene needs time to follow the view models.
 */
#include "AppStateFixture.h"
#include "Contrast.h"
#include "MiddayZone.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "StoredAppState.h"
#include "StoredChats.h"
#include "TestEnvironment.h"
#include "ui/ColorResource.h"

#include <QQmlProperty>

namespace {

// The palette as the root view holds it: made while the flag is on, with the window's key
// commands.
const char *scene = R"(
import QtQuick
import Lanternfox
Item {
    KeyboardShortcutHandler {}
    Loader {
        objectName: "paletteLoader"
        anchors.fill: parent
        active: RootViewModel.searchOverlayShown
        sourceComponent: SearchOverlay {
            isPresented: RootViewModel.searchOverlayShown
            onDismiss: animated => RootViewModel.setSearchOverlayShown(false, animated)
        }
    }
}
)";

} // namespace

// The search palette on the real store.
class TestSearchOverlay : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::AppStateFixture> app;
    // Declared after the app state, so it is also destroyed before it if cleanup() has not already
    // done so.
    std::unique_ptr<TestSupport::QmlTestHost> host;

    // Valid only between init() and cleanup(), while app is set.
    MainViewModel &main() { return *app->main; }
    // Searches the scene of the current host, so after a test replaces host the same call looks in
    // the new scene.
    QQuickItem *find(const QString &name) { return TestSupport::findIn(host->root(), name); }
    // False both for an item that is hidden and for one that does not exist. The second case
    // matters here, because the Loader destroys the palette while its flag is off.
    bool shown(const QString &name)
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    // Sets the flag and runs the event loop until the palette is visible; a false result means it
    // did not appear before the wait timed out.
    bool open()
    {
        main().setShowSearchOverlay(true);
        return QTest::qWaitFor([&] { return shown("searchOverlay"); });
    }
    // The visible result titles from top to bottom. Only rows that exist as items are found, so
    // for a list longer than its view this is the part near the visible area, not the whole model.
    QStringList results()
    {
        // The order of items in the tree need not be the order on screen, so they are sorted by
        // their y position in the scene.
        QList<QQuickItem *> items = TestSupport::findAll(host->root(), "resultTitle");
        std::sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({}).y() < b->mapToScene({}).y();
        });
        QStringList list;
        for (QQuickItem *item : items) {
            if (item->isVisible() && item->parentItem()->isVisible())
                list.append(item->property("text").toString());
        }
        return list;
    }
    // The row is taken to be the direct parent of its title. The first visible exact match wins,
    // so a test should give its chats distinct titles; null means there is no such row yet, which
    // lets callers poll on it.
    QQuickItem *resultRow(const QString &title)
    {
        for (QQuickItem *item : TestSupport::findAll(host->root(), "resultTitle")) {
            if (item->isVisible() && item->property("text").toString() == title)
                return item->parentItem();
        }
        return nullptr;
    }
    // Stores a chat with a single user message and returns its id. The date decides where the chat
    // lands in the results, newest first.
    QUuid storeChat(const QString &title, const QDateTime &createdAt)
    {
        return StoredChats::store(
            title, {StoredChats::turn(ChatMessage::MessageRole::user, QStringLiteral("Hello"))},
            createdAt);
    }
    // A point near the top left corner of the 900 x 760 scene, outside the palette's panel.
    void clickBackdrop() { host->clickAt(QPoint(10, 10)); }

private slots:
    // Its fixtures are dated minutes before now, under one "Today".
    void initTestCase() { QVERIFY(TestSupport::useZoneNearMidday()); }

    void init()
    {
        TestSupport::failOnAnyWarning();
        // The store is emptied before the app state is built on it, so chats of the test before
        // are gone by then.
        TestSupport::StoredAppState::emptyStore();
        app = std::make_unique<TestSupport::AppStateFixture>();
        // The pinned and archived ids are lists of their own and are cleared as well;
        // listIsTakenOnOpen() for one archives a chat.
        main().chatLists()->setPinnedChatIDs({});
        main().chatLists()->setArchivedChatIDs({});
        host = std::make_unique<TestSupport::QmlTestHost>();
        QVERIFY2(host->loadText(scene, QSize(900, 760)), qPrintable(host->lastError()));
    }

    void cleanup()
    {
        // The scene goes first because its bindings still read the view models. Only then are the
        // app state and the shared pointers dropped, so that the next init() starts without them.
        host.reset();
        app.reset();
        MainViewModel::setShared(nullptr);
        RootViewModel::setSharedForTesting(nullptr);
        // Two tests switch the appearance mode, which lives in a singleton and would carry over
        // into the next test.
        ColorResource::instance()->resetForTesting();
    }

    // No chats: the no-chats state whatever is typed; chats: the sections, or "No Chat Found!"
    // when nothing matches. "Actions" and "Create New Chat" are always there.
    void threeResultStates()
    {
        QVERIFY(open());
        QVERIFY(shown("createNewChatRow"));
        QVERIFY(shown("noChatsState"));
        QVERIFY(find("searchField")->hasActiveFocus());
        // The typed keys reach the field only because it has the focus, as just checked.
        host->typeText("abc");
        QVERIFY(shown("noChatsState"));
        TestSupport::saveScreenshot(host->window(), "search_no_chats");
        // Closed before chats are stored, so that the next open() takes a list that contains them.
        main().setShowSearchOverlay(false);
        QTRY_VERIFY(!shown("searchOverlay"));

        // A title with markup in it, which has to appear letter for letter and not as bold text;
        // the text format checked below ensures that.
        storeChat("<b>x</b>", QDateTime::currentDateTime());
        storeChat("Lantern", QDateTime::currentDateTime().addDays(-3));
        QVERIFY(open());
        QVERIFY(shown("searchResults"));
        QTRY_COMPARE(results(), (QStringList{"<b>x</b>", "Lantern"}));
        for (QQuickItem *title : TestSupport::findAll(host->root(), "resultTitle"))
            QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
        for (AppearanceMode::Value mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
            ColorResource::instance()->setAppearanceMode(mode);
            QVERIFY(TestSupport::waitForStillPicture(host->window()));
            TestSupport::saveScreenshot(host->window(), mode == AppearanceMode::Light
                                                            ? "search_results_light"
                                                            : "search_results_dark");
        }
        // Matches neither title, so the results give way to the empty state while the row for a
        // new chat stays.
        host->typeText("zzz");
        QVERIFY(shown("emptySearchState"));
        QVERIFY(!shown("searchResults"));
        QVERIFY(shown("createNewChatRow"));
        TestSupport::saveScreenshot(host->window(), "search_no_match");
        // Takes the three letters of "zzz" out again; otherwise the query would become "zzzLANT".
        // The capitals then show that the search ignores case.
        for (int i = 0; i < 3; ++i)
            host->pressKey(Qt::Key_Backspace);
        host->typeText("LANT");
        QTRY_COMPARE(results(), QStringList{"Lantern"});
    }

    // A result row's hover fill stands out from the panel in either appearance, as drawn
    // (white at 6 % vanished on the light panel).
    void rowHoverShowsInBothAppearances()
    {
        storeChat("Hovered", QDateTime::currentDateTime());
        QVERIFY(open());
        QTRY_VERIFY(resultRow("Hovered"));
        QQuickItem *row = resultRow("Hovered");
        // Above the row's text, clear of its rounded corners.
        const QPointF spot = row->mapToScene(QPointF(row->width() / 2, 4));
        for (AppearanceMode::Value mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
            const QString name = mode == AppearanceMode::Light ? "light" : "dark";
            ColorResource::instance()->setAppearanceMode(mode);
            // Parks the pointer in the far corner so that the plain picture has no hover fill. In
            // the second round it would otherwise still rest on the row from the first.
            host->moveTo(QPoint(host->window()->width() - 2, host->window()->height() - 2));
            QVERIFY(TestSupport::waitForStillPicture(host->window()));
            const QImage plain = host->window()->grabWindow();
            host->hover(row);
            // The fill is transparent until the row is hovered, so an alpha above 0 shows that the
            // hover has arrived before the picture is awaited and taken.
            QTRY_VERIFY(row->property("color").value<QColor>().alpha() > 0);
            QVERIFY(TestSupport::waitForStillPicture(host->window()));
            const QImage hovered = host->window()->grabWindow();
            TestSupport::saveScreenshot(host->window(), "search_row_hover_" + name);
            // The spot is in scene units but the picture is in device pixels: at a ratio of 2, a
            // spot at (450, 300) is read at pixel (900, 600).
            const QPoint pixel = (spot * hovered.devicePixelRatio()).toPoint();
            const double ratio =
                TestSupport::contrast(hovered.pixelColor(pixel), plain.pixelColor(pixel));
            QVERIFY2(ratio >= 1.15, qPrintable(QStringLiteral("%1 in %2").arg(ratio).arg(name)));
        }
    }

    // The palette keeps the list it took when it opened; reopening starts afresh.
    void listIsTakenOnOpen()
    {
        const QUuid first = storeChat("First", QDateTime::currentDateTime().addSecs(-60));
        QVERIFY(open());
        QTRY_COMPARE(results(), QStringList{"First"});
        // One chat is added and one archived behind the open palette, so a list that followed the
        // store would change in both ways.
        storeChat("Second", QDateTime::currentDateTime());
        main().archiveChat(first);
        // Gives queued updates the chance to reach the list; without it the comparison could pass
        // merely because nothing had been delivered yet.
        TestSupport::processPendingEvents();
        QCOMPARE(results(), QStringList{"First"});
        // Leaves text in the field, so that the empty field after reopening proves a fresh start.
        host->typeText("Fir");
        main().setShowSearchOverlay(false);
        QTRY_VERIFY(!shown("searchOverlay"));
        QVERIFY(open());
        QCOMPARE(find("searchField")->property("text").toString(), QString());
        QTRY_COMPARE(results(), QStringList{"Second"});
    }

    // While chat interaction is locked, results and "Create New Chat" do nothing; the
    // backdrop still closes the palette. Unlocked, a result closes it and opens the chat.
    void lockAndOpen()
    {
        const QUuid id = storeChat("Locked out", QDateTime::currentDateTime());
        QVERIFY(open());
        QTRY_VERIFY(resultRow("Locked out"));
        main().setChatInteractionLocked(true);
        // Both clicks land on real rows; the palette staying open with no chat selected shows that
        // neither had an effect.
        host->click(resultRow("Locked out"));
        host->click(find("createNewChatRow"));
        QVERIFY(main().showSearchOverlay());
        QVERIFY(!main().selectedChat());
        clickBackdrop();
        QVERIFY(!main().showSearchOverlay());
        QTRY_VERIFY(!shown("searchOverlay"));

        main().setChatInteractionLocked(false);
        // Starts from another screen, so that ending on NewChat shows that opening the result
        // switched screens.
        main().setCurrentScreen(AppScreen::Chats);
        QVERIFY(open());
        QTRY_VERIFY(resultRow("Locked out"));
        host->click(resultRow("Locked out"));
        QVERIFY(!main().showSearchOverlay());
        QVERIFY(main().selectedChat());
        QCOMPARE(main().selectedChat()->id, id);
        // The one message written by storeChat(), so the chat was opened with its contents.
        QCOMPARE(main().selectedChat()->messages.size(), 1);
        QCOMPARE(main().currentScreen(), AppScreen::NewChat);
    }

    // Return and Escape in the field do nothing; Ctrl+K there closes the palette.
    void keys()
    {
        // A stored chat gives Return something it could have opened.
        storeChat("Keyed", QDateTime::currentDateTime());
        QVERIFY(open());
        QTRY_VERIFY(find("searchField")->hasActiveFocus());
        host->pressKey(Qt::Key_Return);
        host->pressKey(Qt::Key_Escape);
        QVERIFY(main().showSearchOverlay());
        QVERIFY(!main().selectedChat());
        // With text in the field, Ctrl+K must still act as the palette's command.
        host->typeText("Key");
        host->pressKey(Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!main().showSearchOverlay());
    }

    // In the main window: the chats screen among the shell's views, and Ctrl+K over it.
    void insideTheRootView()
    {
        // Three kinds of row for the chats screen: an old chat, one from minutes ago and one from
        // yesterday without a title.
        storeChat("Pinned in March", QDateTime(QDate(2025, 3, 3), QTime(10, 0)));
        storeChat("Lantern repair", QDateTime::currentDateTime().addSecs(-400));
        storeChat("", QDateTime::currentDateTime().addDays(-1));
        main().preferences()->setHasAcknowledgedOnboarding(true);
        main().setCurrentScreen(AppScreen::Chats);
        // Replaces the scene made by init(). The new host is built before the old one is
        // destroyed, and find() and shown() use the new one from here on.
        host = std::make_unique<TestSupport::QmlTestHost>();
        QVERIFY2(
            host->loadText("import QtQuick\nimport Lanternfox\nRootView {}\n", QSize(1320, 749)),
            qPrintable(host->lastError()));
        QTRY_VERIFY(shown("chatsView"));
        QTRY_VERIFY(TestSupport::findAll(host->root(), "chatListRow").size() >= 3);
        TestSupport::saveScreenshot(host->window(), "root_chats_screen");
        host->pressKey(Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(shown("searchOverlay"));
        // Looked up inside the palette, since the root view may hold another item with this name.
        QQuickItem *field = TestSupport::findIn(find("searchOverlay"), "searchField");
        QVERIFY(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        TestSupport::saveScreenshot(host->window(), "root_search_palette");
        host->pressKey(Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!main().showSearchOverlay());
    }

    // With the rows the results build ahead held half built, a search that leaves fewer
    // results lets go of none of them half built (Qt warned, and any warning fails).
    void aSearchLeavesNoRowHalfBuilt()
    {
        // Each chat is one second older than the one before, which puts "Chat 0" on top and "Chat
        // 39" at the end.
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < 40; ++i)
            storeChat(QStringLiteral("Chat %1").arg(i), now.addSecs(-i));
        host =
            std::make_unique<TestSupport::QmlTestHost>(TestSupport::QmlTestHost::Incubation::Held);
        QVERIFY2(host->loadText(scene, QSize(900, 760)), qPrintable(host->lastError()));
        QVERIFY(open());
        QQuickItem *list = find("searchResults");
        // At this height the list is at its limit, so there are more rows than fit.
        QTRY_COMPARE(list->height(), 420.0);
        // Of the 40 titles only "Chat 7" contains the query; "Chat 17", "Chat 27" and "Chat 37"
        // have another digit before the 7.
        QVERIFY(host->typeFilterOverHeldRows(list, find("searchField"), "Chat 7"));
        QTRY_COMPARE(results(), QStringList{"Chat 7"});
        QVERIFY(host->typeText("z"));
        QTRY_VERIFY(shown("emptySearchState"));
        // Gone, the list lets go of any row it still waited for.
        host.reset();
    }

    // Many chats: the results area stops at its limit and scrolls to the last one.
    void longListScrolls()
    {
        // The dates span 199 seconds, so the chats share one day and one heading, given the midday
        // zone set in initTestCase().
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < 200; ++i)
            storeChat(QStringLiteral("Chat %1").arg(i), now.addSecs(-i));
        QVERIFY(open());
        auto *list = qobject_cast<QQuickItem *>(find("searchResults"));
        QVERIFY(list);
        QTRY_COMPARE(list->height(), 420.0);
        // Headings count as rows of the list: 200 chats and 1 heading.
        QCOMPARE(QQmlProperty::read(list, "count").toInt(), 201); // one heading
        QVERIFY(QQmlProperty::read(list, "contentHeight").toReal() > 420);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        // Rows are created only near the visible area, so the last title can be found only once
        // the list has really scrolled there.
        QTRY_VERIFY(results().contains("Chat 199"));
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// not a header.
LANTERNFOX_TEST_MAIN(TestSearchOverlay)
#include "tst_SearchOverlay.moc"
