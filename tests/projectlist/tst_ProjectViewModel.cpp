/*
 * Checks the shared ProjectViewModel, its two filtered list models and the small helpers for
 * naming, grid layout and move choices against results written out by hand. A test either hands
 * made-up lists straight to the view model, or writes projects and chats through the data services
 * and has the view model load them. Where a change must have reached the store, the test restarts
 * the application state and reads it again. One view model instance serves the whole class, so
 * init begins the stored state before a test and cleanup ends it. SignalRecorder captures the
 * order in which one operation announces its changes.
 */
#include "FieldOfEach.h"
#include "StoredAppState.h"
#include "StoredChats.h"
#include "TestEnvironment.h"

#include "platform/UserDefaults.h"
#include "projectlist/ProjectChatListModel.h"
#include "projectlist/ProjectListModel.h"
#include "projectlist/ProjectSortOrder.h"
#include "projectlist/ProjectViewModel.h"
#include "projects/ProjectGridLayout.h"
#include "projects/ProjectMoveChoice.h"
#include "projects/ProjectNaming.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"
#include "store/ProjectDataService.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMetaMethod>
#include <QSignalSpy>

namespace {

// A fixed UTC instant, so the times counted from it depend neither on the clock nor on the
// machine's time zone.
const QDateTime base = QDateTime(QDate(2024, 5, 17), QTime(12, 0), Qt::UTC);

// The number n becomes the last twelve digits of the id, padded with zeros: 2 gives
// 10000000-0000-4000-8000-000000000002. The same n gives the same id again, which lets a test
// rebuild an id later just to compare it.
Project project(const QString &name, int minutesAfterBase, int n)
{
    Project p;
    p.id = QUuid(QStringLiteral("10000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
    p.name = name;
    p.createdAt = base.addSecs(minutesAfterBase * 60);
    return p;
}

// Sets title and time only, since the tests that use it tell chats apart by title. Nothing is
// written to the store.
RecentChat chat(const QString &title, int minutesAfterBase)
{
    RecentChat c;
    c.title = title;
    c.createdAt = base.addSecs(minutesAfterBase * 60);
    return c;
}

QStringList names(const QList<Project> &projects)
{
    return TestSupport::fieldOfEach(projects, &Project::name);
}

QStringList titles(const QList<RecentChat> &chats)
{
    return TestSupport::fieldOfEach(chats, &RecentChat::title);
}

// Writes a chat with a single user message to the store and returns its id. The view model is not
// told, so a test that needs the chat in a list has to load it afterwards. Without a project the
// chat belongs to none.
QUuid storeChat(const QString &title, const std::optional<QUuid> &project, int minutes = 0)
{
    return StoredChats::store(
        title, {StoredChats::turn(ChatMessage::MessageRole::user, QStringLiteral("hello"))},
        base.addSecs(minutes * 60), project);
}

// Records the names of the project model's own change signals in the order they come.
class SignalRecorder : public QObject {
public:
    // Connects every matching signal to the one record slot and remembers each name under its
    // method index. The slot then asks senderSignalIndex, which gives the same kind of index, and
    // so knows which signal called it.
    explicit SignalRecorder(ProjectViewModel *model)
    {
        const QMetaObject *meta = model->metaObject();
        // Starting at methodOffset leaves out what the model inherits, such as destroyed and
        // objectNameChanged from QObject.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            const QByteArray name = method.name();
            if (method.methodType() != QMetaMethod::Signal || !name.endsWith("Changed"))
                continue;
            // The connect overload that takes a QMetaMethod needs the slot in that form too, hence
            // the lookup by name. The slot has no parameters, so it fits a signal with any
            // argument list.
            connect(model, method, this,
                    metaObject()->method(metaObject()->indexOfSlot("record()")));
            m_names.insert(i, QString::fromLatin1(name));
        }
    }
    // Grows for as long as the recorder lives. A test clears it to drop the signals of its own
    // preparations.
    QStringList order;

private:
    Q_OBJECT
    Q_SLOT void record() { order.append(m_names.value(senderSignalIndex())); }
    // Keyed by the absolute method index in the model's meta-object, not by a count of the signals
    // found.
    QHash<int, QString> m_names;
};

} // namespace

class TestProjectViewModel : public QObject {
    Q_OBJECT

