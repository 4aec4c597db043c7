/*
 * Tests the logic behind the settings pages: language picker, archived chats, support and store
 * links, the all-chats export and the bulk archive, unpin and delete actions. The tests run the
 * real models and controllers over a store and settings in temporary folders, with a fresh
 * MainViewModel installed as the shared one, since nothing passes the state to them. Links, save
 * dialog, clock and disk writer are replaced by doubles where needed. Exports and bulk changes of
 * marks end later, from the event loop, so those tests wait with a spy or QTRY before they check
 * the outcome.
 */
#include "ManualClock.h"
#include "ScriptedSaveDialog.h"
#include "SettingsTestSupport.h"
#include "TestEnvironment.h"

#include "backend/SupportLinks.h"
#include "platform/DeploymentSettings.h"
#include "platform/FileWriter.h"
#include "platform/SaveDialogService.h"
#include "settings/AllChatsExport.h"
#include "settings/ArchivedChatsModel.h"
#include "settings/DataControlController.h"
#include "settings/LanguagePickerModel.h"
#include "settings/SettingsActions.h"
#include "shell/ChatLists.h"
#include "store/CDChatSession.h"
#include "store/ObjectContext.h"
#include "store/UnreadableChatArchive.h"

#include <QAbstractItemModelTester>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QWaitCondition>
#include <QtTest>
#include <atomic>

using namespace SettingsTest;

