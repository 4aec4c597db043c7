/*
 * Drives the projects screen, a project's page and their dialogs in a real QML window, with
 * clicks, typing, pasting and hovering sent through a test host. Each test puts projects and chats
 * into the store, loads the view and finds items by object name, then compares the screen with the
 * stores, the shared view model and the chat lists. Data written behind the view's back shows only
 * after a reload, through appear or a load call. Popovers, dialogs and fades take time, so checks
 * on them are retried or wait for a settled scene. The host must be gone before the application
 * state ends.
 */
#include "Contrast.h"
#include "ManualClock.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "ScriptedSaveDialog.h"
#include "StoredAppState.h"
#include "StoredChats.h"
#include "TestEnvironment.h"

#include "chatexport/ChatExportService.h"
#include "platform/FileWriter.h"
#include "platform/SaveDialogService.h"
#include "projectlist/ProjectViewModel.h"
#include "projects/ProjectChatRowController.h"
#include "projects/ProjectDetailController.h"
#include "projects/ProjectsScreenController.h"
#include "shell/AppScreen.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"
#include "store/ProjectDataService.h"
#include "ui/ColorResource.h"
#include "ui/OverlayPresence.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>

using TestSupport::findAll;

namespace {

// Stands in for the file writer so that an export gets as far as writing and fails there. Nothing
// reaches the disk.
class FailingWriter : public FileWriter {
public:
    bool writeFile(const QString &, const QByteArray &) override { return false; }
    // The text put into error is what the export alert is later expected to show, word for word.
    bool writeFileExplaining(const QString &, const QByteArray &, QString &error) override
    {
        error = QStringLiteral("The disk is full.");
        return false;
    }
};

// The spelling in which the rows carry their chat id, capitals without braces. The tests use it to
// find a row and to name a chat to a controller.
QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// The projects screen, its page and dialogs on the real store and application state.
class TestProjectsView : public QObject {
    Q_OBJECT

    TestSupport::StoredAppState app;
    // Owns the window and the view loaded into it. Putting a new host here destroys the old view,
    // which is how tests leave the screen and come back to it.
    std::unique_ptr<TestSupport::QmlTestHost> host;
    ManualClock clock; // outlives the rows of each test

    ProjectViewModel *vm() { return &ProjectViewModel::shared(); }
    // Looks in three places in turn: the host, the item tree below the root and, if the page is
    // open, the page's child objects. Gives null if none of them has the name, so a check for a
    // closed dialog can be written as a negated find.
    QQuickItem *find(const QString &name)
    {
        QQuickItem *item = host->find(name);
        if (!item)
            item = TestSupport::findIn(host->root(), name);
        // The page's popover: a child object of the page, outside the item tree.
        QQuickItem *pageView =
            item ? nullptr : TestSupport::findIn(host->root(), "projectDetailView");
        return pageView ? pageView->findChild<QQuickItem *>(name) : item;
    }
    // False for an item that does not exist as well as for a hidden one, so it can be retried
    // while a view is still being built.
    bool shown(const QString &name)
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    // Needs the item to exist, as the result of find is used unchecked. Call it after a check that
    // the item is shown.
    QString text(const QString &name) { return find(name)->property("text").toString(); }
    // Read from the root item of the loaded view, so load has to come first.
    ProjectsScreenController *screen()
    {
        return host->root()->property("controller").value<ProjectsScreenController *>();
    }
    // Null while no page is open, because the controller belongs to the page's view.
    ProjectDetailController *page()
    {
        QQuickItem *view = find("projectDetailView");
        return view ? view->property("controller").value<ProjectDetailController *>() : nullptr;
    }
    // Fills host with the whole projects screen at 1000 by 700. The incubation argument decides
    // how rows built ahead are treated; one test holds them half built on purpose.
    bool load(TestSupport::QmlTestHost::Incubation incubation =
                  TestSupport::QmlTestHost::Incubation::Window)
    {
        return TestSupport::loadView(host, "projects/ProjectsView.qml", QSize(1000, 700), {},
                                     incubation) != nullptr;
    }
    // The age counts in minutes back from now, so a larger number is an older chat: 40 comes after
    // 10 in a list with the newest first. The chat goes to the store only.
    QUuid storeChat(const QString &title, const std::optional<QUuid> &project, int age)
    {
        return StoredChats::store(title,
                                  {StoredChats::turn(ChatMessage::MessageRole::user,
                                                     QStringLiteral("Lanterns need oil."))},
                                  QDateTime::currentDateTime().addSecs(-age * 60), project);
    }
    // Searches afresh at each call and gives null when no card has the name. Cards can be rebuilt
    // when the list changes, so a test asks again after a change.
    QQuickItem *card(const QString &name)
    {
        for (QQuickItem *item : findAll(host->root(), "projectCard")) {
            if (item->property("name").toString() == name)
                return item;
        }
        return nullptr;
    }
    // Finds a row by chat id and not by title, because titles can be empty or equal.
    QQuickItem *row(const QUuid &id)
    {
        for (QQuickItem *item : findAll(host->root(), "projectChatRow")) {
            if (item->property("chatID").toString() == idText(id))
                return item;
        }
        return nullptr;
    }
    QStringList rowTitles()
    {
        // The search gives items in tree order, which need not be the order on screen. They are
        // therefore sorted by the vertical place of their parent, the item the list positions.
        QList<QQuickItem *> rows = findAll(host->root(), "projectChatRow");
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->parentItem()->y() < b->parentItem()->y();
        });
        QStringList titles;
        for (QQuickItem *item : rows) {
            // Hidden rows are left out, so the result is what a user can read from top to bottom.
            if (item->isVisible())
                titles << item->property("title").toString();
        }
        return titles;
    }
    // Opens the row's popover and, once it has placed itself, chooses the entry.
    void rowAction(const QUuid &id, const QString &action)
    {
        // The row is looked up at each call, since an earlier action may have rebuilt it. A failed
        // check in here ends only this helper; the test is marked as failed but runs on.
        QQuickItem *r = row(id);
        QVERIFY(r);
        host->click(r->findChild<QQuickItem *>("chatRowMoreButton"));
        QQuickItem *entry = r->findChild<QQuickItem *>(action);
        QTRY_VERIFY(entry && entry->isVisible());
        // A popover may be visible before it has reached its place. A click aimed at the entry
        // while it still moves could land beside it.
        QVERIFY(host->waitForPopupPlaced(entry));
        host->click(entry);
    }
    // Enters the text in one change, unlike typeText. The field has to have the keyboard already,
    // because the key press goes to whatever is focused.
    void paste(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        host->pressKey(Qt::Key_V, Qt::ControlModifier);
    }
    // Saves the window in both appearances under one name. It ends in light whatever was set
    // before, so a test that needs dark has to set it again.
    void saveBoth(const QString &name)
    {
        TestSupport::saveLightAndDark(host->window(), name, [](bool dark) {
            ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                              : AppearanceMode::Light);
        });
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
    }