    TestSupport::StoredAppState app;
    // Asks for the shared instance at every use instead of keeping a pointer, so nothing is held
    // across restartApp.
    ProjectViewModel *vm() { return &ProjectViewModel::shared(); }

    // Stands for quitting and starting again. The shared PersistenceController is dropped on the
    // way, so what a test reads afterwards has to come from what was stored.
    void restartApp()
    {
        app.restart([] { PersistenceController::resetSharedForTesting(); });
    }

private slots:
    void init()
    {
        // Comes before the application state is begun, so a warning raised while it starts up
        // fails the test as well.
        TestSupport::failOnAnyWarning();
        app.begin();
    }

    // Qt Test also calls this after a test that stopped at a failed check, so the next one does
    // not inherit a begun state.
    void cleanup() { app.end(); }

    void sortOrderRawValues()
    {
        // Checks the sequence of the cases as well as their number: Activity comes before Name.
        QCOMPARE(
            ProjectSortOrder::allCases(),
            (QList<ProjectSortOrder::Value>{ProjectSortOrder::Activity, ProjectSortOrder::Name}));
        QCOMPARE(ProjectSortOrder::rawValue(ProjectSortOrder::Name), QString("Name"));
        QCOMPARE(ProjectSortOrder::fromRawValue("Activity"),
                 std::optional(ProjectSortOrder::Activity));
        QCOMPARE(ProjectSortOrder::fromRawValue("Name"), std::optional(ProjectSortOrder::Name));
        // Only the exact spelling is accepted. Another letter case, an empty string or a leading
        // blank gives no value instead of a default order.
        for (const char *other : {"name", "activity", "", " Name"})
            QVERIFY(!ProjectSortOrder::fromRawValue(other));
    }

    // The grid's list: search by name in any case, stable orders; the model follows every
    // input under the model tester.
    void filteredProjectsSearchAndOrder()
    {
        // Built before any input changes, because the tester follows the model's own signals: each
        // insertion, removal or reset below is checked for consistency as it happens, and a breach
        // fails the test.
        QAbstractItemModelTester tester(vm()->filteredProjectsModel());
        QSignalSpy countSpy(vm()->filteredProjectsModel(), &ProjectListModel::countChanged);
        // As the store hands them over: newest first.
        vm()->setProjects({project("beta", 30, 1), project("Alpha", 20, 2), project("alpha", 20, 3),
                           project("Gamma", 10, 4)});
        QCOMPARE(vm()->filteredProjectsModel()->count(), 4);
        // The order in force at the start leaves the list as it was handed over. Alpha and alpha
        // share the time 20 and keep their given places.
        QCOMPARE(names(vm()->filteredProjects()), (QStringList{"beta", "Alpha", "alpha", "Gamma"}));
        // Letter case does not count when sorting: by character code, Gamma would come before
        // alpha and beta. The two names that differ only in case tie and stay in the order they
        // were given.
        vm()->setSortOrder(ProjectSortOrder::Name);
        QCOMPARE(names(vm()->filteredProjectsModel()->projects()),
                 (QStringList{"Alpha", "alpha", "beta", "Gamma"}));
        vm()->setSearchText("ALPH");
        QCOMPARE(names(vm()->filteredProjectsModel()->projects()), (QStringList{"Alpha", "alpha"}));
        // The search text is not trimmed: a single blank looks for a blank, and none of the four
        // names contains one.
        vm()->setSearchText(" ");
        QCOMPARE(vm()->filteredProjectsModel()->count(), 0);
        vm()->setSearchText("");
        QCOMPARE(vm()->filteredProjectsModel()->count(), 4);
        // The count went from 4 to 2, to 0 and back to 4. The test asks for a minimum, since the
        // exact number of announcements is not part of the rule.
        QVERIFY(countSpy.count() >= 2);
        // Emptying the search leaves the order by name in force, so the first row is Alpha and not
        // beta.
        const QModelIndex first = vm()->filteredProjectsModel()->index(0, 0);
        QCOMPARE(first.data(ProjectListModel::NameRole).toString(), QString("Alpha"));
        // Rebuilds the id of Alpha from its number 2; name and time play no part in it. The role
        // gives the id as text without braces.
        QCOMPARE(first.data(ProjectListModel::IdRole).toString(),
                 project("", 0, 2).id.toString(QUuid::WithoutBraces));
    }