namespace {

// Records the links the desktop would open, per scheme.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    UrlCatcher()
    {
        // The handlers are process-wide: while this object lives, QDesktopServices::openUrl calls
        // open() instead of the desktop for these schemes. The file and javascript schemes are
        // caught too, so a link that should have been refused would show up in opened rather than
        // start a program.
        for (const char *scheme : {"http", "https", "mailto", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        // The handlers must go before the object does, or a later openUrl would still be sent to
        // it.
        for (const char *scheme : {"http", "https", "mailto", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
public slots:
    // Called by name through the meta-object system, so it has to stay a slot taking one QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

// Turns row numbers, which index the order of languages(), into names that a failing comparison
// can print.
QStringList names(const QList<int> &rows)
{
    QStringList out;
    for (int row : rows)
        out.append(languages().at(row).name);
    return out;
}

QStringList titles(const QList<RecentChat> &chats)
{
    QStringList out;
    for (const RecentChat &chat : chats)
        out.append(chat.title);
    return out;
}

QStringList recentTitles()
{
    return titles(MainViewModel::shared().chatLists()->recentChats());
}

QSet<QUuid> ids(std::initializer_list<int> numbers)
{
    QSet<QUuid> out;
    for (int n : numbers)
        out.insert(uuid(n));
    return out;
}

// Builds a chat in memory only; storeChat() is the one that writes to the store.
RecentChat chat(int n, const QString &title, qint64 created)
{
    RecentChat c;
    c.id = uuid(n);
    c.title = title;
    c.createdAt = at(created);
    return c;
}

// Pins the time, locale and zone of an export, so its text does not depend on the machine. As a
// plain function it can be passed to setExportDateSource() directly.
ChatExportService::ExportDate fixedDate()
{
    return {at(0), QLocale(QStringLiteral("en_US")), QTimeZone::utc()};
}

QString readFile(const QString &path)
{
    QFile file(path);
    // A missing file gives this text rather than an empty string, so it cannot pass for an export
    // that wrote nothing.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}

// Writes like the standard writer until the disk is "full".
class FillableWriter : public FileWriter {
public:
    // Atomic, because a test sets it while the writing thread may be reading it.
    std::atomic<bool> full = false;
    // While held, a write waits (on the writing thread) until release().
    void hold()
    {
        QMutexLocker lock(&m_mutex);
        m_held = true;
    }
    void release()
    {
        QMutexLocker lock(&m_mutex);
        m_held = false;
        m_released.wakeAll();
    }
    bool writeFile(const QString &path, const QByteArray &data) override
    {
        {
            QMutexLocker lock(&m_mutex);
            // Loops because a condition variable may wake without cause. The wait gives up the
            // mutex, which is what lets release() take it and clear the flag.
            while (m_held)
                m_released.wait(&m_mutex);
        }
        // Read after the wait: a held write fails if full is set by the time it is released. A
        // refused write returns false without touching the path.
        return !full && FileWriter::writeFile(path, data);
    }

private:
    // m_held is read and changed only under this mutex, so a release cannot slip in between the
    // check and the wait.
    QMutex m_mutex;
    QWaitCondition m_released;
    bool m_held = false;
};

} // namespace

// The test owns the state object, while MainViewModel::setShared() is given only a raw pointer to
// it; that is why the pointer is installed and removed around the object's life.
class TestSettingsLogic : public QObject {
    Q_OBJECT

    std::unique_ptr<MainViewModel> state;
    // Also handed to SaveDialogService; this copy lets a test set the answer and read the names
    // offered. With no answer set the dialog counts as dismissed.
    std::shared_ptr<TestSupport::ScriptedSaveDialog> saveDialog;
    // One folder for the whole run, not one per test: files stay behind for later tests, so a test
    // that expects no file uses a name nothing else writes.
    QTemporaryDir files;

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        state = freshState();
        saveDialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        SaveDialogService::setShared(saveDialog);
    }

    void cleanup()
    {
        // Faults and replacements sit in shared objects that outlive a test, and cleanup() also
        // runs after a failed check, so they are taken out here rather than only at the end of a
        // test.
        PersistenceController::shared().viewContext().setFaultInjectorForTesting({});
        SaveDialogService::setShared(nullptr);
        SettingsActions::shared().setConfigurationSourceForTesting({});
        // The shared pointer goes first, so that it does not point at a destroyed state.
        MainViewModel::setShared(nullptr);
        state.reset();
    }

    // --- Language picker ---------------------------------------------------------------------

    void languageSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        // "French" is a hit through its inner letters, Fr-en-ch, so the text is looked for
        // anywhere in a name and without regard to case.
        QTest::newRow("capitals match code and names")
            << "EN" << QStringList{"English (US)", "French", "French (Canada)"};
        QTest::newRow("name and code") << "ca" << QStringList{"Catalan", "French (Canada)"};
        // Neither name contains "pt", so these two rows can only be found by their codes.
        QTest::newRow("two codes")
            << "pt" << QStringList{"Portuguese (Brazil)", "Portuguese (Portugal)"};
        // Trimming would turn the space into an empty search and list all 33 languages; kept as
        // typed, it finds the names that have a space in them.
        QTest::newRow("one space, not trimmed")
            << " "
            << QStringList{"English (US)",     "Chinese (Simplified)", "Chinese (Traditional)",
                           "French (Canada)",  "Portuguese (Brazil)",  "Portuguese (Portugal)",
                           "Spanish (Mexico)", "Spanish (Spain)"};
        QTest::newRow("nothing") << "xyz" << QStringList{};
    }

    void languageSearch()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        LanguagePickerModel model;
        // Watches the model's signals and indexes as it changes and reports a broken contract as a
        // test failure, so the search below is also tested for proper row updates.
        QAbstractItemModelTester tester(&model);
        model.setSearchText(search);
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown.append(model.index(row).data(LanguagePickerModel::NameRole).toString());
        QCOMPARE(shown, expected);
        QCOMPARE(model.count(), int(expected.size()));
    }

    void emptySearchListsAllLanguagesAndTheCurrentOneFallsBackToTheFirst()
    {
        const QStringList all = names(LanguagePickerModel::matchingRows(QString()));
        QCOMPARE(all.size(), 33);
        QCOMPARE(all.first(), QStringLiteral("English (US)"));
        QCOMPARE(all.last(), QStringLiteral("Hebrew"));

        LanguagePickerModel model;
        QAbstractItemModelTester tester(&model);
        model.setCurrentCode(QStringLiteral("en")); // the default; no row has it
        QCOMPARE(model.currentName(), QStringLiteral("English (US)"));
        QVERIFY(model.index(0).data(LanguagePickerModel::SelectedRole).toBool());
        // Counts the marked rows, so that the fallback to the first row cannot hide a second row
        // being marked as well.
        int marked = 0;
        for (int row = 0; row < model.rowCount(); ++row)
            marked += model.index(row).data(LanguagePickerModel::SelectedRole).toBool();
        QCOMPARE(marked, 1);
        model.setCurrentCode(QStringLiteral("fr-CA"));
        QCOMPARE(model.currentName(), QStringLiteral("French (Canada)"));
        QVERIFY(!model.index(0).data(LanguagePickerModel::SelectedRole).toBool());
    }

    void choosingALanguageSwitchesStoresAndCloses()
    {
        LanguagePickerModel model;
        QSignalSpy chosen(&model, &LanguagePickerModel::chosen);
        model.choose(QStringLiteral("de"));
        QCOMPARE(LanguageHandler::shared().language(), QStringLiteral("de"));
        QCOMPARE(state->preferences()->userLanguageCode(), QStringLiteral("de"));
        model.choose(QStringLiteral("fr-CA"));
        // The choice is stored as made, even where the handler cannot follow it: the preference
        // stays fr-CA while the interface is in English.
        QCOMPARE(state->preferences()->userLanguageCode(), QStringLiteral("fr-CA"));
        // No French table ships: the handler falls back to English.
        QCOMPARE(LanguageHandler::shared().language(), QStringLiteral("en"));
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen.last().first().toString(), QStringLiteral("fr-CA"));
    }

    // --- Archived chats ----------------------------------------------------------------------

    void archivedListFiltersSortsAndSearches()
    {
        // The input is newest first, with chats 2 and 3 both created at 200: these two must keep
        // their given order, which a sort that is not stable might swap.
        const QList<RecentChat> all{chat(1, "newest", 300),      chat(2, "tie first", 200),
                                    chat(3, "tie second", 200),  chat(4, "", 100),
                                    chat(5, "not archived", 50), chat(6, "lower case", 10)};
        const QSet<QUuid> archived = ids({1, 2, 3, 4, 6, 99}); // 99 has no chat
        QCOMPARE(titles(ArchivedChatsModel::archivedChats(all, archived, {})),
                 (QStringList{"newest", "tie first", "tie second", "", "lower case"}));
        QCOMPARE(titles(ArchivedChatsModel::archivedChats(all, archived, "LOWER")),
                 QStringList{"lower case"});
        QCOMPARE(titles(ArchivedChatsModel::archivedChats(all, archived, " ")),
                 (QStringList{"tie first", "tie second", "lower case"}));
        // A chat without a title is matched by its stored, empty title, not by a placeholder such
        // as the one the export writes.
        QCOMPARE(titles(ArchivedChatsModel::archivedChats(all, archived, "Untitled")),
                 QStringList{});
    }

    void relativeTime_data()
    {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QString>("expected");
        // The rows sit on both sides of each change of unit. Units are cut, not rounded: 119 s is
        // 1 minute, 3599 s is 59 minutes and 86399 s is 23 hours.
        QTest::newRow("59 s") << qint64(59) << "Last message just now";
        QTest::newRow("60 s") << qint64(60) << "Last message 1 minute ago";
        QTest::newRow("119 s") << qint64(119) << "Last message 1 minute ago";
        QTest::newRow("120 s") << qint64(120) << "Last message 2 minutes ago";
        QTest::newRow("3599 s") << qint64(3599) << "Last message 59 minutes ago";
        QTest::newRow("3600 s") << qint64(3600) << "Last message 1 hour ago";
        QTest::newRow("86399 s") << qint64(86399) << "Last message 23 hours ago";
        QTest::newRow("86400 s") << qint64(86400) << "Last message 1 day ago";
        // A message dated after the clock, as when the clock was set back, has a negative age and
        // counts as just now.
        QTest::newRow("future") << qint64(-5000) << "Last message just now";
    }

    void relativeTime()
    {
        QFETCH(qint64, age);
        QFETCH(QString, expected);
        QCOMPARE(ArchivedChatsModel::relativeTimeString(at(0), at(age)), expected);
    }

    void archivedPageOnTheStore()
    {
        const QUuid project = ProjectDataService::shared().createProject(QStringLiteral("Garden"));
        storeChat(1, "in project", 100, {}, project);
        storeChat(2, "plain", 200);
        storeChat(3, "open one", 300);
        storeChat(4, "not archived", 400);
        // 77 has no stored chat and must add no row, hence the count of 3 below.
        state->chatLists()->setArchivedChatIDs(ids({1, 2, 3, 77}));
        state->chatLists()->setPinnedChatIDs(ids({3}));
        state->chatLists()->saveChatFlags();
        state->chatLists()->loadRecentChats();
        state->setSelectedChat(ChatDataService::shared().loadSession(uuid(3)));

        ManualClock clock;
        // With the clock at 400, "plain" from 200 is 200 s old: 200 / 60 is cut to the 3 minutes
        // expected below.
        clock.setNow(at(400));
        ArchivedChatsModel model;
        QAbstractItemModelTester tester(&model);
        model.setClock(&clock);
        model.reload();
        QCOMPARE(model.count(), 3);
        QCOMPARE(titles(model.rows()), (QStringList{"open one", "plain", "in project"}));
        QCOMPARE(model.index(2).data(ArchivedChatsModel::ProjectNameRole).toString(),
                 QStringLiteral("Garden"));
        QCOMPARE(model.index(1).data(ArchivedChatsModel::ProjectNameRole).toString(), QString());
        QCOMPARE(model.index(1).data(ArchivedChatsModel::RelativeTimeRole).toString(),
                 QStringLiteral("Last message 3 minutes ago"));

        // Unarchive: the row goes, the recents get the chat back.
        model.unarchive(idText(2));
        QCOMPARE(model.count(), 2);
        QVERIFY(!state->chatLists()->archivedChatIDs().contains(uuid(2)));
        // Chats 4 and 2: the one that was not archived and the one just brought back.
        QCOMPARE(state->chatLists()->recentChats().size(), 2);
        QVERIFY(UserDefaults::settingsSuiteIfAvailable()
                    ->value(ChatLists::archivedChatIDsKey)
                    .toStringList()
                    .contains(idText(1)));

        // Delete the open chat: flags dropped, store row gone, chat screen sent to a new chat.
        const QUuid trigger = state->newChatTrigger();
        // Chat 3 is archived, pinned and open at once, so one deletion has to clear all three
        // traces.
        model.deleteChat(idText(3));
        QCOMPARE(model.count(), 1);
        QVERIFY(!state->chatLists()->archivedChatIDs().contains(uuid(3)));
        QVERIFY(!state->chatLists()->pinnedChatIDs().contains(uuid(3)));
        QVERIFY(!ChatDataService::shared().loadSession(uuid(3)));
        QVERIFY(!state->selectedChat());
        QVERIFY(state->newChatTrigger() != trigger);

        // Another chat's deletion leaves the selection alone.
        state->setSelectedChat(ChatDataService::shared().loadSession(uuid(4)));
        model.deleteChat(idText(1));
        QCOMPARE(model.count(), 0);
        QCOMPARE(state->selectedChat()->id, uuid(4));
    }

    // Archiving, unarchiving and searching move rows in place: the list keeps its place and
    // its delegates, where a reset would rebuild 10,000 rows for one.
    void archivedRowsChangeInPlace()
    {
        // A higher number is a later time, so the newest-first rows run from high to low.
        for (int n = 1; n <= 6; ++n)
            storeChat(n, QStringLiteral("chat %1").arg(n), n * 100);
        state->chatLists()->setArchivedChatIDs(ids({1, 2, 4, 5}));
        ArchivedChatsModel model;
        QAbstractItemModelTester tester(&model);
        model.reload();
        QCOMPARE(titles(model.rows()), (QStringList{"chat 5", "chat 4", "chat 2", "chat 1"}));

        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // rowsRemoved and rowsInserted carry parent, first and last; the span is the last two.
        const auto span = [](const QSignalSpy &spy, int i) {
            return QPair<int, int>(spy.at(i).at(1).toInt(), spy.at(i).at(2).toInt());
        };

        model.unarchive(idText(4));
        QCOMPARE(titles(model.rows()), (QStringList{"chat 5", "chat 2", "chat 1"}));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(span(removed, 0), qMakePair(1, 1));

        // No reload() here: the model follows the change of the archived set by itself. The rows
        // were 5, 2, 1, so 6 goes in at row 0, and then 4 and 3 at rows 2 to 3, counted after the
        // first insertion.
        state->chatLists()->setArchivedChatIDs(ids({1, 2, 3, 4, 5, 6}));
        QCOMPARE(titles(model.rows()),
                 (QStringList{"chat 6", "chat 5", "chat 4", "chat 3", "chat 2", "chat 1"}));
        QCOMPARE(inserted.size(), 2); // 6 before 5; 4 and 3 in one run
        QCOMPARE(span(inserted, 0), qMakePair(0, 0));
        QCOMPARE(span(inserted, 1), qMakePair(2, 3));

        // Of six rows only row 3 stays: rows 0 to 2 and rows 4 to 5 go as two removals, added to
        // the one from unarchive() above.
        model.setSearchText(QStringLiteral("chat 3"));
        QCOMPARE(titles(model.rows()), QStringList{"chat 3"});
        QCOMPARE(removed.size(), 3); // the rows before it, then the rows after it
        model.setSearchText({});
        QCOMPARE(model.count(), 6);
        QCOMPARE(reset.size(), 0);
    }

    // Typing, erasing and archive changes over matches scattered through the list: after
    // each step the rows are the page's list worked out afresh, reached without a reset.
    void archivedStepsMatchAFreshList()
    {
        // Every seventh title is empty; of the others, multiples of 3 are "trip" and the rest
        // "Plan", so that the matches for either word lie scattered.
        for (int n = 1; n <= 40; ++n) {
            const QString title = n % 7 == 0 ? QString()
                                  : n % 3    ? QStringLiteral("Plan %1").arg(n)
                                             : QStringLiteral("trip %1").arg(n);
            // Equal times among those archived from the start; the others join later.
            storeChat(n, title, n % 5 == 0 ? 1000 + n : (n * 10) % 130);
        }
        QSet<QUuid> archived;
        // The 32 chats that are not multiples of 5 have times that repeat every 13 numbers: chats
        // 1, 14 and 27 all get 10. Ties are where an update in place could drift from the sorted
        // list.
        for (int n = 1; n <= 40; ++n) {
            if (n % 5 != 0)
                archived.insert(uuid(n));
        }
        state->chatLists()->setArchivedChatIDs(archived);
        ArchivedChatsModel model;
        QAbstractItemModelTester tester(&model);
        model.reload();
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Read once, before the steps: archiving changes no title or time, so this stays the input
        // for each fresh list, and its order decides ties.
        const QList<RecentChat> stored = ChatDataService::shared().loadChatSummaries();
        // Compared by id because titles repeat: among the untitled chats, two rows in the wrong
        // order would go unnoticed.
        const auto idsOf = [](const QList<RecentChat> &chats) {
            QList<QUuid> out;
            for (const RecentChat &chat : chats)
                out.append(chat.id);
            return out;
        };
        // A failed QCOMPARE leaves only this lambda; the test is marked as failed and goes on with
        // the next step.
        const auto expectAFreshList = [&] {
            const QList<RecentChat> fresh = ArchivedChatsModel::archivedChats(
                stored, state->chatLists()->archivedChatIDs(), model.searchText());
            QCOMPARE(idsOf(model.rows()), idsOf(fresh));
            QCOMPARE(model.count(), int(fresh.size()));
            for (int row = 0; row < model.count(); ++row) {
                QCOMPARE(model.index(row).data(ArchivedChatsModel::TitleRole).toString(),
                         fresh.at(row).title);
            }
        };
        expectAFreshList();
        // The order of the searches matters: longer text narrows, shorter text widens, "PLAN 1" to
        // "plan 1" changes no row, "x" matches nothing and "" brings all rows back.
        for (const char *search :
             {"p", "pl", "PLAN 1", "plan 1", "plan", " ", "", "trip", "x", "", "1", "Plan 3"}) {
            model.setSearchText(QString::fromLatin1(search));
            expectAFreshList();
        }
        model.setSearchText(QStringLiteral("a"));
        // The set changes while a search hides part of it: of these ten, "a" shows the six "Plan"
        // chats 5, 10, 11, 13, 20 and 34. Clearing the search must then also bring in the trips
        // and the untitled chat 35.
        state->chatLists()->setArchivedChatIDs(ids({5, 10, 11, 12, 13, 20, 33, 34, 35, 36}));
        expectAFreshList();
        model.setSearchText({});
        expectAFreshList();
        state->chatLists()->setArchivedChatIDs(archived);
        expectAFreshList();
        QCOMPARE(reset.size(), 0);
    }

    // The archived list deletes as every other list does: the open chat is left only when the
    // store really lost it, so a delete that could not be saved keeps the chat screen as it is.
    void archivedDeleteOfTheOpenChatFollowsTheStore_data()
    {
        QTest::addColumn<bool>("saveFails");
        QTest::newRow("deleted") << false;
        QTest::newRow("the save fails") << true;
    }

    void archivedDeleteOfTheOpenChatFollowsTheStore()
    {
        QFETCH(bool, saveFails);
        storeChat(1, "open one", 100);
        state->chatLists()->setArchivedChatIDs(ids({1}));
        state->setSelectedChat(ChatDataService::shared().loadSession(uuid(1)));
        const QUuid trigger = state->newChatTrigger();
        ArchivedChatsModel model;
        model.reload();
        QCOMPARE(model.count(), 1);

        ObjectContext &context = PersistenceController::shared().viewContext();
        if (saveFails) {
            // An injector that answers true makes that step fail; here only the save, so the
            // delete gets as far as writing and then has to be undone.
            context.setFaultInjectorForTesting([](ObjectContext::FaultPoint p, StoreEntity) {
                return p == ObjectContext::FaultPoint::Save;
            });
        }
        model.deleteChat(idText(1));
        // Only deleteChat() is to meet the fault, not the checks that follow.
        context.setFaultInjectorForTesting({});
        // A failed save leaves the row, its archive mark and the open chat as they were.
        QCOMPARE(model.count(), saveFails ? 1 : 0);
        QCOMPARE(state->chatLists()->archivedChatIDs().contains(uuid(1)), saveFails);
        QCOMPARE(bool(state->selectedChat()), saveFails);
        // A changed trigger is what sends the chat screen to a new chat, so it must stay put when
        // the chat is still there.
        QCOMPARE(state->newChatTrigger() != trigger, !saveFails);
        // ... and says so, as the chat screen does.
        QCOMPARE(state->showAlert(), saveFails);
        if (saveFails) {
            QCOMPARE(state->alertTitle(), QStringLiteral("Couldn't Delete Chat"));
            QCOMPARE(state->alertMsg(),
                     QStringLiteral("This chat could not be deleted, so nothing changed."));
        }
    }

    void archivedPageAndArchiveAllReadNoConversation()
    {
        // A conversation that cannot be decoded is kept aside when it is read: none may be.
        const auto storeUnreadable = [](int n, const QString &title, qint64 created) {
            // Written as a raw row, because saveSession() takes a list of messages and offers no
            // way to store broken bytes.
            ObjectContext &context = PersistenceController::shared().viewContext();
            CDChatSession row = context.insert<CDChatSession>();
            row.setId(uuid(n));
            row.setTitle(title);
            row.setCreatedAt(at(created));
            row.setMessagesJSON(QByteArray("not a conversation"));
            PersistenceController::shared().save();
        };
        // Clears what earlier tests may have kept for the same ids, since the checks below take an
        // empty archive as proof that nothing was decoded.
        UnreadableChatArchive::discardAll();
        storeUnreadable(1, "first", 100);
        storeUnreadable(2, "second", 200);
        storeUnreadable(3, "third", 300);
        state->chatLists()->setArchivedChatIDs(ids({1}));

        ArchivedChatsModel model;
        QAbstractItemModelTester tester(&model);
        model.reload();
        QCOMPARE(titles(model.rows()), QStringList{"first"});
        QVERIFY(UnreadableChatArchive::keptFiles(uuid(1)).isEmpty());
        // From here on the recent chats change by id: nothing reads a conversation.
        state->chatLists()->loadRecentChats();
        QCOMPARE(recentTitles(), (QStringList{"third", "second"}));
        // The load of the recents above is left out of the count: both traces, the kept files and
        // the read counter, start from zero here.
        UnreadableChatArchive::discardAll();
        wholeStoreReads() = 0;

        // Archived while the page shows: read when it joins the set, in its place.
        state->archiveChat(uuid(3));
        QCOMPARE(titles(model.rows()), (QStringList{"third", "first"}));
        QCOMPARE(recentTitles(), QStringList{"second"});
        model.unarchive(idText(3));
        QCOMPARE(titles(model.rows()), QStringList{"first"});
        QCOMPARE(recentTitles(), (QStringList{"third", "second"}));
        state->chatLists()->setArchivedChatIDs(ids({1, 3}));
        QCOMPARE(titles(model.rows()), (QStringList{"third", "first"}));

        DataControlController controller;
        controller.perform(DataControlController::ArchiveAll);
        // The lists take the marks over only after the settings file has been written, so the set
        // is polled.
        QTRY_COMPARE(state->chatLists()->archivedChatIDs(), ids({1, 2, 3}));
        QCOMPARE(titles(model.rows()), (QStringList{"third", "second", "first"}));
        QCOMPARE(recentTitles(), QStringList{});
        model.deleteChat(idText(2));
        QCOMPARE(titles(model.rows()), (QStringList{"third", "first"}));
        QVERIFY(!ChatDataService::shared().loadSession(uuid(2)));
        // Two separate proofs: no load of the whole store through the state's service, and below,
        // no file kept aside by the decoding of a single chat.
        QCOMPARE(wholeStoreReads(), 0);
        for (int n : {1, 2, 3})
            QVERIFY(UnreadableChatArchive::keptFiles(uuid(n)).isEmpty());
    }

    // --- Links of the page "Miscellaneous" ----------------------------------------------------

    void reviewAndMoreAppsLinks()
    {
        // The base comes from the deployment settings, so the expected links hold for whichever
        // store host is configured.
        const QString base =
            DeploymentSettings::join(DeploymentSettings::current().storeBase, "app/id").toString();
        QCOMPARE(SupportLinks::reviewUrl("123").toString(), base + "123?action=write-review");
        QCOMPARE(SupportLinks::reviewUrl("").toString(), base + "?action=write-review");

        UrlCatcher catcher;
        ApplicationConfiguration config;
        // The source returns a copy of the local config, taken at each call, so later assignments
        // to config take effect without setting the source again.
        SettingsActions::shared().setConfigurationSourceForTesting([&] { return config; });
        config.identifier = "123";
        SettingsActions::shared().rateUs();
        // An empty text, two schemes that are not web links and a text with no scheme at all: none
        // may reach the catcher, which is why the list below has just two entries.
        for (const char *refused : {"", "file:///etc/passwd", "javascript:alert(1)", "notalink"}) {
            config.additionalResourcesURL = QString::fromLatin1(refused);
            SettingsActions::shared().moreApps();
        }
        config.additionalResourcesURL = "https://example.com/apps";
        SettingsActions::shared().moreApps();
        QCOMPARE(catcher.opened, (QList<QUrl>{QUrl(base + "123?action=write-review"),
                                              QUrl("https://example.com/apps")}));
    }

    void supportMail_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("expected");
        // The part after the name is the same in each row. Line breaks become %0A, while the slash
        // and the round brackets of the system name stay as they are.
        const QByteArray rest = "%20-%20Version:%201.2%20-%20OS:%20Debian%20GNU/Linux%2012%20"
                                "(bookworm)%5D&body=Hello%20Support%20Team,%0A%0APlease%20"
                                "describe%20your%20issue%20here:%0A";
        QTest::newRow("plain") << "help@example.com"
                               << "Lanternfox"
                               << "mailto:help@example.com?subject=%5BLanternfox" + rest;
        QTest::newRow("name with & and =") << "help@example.com"
                                           << "A&B=C"
                                           << "mailto:help@example.com?subject=%5BA%26B%3DC" + rest;
        // An unencoded ? would end the address and start the query early.
        QTest::newRow("address with ?")
            << "help?x@example.com"
            << "Lanternfox"
            << "mailto:help%3Fx@example.com?subject=%5BLanternfox" + rest;
        QTest::newRow("no address") << ""
                                    << "Lanternfox"
                                    << "mailto:?subject=%5BLanternfox" + rest;
    }

    void supportMail()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QFETCH(QByteArray, expected);
        const QString body = "Hello Support Team,\n\nPlease describe your issue here:\n";
        const QUrl url = SupportLinks::mailUrl(
            address, SupportLinks::supportSubject(name, "1.2", "Debian GNU/Linux 12 (bookworm)"),
            body);
        // The bytes pin the encoding; the decoded subject then shows that it is read back whole,
        // so A&B=C does not split off a further query item.
        QCOMPARE(url.toEncoded(), expected);
        QCOMPARE(QUrlQuery(url).queryItemValue("subject", QUrl::FullyDecoded),
                 "[" + name + " - Version: 1.2 - OS: Debian GNU/Linux 12 (bookworm)]");
    }