private slots:
    void init()
    {
        // Set before anything else starts, so a QML warning during loading fails the test too.
        TestSupport::failOnAnyWarning();
        app.begin();
        // The colours are shared by all tests of the program; one that ended in dark must not tint
        // the next.
        ColorResource::instance()->resetForTesting();
    }

    void cleanup()
    {
        // The view goes first, while the state it is bound to still stands. The events processed
        // next let deletions that were put off take place before that state ends.
        host.reset();
        TestSupport::processPendingEvents();
        app.end();
        // Takes back the scripted dialog some tests install. The export service is reset for the
        // same reason, as one test gives it a writer that fails.
        SaveDialogService::setShared(nullptr);
        ChatExportService::resetForTesting();
        ColorResource::instance()->resetForTesting();
    }

    // Create, open, search, rename and delete from the grid, with the store in step.
    void gridCreatesSearchesRenamesAndDeletes()
    {
        QVERIFY(load());
        QVERIFY(shown("projectsEmptyState"));
        QCOMPARE(text("emptyStateTitle"), QString("Looking to start a project?"));
        QCOMPARE(text("projectCount"), QString("0 Projects"));
        // Saves pictures to look at; the test itself compares nothing in them.
        saveBoth("projects_empty");

        // A blank name keeps the dialog and stores nothing; Return is inert.
        host->click(find("newProjectButton"));
        QTRY_VERIFY(shown("projectCreateDialog"));
        host->click(find("projectNameField"));
        host->typeText("   ");
        // Blanks count as characters in the counter, yet the button stays dimmed at 0.6 because a
        // name needs something besides blanks.
        QCOMPARE(text("projectNameCounter"), QString("3/50"));
        QCOMPARE(find("projectNameButton")->opacity(), 0.6);
        host->click(find("projectNameButton"));
        // Neither Return nor Escape may do anything here: the dialog must survive both, and the
        // store must still be empty.
        host->pressKey(Qt::Key_Return);
        host->pressKey(Qt::Key_Escape);
        QVERIFY(shown("projectCreateDialog"));
        QVERIFY(ProjectDataService::shared().loadAllProjects().isEmpty());
        // The close button is the way out that does work after the keys did nothing.
        host->click(find("dialogCloseButton"));
        QTRY_VERIFY(!find("projectCreateDialog"));

        // Blanks around the name: stored without them, and its page opens.
        host->click(find("newProjectButton"));
        QTRY_VERIFY(shown("projectCreateDialog"));
        QCOMPARE(text("projectNameField"), QString()); // a fresh, empty field
        host->click(find("projectNameField"));
        host->typeText("  Alpha  ");
        saveBoth("projects_create_dialog");
        host->click(find("projectNameButton"));
        QTRY_VERIFY(shown("projectDetailView"));
        // Exactly one project has been created so far, so the first one loaded is the new one.
        QCOMPARE(ProjectDataService::shared().loadAllProjects().first().name, QString("Alpha"));
        QCOMPARE(text("projectPageName"), QString("Alpha"));

        // Back to the grid; a second project with two chats.
        host->click(find("projectBackButton"));
        QTRY_VERIFY(shown("projectGridPage"));
        // Created directly in the store, so the grid does not know of it until appear is called
        // below.
        const QUuid beta = ProjectDataService::shared().createProject("Beta");
        const QUuid b1 = storeChat("b1", beta, 1);
        storeChat("b2", beta, 2);
        // Gives the project a pinned chat, so that the deletion further down has a mark to remove.
        app.main->chatLists()->togglePin(b1);
        screen()->appear();
        QTRY_COMPARE(findAll(host->root(), "projectCard").size(), 2);
        QCOMPARE(text("projectCount"), QString("2 Projects"));

        // A search matching nothing.
        host->click(find("searchField"));
        host->typeText("zzz");
        QTRY_VERIFY(shown("projectsEmptyState"));
        QCOMPARE(text("projectCount"), QString("0 Projects"));
        // Three presses, one for each letter of the search, bring the full grid back.
        host->pressKey(Qt::Key_Backspace);
        host->pressKey(Qt::Key_Backspace);
        host->pressKey(Qt::Key_Backspace);
        QTRY_COMPARE(findAll(host->root(), "projectCard").size(), 2);

        // Rename from a card: hover shows its button; the popover's Rename opens the dialog.
        QQuickItem *alpha = card("Alpha");
        QVERIFY(alpha);
        QQuickItem *button = alpha->findChild<QQuickItem *>("projectCardActionsButton");
        // The button exists all the time and is only transparent, so its opacity is checked and
        // not its presence.
        QVERIFY(button->opacity() < 0.001);
        host->hover(alpha);
        QTRY_COMPARE(button->opacity(), 1.0);
        // The popover's entries are child objects of the card, so they are looked up from this
        // card and cannot be mistaken for those of the other one.
        host->click(button);
        QQuickItem *rename = alpha->findChild<QQuickItem *>("cardRenameAction");
        QTRY_VERIFY(rename->isVisible());
        saveBoth("projects_grid_popover");
        host->click(rename);
        QTRY_VERIFY(shown("projectRenameDialog"));
        QCOMPARE(text("projectNameField"), QString("Alpha"));
        saveBoth("projects_rename_dialog");
        host->click(find("projectNameField"));
        // The click may put the cursor anywhere in the old name. End moves it behind the last
        // letter, so the result is "Alpha Two".
        host->pressKey(Qt::Key_End);
        host->typeText(" Two");
        host->click(find("projectNameButton"));
        QTRY_VERIFY(!find("projectRenameDialog"));
        // The card is looked up again under its new name, which proves that the grid took the
        // change over; the page must not have opened.
        QTRY_VERIFY(card("Alpha Two"));
        QVERIFY(shown("projectGridPage"));

        // Delete a card whose project has two chats: all three go, the recents follow.
        app.main->chatLists()->loadRecentChats();
        // The two chats must be in the recents beforehand, or the empty list after the deletion
        // would prove nothing.
        QCOMPARE(app.main->chatLists()->recentChats().size(), 2);
        QQuickItem *betaCard = card("Beta");
        host->hover(betaCard);
        host->click(betaCard->findChild<QQuickItem *>("projectCardActionsButton"));
        QQuickItem *del = betaCard->findChild<QQuickItem *>("cardDeleteAction");
        QTRY_VERIFY(del->isVisible());
        host->click(del);
        QTRY_VERIFY(shown("deleteProjectDialog"));
        host->click(find("deleteProjectButton"));
        QVERIFY(shown("deleteProjectDialog")); // not ticked: nothing happens
        host->click(find("deleteProjectAcknowledgement"));
        saveBoth("projects_delete_dialog");
        host->click(find("deleteProjectButton"));
        QTRY_VERIFY(!find("deleteProjectDialog"));
        // Only the renamed project is left. Its former neighbour is gone together with both chats,
        // their entries in the recents and the pin.
        QCOMPARE(ProjectDataService::shared().loadAllProjects().size(), 1);
        QVERIFY(ChatDataService::shared().loadAllSessions().isEmpty());
        QVERIFY(app.main->chatLists()->recentChats().isEmpty());
        QVERIFY(app.main->chatLists()->pinnedChatIDs().isEmpty());
        // The word stays the same for a single project; the test holds the exact text.
        QCOMPARE(text("projectCount"), QString("1 Projects"));

        // Re-entering the screen: the same page and search texts.
        vm()->selectProject(vm()->projects().first().id.toString());
        vm()->setDetailSearchText("lamp");
        host.reset();
        QVERIFY(load());
        QTRY_VERIFY(shown("projectDetailView"));
        QCOMPARE(find("chatSearch")->property("text").toString(), QString("lamp"));
    }

    void aSearchLeavesNoRowHalfBuilt_data()
    {
        QTest::addColumn<bool>("page"); // else the grid
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("item");
        // The first value picks the grid or the page. The others name the list, the search box
        // above it and the items to count, so that one test body serves both.
        QTest::newRow("grid") << false << "projectGrid"
                              << "projectSearch"
                              << "projectCard";
        QTest::newRow("page") << true << "projectChatList"
                              << "chatSearch"
                              << "projectChatRow";
    }

    // The grid and a project's page are filtered on every keystroke. With the rows a view
    // builds ahead held half built, a search that leaves one lets go of none of them half
    // built (Qt warned, and any warning fails).
    void aSearchLeavesNoRowHalfBuilt()
    {
        QFETCH(bool, page);
        QFETCH(QString, list);
        QFETCH(QString, search);
        QFETCH(QString, item);
        const QUuid first = ProjectDataService::shared().createProject("Project 1");
        // Project 1 already exists, so the loop starts at 2 and makes 40 in all, far more than fit
        // in the window. The list then has rows to build ahead.
        for (int n = 2; n <= 40; ++n)
            ProjectDataService::shared().createProject(QStringLiteral("Project %1").arg(n));
        // All 40 chats go into Project 1, the one opened in the page run. Each is a minute older
        // than the one before.
        for (int n = 1; n <= 40; ++n)
            storeChat(QStringLiteral("Chat %1").arg(n), first, n);
        // Held keeps rows that are being built ahead from finishing, which sets up the very moment
        // the test is about.
        QVERIFY(load(TestSupport::QmlTestHost::Incubation::Held));
        if (page)
            vm()->selectProject(first.toString());
        QTRY_VERIFY(shown(list));
        // Among the numbers 1 to 40 only 7 itself contains "7" right after the word and a blank,
        // so exactly one row is left. A search for "Chat 1" would also match 10 to 19.
        QVERIFY(host->typeFilterOverHeldRows(find(list),
                                             TestSupport::findIn(find(search), "searchField"),
                                             page ? "Chat 7" : "Project 7"));
        QTRY_COMPARE(findAll(find(list), item).size(), 1);
        // Gone, the view lets go of any row it still waited for.
        host.reset();
    }

    // The screen left with a page open comes back with the chats stored meanwhile.
    void aPageShowsChatsStoredWhileAway()
    {
        const QUuid a = ProjectDataService::shared().createProject("A");
        // The view loads the project by itself on opening; the test makes no load call.
        QVERIFY(load());
        host->click(card("A"));
        QTRY_VERIFY(shown("projectDetailView"));
        QCOMPARE(text("chatCount"), QString("0 Chats"));
        // Goes to the store only. The open page still counts 0 chats at this point.
        storeChat("sent from the page", a, 1);
        // Plays the return to the screen. It has to reload the chats of the open page as well as
        // the grid.
        screen()->appear();
        QTRY_COMPARE(text("chatCount"), QString("1 Chats"));
        QCOMPARE(rowTitles(), QStringList{"sent from the page"});
    }

    // Every row action of a project's page, checked against the store, the grid's counts and
    // the recents.
    void pageRowActions()
    {
        const QUuid a = ProjectDataService::shared().createProject("A");
        const QUuid b = ProjectDataService::shared().createProject("B");
        // Ages of 40, 30, 20 and 10 minutes give a definite order with the newest first: a4, a3,
        // a2, a1.
        const QUuid a1 = storeChat("a1", a, 40);
        const QUuid a2 = storeChat("a2", a, 30);
        const QUuid a3 = storeChat("a3", a, 20);
        // An empty title checks that the row keeps the empty text as its title and shows the words
        // "Untitled Chat" in its place.
        const QUuid a4 = storeChat("", a, 10);
        // Archived before the view is loaded, so a1 belongs to the project but must appear neither
        // in the list nor in the count of 3.
        app.main->archiveChat(a1);
        QVERIFY(load());
        host->click(card("A"));
        QTRY_VERIFY(shown("projectDetailView"));
        QCOMPARE(rowTitles(), (QStringList{"", "a3", "a2"}));
        QCOMPARE(text("chatCount"), QString("3 Chats"));
        QCOMPARE(row(a4)->findChild<QQuickItem *>("chatRowTitle")->property("text").toString(),
                 QString("Untitled Chat"));

        // Pin keeps the order and turns the entry into its unpin form.
        rowAction(a3, "rowPinAction");
        QVERIFY(app.main->chatLists()->pinnedChatIDs().contains(a3));
        // Pinning does not lift a chat to the top of a project's page, so the order stays by age.
        QTRY_COMPARE(rowTitles(), (QStringList{"", "a3", "a2"}));
        QCOMPARE(row(a3)->findChild<QQuickItem *>("rowPinAction")->property("title").toString(),
                 QString("Unpin chat"));
        host->click(row(a3)->findChild<QQuickItem *>("chatRowMoreButton"));
        QTRY_VERIFY(row(a3)->findChild<QQuickItem *>("rowPinAction")->isVisible());
        saveBoth("project_page_row_popover");
        host->click(find("chatCount")); // outside the popover closes it
        // Asks the row's controller whether the popover is open, as this is the state that opens
        // and closes it.
        QTRY_VERIFY(!row(a3)
                         ->property("controller")
                         .value<QObject *>()
                         ->property("showActionsPopover")
                         .toBool());

        // Archive: out of the list and the recents.
        rowAction(a2, "rowArchiveAction");
        QTRY_COMPARE(rowTitles(), (QStringList{"", "a3"}));
        // The recents are checked without a load by the test, so archiving on the page must have
        // updated them itself.
        for (const RecentChat &c : app.main->chatLists()->recentChats())
            QVERIFY(c.id != a2);

        // Remove from Project: kept without a project; A's card counts 1.
        rowAction(a4, "rowRemoveFromProjectAction");
        QTRY_COMPARE(rowTitles(), (QStringList{"a3"}));
        // An optional without a value means no project. The chat is still stored, otherwise this
        // dereference would fail.
        QCOMPARE(ChatDataService::shared().loadSession(a4)->projectID, std::optional<QUuid>());
        // a1 and a2 are archived and a4 has just left, so the 1 is a3 alone: archived chats do not
        // count.
        QCOMPARE(vm()->project(a)->chatCount, 1);

        // Change Project: the newest other project is chosen beforehand; the move raises
        // B's count.
        rowAction(a3, "rowChangeProjectAction");
        QTRY_VERIFY(shown("projectChatMoveDialog"));
        // B is the only other project and is already chosen, so the move can be confirmed without
        // opening the picker.
        QCOMPARE(text("projectPickerLabel"), QString("B"));
        saveBoth("project_chat_move_dialog");
        host->click(find("projectChatMoveButton"));
        QTRY_VERIFY(!find("projectChatMoveDialog"));
        QCOMPARE(ChatDataService::shared().loadSession(a3)->projectID, std::optional<QUuid>(b));
        // Both counts follow a move at once. A's page has no visible chat left and changes to its
        // empty state.
        QCOMPARE(vm()->project(b)->chatCount, 1);
        QTRY_VERIFY(shown("chatsEmptyState"));
        QCOMPARE(text("chatCount"), QString("0 Chats"));
        saveBoth("project_page_empty");

        // Delete a pinned chat that is open in the chat screen: out of the store, the pins
        // and the selection.
        const QUuid a5 = storeChat("a5", a, 5);
        app.main->chatLists()->togglePin(a5);
        app.main->openChat(*ChatDataService::shared().loadSession(a5));
        // Puts the shell on the projects screen again after a chat was opened, so that the
        // deletion happens from the page while that chat is still selected.
        app.main->setCurrentScreen(AppScreen::Projects);
        // a5 was stored behind the page's back, so its list has to be loaded before a row for it
        // can appear.
        vm()->loadChatsForSelectedProject();
        QTRY_VERIFY(row(a5));
        // Deleting the open chat must give the chat screen a new trigger, and the old id is needed
        // to see the change.
        const QUuid trigger = app.main->newChatTrigger();
        rowAction(a5, "rowDeleteAction");
        QTRY_VERIFY(shown("projectChatDeleteDialog"));
        // The first click comes before the acknowledgement is ticked and must leave the chat in
        // the store.
        host->click(find("chatDeleteButton"));
        QVERIFY(ChatDataService::shared().loadSession(a5)); // not ticked
        host->click(find("chatDeleteAcknowledgement"));
        saveBoth("project_chat_delete_dialog");
        host->click(find("chatDeleteButton"));
        QTRY_VERIFY(!find("projectChatDeleteDialog"));
        QVERIFY(!ChatDataService::shared().loadSession(a5));
        QVERIFY(!app.main->chatLists()->pinnedChatIDs().contains(a5));
        QVERIFY(!app.main->selectedChat());
        QVERIFY(app.main->newChatTrigger() != trigger);

        // Open: the stored chat goes to the chat screen; the page stays selected.
        const QUuid a6 = storeChat("a6", a, 1);
        vm()->loadChatsForSelectedProject();
        QTRY_VERIFY(row(a6));
        // The age label is part of the row without an action of its own, so a click on it counts
        // as a click on the row and opens the chat.
        host->click(row(a6)->findChild<QQuickItem *>("chatRowAge"));
        QCOMPARE(app.main->selectedChat()->id, a6);
        QCOMPARE(app.main->currentScreen(), AppScreen::NewChat);
        QCOMPARE(vm()->selectedProject()->id, a);

        // "New Chat" starts an empty chat while the project stays selected for it.
        host->click(find("newChatButton"));
        QVERIFY(!app.main->selectedChat());
        QCOMPARE(vm()->selectedProject()->id, a);

        // Delete the project from the page: back to the grid, none of its chats marked.
        app.main->chatLists()->togglePin(a6);
        host->click(find("projectPageActionsButton"));
        QTRY_VERIFY(shown("pageDeleteAction"));
        host->click(find("pageDeleteAction"));
        QTRY_VERIFY(shown("deleteProjectDialog"));
        host->click(find("deleteProjectAcknowledgement"));
        host->click(find("deleteProjectButton"));
        QTRY_VERIFY(shown("projectGridPage"));
        QVERIFY(!app.main->chatLists()->pinnedChatIDs().contains(a6));
        QVERIFY(!app.main->chatLists()->archivedChatIDs().contains(a1));
        // The archived chat was not in the page's list, yet it still belonged to the project and
        // is deleted with it.
        QVERIFY(!ChatDataService::shared().loadSession(a1));
        QVERIFY(ChatDataService::shared().loadSession(a4)); // it had left the project
    }

    // The pointer resting on a card's or a row's own button keeps the card or row hovered:
    // the button stays shown and the fill stays the hovered one.
    // A card's chat count reads on the folder art beside it at 3:1 or more, light and dark,
    // empty and filled (the light art under the dark appearance's light text read at 1.4:1).
    void cardCountReadsOnTheArt_data()
    {
        QTest::addColumn<AppearanceMode::Value>("mode");
        QTest::addColumn<int>("chats");
        // Two chats stand for a filled folder. Both states are tried in both appearances, since
        // text and art each depend on them.
        QTest::newRow("light empty") << AppearanceMode::Light << 0;
        QTest::newRow("light filled") << AppearanceMode::Light << 2;
        QTest::newRow("dark empty") << AppearanceMode::Dark << 0;
        QTest::newRow("dark filled") << AppearanceMode::Dark << 2;
    }
    void cardCountReadsOnTheArt()
    {
        QFETCH(AppearanceMode::Value, mode);
        QFETCH(int, chats);
        // Set before the view is loaded, so the card is built in the appearance under test.
        ColorResource::instance()->setAppearanceMode(mode);
        const QUuid a = ProjectDataService::shared().createProject("A");
        for (int i = 0; i < chats; ++i)
            storeChat(QString("c%1").arg(i), a, i + 1);
        QVERIFY(load());
        QTRY_VERIFY(card("A"));
        // The picture is read pixel by pixel, so the card must have stopped changing first.
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        QQuickItem *count = card("A")->findChild<QQuickItem *>("projectCardCount");
        const QImage picture = host->window()->grabWindow();
        // Just right of the text, on its middle line: the art the text stands on.
        const QPointF beside = count->mapToScene(QPointF(count->width() + 6, count->height() / 2));
        const qreal scale = picture.width() / host->window()->width();
        const QColor art = picture.pixelColor((beside * scale).toPoint());
        const QColor text = count->property("color").value<QColor>();
        // The message carries the ratio reached, so a failure shows how far it is from 3:1.
        QVERIFY2(TestSupport::contrast(text, art) >= 3.0,
                 qPrintable(QString::number(TestSupport::contrast(text, art))));
    }

    void theInnerButtonKeepsTheHover()
    {
        const QUuid a = ProjectDataService::shared().createProject("A");
        const QUuid chatID = storeChat("a1", a, 3);
        QVERIFY(load());
        QTRY_VERIFY(card("A"));
        // The colour is partly transparent itself, so the fills below are compared with its alpha
        // and not with 1. A change of the palette then leaves the test valid.
        const qreal ivory = ColorResource::instance()->ivoryMedium().alphaF();
        const auto alphaOf = [](QQuickItem *item) {
            return item->property("color").value<QColor>().alphaF();
        };
        const auto pointAt = [&](QQuickItem *item) {
            // Straight onto the button, never across the card's middle first.
            host->moveTo(item, item->boundingRect().center());
        };

        QQuickItem *button = card("A")->findChild<QQuickItem *>("projectCardActionsButton");
        QQuickItem *fill = card("A")->findChild<QQuickItem *>("projectCardBackground");
        pointAt(button);
        QTRY_COMPARE(button->opacity(), 1.0);
        // A hovered card is filled at 0.65 of the colour's own alpha. The small tolerance absorbs
        // the rounding of colour values.
        QTRY_VERIFY(qAbs(alphaOf(fill) - 0.65 * ivory) < 0.01);

        host->click(card("A"));
        QTRY_VERIFY(row(chatID));
        QQuickItem *more = row(chatID)->findChild<QQuickItem *>("chatRowMoreButton");
        QQuickItem *background = row(chatID)->findChild<QQuickItem *>("chatRowBackground");
        pointAt(more);
        // A hovered row uses the full alpha of the colour, and so does its button under the
        // pointer. Both have to hold at the same time while the pointer rests on the button.
        QTRY_VERIFY(qAbs(alphaOf(background) - ivory) < 0.01);
        QTRY_VERIFY(qAbs(alphaOf(more) - ivory) < 0.01);
    }

    // A card's actions button shows while the card is hovered and only then: its open popover
    // does not keep it.
    void theCardButtonShowsOnlyWhileHovered()
    {
        ProjectDataService::shared().createProject("A");
        QVERIFY(load());
        QTRY_VERIFY(card("A"));
        QQuickItem *button = card("A")->findChild<QQuickItem *>("projectCardActionsButton");
        host->hover(card("A"));
        QTRY_COMPARE(button->opacity(), 1.0);
        host->click(button);
        QQuickItem *rename = card("A")->findChild<QQuickItem *>("cardRenameAction");
        QTRY_VERIFY(rename && rename->isVisible());
        // The pointer leaves the card next, so the popover must have settled first; otherwise a
        // late move of it could change what lies under the pointer.
        QVERIFY(host->waitForPopupPlaced(rename));
        // Two points inside the far corner of the window, away from the single card and still
        // within the window.
        host->moveTo(QPoint(host->window()->width() - 2, host->window()->height() - 2));
        QTRY_VERIFY(button->opacity() < 0.001);
        QVERIFY(rename->isVisible()); // the popover stays open
        // Returning to the card shows the button again while the popover is still open, so it is
        // the hover alone that decides.
        host->hover(card("A"));
        QTRY_COMPARE(button->opacity(), 1.0);
    }

    // The page's back button is a 16-point arrow, drawn in both appearances within its frame.
    void theBackButtonIsA16PointArrow()
    {
        ProjectDataService::shared().createProject("A");
        QVERIFY(load());
        QTRY_VERIFY(card("A"));
        host->click(card("A"));
        QTRY_VERIFY(shown("projectDetailView"));
        QQuickItem *arrow = find("projectBackArrow");
        QVERIFY(arrow);
        QCOMPARE(arrow->property("name").toString(), QString("arrow.left"));
        // The size of the item is checked here. The loop below then checks that what is drawn
        // stays inside it.
        QCOMPARE(arrow->size(), QSizeF(16, 16));
        QQuickItem *button = find("projectBackButton");
        const TestSupport::LightAndDark pictures = TestSupport::saveLightAndDark(
            host->window(), "projects_page_back_arrow", [](bool dark) {
                ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                                  : AppearanceMode::Light);
            });
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        for (const QImage &picture : {pictures.light, pictures.dark}) {
            // The picture is in device pixels and the scene in points. At a ratio of 2, a button
            // 30 points wide covers 60 pixels.
            const qreal dpr = picture.devicePixelRatio();
            const QRectF frame = button->mapRectToScene(button->boundingRect());
            const QRectF glyph = arrow->mapRectToScene(arrow->boundingRect());
            // The corner of the button's frame, where no arrow reaches, gives the ground colour
            // that the other pixels are measured against.
            const QColor ground = picture.pixelColor((frame.topLeft() * dpr).toPoint());
            // A contrast of 1 means no difference at all, so a button without any arrow would
            // leave this value as it is.
            double strongest = 1;
            for (int y = int(frame.top() * dpr); y < int(frame.bottom() * dpr); ++y) {
                for (int x = int(frame.left() * dpr); x < int(frame.right() * dpr); ++x) {
                    const double ratio = TestSupport::contrast(picture.pixelColor(x, y), ground);
                    // Differences below 1.1 count as ground; anything stronger is taken as part of
                    // the arrow.
                    if (ratio < 1.1)
                        continue;
                    // Half a pixel leads to the pixel's middle and the division leads back to
                    // points. With a ratio of 2, pixel 21 lies at 10.75. A pixel of the arrow
                    // outside its 16-point square fails with its position.
                    QVERIFY2(glyph.contains(QPointF(x + 0.5, y + 0.5) / dpr),
                             qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
                    strongest = std::max(strongest, ratio);
                }
            }
            // The loop alone would pass for an empty button. This demands that the arrow was drawn
            // at all, and clearly enough, in each appearance.
            QVERIFY2(strongest >= 1.8, qPrintable(QString::number(strongest)));
        }
    }

    // The more button's fill fades in with the row's instead of switching on.
    void theMoreButtonFades()
    {
        const QUuid a = ProjectDataService::shared().createProject("A");
        const QUuid chatID = storeChat("a1", a, 3);
        QVERIFY(load());
        QTRY_VERIFY(card("A"));
        host->click(card("A"));
        QTRY_VERIFY(row(chatID));
        QQuickItem *more = row(chatID)->findChild<QQuickItem *>("chatRowMoreButton");
        const auto alphaOf = [](QQuickItem *item) {
            return item->property("color").value<QColor>().alphaF();
        };
        // Moves the pointer to the corner first. The click on the card may have left it over the
        // new row, and the fade has to start from the unhovered state.
        host->moveTo(QPoint(host->window()->width() - 2, 2));
        QTRY_VERIFY(alphaOf(more) < 0.01);
        // The check that follows must come at once and without a retry, because only the very
        // start of the fade still shows a fill near 0.
        host->moveTo(more, more->boundingRect().center());
        QVERIFY(alphaOf(more) < 0.01); // at the start of its fade
        // The same fill then has to arrive at the full alpha of the colour, so a button that never
        // fades in does not pass either.
        QTRY_VERIFY(qAbs(alphaOf(more) - ColorResource::instance()->ivoryMedium().alphaF()) < 0.01);
    }

    // A project chat row's popover opens above its button, as on the chats screen; exporting a
    // chat gone from the store reports that instead of writing a file.
    void rowPopoverAboveAndExportOfAChatGone()
    {
        QTemporaryDir folder;
        // Answers the save dialog without a window and points into a temporary folder, which is
        // also where a file written by mistake would be found.
        auto dialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        dialog->folder = folder.path();
        SaveDialogService::setShared(dialog);
        const QUuid a = ProjectDataService::shared().createProject("A");
        const QUuid chatID = storeChat("Gone soon", a, 3);
        QVERIFY(load());
        host->click(card("A"));
        QTRY_VERIFY(row(chatID));
        QQuickItem *more = row(chatID)->findChild<QQuickItem *>("chatRowMoreButton");
        host->click(more);
        QQuickItem *entries = row(chatID)->findChild<QQuickItem *>("chatRowPopover");
        // The height is waited for as well, since the places compared below are of no use before
        // the popover has been laid out.
        QTRY_VERIFY(entries->isVisible() && entries->height() > 0);
        // Upwards from the button where the window has room above it; otherwise turned below
        // it, whole, rather than pushed over the button.
        const qreal entriesTop = entries->mapToScene(QPointF(0, 0)).y();
        const qreal buttonTop = more->mapToScene(QPointF(0, 0)).y();
        const qreal buttonBottom = buttonTop + more->height();
        // Which way it opens depends on the room above: a popover 300 high needs the button more
        // than 332 below the window's top. The test accepts either side but never an overlap with
        // the button.
        if (buttonTop > entries->height() + 32)
            QVERIFY(entriesTop + entries->height() < buttonTop);
        else
            QVERIFY(entriesTop > buttonBottom);
        // Whichever way it opened, the whole popover has to lie within the window.
        QVERIFY(entriesTop >= 0);
        QVERIFY(entriesTop + entries->height() <= host->window()->height());
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        TestSupport::saveScreenshot(host->window(), "project_chat_row_actions");
        host->click(find("chatCount")); // outside the popover closes it
        QObject *ctrl = row(chatID)->property("controller").value<QObject *>();
        QTRY_VERIFY(!ctrl->property("showActionsPopover").toBool());

        // Deletes from the store only. The page is not told, so the row is still there and its
        // export can be chosen.
        ChatDataService::shared().deleteSession(chatID);
        rowAction(chatID, "rowExportMarkdown");
        // Without an alert the property holds no value at all, so its validity tells whether an
        // alert is up.
        QTRY_VERIFY(ctrl->property("exportAlertMessage").isValid());
        QCOMPARE(ctrl->property("exportAlertMessage").toString(),
                 QString("This chat no longer exists."));
        QVERIFY(!ctrl->property("exportAlertIsSuccess").toBool());
        // No file may be left behind, not even an empty one.
        QVERIFY(QDir(folder.path()).isEmpty());
    }

    void filtersMatchLikeTheChatList_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matches");
        // The same word in two encodings: é as one code point, and e followed by a combining
        // accent. They look alike but differ as plain strings.
        const QString composed = QStringLiteral("Caf\u00e9 plans");
        const QString decomposed = QStringLiteral("Cafe\u0301 plans");
        QTest::newRow("composed name, decomposed search")
            << "en_US" << composed << QStringLiteral("cafe\u0301") << true;
        QTest::newRow("decomposed name, composed capitals")
            << "en_US" << decomposed << QStringLiteral("CAF\u00c9") << true;
        // A plain e is not é: matching evens out encodings, not accents.
        QTest::newRow("accents count") << "en_US" << composed << "cafe " << false;
        // Under Turkish rules the capital with a dot belongs to the small i with a dot, and the
        // capital without one to the small dotless letter. The last row shows that English pairs
        // the plain capital with the dotted small i.
        QTest::newRow("Turkish dotted capital")
            << "tr_TR" << QStringLiteral("\u0130stanbul trip") << "istanbul" << true;
        QTest::newRow("Turkish dotless small")
            << "tr_TR"
            << "ISPARTA notes" << QStringLiteral("\u0131sparta") << true;
        QTest::newRow("English capital I") << "en_US"
                                           << "ISPARTA notes"
                                           << "isparta" << true;
    }

    // The grid's and the page's filters use the chat list's title test: canonically equal
    // forms match, letter case follows the locale.
    void filtersMatchLikeTheChatList()
    {
        QFETCH(QString, locale);
        QFETCH(QString, name);
        QFETCH(QString, search);
        QFETCH(bool, matches);
        // A default-constructed QLocale is the current default, kept here before it is replaced.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        // Restores the locale on every way out. A failed comparison returns from the middle of the
        // test, and the next one would otherwise run under Turkish rules.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        const QUuid project = ProjectDataService::shared().createProject(name);
        storeChat(name, project, 1);
        vm()->loadProjects();
        vm()->setSearchText(search);
        // The same name and search go through the grid here and through the page below, so one row
        // checks that both filters decide alike.
        QCOMPARE(vm()->filteredProjects().size(), matches ? 1 : 0);
        vm()->selectProject(project.toString());
        // Set after the project is selected, because selecting one clears the page's search.
        vm()->setDetailSearchText(search);
        QCOMPARE(vm()->filteredChats().size(), matches ? 1 : 0);
        vm()->setSearchText(QString());
        vm()->setDetailSearchText(QString());
    }

    // The page's rename dialogs and the move dialog with a single project.
    void pageDialogs()
    {
        const QUuid a = ProjectDataService::shared().createProject("A");
        const QUuid c = storeChat("", a, 1);
        QVERIFY(load());
        // Selected through the view model and not by a click; the view follows it and opens the
        // page.
        vm()->selectProject(a.toString());
        QTRY_VERIFY(row(c));

        // With only its own project, the move dialog offers nothing and confirms nothing.
        rowAction(c, "rowChangeProjectAction");
        QTRY_VERIFY(shown("projectChatMoveDialog"));
        QCOMPARE(text("projectPickerLabel"), QString("No projects available"));
        // The button is disabled because no other project exists to move to. The click after it
        // makes sure that the dialog does not close either.
        QVERIFY(!find("projectChatMoveButton")->isEnabled());
        host->click(find("projectChatMoveButton"));
        QVERIFY(shown("projectChatMoveDialog"));
        host->clickAt(QPoint(5, 5)); // the backdrop
        QTRY_VERIFY(!find("projectChatMoveDialog"));

        // Delete asks with the quoted "Untitled Chat" and starts unticked each time.
        rowAction(c, "rowDeleteAction");
        QTRY_VERIFY(shown("projectChatDeleteDialog"));
        QCOMPARE(text("dialogSubtitle"),
                 QString("This will permanently delete \"Untitled Chat\"."));
        // Ticked, unticked and ticked again: the button follows each time. The dialog is then
        // closed while ticked, so that the next opening can show it does not remember the tick.
        host->click(find("chatDeleteAcknowledgement"));
        QVERIFY(find("chatDeleteButton")->isEnabled());
        host->click(find("chatDeleteAcknowledgement"));
        QVERIFY(!find("chatDeleteButton")->isEnabled());
        host->click(find("chatDeleteAcknowledgement"));
        host->click(find("dialogCloseButton"));
        QTRY_VERIFY(!find("projectChatDeleteDialog"));
        rowAction(c, "rowDeleteAction");
        QTRY_VERIFY(shown("projectChatDeleteDialog"));
        QVERIFY(!find("chatDeleteButton")->isEnabled());
        host->click(find("dialogCloseButton"));
        QTRY_VERIFY(!find("projectChatDeleteDialog"));

        // A 300-character title is stored whole, untrimmed; Return does not confirm.
        rowAction(c, "rowRenameAction");
        QTRY_VERIFY(shown("projectChatRenameDialog"));
        saveBoth("project_chat_rename_dialog");
        host->click(find("chatTitleField"));
        // One blank, 298 letters and one blank make 300 characters. The 50-character limit of
        // project names does not apply to chat titles, and the blanks must survive.
        const QString title = " " + QString(298, 'x') + " ";
        paste(title);
        // Return must not confirm a title, so the dialog has to be there still before its button
        // is clicked.
        host->pressKey(Qt::Key_Return);
        QVERIFY(shown("projectChatRenameDialog"));
        host->click(find("chatRenameButton"));
        QTRY_VERIFY(!find("projectChatRenameDialog"));
        QCOMPARE(ChatDataService::shared().loadSession(c)->title, title);

        // The project's own rename from the header: the new name shows at once.
        host->click(find("projectPageActionsButton"));
        QTRY_VERIFY(shown("pageRenameAction"));
        QCOMPARE(find("pageRenameAction")->property("title").toString(), QString("Rename"));
        page()->requestProjectRename(); // what the entry does (its click is checked for Delete)
        QVERIFY(!page()->showActionsPopover());
        QTRY_VERIFY(shown("projectRenameDialog"));
        host->click(find("projectNameField"));
        // Selects the whole old name so that the paste replaces it and does not add to it.
        host->pressKey(Qt::Key_A, Qt::ControlModifier);
        // Pastes 51 families in one go; the field keeps 50 and the counter agrees. The page's
        // heading then shows the same 50.
        paste(QStringLiteral("👨‍👩‍👧‍👦").repeated(51));
        QCOMPARE(text("projectNameCounter"), QString("50/50"));
        host->click(find("projectNameButton"));
        QTRY_VERIFY(!find("projectRenameDialog"));
        QCOMPARE(text("projectPageName"), QStringLiteral("👨‍👩‍👧‍👦").repeated(50));
    }

    // Each naming dialog of the projects screen and its page, opened by clicks, leaves the
    // keyboard where it was: what is typed before a click into its field goes nowhere, and
    // after the click it lands in the field.
    void namingDialogsWaitForAClick_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("field");
        // The text the field holds when the dialog opens: nothing for a new project, the current
        // name or title for a rename.
        QTest::addColumn<QString>("before");
        QTest::newRow("create") << "newProjectButton"
                                << "projectCreateDialog"
                                << "projectNameField"
                                << "";
        QTest::newRow("card rename") << "cardRenameAction"
                                     << "projectRenameDialog"
                                     << "projectNameField"
                                     << "Alpha";
        QTest::newRow("page rename") << "pageRenameAction"
                                     << "projectRenameDialog"
                                     << "projectNameField"
                                     << "Alpha";
        QTest::newRow("chat rename") << "rowRenameAction"
                                     << "projectChatRenameDialog"
                                     << "chatTitleField"
                                     << "Talk";
    }
    void namingDialogsWaitForAClick()
    {
        QFETCH(QString, opener);
        QFETCH(QString, dialog);
        QFETCH(QString, field);
        QFETCH(QString, before);
        const QUuid alpha = ProjectDataService::shared().createProject("Alpha");
        const QUuid chat = storeChat("Talk", alpha, 1);
        QVERIFY(load());
        if (opener == "newProjectButton") {
            host->click(find(opener));
        } else if (opener == "cardRenameAction") {
            QTRY_VERIFY(card("Alpha"));
            host->click(card("Alpha")->findChild<QQuickItem *>("projectCardActionsButton"));
            QQuickItem *entry = card("Alpha")->findChild<QQuickItem *>(opener);
            // The width is checked too, as an entry that is visible but not laid out yet offers
            // nothing to click on.
            QTRY_VERIFY(entry && entry->isVisible() && entry->width() > 0);
            // The popover settles beside its button before its entry is clicked.
            QVERIFY(TestSupport::waitForStillPicture(host->window()));
            host->click(entry);
        } else {
            // The remaining two openers live on the project's page, so the page is opened first
            // and its row awaited.
            QTRY_VERIFY(card("Alpha"));
            host->click(card("Alpha"));
            QTRY_VERIFY(row(chat));
            if (opener == "pageRenameAction") {
                host->click(find("projectPageActionsButton"));
                QTRY_VERIFY(shown(opener) && find(opener)->width() > 0);
                QVERIFY(TestSupport::waitForStillPicture(host->window()));
                host->click(find(opener));
            } else {
                rowAction(chat, opener);
            }
        }
        QTRY_VERIFY(shown(dialog));
        // Focus may change hands while a dialog comes up, so it is judged only when the scene has
        // come to rest.
        QVERIFY(host->waitForSettledScene());
        QVERIFY(!find(field)->hasActiveFocus());
        // The letter must be lost, not stored up for later: the field still holds its opening text
        // here.
        host->typeText("X");
        QCOMPARE(text(field), before);
        host->click(find(field));
        QVERIFY(find(field)->hasActiveFocus());
        // The click may land in the middle of the text. With the cursor at the end, "Alpha"
        // becomes "AlphaX".
        host->pressKey(Qt::Key_End);
        host->typeText("X");
        QCOMPARE(text(field), before + "X");
    }

    // A dialog over the grid or a project's page takes every click and key its controls
    // leave: a click on its backdrop over the card or the header's back button only closes it,
    // and typing reaches no search field behind it; once it has gone, the search field that
    // had the keyboard has it again.
    void aDialogTakesWhatItsControlsLeave_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("card"); // the dialog's own card
        QTest::newRow("delete project") << "deleteProjectDialog"
                                        << "deleteProjectCard";
        QTest::newRow("rename project") << "projectRenameDialog"
                                        << "dialogCard";
        QTest::newRow("new project") << "projectCreateDialog"
                                     << "dialogCard";
        QTest::newRow("page: rename chat") << "projectChatRenameDialog"
                                           << "dialogCard";
        QTest::newRow("page: move chat") << "projectChatMoveDialog"
                                         << "dialogCard";
        QTest::newRow("page: delete chat") << "projectChatDeleteDialog"
                                           << "dialogCard";
    }
    void aDialogTakesWhatItsControlsLeave()
    {
        QFETCH(QString, dialog);
        // This local name hides the helper of the same name, so the helper is called through this
        // in the rest of the test.
        QFETCH(QString, card);
        const QUuid alpha = ProjectDataService::shared().createProject("Alpha");
        const QUuid chat = storeChat("Talk", alpha, 1);
        QVERIFY(load());
        QTRY_VERIFY(this->card("Alpha"));
        // The three dialogs of the page are those whose names begin with projectChat; the other
        // three are tried over the grid.
        const bool onPage = dialog.startsWith("projectChat");
        if (onPage) {
            QVERIFY(host->click(this->card("Alpha")));
            QTRY_VERIFY(row(chat));
        }
        // The search field of what is shown holds the keyboard when the dialog comes up.
        QQuickItem *search =
            TestSupport::findIn(find(onPage ? "chatSearch" : "projectSearch"), "searchField");
        // The field must really have the keyboard, otherwise nothing could be taken from it by the
        // dialog or given back at the end.
        QVERIFY(host->click(search));
        QVERIFY(search->hasActiveFocus());

        // The dialogs are raised through the controllers and not by clicks, so the search field
        // keeps the keyboard right up to the moment the dialog appears.
        if (dialog == "deleteProjectDialog")
            screen()->requestDelete(alpha.toString());
        else if (dialog == "projectRenameDialog")
            screen()->requestRename(alpha.toString());
        else if (dialog == "projectCreateDialog")
            screen()->newProject();
        else if (dialog == "projectChatRenameDialog")
            page()->requestChatRename(idText(chat));
        else if (dialog == "projectChatMoveDialog")
            page()->requestChatMove(idText(chat));
        else
            page()->requestChatDelete(idText(chat));
        QTRY_VERIFY(shown(dialog));
        QVERIFY(host->waitForSettledScene());

        host->typeText("zz");
        QCOMPARE(search->property("text").toString(), QString());
        // The dialog has to be counted as an overlay of this window while it is up.
        QVERIFY(OverlayPresence::anyShownIn(host->window()));

        // A point on the project's card, or the page's back button, that the dialog's own card
        // leaves to its backdrop.
        QQuickItem *behind = onPage ? find("projectBackButton") : this->card("Alpha");
        const QPointF local(12, 12);
        const QPointF inScene = behind->mapToScene(local);
        QQuickItem *own = TestSupport::findIn(find(dialog), card);
        QVERIFY(own);
        // Makes sure the chosen point lies on the backdrop. On the dialog's own card the click
        // would close nothing and the test would ask the wrong question.
        QVERIFY(!own->mapRectToScene(own->boundingRect()).contains(inScene));
        QVERIFY(host->clickAt(behind, local));
        QTRY_VERIFY(!find(dialog));
        QVERIFY(host->waitForSettledScene());
        // The page is open exactly when it was open before: a click through to the back button
        // would have cleared the selection, and one through to the card would have set it.
        QCOMPARE(vm()->property("selectedProjectID").toString().isEmpty(), !onPage);
        // Closing by the backdrop confirmed nothing, so project and chat are both still stored.
        QCOMPARE(ProjectDataService::shared().loadAllProjects().size(), 1);
        QVERIFY(ChatDataService::shared().loadSession(chat));
        // The search field has the keyboard back.
        host->typeText("Al");
        // Exactly these two letters: the zz typed while the dialog was up has not turned up late.
        QCOMPARE(search->property("text").toString(), QString("Al"));
    }

    // A menu of the grid or a project's page holds the keyboard while it is open; once it has
    // gone (Escape, a click beside it, the dialog one of its entries opened, cancelled, or
    // the alert an export raised, confirmed), the search field that had the keyboard has it
    // again.
    void aMenuGivesTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("button");  // the menu's
        QTest::addColumn<QString>("entry");   // the one chosen, or looked for
        // The words escape and click are ways to leave the menu itself. Any other value names the
        // layer that choosing the entry brings up.
        QTest::addColumn<QString>("leaving"); // Escape, a click beside, or the entry's dialog
        QTest::addColumn<QString>("close");   // the dialog's close button
        QTest::newRow("card: escape") << "projectCardActionsButton"
                                      << "cardRenameAction"
                                      << "escape" << QString();
        QTest::newRow("card: rename") << "projectCardActionsButton"
                                      << "cardRenameAction"
                                      << "projectRenameDialog"
                                      << "dialogCloseButton";
        QTest::newRow("card: delete") << "projectCardActionsButton"
                                      << "cardDeleteAction"
                                      << "deleteProjectDialog"
                                      << "deleteProjectCloseButton";
        QTest::newRow("page: click beside") << "projectPageActionsButton"
                                            << "pageRenameAction"
                                            << "click" << QString();
        QTest::newRow("page: rename") << "projectPageActionsButton"
                                      << "pageRenameAction"
                                      << "projectRenameDialog"
                                      << "dialogCloseButton";
        QTest::newRow("chat: escape") << "chatRowMoreButton"
                                      << "rowRenameAction"
                                      << "escape" << QString();
        QTest::newRow("chat: click beside") << "chatRowMoreButton"
                                            << "rowRenameAction"
                                            << "click" << QString();
        QTest::newRow("chat: rename") << "chatRowMoreButton"
                                      << "rowRenameAction"
                                      << "projectChatRenameDialog"
                                      << "dialogCloseButton";
        QTest::newRow("chat: move") << "chatRowMoreButton"
                                    << "rowChangeProjectAction"
                                    << "projectChatMoveDialog"
                                    << "dialogCloseButton";
        QTest::newRow("chat: delete") << "chatRowMoreButton"
                                      << "rowDeleteAction"
                                      << "projectChatDeleteDialog"
                                      << "dialogCloseButton";
        // The alert belongs to the row and not to the page, so this run finds and closes it in
        // another place than the dialogs.
        QTest::newRow("chat: export, its alert") << "chatRowMoreButton"
                                                 << "rowExportMarkdown"
                                                 << "appAlert"
                                                 << "alertOkButton";
    }
    void aMenuGivesTheKeyboardBack()
    {
        QFETCH(QString, button);
        QFETCH(QString, entry);
        QFETCH(QString, leaving);
        QFETCH(QString, close);
        QTemporaryDir folder;
        auto dialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        // Only the export run uses the folder; the others never open a save dialog.
        dialog->folder = folder.path();
        SaveDialogService::setShared(dialog);
        const QUuid alpha = ProjectDataService::shared().createProject("Alpha");
        const QUuid chat = storeChat("Talk", alpha, 1);
        QVERIFY(load());
        QTRY_VERIFY(card("Alpha"));
        const bool onPage = button != "projectCardActionsButton";
        if (onPage) {
            QVERIFY(host->click(card("Alpha")));
            QTRY_VERIFY(row(chat));
        }
        QQuickItem *search =
            TestSupport::findIn(find(onPage ? "chatSearch" : "projectSearch"), "searchField");
        QVERIFY(host->click(search));
        // A first letter shows later whether text was lost or added. Alpha and Talk both contain
        // "a", and also "al", so neither the card nor the row is filtered away.
        host->typeText("A");

        // The page's menu is found from the page; a card's or a row's from its owner.
        QQuickItem *owner = button == "projectCardActionsButton" ? card("Alpha")
                            : button == "chatRowMoreButton"      ? row(chat)
                                                                 : nullptr;
        QVERIFY(host->click(owner ? TestSupport::findIn(owner, button) : find(button)));
        QQuickItem *chosen = nullptr;
        // Looks the entry up again on each try, because it may not exist at once, and keeps the
        // one found for the checks below.
        QTRY_VERIFY((chosen = owner ? owner->findChild<QQuickItem *>(entry) : find(entry)) &&
                    chosen->isVisible() && chosen->width() > 0);
        QVERIFY(host->waitForPopupPlaced(chosen));
        QVERIFY(!search->hasActiveFocus());
        // Typed while the menu is open, so it must not reach the search. Had it arrived, the field
        // would read "Az".
        host->typeText("z");
        QCOMPARE(search->property("text").toString(), QString("A"));
        if (leaving == "escape") {
            QVERIFY(host->pressKey(Qt::Key_Escape));
        } else if (leaving == "click") {
            // The count label exists only on the page. That is enough, as both runs that leave by
            // a click are on it.
            QVERIFY(host->click(find("chatCount")));
        } else {
            // A row's alert is its own; the dialogs are the page's.
            const auto layer = [&] {
                // Looked up at each use and not kept, since a closed layer may be destroyed. The
                // row's own children are tried first, then the page's items.
                QQuickItem *own = owner ? owner->findChild<QQuickItem *>(leaving) : nullptr;
                return own ? own : find(leaving);
            };
            QVERIFY(host->click(chosen));
            QTRY_VERIFY(layer() && layer()->isVisible());
            QVERIFY(host->waitForSettledScene());
            host->typeText("z");
            // Nothing typed reaches the search while the dialog or alert is up, even though the
            // menu that first took the keyboard has closed.
            QCOMPARE(search->property("text").toString(), QString("A"));
            QVERIFY(host->click(TestSupport::findIn(layer(), close)));
            // Both ways of going count: the layer is destroyed, or it stays and is hidden.
            QTRY_VERIFY(!layer() || !layer()->isVisible());
        }
        QTRY_VERIFY(!chosen->isVisible());
        QVERIFY(host->waitForSettledScene());
        host->typeText("l");
        // The text went on where it stopped, without a click into the field and without either z.
        QCOMPARE(search->property("text").toString(), QString("Al"));
    }

    // The name field of the naming dialogs: typing and pasting past the limit.
    void nameFieldCutsAtTheLimit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        const QString family = QStringLiteral("👨‍👩‍👧‍👦");
        // In each row only one of the first two texts is filled, and that decides between typing
        // and pasting.
        QTest::newRow("51 typed") << QString(51, 'a') << QString() << QString(50, 'a');
        QTest::newRow("120 pasted") << QString() << QString(120, 'b') << QString(50, 'b');
        QTest::newRow("51 family emoji") << QString() << family.repeated(51) << family.repeated(50);
    }
    void nameFieldCutsAtTheLimit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QVERIFY(load());
        host->click(find("newProjectButton"));
        QTRY_VERIFY(shown("projectCreateDialog"));
        host->click(find("projectNameField"));
        // Typing reaches the limit one letter at a time and must refuse the 51st. Pasting exceeds
        // it in one change and must be cut afterwards.
        if (!typed.isEmpty())
            host->typeText(typed);
        else
            paste(pasted);
        QCOMPARE(text("projectNameField"), kept);
        // Field, controller and counter have to agree. A cut made only in the field would leave
        // the longer name to be stored.
        QCOMPARE(screen()->projectCreateName(), kept);
        QCOMPARE(text("projectNameCounter"), QString("50/50"));
    }

    // The window's move dialog on the shared project model.
    void moveChatDialog()
    {
        const QUuid a = ProjectDataService::shared().createProject("A");
        const QUuid b = ProjectDataService::shared().createProject("B");
        const QUuid inA = storeChat("in A", a, 1);
        // Puts both projects into the shared model the dialog takes its offer from, and the chat
        // into the recents checked at the end.
        vm()->loadProjects();
        app.main->chatLists()->loadRecentChats();

        // The dialog is loaded alone, without the projects screen, so the host is made here
        // instead of by load.
        host = std::make_unique<TestSupport::QmlTestHost>();
        // Sets the chat and the open state on the shared model first and loads the dialog
        // afterwards, so that it finds both on being built.
        auto open = [&](const std::optional<RecentChat> &chat) {
            vm()->setChatToMove(chat);
            vm()->setShowMoveChatDialog(true);
            return host->loadModuleFile("projects/MoveChatDialog.qml", QSize(800, 600)) != nullptr;
        };

        // A chat in no project: every project; with its own project dropped only A's gone.
        RecentChat loose;
        loose.title = "loose";
        QVERIFY(open(loose));
        host->click(find("projectPicker"));
        QTRY_COMPARE(findAll(find("moveTargets"), "moveTarget").size(), 2);
        // A new host gives a new dialog with nothing picked; the earlier one is destroyed with its
        // window.
        host = std::make_unique<TestSupport::QmlTestHost>();
        QVERIFY(open(ChatDataService::shared().loadSession(inA)));
        QCOMPARE(text("projectPickerLabel"), QString("Select a project..."));
        // Nothing is chosen beforehand in this dialog, unlike in the page's own one, so it cannot
        // be confirmed until a project is picked.
        QVERIFY(!find("moveChatButton")->isEnabled());
        host->click(find("projectPicker"));
        QList<QQuickItem *> offered = findAll(find("moveTargets"), "moveTarget");
        QTRY_COMPARE(offered.size(), 1);
        QCOMPARE(offered.first()->property("title").toString(), QString("B"));
        host->click(offered.first());
        QCOMPARE(text("projectPickerLabel"), QString("B"));
        // The chosen entry is marked in the list, and the button becomes available at the same
        // moment.
        QVERIFY(offered.first()->property("checked").toBool());
        QVERIFY(find("moveChatButton")->isEnabled());
        // Opens the list again only for the picture; the second click on the picker closes it.
        host->click(find("projectPicker"));
        QTRY_VERIFY(offered.first()->isVisible());
        saveBoth("move_chat_dialog");
        host->click(find("projectPicker"));
        QTRY_VERIFY(!find("projectPicker")->property("menuOpen").toBool());

        // Cancel after picking B moves nothing; the next opening starts empty.
        host->click(find("dialogCloseButton"));
        QVERIFY(!vm()->showMoveChatDialog());
        QVERIFY(!vm()->chatToMove());
        // Picking alone writes nothing: after the cancel the chat is still stored in A.
        QCOMPARE(ChatDataService::shared().loadSession(inA)->projectID, std::optional<QUuid>(a));
        host = std::make_unique<TestSupport::QmlTestHost>();
        QVERIFY(open(ChatDataService::shared().loadSession(inA)));
        // The pick of B was not remembered from the dialog that was cancelled.
        QCOMPARE(text("projectPickerLabel"), QString("Select a project..."));

        // Confirm stores B and closes; the recents carry B.
        host->click(find("projectPicker"));
        QTRY_COMPARE(findAll(find("moveTargets"), "moveTarget").size(), 1);
        host->click(findAll(find("moveTargets"), "moveTarget").first());
        host->click(find("moveChatButton"));
        // Checked without a retry: confirming closes the dialog and stores the move before the
        // click returns.
        QVERIFY(!vm()->showMoveChatDialog());
        QCOMPARE(ChatDataService::shared().loadSession(inA)->projectID, std::optional<QUuid>(b));
        // The recents hold this one chat, so the first is the moved one. The test does not load
        // them again; the move itself has to bring them up to date.
        QCOMPARE(app.main->chatLists()->recentChats().first().projectID, std::optional<QUuid>(b));

        // Raised without a chat: confirm does nothing.
        host = std::make_unique<TestSupport::QmlTestHost>();
        QVERIFY(open(std::nullopt));
        host->click(find("projectPicker"));
        // Without a chat there is no own project to leave out, so both are offered.
        QTRY_COMPARE(findAll(find("moveTargets"), "moveTarget").size(), 2);
        host->click(findAll(find("moveTargets"), "moveTarget").first());
        host->click(find("moveChatButton"));
        // The button was clicked with a project picked, yet without a chat the dialog stays as it
        // is.
        QVERIFY(vm()->showMoveChatDialog());
        // The open state lives in the shared view model and not in the host, so it is taken back
        // here.
        vm()->dismissMoveChatDialog();
    }

    // The row's popover and its own export alert.
    void chatRowEntriesAndExport()
    {
        QTemporaryDir folder;
        auto dialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        dialog->folder = folder.path();
        SaveDialogService::setShared(dialog);
        const QUuid id = storeChat("Lamp notes", std::nullopt, 3);
        host = std::make_unique<TestSupport::QmlTestHost>();
        // Two rows for the same chat, so that state kept by one row can be told from state shared
        // through the chat. The first adds a word to calls for each of its signals, and rename
        // also notes whether the popover was still open at that moment.
        const QString qml = QStringLiteral(R"(
import QtQuick
import Lanternfox
Item {
    property var calls: []
    property bool pinned: false
    Column {
        width: 600
        ProjectChatRow {
            objectName: "first"; width: 600; chatID: "%1"; title: "Lamp notes"
            createdAt: new Date(Date.UTC(2024, 4, 17, 12, 0, 0)); isPinned: parent.parent.pinned
            onOpen: parent.parent.calls = parent.parent.calls.concat(["open"])
            onRenameRequest: parent.parent.calls = parent.parent.calls.concat(["rename:" + controller.showActionsPopover])
            onPinToggle: parent.parent.calls = parent.parent.calls.concat(["pin"])
            onArchiveRequest: parent.parent.calls = parent.parent.calls.concat(["archive"])
            onChangeProjectRequest: parent.parent.calls = parent.parent.calls.concat(["change"])
            onRemoveFromProjectRequest: parent.parent.calls = parent.parent.calls.concat(["remove"])
            onDeleteRequest: parent.parent.calls = parent.parent.calls.concat(["delete"])
        }
        ProjectChatRow { objectName: "second"; width: 600; chatID: "%1"; title: "Lamp notes" }
    }
})")
                                .arg(idText(id));
        // The text is compiled only now, so a mistake in it shows up here, with the error of the
        // QML engine.
        QVERIFY2(host->loadText(qml, QSize(700, 600)), qPrintable(host->lastError()));
        QQuickItem *first = find("first");
        QObject *ctrl = first->property("controller").value<QObject *>();
        // Three and a half minutes after the chat's time; the month 4 in the QML date is May, as
        // JavaScript counts months from 0. The age is rounded down to 3 minutes.
        clock.setNow(QDateTime(QDate(2024, 5, 17), QTime(12, 3, 30), Qt::UTC));
        qobject_cast<ProjectChatRowController *>(ctrl)->setClock(&clock);
        QCOMPARE(first->findChild<QQuickItem *>("chatRowAge")->property("text").toString(),
                 QString("Last message 3 minutes ago"));

        // Entries, in order, for an unpinned and a pinned chat.
        const QStringList order = {"Rename",
                                   "Pin chat",
                                   "Archive",
                                   "Export as Markdown",
                                   "Export as PDF",
                                   "Export as Plain Text",
                                   "",
                                   "Change Project",
                                   "Remove from Project",
                                   "",
                                   "Delete"};
        // Reads the entries each time it is called, so the same function shows the change after
        // the chat is pinned.
        auto titles = [&] {
            QStringList out;
            for (QQuickItem *entry : first->findChild<QQuickItem *>("chatRowPopover")->childItems())
                out << entry->property("title").toString();
            return out;
        };
        QCOMPARE(titles(), order);
        host->root()->setProperty("pinned", true);
        QCOMPARE(titles().at(1), QString("Unpin chat"));

        // The more button does not open the chat; the empty middle does.
        host->click(first->findChild<QQuickItem *>("chatRowMoreButton"));
        // The button lies within the row, so its click must not also count as a click on the row:
        // the popover is open and no call was noted.
        QVERIFY(ctrl->property("showActionsPopover").toBool());
        QVERIFY(host->root()->property("calls").toStringList().isEmpty());
        // A click outside both rows closes the popover and nothing more; it must not open the chat
        // either.
        host->clickAt(QPoint(650, 550));
        QTRY_VERIFY(!ctrl->property("showActionsPopover").toBool());
        host->clickAt(first, QPointF(300, 36));
        QCOMPARE(host->root()->property("calls").toStringList(), QStringList{"open"});

        // Each entry calls once, before the popover closes.
        const QStringList entries = {"rowRenameAction",
                                     "rowPinAction",
                                     "rowArchiveAction",
                                     "rowChangeProjectAction",
                                     "rowRemoveFromProjectAction",
                                     "rowDeleteAction"};
        for (const QString &entry : entries) {
            host->click(first->findChild<QQuickItem *>("chatRowMoreButton"));
            QTRY_VERIFY(first->findChild<QQuickItem *>(entry)->isVisible());
            host->click(first->findChild<QQuickItem *>(entry));
            // The next round clicks the same button, which would close a popover that is still
            // open instead of opening one.
            QTRY_VERIFY(!ctrl->property("showActionsPopover").toBool());
        }
        // One word for each click, in order, so no entry called twice or set off another. The true
        // shows that the rename was asked for before the popover closed.
        QCOMPARE(
            host->root()->property("calls").toStringList(),
            (QStringList{"open", "rename:true", "pin", "archive", "change", "remove", "delete"}));

        // Export: success, then a failure on the same row; the second row keeps its own.
        QQuickItem *second = find("second");
        QObject *secondCtrl = second->property("controller").value<QObject *>();
        auto exportAs = [&](const QString &entry) {
            host->click(first->findChild<QQuickItem *>("chatRowMoreButton"));
            QTRY_VERIFY(first->findChild<QQuickItem *>(entry)->isVisible());
            // Listens before the entry is clicked, so that an export that finishes within the
            // click is not missed. The signal is named as text because only a plain QObject
            // pointer is at hand.
            QSignalSpy done(ctrl, SIGNAL(exportFinished()));
            host->click(first->findChild<QQuickItem *>(entry));
            // The popover closes with the click and does not wait for the export to finish.
            QVERIFY(!ctrl->property("showActionsPopover").toBool());
            QTRY_COMPARE(done.count(), 1);
        };
        exportAs("rowExportMarkdown");
        QCOMPARE(ctrl->property("exportAlertMessage").toString(),
                 QString("Chat exported as Lamp notes.md"));
        QVERIFY(ctrl->property("exportAlertIsSuccess").toBool());
        QVERIFY(QFile(folder.path() + "/Lamp notes.md").size() > 0);
        // Both rows show the same chat, yet the alert belongs to the row whose entry was chosen.
        QVERIFY(!secondCtrl->property("exportAlertMessage").isValid());
        saveBoth("project_chat_row_export_alert");
        // Return closes the alert, in contrast to the naming dialogs, where it does nothing.
        host->pressKey(Qt::Key_Return);
        QTRY_VERIFY(!ctrl->property("exportAlertMessage").isValid());

        // Exports started from here on cannot write. The error text of the writer has to reach the
        // alert unchanged, on a row that reported success just before.
        ChatExportService::setFileWriterForTesting(std::make_shared<FailingWriter>());
        exportAs("rowExportPlainText");
        QVERIFY(!ctrl->property("exportAlertIsSuccess").toBool());
        QCOMPARE(ctrl->property("exportAlertMessage").toString(), QString("The disk is full."));
        // Clears the failure, otherwise its message would still be there after the cancelled
        // export.
        QMetaObject::invokeMethod(ctrl, "dismissExportAlert");

        // Cancelling still finishes the export, so the wait in exportAs ends, but it is neither a
        // success nor a failure and raises no alert.
        dialog->cancel = true;
        exportAs("rowExportPDF");
        QVERIFY(!ctrl->property("exportAlertMessage").isValid());
    }
};

// Supplies the program's main. The moc source included after it is generated from the Q_OBJECT
// class declared above.
LANTERNFOX_TEST_MAIN(TestProjectsView)
#include "tst_ProjectsView.moc"