    void filteredChatsSearchAndOrder_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("expected");
        // The two ties share minute 5 and stand in the given order in both directions, so "Oldest"
        // is a stable sort of its own and not the recent list reversed.
        QTest::newRow("Recent") << "Recent" << QStringList{"new", "tie 1", "tie 2", "old"};
        // The order is matched by exact spelling: in lower case the word is not recognised and the
        // newest chat comes first.
        QTest::newRow("oldest in lower case")
            << "oldest" << QStringList{"new", "tie 1", "tie 2", "old"};
        QTest::newRow("Oldest") << "Oldest" << QStringList{"old", "tie 1", "tie 2", "new"};
    }
    void filteredChatsSearchAndOrder()
    {
        QFETCH(QString, order);
        QFETCH(QStringList, expected);
        QAbstractItemModelTester tester(vm()->filteredChatsModel());
        vm()->setProjectChats({chat("tie 1", 5), chat("old", 0), chat("new", 9), chat("tie 2", 5)});
        vm()->setDetailSortOrder(order);
        QCOMPARE(titles(vm()->filteredChatsModel()->chats()), expected);
        // Matches both ties whatever the letter case. Only the count is checked, so the result is
        // the same for each order row.
        vm()->setDetailSearchText("TIE");
        QCOMPARE(vm()->filteredChatsModel()->count(), 2);
    }