    void supportMailFollowsTheInterfaceLanguage()
    {
        UrlCatcher catcher;
        ApplicationConfiguration config;
        config.supportContactEmail = "support@example.com";
        SettingsActions::shared().setConfigurationSourceForTesting([&] { return config; });
        // The language is switched only around the call: the link is built in it at once, and the
        // checks read the finished link.
        LanguageHandler::shared().setLanguage("de");
        SettingsActions::shared().helpAndSupport();
        LanguageHandler::shared().setLanguage("en");
        QCOMPARE(catcher.opened.size(), 1);
        const QUrlQuery query(catcher.opened.first());
        QVERIFY(query.queryItemValue("subject", QUrl::FullyDecoded).contains(" - Version: "));
        QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded),
                 QStringLiteral("Hallo Support-Team,\n\nBitte beschreibe dein Anliegen hier:\n"));
    }

    // --- All-chats export ---------------------------------------------------------------------

    void exportTextLayout()
    {
        // The stamp comes from the function under test, so this test is about the layout only;
        // mediumDateInEnglishUS() pins the wording of a date.
        const QString stamp = AllChatsExport::mediumDate(at(0), fixedDate());
        QVERIFY(stamp.contains("2024"));
        // With no chats the text is the three header lines alone, with no separator.
        QCOMPARE(AllChatsExport::buildStructuredChatText({}, fixedDate()),
                 "Mirelo CHAT EXPORT\nExported At: " + stamp + "\nTotal Chats: 0\n");

        RecentChat first = chat(1, "", 0);
        first.projectID = QUuid("{a1b2c3d4-0000-4000-8000-00000000abcd}");
        ChatMessage empty = message(ChatMessage::MessageRole::user, "");
        empty.id = uuid(11);
        ChatMessage multi = message(ChatMessage::MessageRole::assistant, "one\ntwo\nthree", true);
        multi.id = uuid(12);
        // Nothing in the expected text stands for the attachment: the export leaves attachments
        // out.
        multi.attachments.append(ChatAttachment{});
        first.messages = {empty, multi};
        // Two spaces are a title of their own and are written as they are; only the empty title
        // becomes "Untitled Chat".
        const RecentChat second = chat(2, "  ", 60);

        const QString expected =
            QStringList{
                "Mirelo CHAT EXPORT",
                "Exported At: " + stamp,
                "Total Chats: 2",
                "",
                QString(60, '='),
                "CHAT 1",
                "ID: " + idText(1),
                "Title: Untitled Chat",
                "Created At: " + stamp,
                "Project ID: A1B2C3D4-0000-4000-8000-00000000ABCD",
                "Messages: 2",
                QString(60, '-'),
                "[1] USER",
                "ID: " + idText(11),
                "Streaming: false",
                "Content:",
                "(empty)",
                QString(60, '-'),
                "[2] ASSISTANT",
                "ID: " + idText(12),
                "Streaming: true",
                "Content:",
                "one\ntwo\nthree",
                QString(60, '-'),
                "",
                QString(60, '='),
                "CHAT 2",
                "ID: " + idText(2),
                "Title:   ",
                "Created At: " + AllChatsExport::mediumDate(at(60), fixedDate()),
                "Project ID: None",
                "Messages: 0",
                QString(60, '-'),
                "",
            }
                .join('\n');
        // A dashed line follows the chat's header and each message, so a chat without messages
        // ends on the header's own. The last, empty entry of the expected list gives the final
        // line break.
        QCOMPARE(AllChatsExport::buildStructuredChatText({first, second}, fixedDate()), expected);
    }

    void mediumDateInEnglishUS()
    {
        // ICU's medium styles; the space before the day period may be a narrow one.
        QString text = AllChatsExport::mediumDate(at(0), fixedDate());
        text.replace(QChar(0x202F), ' ');
        QCOMPARE(text, QStringLiteral("May 17, 2024, 10:00:00 AM"));
    }

    void exportWritesEveryChatOldestFirstAndReplacesTheFile()
    {
        storeChat(1, "older", 0, {message(ChatMessage::MessageRole::user, "hi")});
        storeChat(2, "newer", 500);
        const QString path = files.filePath("all.txt");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Longer than the new export, so a file written over without being cut would still show
        // x's at its end.
        old.write(QByteArray(10000, 'x'));
        old.close();
        saveDialog->answer = path;

        DataControlController controller;
        controller.setExportDateSource(fixedDate);
        QSignalSpy finished(&controller, &DataControlController::exportFinished);
        controller.exportAllChats();
        QCOMPARE(saveDialog->suggestedNames, QStringList{"all-chats-export.txt"});
        QCOMPARE(saveDialog->extensions, QList<QStringList>{QStringList{"txt"}});
        // The loader is up as soon as the call returns; exportFinished comes later, from the event
        // loop, and the loader is gone by then.
        QVERIFY(state->showAppLoader());
        QVERIFY(finished.wait());
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(!state->showAppLoader());
        QCOMPARE(controller.exportedFileURL(), QUrl::fromLocalFile(path));

        const QString text = readFile(path);
        QVERIFY(!text.contains("xxxx"));
        QVERIFY(text.indexOf("Title: older") < text.indexOf("Title: newer"));
        QVERIFY(text.contains("CHAT 1\nID: " + idText(1)));
        // The text ends after one line break: the empty line between chats is not put after the
        // last one.
        QVERIFY(text.endsWith(QString(60, QLatin1Char('-')) + "\n") && !text.endsWith("\n\n"));

        // Only the controller's note of the file goes; the user's file stays.
        controller.clearExportedFile();
        QVERIFY(controller.exportedFileURL().isEmpty());
        QVERIFY(QFile::exists(path));
    }

    // The export is written chat by chat off the main thread; the file holds the same bytes
    // as the whole text built at once (turn ids are made anew at each read, so they are
    // compared apart).
    void exportIsTheWholeTextWrittenChatByChat()
    {
        const QUuid project = ProjectDataService::shared().createProject(QStringLiteral("P"));
        storeChat(1, "first", 0,
                  {message(ChatMessage::MessageRole::user, "hi\nthere"),
                   message(ChatMessage::MessageRole::assistant, "", true)},
                  project);
        storeChat(2, "same instant", 0,
                  {message(ChatMessage::MessageRole::user, "Grüße ✓ 🙂")});
        storeChat(3, "", 90);
        // Thirty chats with texts of 500 to 1950 letters, so that the export is handed over in
        // many pieces.
        for (int n = 10; n < 40; ++n)
            storeChat(n, "chat " + QString::number(n), 100 + n,
                      {message(ChatMessage::MessageRole::user, QString(n * 50, 'q')),
                       message(ChatMessage::MessageRole::assistant, "answer")});
        const QString path = files.filePath("stream.txt");
        saveDialog->answer = path;

        DataControlController controller;
        controller.setExportDateSource(fixedDate);
        QSignalSpy finished(&controller, &DataControlController::exportFinished);
        controller.exportAllChats();
        QVERIFY(controller.isExporting());
        controller.exportAllChats(); // a second one waits for nothing: it is not started
        QVERIFY(finished.wait());
        QCOMPARE(finished.size(), 1);
        QVERIFY(finished.first().first().toBool());
        QVERIFY(!controller.isExporting());
        QVERIFY(!state->showAppLoader());

        // Matches the 36-character id under a USER or ASSISTANT line only; a chat's own ID follows
        // its CHAT line and is still compared.
        const QRegularExpression turnId(
            QStringLiteral("(\\] (?:USER|ASSISTANT)\\nID: )[0-9A-F-]{36}"));
        QString expected = AllChatsExport::buildStructuredChatText(
            AllChatsExport::oldestFirst(ChatDataService::shared().loadAllSessions()), fixedDate());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QString written = QString::fromUtf8(bytes);
        // Sizes can be compared before the ids are masked, as each id takes 36 bytes whatever its
        // value. The umlauts and the emoji make bytes and characters differ in number, so a wrong
        // encoding shows here.
        QCOMPARE(bytes.size(), expected.toUtf8().size());
        written.replace(turnId, QStringLiteral("\\1<turn>"));
        expected.replace(turnId, QStringLiteral("\\1<turn>"));
        QCOMPARE(written, expected);
        // Both were created at 0, so the order of equal times is pinned as well.
        QVERIFY(written.indexOf("Title: first") < written.indexOf("Title: same instant"));
    }

    void exportWhoseWriteFailsMidwayLeavesTheOldFile()
    {
        // Refuses the third piece, as a full disk would.
        struct FailingMidway : FileWriter {
            // Runs the standard writer but puts a counting sink between it and the producer. The
            // first two pieces go through; from the third on the sink answers false without
            // writing, and the producer's result carries the failure back to the writer.
            bool writeFileInPieces(const QString &path, const Producer &produce,
                                   QString &error) override
            {
                return FileWriter::writeFileInPieces(
                    path,
                    [&](const PieceSink &write) {
                        // Declared inside the lambda, so the count starts anew each time the text
                        // is produced.
                        int pieces = 0;
                        return produce(
                            [&](const QByteArray &piece) { return ++pieces < 3 && write(piece); });
                    },
                    error);
            }
        };
        // Enough chats to be sure of a third piece, since the text goes out chat by chat.
        for (int n = 1; n <= 4; ++n)
            storeChat(n, "chat", n * 10, {message(ChatMessage::MessageRole::user, "x")});
        const QString path = files.filePath("kept.txt");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the old export");
        old.close();
        saveDialog->answer = path;
        DataControlController controller;
        controller.setFileWriter(std::make_shared<FailingMidway>());
        QSignalSpy finished(&controller, &DataControlController::exportFinished);
        controller.exportAllChats();
        QVERIFY(finished.wait());
        QCOMPARE(finished.first().first().toBool(), false);
        // The old bytes are still there although two pieces had been accepted, so new content must
        // not replace the file before it is complete.
        QCOMPARE(readFile(path), QStringLiteral("the old export"));
        QVERIFY(state->showAlert());
        QCOMPARE(state->alertTitle(), QStringLiteral("Export Failed"));
        QVERIFY(!controller.hasExportedFile());
        QVERIFY(!state->showAppLoader());
    }

    void exportOutlivesItsPage_data()
    {
        QTest::addColumn<bool>("saves");
        QTest::addColumn<bool>("reads");
        QTest::newRow("written on a worker") << true << true;
        // Changes the store cannot write are exported with the rest, from the main context.
        QTest::newRow("changes not saved") << false << true;
        // Nothing can be read: the failure is told from the loop.
        QTest::newRow("chats unreadable") << false << false;
    }

    // The page may go before the export ends: the loader goes all the same, and the outcome
    // is told.
    void exportOutlivesItsPage()
    {
        QFETCH(bool, saves);
        QFETCH(bool, reads);
        storeChat(1, "kept", 0, {message(ChatMessage::MessageRole::user, "hi")});
        const QString path = files.filePath(reads ? "later.txt" : "never.txt");
        saveDialog->answer = path;
        ObjectContext &context = PersistenceController::shared().viewContext();
        // The unsaved chat stays in the shared context after its failed save; unless discarded, a
        // later save would write it. The guard sees to this also when a check fails midway.
        const auto restore = qScopeGuard([&context] {
            context.setFaultInjectorForTesting({});
            context.discardChanges();
        });
        if (!saves) {
            context.setFaultInjectorForTesting([](ObjectContext::FaultPoint p, StoreEntity) {
                return p == ObjectContext::FaultPoint::Save;
            });
            // The save has to fail here: the chat then exists only as a change in the context,
            // which is the case this row is about.
            QVERIFY(!ChatDataService::shared().saveSession(
                uuid(2), "pending", {message(ChatMessage::MessageRole::user, "unsaved")}, at(1),
                std::nullopt));
        }
        // Replaces the injector above and fails at every fault point, not just the save.
        if (!reads)
            context.setFaultInjectorForTesting(
                [](ObjectContext::FaultPoint, StoreEntity) { return true; });
        {
            // The inner block ends the controller's life while the loader is still up, before the
            // event loop has run again.
            DataControlController controller;
            controller.exportAllChats();
            QVERIFY(state->showAppLoader());
        }
        QTRY_VERIFY(!state->showAppLoader());
        if (reads) {
            const QString text = readFile(path);
            // Comparing with != saves means that the pending chat is in the file exactly when it
            // could not be saved. In the first row it was not made at all, so it must be absent.
            QVERIFY2(text.contains("Title: kept") && text.contains("Title: pending") != saves &&
                         text.contains("unsaved") != saves,
                     qPrintable(text));
            QVERIFY(!state->showAlert());
        } else {
            QVERIFY(!QFile::exists(path));
            QVERIFY(state->showAlert());
            QCOMPARE(state->alertTitle(), QStringLiteral("Export Failed"));
            QCOMPARE(state->alertMsg(), QStringLiteral("Your chats could not be read, so no file "
                                                       "was written. Please try again."));
        }
    }

    void exportOfAnEmptyStoreAndACancelledDialog()
    {
        DataControlController controller;
        controller.setExportDateSource(fixedDate);
        controller.exportAllChats(); // dismissed
        QVERIFY(!state->showAppLoader());
        // Gives a wrongly started export the chance to finish before its absence is checked.
        TestSupport::processPendingEvents();
        QVERIFY(!controller.hasExportedFile());

        saveDialog->answer = files.filePath("empty.txt");
        QSignalSpy finished(&controller, &DataControlController::exportFinished);
        controller.exportAllChats();
        QVERIFY(finished.wait());
        // Three line breaks are the three header lines: an empty store gives a file, not a
        // refusal.
        QCOMPARE(readFile(files.filePath("empty.txt")).count('\n'), 3);
    }

    void aFailedWriteIsAnErrorNotASuccess()
    {
        QFile blocker(files.filePath("plainfile"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A path below a regular file cannot be created whoever runs the test, unlike one in a
        // folder without write permission.
        saveDialog->answer = files.filePath("plainfile/export.txt");
        DataControlController controller;
        QSignalSpy finished(&controller, &DataControlController::exportFinished);
        controller.exportAllChats();
        QVERIFY(finished.wait());
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(!state->showAppLoader());
        QVERIFY(!controller.hasExportedFile());
        QVERIFY(state->showAlert());
        QCOMPARE(state->alertTitle(), QStringLiteral("Export Failed"));
        QVERIFY(!state->alertMsg().isEmpty());
    }

    // --- Data control on the store --------------------------------------------------------------

    void archiveAllArchivesEveryStoredChat()
    {
        DataControlController controller;
        QSignalSpy recents(state.get(), &MainViewModel::recentChatsChanged);
        UserDefaults &suite = *UserDefaults::settingsSuiteIfAvailable();
        controller.perform(DataControlController::ArchiveAll); // nothing stored
        QTRY_VERIFY(suite.contains(ChatLists::archivedChatIDsKey));
        // Told after the archive's own wait for the file: the lists have taken the marks.
        bool written = false;
        suite.whenWritten(state.get(), [&written](bool) { written = true; });
        QTRY_VERIFY(written);
        QCOMPARE(recents.size(), 0); // no chat left the list: it is not read again

        storeChat(1, "a", 0);
        storeChat(2, "b", 10);
        // Chat 1 is marked already, and chat 2 is pinned and open: the action must add to the
        // marks, unpin, and close the open chat.
        state->chatLists()->setArchivedChatIDs(ids({1}));
        state->chatLists()->setPinnedChatIDs(ids({2}));
        state->chatLists()->loadRecentChats();
        state->setSelectedChat(ChatDataService::shared().loadSession(uuid(2)));
        const QUuid trigger = state->newChatTrigger();
        // The way a confirmation takes: an action is set as pending, and confirm() starts it and
        // clears it at once, though the marks change later.
        controller.setPendingAction(DataControlController::ArchiveAll);
        controller.confirm();
        QCOMPARE(controller.pendingAction(), DataControlController::NoAction);
        QTRY_COMPARE(state->chatLists()->archivedChatIDs(), ids({1, 2}));
        QVERIFY(state->chatLists()->pinnedChatIDs().isEmpty());
        QVERIFY(state->chatLists()->recentChats().isEmpty());
        QVERIFY(!state->selectedChat());
        QVERIFY(state->newChatTrigger() != trigger);
    }

    // The ids are read apart from the main thread's changes: a chat not yet in the file is
    // written first, and archived with the others.
    void archiveAllTakesAChatNotYetWritten()
    {
        storeChat(1, "written", 0);
        ObjectContext &context = PersistenceController::shared().viewContext();
        // Inserted without a save(), so the row is in the main context but not yet in the file.
        CDChatSession row = context.insert<CDChatSession>();
        row.setId(uuid(2));
        row.setTitle(QStringLiteral("pending"));
        row.setCreatedAt(at(10));
        DataControlController controller;
        controller.perform(DataControlController::ArchiveAll);
        QTRY_COMPARE(state->chatLists()->archivedChatIDs(), ids({1, 2}));
        QCOMPARE(ChatDataService::shared().loadChatSummaries().size(), 2);
    }

    void unpinAllEmptiesOnlyThePinnedSet()
    {
        storeChat(1, "a", 0);
        // 5 has no chat and 7 is only archived: the pinned set is emptied whole, and the other set
        // is not touched.
        state->chatLists()->setPinnedChatIDs(ids({1, 5}));
        state->chatLists()->setArchivedChatIDs(ids({7}));
        DataControlController controller;
        controller.setPendingAction(DataControlController::UnpinAll);
        controller.cancel();
        QCOMPARE(state->chatLists()->pinnedChatIDs().size(), 2);
        QSignalSpy recents(state.get(), &MainViewModel::recentChatsChanged);
        controller.setPendingAction(DataControlController::UnpinAll);
        controller.confirm();
        QTRY_VERIFY(state->chatLists()->pinnedChatIDs().isEmpty());
        QCOMPARE(state->chatLists()->archivedChatIDs(), ids({7}));
        // One signal for the whole action, with none from the cancelled one before.
        QCOMPARE(recents.size(), 1);
        QVERIFY(UserDefaults::settingsSuiteIfAvailable()
                    ->value(ChatLists::pinnedChatIDsKey)
                    .toStringList()
                    .isEmpty());
    }

    void deleteAllEmptiesStoreAndState()
    {
        DataControlController controller;
        const QUuid firstTrigger = state->newChatTrigger();
        QVERIFY(controller.deleteAllChats()); // nothing stored: still resets the state
        QVERIFY(state->newChatTrigger() != firstTrigger);

        const QUuid project = ProjectDataService::shared().createProject(QStringLiteral("P"));
        storeChat(1, "a", 0, {}, project);
        storeChat(2, "b", 10);
        state->chatLists()->setPinnedChatIDs(ids({1}));
        state->chatLists()->setArchivedChatIDs(ids({2}));
        state->chatLists()->loadRecentChats();
        state->setSelectedChat(ChatDataService::shared().loadSession(uuid(1)));
        const QUuid trigger = state->newChatTrigger();
        controller.setPendingAction(DataControlController::DeleteAll);
        controller.confirm();
        QVERIFY(ChatDataService::shared().loadAllSessions().isEmpty());
        QVERIFY(state->chatLists()->pinnedChatIDs().isEmpty());
        QVERIFY(state->chatLists()->archivedChatIDs().isEmpty());
        QVERIFY(!state->selectedChat());
        QVERIFY(state->newChatTrigger() != trigger);
        QVERIFY(state->chatLists()->recentChats().isEmpty());
        // The remembered chat must go too, as it would name a chat no longer stored.
        QCOMPARE(state->preferences()->lastOpenedChatID(), QString());
        // Only chats are deleted; the project that held chat 1 stays.
        QCOMPARE(ProjectDataService::shared().loadAllProjects().size(), 1);
    }

    void deleteAllWhoseFetchFailsChangesNothing()
    {
        storeChat(1, "a", 0);
        storeChat(2, "b", 10);
        state->chatLists()->setPinnedChatIDs(ids({1}));
        state->chatLists()->setArchivedChatIDs(ids({2}));
        state->chatLists()->loadRecentChats();
        state->setSelectedChat(ChatDataService::shared().loadSession(uuid(1)));
        const QUuid trigger = state->newChatTrigger();
        // Delete All has to look up the chats first. With that fetch failing it must stop before
        // it touches the marks, the selection or the trigger.
        PersistenceController::shared().viewContext().setFaultInjectorForTesting(
            [](ObjectContext::FaultPoint point, StoreEntity entity) {
                return point == ObjectContext::FaultPoint::Fetch &&
                       entity == StoreEntity::ChatSession;
            });
        DataControlController controller;
        QVERIFY(!controller.deleteAllChats());
        // Taken out before the checks, which fetch chats themselves.
        PersistenceController::shared().viewContext().setFaultInjectorForTesting({});
        QCOMPARE(ChatDataService::shared().loadAllSessions().size(), 2);
        QCOMPARE(state->chatLists()->pinnedChatIDs(), ids({1}));
        QCOMPARE(state->chatLists()->archivedChatIDs(), ids({2}));
        QCOMPARE(state->selectedChat()->id, uuid(1));
        QCOMPARE(state->newChatTrigger(), trigger);
        QVERIFY(state->showAlert());
        QCOMPARE(state->alertTitle(), QStringLiteral("Couldn't Delete Chats"));
    }

    void bulkActionsOnAFullDiskChangeNothing_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Delete All")
            << int(DataControlController::DeleteAll) << "Couldn't Delete Chats"
            << "The save was made to fail.";
        // The store refuses Delete All, so its reason above is the store's; this action and the
        // next fail on the settings file and give the disk as the reason.
        QTest::newRow("Archive All")
            << int(DataControlController::ArchiveAll) << "Couldn't Archive Chats"
            << "the disk may be full or read-only";
        QTest::newRow("Unpin All") << int(DataControlController::UnpinAll) << "Couldn't Unpin Chats"
                                   << "the disk may be full or read-only";
    }

    void bulkActionsOnAFullDiskChangeNothing()
    {
        QFETCH(int, action);
        QFETCH(QString, title);
        QFETCH(QString, reason);
        auto disk = std::make_shared<FillableWriter>();
        // The writer reaches only settings domains opened after it is set, so the state from
        // init() is replaced. freshState() finishes before the old object is destroyed, and by
        // then the shared pointer is on the new one.
        state = freshState(disk);
        storeChat(1, "a", 0);
        storeChat(2, "b", 10);
        storeChat(3, "c", 20);
        // Chat 3's conversation is unreadable: reading it keeps its bytes aside.
        ObjectContext &context = PersistenceController::shared().viewContext();
        context.fetch<CDChatSession>(FetchRequest::idEquals(uuid(3)))
            ->first()
            .setMessagesJSON(QByteArray("[{broken"));
        QVERIFY(PersistenceController::shared().save());
        QCOMPARE(ChatDataService::shared().loadAllSessions().size(), 3);
        // Loading the chats has made this copy. A refused Delete All must not discard it, since
        // the chat is still there.
        const QStringList kept = UnreadableChatArchive::keptFiles(uuid(3));
        QCOMPARE(kept.size(), 1);
        state->chatLists()->setPinnedChatIDs(ids({1}));
        state->chatLists()->setArchivedChatIDs(ids({2}));
        state->chatLists()->saveChatFlags();
        state->chatLists()->loadRecentChats();
        state->setSelectedChat(ChatDataService::shared().loadSession(uuid(1)));
        const QUuid trigger = state->newChatTrigger();
        const QList<RecentChat> listed = state->chatLists()->recentChats();

        // The disk is full: neither the store nor the settings file can be written.
        UserDefaults::flushAll();
        // Set only after the flush above: the old marks have to be in the file before the disk
        // fills, or the last checks would find none to compare.
        disk->full = true;
        context.setFaultInjectorForTesting([](ObjectContext::FaultPoint point, StoreEntity) {
            return point == ObjectContext::FaultPoint::Save;
        });
        DataControlController controller;
        controller.setPendingAction(DataControlController::Action(action));
        controller.confirm();
        // Polled because the settings write answers later, from the event loop. The alert marks
        // the end of the action, so the checks below see its outcome.
        QTRY_VERIFY(state->showAlert());
        QCOMPARE(state->alertTitle(), title);
        QVERIFY2(state->alertMsg().contains(reason), qPrintable(state->alertMsg()));
        // In the user's words: the settings file is named in the log only.
        QVERIFY2(!state->alertMsg().contains(
                     QFileInfo(UserDefaults::settingsSuite().filePath()).fileName()),
                 qPrintable(state->alertMsg()));
        QCOMPARE(state->chatLists()->pinnedChatIDs(), ids({1}));
        QCOMPARE(state->chatLists()->archivedChatIDs(), ids({2}));
        QCOMPARE(state->selectedChat()->id, uuid(1));
        QCOMPARE(state->newChatTrigger(), trigger);
        QCOMPARE(state->chatLists()->recentChats().size(), listed.size());
        QCOMPARE(UnreadableChatArchive::keptFiles(uuid(3)), kept);

        // Room again: nothing of the refused action goes out later, in the store or the
        // settings, and a restart finds everything as it was.
        disk->full = false;
        // With both faults gone, a change that had only been postponed would go out with the
        // writes below.
        context.setFaultInjectorForTesting({});
        QVERIFY(PersistenceController::shared().save());
        state->chatLists()->saveChatFlags();
        UserDefaults::flushAll();
        QCOMPARE(ChatDataService::shared().loadAllSessions().size(), 3);
        // Drops the loaded settings, so the values below come from the file, as after a restart.
        UserDefaults::resetForTesting();
        UserDefaults *settings = UserDefaults::settingsSuiteIfAvailable();
        QVERIFY(settings);
        QCOMPARE(settings->value(ChatLists::pinnedChatIDsKey).toStringList().size(), 1);
        QCOMPARE(settings->value(ChatLists::archivedChatIDsKey).toStringList().size(), 1);
    }

    // A kill between Delete All's commit and the write of its marks leaves the marks of chats
    // the store no longer holds: the next start drops them and keeps those of stored chats.
    // The settings are written only when a mark was dropped, and never after a failed read.
    void marksOfChatsGoneAreDroppedAtTheNextStart_data()
    {
        QTest::addColumn<int>("gone"); // marked chats the store lacks
        QTest::addColumn<bool>("readable");
        QTest::newRow("chats gone") << 40 << true;
        QTest::newRow("every chat stored") << 0 << true;
        QTest::newRow("store unreadable") << 40 << false;
    }

    void marksOfChatsGoneAreDroppedAtTheNextStart()
    {
        QFETCH(int, gone);
        QFETCH(bool, readable);
        storeChat(1, "pinned", 0);
        storeChat(2, "archived", 10);
        QSet<QUuid> pinned = ids({1});
        QSet<QUuid> archived = ids({2});
        // The missing chats are split over both sets: 40 gives ids 100 to 119 pinned and 200 to
        // 219 archived, so 21 marks in each set with the stored chat.
        for (int n = 100; n < 100 + gone / 2; ++n) {
            pinned.insert(uuid(n));
            archived.insert(uuid(n + 100));
        }
        state->chatLists()->setPinnedChatIDs(pinned);
        state->chatLists()->setArchivedChatIDs(archived);
        state->chatLists()->saveChatFlags();
        UserDefaults::flushAll();
        // The old state goes before the fault is set and the spy is attached, so only the new
        // start is measured.
        MainViewModel::setShared(nullptr);
        state.reset();
        if (!readable)
            PersistenceController::shared().viewContext().setFaultInjectorForTesting(
                [](ObjectContext::FaultPoint point, StoreEntity entity) {
                    return point == ObjectContext::FaultPoint::Fetch &&
                           entity == StoreEntity::ChatSession;
                });
        UserDefaults *settings = UserDefaults::settingsSuiteIfAvailable();
        QVERIFY(settings);
        // Attached before the new state is made, since the marks are dropped while it is being
        // constructed.
        QSignalSpy writes(settings, &UserDefaults::valueChanged);

        MainViewModel::Services services = MainViewModel::Services::standard();
        services.standardDomain = &UserDefaults::standard();
        state = std::make_unique<MainViewModel>(services);
        MainViewModel::setShared(state.get());
        // Marks are dropped only on certain knowledge: when the store cannot be read, finding no
        // chats does not mean that they are gone, so all 21 marks in each set stay.
        const bool dropped = readable && gone > 0;
        QCOMPARE(state->chatLists()->pinnedChatIDs(), dropped ? ids({1}) : pinned);
        QCOMPARE(state->chatLists()->archivedChatIDs(), dropped ? ids({2}) : archived);
        // Chat 1 only, as chat 2 is archived; none when the chats cannot be read.
        QCOMPARE(state->chatLists()->recentChats().size(), readable ? 1 : 0);
        // Other settings may change at a start, so just the two mark keys are looked for among the
        // signals.
        const bool marksWritten = std::any_of(writes.cbegin(), writes.cend(), [](const auto &w) {
            return w.at(0) == ChatLists::pinnedChatIDsKey ||
                   w.at(0) == ChatLists::archivedChatIDsKey;
        });
        QCOMPARE(marksWritten, dropped);
        UserDefaults::flushAll();
        UserDefaults::resetForTesting();
        settings = UserDefaults::settingsSuiteIfAvailable();
        QVERIFY(settings);
        QCOMPARE(settings->value(ChatLists::pinnedChatIDsKey).toStringList().size(),
                 dropped ? 1 : pinned.size());
        QCOMPARE(settings->value(ChatLists::archivedChatIDsKey).toStringList().size(),
                 dropped ? 1 : archived.size());
        // The counts above could hold with the wrong id left; here the survivor is named.
        if (dropped) {
            QCOMPARE(settings->value(ChatLists::pinnedChatIDsKey).toStringList(),
                     QStringList{idText(1)});
            QCOMPARE(settings->value(ChatLists::archivedChatIDsKey).toStringList(),
                     QStringList{idText(2)});
        }
    }

    void bulkMarksAreWrittenWithoutWaitingForTheFile_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("fails");
        QTest::newRow("Archive All") << int(DataControlController::ArchiveAll) << false;
        QTest::newRow("Unpin All") << int(DataControlController::UnpinAll) << false;
        QTest::newRow("Archive All, full disk") << int(DataControlController::ArchiveAll) << true;
        QTest::newRow("Unpin All, full disk") << int(DataControlController::UnpinAll) << true;
    }

    void bulkMarksAreWrittenWithoutWaitingForTheFile()
    {
        QFETCH(int, action);
        QFETCH(bool, fails);
        auto disk = std::make_shared<FillableWriter>();
        state = freshState(disk);
        storeChat(1, "a", 0);
        storeChat(2, "b", 10);
        state->chatLists()->setPinnedChatIDs(ids({1}));
        state->chatLists()->saveChatFlags();
        state->chatLists()->loadRecentChats();
        UserDefaults::flushAll();

        // The settings file's write hangs on the writing thread: the action still returns,
        // and nothing shows as done before the marks are in the file.
        disk->full = fails;
        // full is set before the hold, so the held write meets the right answer when it is let go.
        disk->hold();
        // Without this, a check that failed during the hold would leave the writing thread
        // waiting. The second release() on the normal path does no harm, as it only clears the
        // flag again.
        const auto releaseDisk = qScopeGuard([&disk] { disk->release(); }); // even on failure
        DataControlController controller;
        controller.setPendingAction(DataControlController::Action(action));
        controller.confirm();
        // Gives an outcome told too early the chance to show before the marks are checked.
        QCoreApplication::processEvents();
        QCOMPARE(state->chatLists()->pinnedChatIDs(), ids({1}));
        QVERIFY(state->chatLists()->archivedChatIDs().isEmpty());
        QVERIFY(!state->showAlert());
        disk->release();
        QVERIFY(!state->showAlert()); // told from the event loop

        if (fails) {
            QTRY_VERIFY(state->showAlert());
            QVERIFY2(state->alertMsg().contains("the disk may be full or read-only"),
                     qPrintable(state->alertMsg()));
            // The write failed, so the lists keep their old marks, the ones still in the file.
            QCOMPARE(state->chatLists()->pinnedChatIDs(), ids({1}));
            QVERIFY(state->chatLists()->archivedChatIDs().isEmpty());
        } else {
            QTRY_VERIFY(state->chatLists()->pinnedChatIDs().isEmpty());
            QVERIFY(!state->showAlert());
            // Archive All marks both chats and unpins chat 1; Unpin All leaves the archived set
            // empty.
            QCOMPARE(state->chatLists()->archivedChatIDs().size(),
                     action == DataControlController::ArchiveAll ? 2 : 0);
        }
        // What the settings say is what the lists show, and it is what is in the file.
        UserDefaults::flushAll();
        UserDefaults::resetForTesting();
        UserDefaults *settings = UserDefaults::settingsSuiteIfAvailable();
        QVERIFY(settings);
        // Compared with the lists rather than with fixed numbers, so the same check serves both
        // outcomes: 0 pinned after a success, 1 after a full disk.
        QCOMPARE(settings->value(ChatLists::pinnedChatIDsKey).toStringList().size(),
                 state->chatLists()->pinnedChatIDs().size());
        QCOMPARE(settings->value(ChatLists::archivedChatIDsKey).toStringList().size(),
                 state->chatLists()->archivedChatIDs().size());
    }
};

LANTERNFOX_TEST_MAIN(TestSettingsLogic)
#include "tst_SettingsLogic.moc"
