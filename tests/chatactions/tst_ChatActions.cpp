/*
 * Runs rename, pin, archive, export and remove on stored chats and checks the outcome in both the
 * store and the application state. A test saves a chat through the shared ChatDataService or makes
 * up an id that has none, calls ChatActions, then reads back the session, the chat lists and the
 * alert. The store, its context and the save dialog service are shared objects, so what a test
 * installs in them must be taken out again before the next one runs.
 */
#include "ScriptedSaveDialog.h"
#include "StoredAppState.h"
#include "StoredChats.h"
#include "TestEnvironment.h"
#include "chatactions/ChatActions.h"
#include "platform/SaveDialogService.h"
#include "shell/ChatLists.h"
#include "store/ChatDataService.h"
#include "store/ObjectContext.h"
#include "store/PersistenceController.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>

// The actions on one stored chat, on the real store and the real application state; the
// screens' tests click them through their menus.
class TestChatActions : public QObject {
    Q_OBJECT

    TestSupport::StoredAppState app;

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        app.begin();
    }

    // Qt Test calls this even when a check has failed and left the test early, so a scripted
    // dialog installed by one test never serves the next.
    void cleanup()
    {
        app.end();
        SaveDialogService::setShared(nullptr);
    }

    // A chat gone from the store: rename changes nothing and an export reports a failure
    // instead of writing an empty file.
    void actionsOnAChatGoneFromTheStore()
    {
        auto dialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        QTemporaryDir folder;
        dialog->folder = folder.path();
        SaveDialogService::setShared(dialog);
        ChatActions actions;
        // A fresh random id that nothing was saved under. The empty session list checked below
        // also shows that rename does not create the chat it fails to find.
        const QUuid gone = QUuid::createUuid();
        QVERIFY(!actions.rename(gone, "Anything"));
        QVERIFY(ChatDataService::shared().loadAllSessions().isEmpty());
        actions.exportStoredChat(gone, ChatExportFormat::markdown);
        // The export's outcome may arrive through the event loop, so this waits for the message.
        // The check also guards the dereference below, because a failed check returns from the
        // test.
        QTRY_VERIFY(actions.exportAlertMessage());
        QVERIFY(!actions.exportAlertIsSuccess());
        QCOMPARE(*actions.exportAlertMessage(), QString("This chat no longer exists."));
        // The missing chat is noticed before a file name is asked for, so the user never picks a
        // place for a file that cannot be written.
        QCOMPARE(dialog->asked(), 0);
    }

    void aDeleteThatCannotBeSavedLeavesTheChatWhereItWas_data()
    {
        QTest::addColumn<bool>("otherChangePending");
        QTest::newRow("nothing else pending") << false;
        QTest::newRow("another chat's save pending") << true;
    }

    // A delete the store cannot write (a full disk) changes nothing: the chat stays stored,
    // listed, pinned and open, and no later save deletes it unasked.
    void aDeleteThatCannotBeSavedLeavesTheChatWhereItWas()
    {
        QFETCH(bool, otherChangePending);
        ChatDataService &chats = ChatDataService::shared();
        const QUuid id = QUuid::createUuid();
        const QDateTime created = QDateTime::fromSecsSinceEpoch(1700000000);
        QVERIFY(chats.saveSession(id, "Kept", StoredChats::exchange(), created, std::nullopt));
        // Nothing is pinned yet, so toggling pins. Together with the reload of the recent chats
        // and the selection below, this puts the chat in the four states a failed delete must
        // keep: stored, pinned, listed and open.
        app.main->chatLists()->togglePin(id);
        app.main->chatLists()->loadRecentChats();
        app.main->setSelectedChat(chats.loadSession(id));
        const auto listed = [this, id] {
            const QList<RecentChat> &recent = app.main->chatLists()->recentChats();
            return std::any_of(recent.cbegin(), recent.cend(),
                               [id](const RecentChat &chat) { return chat.id == id; });
        };
        // Checked before the delete, so that a mistake in the setup is not taken for an effect of
        // the failed delete.
        QVERIFY(listed());

        ObjectContext &context = PersistenceController::shared().viewContext();
        // Only the save step fails, for whatever entity is involved; the other fault points let
        // their operation through.
        context.setFaultInjectorForTesting([](ObjectContext::FaultPoint point, StoreEntity) {
            return point == ObjectContext::FaultPoint::Save;
        });
        // A failing check returns from the test at once. The guard then still clears the injector,
        // which would otherwise stay on the shared context and make later saves fail.
        auto restore = qScopeGuard([&context] { context.setFaultInjectorForTesting({}); });
        const QUuid other = QUuid::createUuid();
        // This save fails too, but its change stays pending in the context. The failed delete must
        // undo only its own change and leave this one to be written later.
        if (otherChangePending)
            QVERIFY(!chats.saveSession(other, "Later", StoredChats::exchange(), created.addSecs(1),
                                       std::nullopt));
        ChatActions actions;
        QVERIFY(!actions.remove(id));
        QVERIFY(app.main->showAlert());
        QCOMPARE(app.main->alertTitle(), QString("Couldn't Delete Chat"));
        // The list has not been reloaded since the delete, so this looks at what the delete itself
        // did to the list in memory.
        QVERIFY(listed());
        QVERIFY(app.main->chatLists()->pinnedChatIDs().contains(id));
        QVERIFY(app.main->selectedChat());
        QCOMPARE(app.main->selectedChat()->id, id);

        // The next save that goes through writes what else was pending, and keeps the chat.
        restore.dismiss();
        // The injector has to go now, before the save below, and not at the end of the scope,
        // which is why the guard was dismissed.
        context.setFaultInjectorForTesting({});
        QVERIFY(PersistenceController::shared().save());
        QVERIFY(chats.loadSession(id));
        // With another save pending, the second chat reaches the store here; in the other row it
        // was never given to the store, so nothing is found.
        QCOMPARE(chats.loadSession(other).has_value(), otherChangePending);
        // Reloading makes the last check reflect the store after the successful save, not the list
        // kept from before.
        app.main->chatLists()->loadRecentChats();
        QVERIFY(listed());
    }

    void idTextForms_data()
    {
        QTest::addColumn<QString>("given");
        // True when the text stands for the id of the stored chat, so it is also the expected
        // result of each action below.
        QTest::addColumn<bool>("names");
        QTest::newRow("upper case, as QML has it")
            << "6F9619FF-8B86-4011-B42D-00C04FC964FF" << true;
        QTest::newRow("lower case in braces") << "{6f9619ff-8b86-4011-b42d-00c04fc964ff}" << true;
        QTest::newRow("spaces around") << "  6F9619FF-8B86-4011-B42D-00C04FC964FF\n" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no id") << "not-an-id" << false;
        QTest::newRow("one digit short") << "6F9619FF-8B86-4011-B42D-00C04FC964F" << false;
    }

    // QML names a chat by its id in any of Qt's text forms; anything else touches no chat.
    void idTextForms()
    {
        QFETCH(QString, given);
        QFETCH(bool, names);
        const QUuid id(QStringLiteral("6F9619FF-8B86-4011-B42D-00C04FC964FF"));
        QVERIFY(ChatDataService::shared().saveSession(id, "Before", StoredChats::exchange(),
                                                      QDateTime::fromSecsSinceEpoch(1700000000),
                                                      std::nullopt));
        ChatActions actions;
        // For a row such as "not-an-id", rename returns false and the title read back is still
        // "Before".
        QCOMPARE(actions.rename(given, "After"), names);
        QCOMPARE(ChatDataService::shared().loadSession(id)->title,
                 QString(names ? "After" : "Before"));
        actions.togglePin(given);
        QCOMPARE(app.main->chatLists()->pinnedChatIDs().contains(id), names);
        actions.archive(given); // which unpins
        // Holds in all rows: a valid id was pinned and archiving unpinned it, while an invalid one
        // was never pinned. The archived list below tells the two cases apart.
        QVERIFY(!app.main->chatLists()->pinnedChatIDs().contains(id));
        QCOMPARE(app.main->chatLists()->archivedChatIDs().contains(id), names);
        actions.remove(given);
        QCOMPARE(ChatDataService::shared().loadSession(id).has_value(), !names);
    }
};

LANTERNFOX_TEST_MAIN(TestChatActions)
#include "tst_ChatActions.moc"