    void createProject_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // "" = nothing stored
        // One visible character made of four emoji and three joiners, 11 UTF-16 units in all. It
        // shows whether a length is counted in characters or in units.
        const QString family = QStringLiteral("👨‍👩‍👧‍👦");
        QTest::newRow("blanks only") << " \n\t "
                                     << "";
        QTest::newRow("surrounding blanks") << "  Garden \n"
                                            << "Garden";
        // One family and 59 letters are 60 characters; the stored name keeps 50 of them, the
        // family and 49 letters. Counting units would have kept only 39 letters after the family.
        QTest::newRow("60 characters") << family + QString(59, 'x') << family + QString(49, 'x');
    }
    void createProject()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        vm()->setNewProjectName(typed);
        vm()->createProject();
        // A name of blanks is refused without side effects: the typed text stays in place, nothing
        // is selected and the store remains empty.
        if (stored.isEmpty()) {
            QCOMPARE(vm()->newProjectName(), typed);
            QVERIFY(!vm()->selectedProject());
            QVERIFY(ProjectDataService::shared().loadAllProjects().isEmpty());
            return;
        }
        // Success empties the input and selects the new project, whose name is already the trimmed
        // and shortened one.
        QCOMPARE(vm()->newProjectName(), QString());
        QVERIFY(vm()->selectedProject());
        QCOMPARE(vm()->selectedProject()->name, stored);
        restartApp();
        QCOMPARE(names(ProjectDataService::shared().loadAllProjects()), QStringList{stored});
    }

    // A duplicate name: the new project is found by id, its page starts empty; the
    // signals come in the order the operation assigns.
    void createProjectSelectsTheNewOneById()
    {
        vm()->setNewProjectName("Same");
        vm()->createProject();
        const QUuid firstID = vm()->selectedProject()->id;
        // Gives the first project a chat, so an empty list after the second creation proves that
        // the page moved on to the new project.
        storeChat("in first", firstID);
        vm()->loadChatsForSelectedProject();
        QCOMPARE(vm()->projectChats().size(), 1);
        vm()->setDetailSearchText("kept");

        SignalRecorder recorder(vm());
        vm()->setNewProjectName("Same");
        // Setting the name has announced itself already. Clearing here leaves only the signals of
        // createProject.
        recorder.order.clear();
        vm()->createProject();
        // The exact sequence also shows what is missing: detailSearchTextChanged does not appear,
        // which agrees with the search text "kept" checked below.
        QCOMPARE(recorder.order, (QStringList{"newProjectNameChanged", "projectsChanged",
                                              "selectedProjectChanged", "projectChatsChanged"}));
        QVERIFY(vm()->selectedProject()->id != firstID);
        QVERIFY(vm()->projectChats().isEmpty());
        QCOMPARE(vm()->detailSearchText(), QString("kept"));
        QCOMPARE(vm()->projects().size(), 2);
    }

    void deleteProjectClosesTheDialogAndThePage()
    {
        const QUuid a = ProjectDataService::shared().createProject("A");
        const QUuid b = ProjectDataService::shared().createProject("B");
        // The two projects were created in the store behind the view model's back. Without this
        // load, project(a) would have nothing to find and the dereference below would fail.
        vm()->loadProjects();
        vm()->selectProject(*vm()->project(a));
        storeChat("a chat", a);
        vm()->loadChatsForSelectedProject();
        vm()->setDetailSearchText("a");

        // Nothing to delete: nothing changes.
        vm()->setShowDeleteDialog(true);
        // Confirmed without a project to delete, so even the dialog stays open. The next step uses
        // it as it stands and does not raise it again.
        vm()->confirmDeleteProject(true);
        QVERIFY(vm()->showDeleteDialog());

        // Another project: the page stays.
        vm()->setProjectToDelete(vm()->project(b));
        vm()->confirmDeleteProject(true);
        QVERIFY(!vm()->showDeleteDialog());
        QVERIFY(!vm()->projectToDelete());
        QCOMPARE(vm()->selectedProject()->id, a);
        QCOMPARE(names(vm()->projects()), QStringList{"A"});

        // The open project: back to the grid, the page's list and search untouched.
        vm()->setProjectToDelete(vm()->project(a));
        // Raised again because the previous deletion closed it; otherwise showDeleteDialogChanged
        // would have no change to announce.
        vm()->setShowDeleteDialog(true);
        SignalRecorder recorder(vm());
        vm()->confirmDeleteProject(true);
        // The dialog closes first, then the page, and the list of projects follows last. Neither
        // projectChatsChanged nor detailSearchTextChanged is among them.
        QCOMPARE(recorder.order, (QStringList{"showDeleteDialogChanged", "projectToDeleteChanged",
                                              "selectedProjectChanged", "projectsChanged"}));
        QVERIFY(!vm()->selectedProject());
        QCOMPARE(vm()->projectChats().size(), 1);
        QCOMPARE(vm()->detailSearchText(), QString("a"));
        QVERIFY(vm()->projects().isEmpty());
        // Deleting the project took its chat out of the store, although the page's list in memory
        // still holds it.
        QVERIFY(ChatDataService::shared().loadAllSessions().isEmpty());
    }

    // Deleted chats leave the pinned and archived marks and the chat screen's selection, so
    // nothing brings them back; a dismissal keeps everything.
    void deletingAProjectForgetsItsChats()
    {
        const QUuid a = ProjectDataService::shared().createProject("A");
        const QUuid pinned = storeChat("pinned", a, 1);
        const QUuid archived = storeChat("archived", a, 2);
        const QUuid open = storeChat("open", a, 3);
        const QUuid elsewhere = storeChat("elsewhere", std::nullopt, 4);
        // One pin inside the project and one outside, so the end can tell removing the project's
        // marks from wiping all marks.
        app.main->chatLists()->togglePin(pinned);
        app.main->chatLists()->togglePin(elsewhere);
        app.main->archiveChat(archived);
        app.main->openChat(*ChatDataService::shared().loadSession(open));
        vm()->loadProjects();

        vm()->setProjectToDelete(vm()->project(a));
        vm()->setShowDeleteDialog(true);
        vm()->dismissDeleteDialog();
        QVERIFY(!vm()->showDeleteDialog());
        QVERIFY(!vm()->projectToDelete());
        // After a dismissal all four chats are still stored, and the open one is still selected.
        QCOMPARE(ChatDataService::shared().loadAllSessions().size(), 4);
        QCOMPARE(app.main->selectedChat()->id, open);

        // Kept to see that the chat screen was told to start afresh: after the deletion the
        // trigger must hold another id.
        const QUuid trigger = app.main->newChatTrigger();
        vm()->setProjectToDelete(vm()->project(a));
        vm()->setShowDeleteDialog(true);
        vm()->confirmDeleteProject(true);
        app.main->chatLists()->loadRecentChats();
        QVERIFY(!app.main->selectedChat());
        QVERIFY(app.main->newChatTrigger() != trigger);
        QCOMPARE(titles(app.main->chatLists()->recentChats()), QStringList{"elsewhere"});

        // The restart shows that the marks were also removed from what is stored, not just from
        // memory.
        restartApp();
        QCOMPARE(app.main->chatLists()->pinnedChatIDs(), QSet<QUuid>{elsewhere});
        QVERIFY(app.main->chatLists()->archivedChatIDs().isEmpty());
        QCOMPARE(titles(ChatDataService::shared().loadAllSessions()), QStringList{"elsewhere"});
    }

    void assignChatClosesTheMoveDialog()
    {
        const QUuid a = ProjectDataService::shared().createProject("A");
        const QUuid b = ProjectDataService::shared().createProject("B");
        const QUuid id = storeChat("moving", a);
        vm()->loadProjects();
        vm()->selectProject(*vm()->project(a));
        // selectProject loads the project's chats by itself; no separate load call is needed here.
        QCOMPARE(vm()->projectChats().size(), 1);

        // An unknown chat still closes the dialog.
        vm()->setChatToMove(chat("ghost", 0));
        vm()->setShowMoveChatDialog(true);
        vm()->assignChat(QUuid::createUuid(), b);
        QVERIFY(!vm()->showMoveChatDialog());
        QVERIFY(!vm()->chatToMove());

        // The dialog is closed by now, and the move works without it. The open page loses the chat
        // at once and B's count rises with no load by the test.
        vm()->assignChat(id, b);
        QVERIFY(vm()->projectChats().isEmpty());
        QCOMPARE(vm()->project(b)->chatCount, 1);
        restartApp();
        QCOMPARE(ChatDataService::shared().loadSession(id)->projectID, std::optional<QUuid>(b));
    }

    void renameChatStoresTheTitleAsGiven()
    {
        const QUuid a = ProjectDataService::shared().createProject("A");
        const QUuid id = storeChat("old", a);
        vm()->loadProjects();
        vm()->selectProject(*vm()->project(a));

        QSignalSpy chats(vm(), &ProjectViewModel::projectChatsChanged);
        // An id that no chat has changes nothing and therefore announces nothing.
        vm()->renameChat(QUuid::createUuid(), "nobody");
        QCOMPARE(chats.count(), 0);

        // Blanks at both ends survive, unlike in a project's name, which createProject trims. The
        // list is announced exactly once.
        vm()->renameChat(id, "  new title  ");
        QCOMPARE(chats.count(), 1);
        QCOMPARE(vm()->projectChats().first().title, QString("  new title  "));
        restartApp();
        const std::optional<RecentChat> stored = ChatDataService::shared().loadSession(id);
        QCOMPARE(stored->title, QString("  new title  "));
        QCOMPARE(stored->messages.size(), 1); // the conversation is untouched
    }

    void selectAndGoBack()
    {
        const QUuid a = ProjectDataService::shared().createProject("A");
        storeChat("one", a);
        vm()->loadProjects();
        vm()->setDetailSearchText("x");
        vm()->setDetailSortOrder("Oldest");
        vm()->selectProject(*vm()->project(a));
        // Opening a project clears the page's search but leaves its sort order. Creating one, by
        // contrast, keeps the search text.
        QCOMPARE(vm()->detailSearchText(), QString());
        QCOMPARE(vm()->detailSortOrder(), QString("Oldest"));
        QCOMPARE(vm()->projectChats().size(), 1);
        vm()->setDetailSearchText("o");
        SignalRecorder recorder(vm());
        vm()->goBackToList();
        // Going back empties the page before the grid's projects are announced, so the four
        // signals come in this order.
        QCOMPARE(recorder.order, (QStringList{"selectedProjectChanged", "projectChatsChanged",
                                              "detailSearchTextChanged", "projectsChanged"}));
        QVERIFY(vm()->projectChats().isEmpty());
    }

    void gridColumns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("columnWidth");
        QTest::newRow("none") << 0.0 << 1 << 0.0;
        QTest::newRow("narrow") << 150.0 << 1 << 150.0;
        // Two columns need 190 each and a gap of 24 between them, 404 in all. At 403 there is
        // still one column, held at 240 instead of filling the width.
        QTest::newRow("one, capped") << 403.0 << 1 << 240.0;
        QTest::newRow("two") << 404.0 << 2 << 190.0;
        // Three columns at the least width: 3 times 190 and two gaps of 24 make 618. At 700 the
        // same three share 652, about 217 each.
        QTest::newRow("three") << 618.0 << 3 << 190.0;
        QTest::newRow("three, wider") << 700.0 << 3 << (700.0 - 48) / 3;
    }
    void gridColumns()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, columnWidth);
        QCOMPARE(ProjectGridLayout::columnCount(width), columns);
        QCOMPARE(ProjectGridLayout::columnWidth(width), columnWidth);
    }

    void nameRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<bool>("canConfirm");
        const QString family = QStringLiteral("👨‍👩‍👧‍👦");
        QTest::newRow("51 typed") << QString(51, 'a') << QString(50, 'a') << "50/50" << true;
        QTest::newRow("120 pasted") << QString(120, 'b') << QString(50, 'b') << "50/50" << true;
        // Each family counts as one character, so 50 of the 51 remain and none is cut in the
        // middle.
        QTest::newRow("51 family emoji")
            << family.repeated(51) << family.repeated(50) << "50/50" << true;
        QTest::newRow("three blanks") << "   "
                                      << "   "
                                      << "3/50" << false;
        QTest::newRow("line breaks") << "\n\n"
                                     << "\n\n"
                                     << "2/50" << false;
        // Blanks count towards the limit and are kept while typing, here 5 with a single letter.
        // That one letter is enough to allow confirming.
        QTest::newRow("blanks around") << "  x  "
                                       << "  x  "
                                       << "5/50" << true;
    }
    void nameRules()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, counter);
        QFETCH(bool, canConfirm);
        // Counter and confirmation are asked about the shortened text, as what was typed may be
        // longer than the limit.
        const QString cut = ProjectNaming::limited(typed);
        QCOMPARE(cut, kept);
        QCOMPARE(ProjectNaming::counterText(cut), counter);
        QCOMPARE(ProjectNaming::canConfirm(cut), canConfirm);
    }

    void moveChoice()
    {
        const QString a = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString b = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ProjectMoveChoice choice;
        QCOMPARE(choice.selectedProjectName(), QString("Select a project..."));
        // Changes the label for an empty offer only; once projects are on offer, the usual prompt
        // returns until one is chosen.
        choice.setNamesEmptyOffer(true);
        QCOMPARE(choice.selectedProjectName(), QString("No projects available"));
        choice.setProjects(
            {QVariantMap{{"id", a}, {"name", "A"}}, QVariantMap{{"id", b}, {"name", "B"}}});
        QCOMPARE(choice.availableProjects().size(), 2);
        choice.setCurrentProjectID(a.toUpper()); // any spelling of the id
        QCOMPARE(choice.availableProjects().size(), 1);
        // The chat's own project is not on offer, so choosing it counts as no choice and the label
        // stays at the prompt.
        choice.setSelectedProjectID(a);
        QCOMPARE(choice.selectedProjectName(), QString("Select a project..."));
        choice.setSelectedProjectID(b);
        QCOMPARE(choice.selectedProjectName(), QString("B"));
        // B is still the chosen id but has gone from the list, and A is the chat's own project.
        // Nothing is left to offer, so the label says so instead of naming B.
        choice.setProjects({QVariantMap{{"id", a}, {"name", "A"}}});
        QCOMPARE(choice.selectedProjectName(), QString("No projects available"));
    }
};

// Supplies the program's main. The generated moc source has to be included after it because the
// Q_OBJECT classes above are declared here and not in a header.
LANTERNFOX_TEST_MAIN(TestProjectViewModel)
#include "tst_ProjectViewModel.moc"
