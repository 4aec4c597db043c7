/*
 * Exercises RootViewModel's decisions against a real MainViewModel: which view to show, how
 * sidebar entries and shortcuts act, when overlays appear and what their buttons store. A test
 * calls start() to build an AppStateFixture, sets the scene through main, acts through root and
 * checks both. Stored settings outlive the fixture, so init() wipes them before each test. A
 * relaunch is imitated by destroying the fixture, calling UserDefaults::resetForTesting() and
 * starting again.
 */
#include "AppStateFixture.h"
#include "StandinConfigDatabase.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "TestEnvironment.h"

#include "backend/RemoteConfigurationService.h"

#include <QApplication>
#include <QSignalSpy>

using TestSupport::AppStateFixture;

// QTest::addColumn and QFETCH need a type known to the meta-type system. The macro has to stand at
// global scope, outside the test class.
Q_DECLARE_METATYPE(RootViewModel::SidebarEntry)

// The root view's and the sidebar's decisions over a real application state.
class TestRootViewModel : public QObject {
    Q_OBJECT

    std::unique_ptr<AppStateFixture> state;
    // Both pointers are borrowed from the fixture and dangle once state is reset or replaced.
    // After a state.reset() a test must call start() before it touches them again.
    MainViewModel *main = nullptr;
    RootViewModel *root = nullptr;

    void start(int chatCount = 0)
    {
        // The new fixture is built before the assignment destroys an old one, so tests that need
        // the old one gone first call state.reset() themselves.
        state = std::make_unique<AppStateFixture>(AppStateFixture::chats(chatCount));
        main = state->main.get();
        root = state->root.get();
    }

    // Counts "TriggerPendingMessage" posts and records whether consent was stored by then.
    struct PendingMessageProbe {
        int posts = 0;
        bool consentStoredWhenPosted = false;
        // The handler captures this, so the probe has to stay at one address. Holding a QObject by
        // value rules out copying it.
        QObject context;
        explicit PendingMessageProbe(MainViewModel *main)
        {
            NotificationCenter::defaultCenter().addObserver(
                Notifications::triggerPendingMessage, &context, [this, main](const Notification &) {
                    ++posts;
                    // Consent is read while the notification is being delivered. A check made
                    // after acknowledgeDataRetention() returns could not tell whether the value
                    // was stored before or after the post.
                    consentStoredWhenPosted = main->preferences()->hasAcknowledgedDataRetention();
                });
        }
    };

private slots:
    // Qt Test runs this before each test function and again before each data row, so no row
    // inherits consent, onboarding or screen settings from the one before.
    void init()
    {
        TestSupport::failOnAnyWarning();
        AppStateFixture::wipeSettings();
    }
    // Runs even when a failed QCOMPARE has returned early from the test body, so the fixture never
    // survives into the next test.
    void cleanup()
    {
        state.reset();
        main = nullptr;
        root = nullptr;
    }

    // --- Screen stack and advert strip ---------------------------------------------------

    void choosesTheViewAndTheAdvertStripByScreen_data()
    {
        QTest::addColumn<AppScreen::Value>("screen");
        QTest::addColumn<RootViewModel::ScreenView>("view");
        QTest::addColumn<bool>("advert");
        QTest::newRow("newChat") << AppScreen::NewChat << RootViewModel::ChatScreen << true;
        // Search shares the chats view and has no view of its own, so two different screen values
        // lead to one ScreenView.
        QTest::newRow("search") << AppScreen::Search << RootViewModel::ChatsScreen << true;
        QTest::newRow("projects") << AppScreen::Projects << RootViewModel::ProjectsScreen << true;
        QTest::newRow("chats") << AppScreen::Chats << RootViewModel::ChatsScreen << true;
        QTest::newRow("dudavaControls")
            << AppScreen::DudavaControls << RootViewModel::DudavaControlsScreen << false;
        QTest::newRow("imageGeneration")
            << AppScreen::ImageGeneration << RootViewModel::ImageGenerationScreen << false;
        QTest::newRow("artifacts")
            << AppScreen::Artifacts << RootViewModel::ArtifactsScreen << false;
        QTest::newRow("settings") << AppScreen::Settings << RootViewModel::SettingsScreen << false;
    }

    void choosesTheViewAndTheAdvertStripByScreen()
    {
        QFETCH(AppScreen::Value, screen);
        QFETCH(RootViewModel::ScreenView, view);
        QFETCH(bool, advert);
        start();
        main->setCurrentScreen(screen);
        QCOMPARE(root->screenView(), view);
        QCOMPARE(root->showsAdvertBanner(), advert);
    }

    // The signal follows the derived view, not the screen value. Chats brings the count to 1,
    // Search and back to Chats leave it at 1 because both map to ChatsScreen, and Projects makes
    // it 2.
    void searchAndChatsDoNotAnnounceANewView()
    {
        start();
        QSignalSpy views(root, &RootViewModel::screenViewChanged);
        main->setCurrentScreen(AppScreen::Chats);
        QCOMPARE(views.size(), 1);
        main->setCurrentScreen(AppScreen::Search);
        main->setCurrentScreen(AppScreen::Chats);
        QCOMPARE(views.size(), 1);
        main->setCurrentScreen(AppScreen::Projects);
        QCOMPARE(views.size(), 2);
    }

    // --- Sidebar -------------------------------------------------------------------------

    void selectsEntriesFromScreenAndPalette_data()
    {
        QTest::addColumn<AppScreen::Value>("screen");
        QTest::addColumn<bool>("palette");
        QTest::addColumn<QList<int>>("selected");
        using R = RootViewModel;
        QTest::newRow("newChat") << AppScreen::NewChat << false << QList<int>{};
        // Being on the Search screen highlights nothing. The Search entry follows the palette
        // flag, as the two palette rows below show.
        QTest::newRow("search value") << AppScreen::Search << false << QList<int>{};
        QTest::newRow("dudavaControls") << AppScreen::DudavaControls << false << QList<int>{};
        QTest::newRow("projects") << AppScreen::Projects << false << QList<int>{R::ProjectsEntry};
        QTest::newRow("chats") << AppScreen::Chats << false << QList<int>{R::ChatsEntry};
        QTest::newRow("images") << AppScreen::ImageGeneration << false
                                << QList<int>{R::ImageGenerationEntry};
        QTest::newRow("artifacts")
            << AppScreen::Artifacts << false << QList<int>{R::ArtifactsEntry};
        QTest::newRow("settings") << AppScreen::Settings << false << QList<int>{R::SettingsEntry};
        // The palette adds the Search entry to the selection without displacing the entry of the
        // screen beneath it, so two bits are set at once.
        QTest::newRow("palette over projects")
            << AppScreen::Projects << true << QList<int>{R::SearchEntry, R::ProjectsEntry};
        QTest::newRow("palette over chat")
            << AppScreen::NewChat << true << QList<int>{R::SearchEntry};
    }

    void selectsEntriesFromScreenAndPalette()
    {
        QFETCH(AppScreen::Value, screen);
        QFETCH(bool, palette);
        QFETCH(QList<int>, selected);
        start();
        main->setCurrentScreen(screen);
        main->setShowSearchOverlay(palette);
        // Each expected entry becomes one bit at its enum position, and an empty list leaves 0.
        // Comparing the whole mask also catches an entry that is selected when it should not be.
        int expectedMask = 0;
        for (int entry : selected)
            expectedMask |= 1 << entry;
        QCOMPARE(root->selectedEntryMask(), expectedMask);
        // These two act without ever being highlighted in this table, even in the rows where
        // NewChat is the current screen.
        QVERIFY(!root->isSelected(RootViewModel::NewChatEntry));
        QVERIFY(!root->isSelected(RootViewModel::HowToUseEntry));
    }

    // The screen, palette and howToUse columns give the state after an unlocked activation. The
    // last column says whether the entry still works while chat interaction is locked.
    void entriesActUnlessLocked_data()
    {
        QTest::addColumn<RootViewModel::SidebarEntry>("entry");
        QTest::addColumn<AppScreen::Value>("screen");
        QTest::addColumn<bool>("palette");
        QTest::addColumn<bool>("howToUse");
        QTest::addColumn<bool>("actsWhileLocked");
        using R = RootViewModel;
        QTest::newRow("New Chat") << R::NewChatEntry << AppScreen::NewChat << false << false
                                  << false;
        // Search opens over the current screen, so the expected screen is Settings, where the test
        // starts. How to Use expects Settings for the same reason.
        QTest::newRow("Search") << R::SearchEntry << AppScreen::Settings << true << false << false;
        QTest::newRow("Projects") << R::ProjectsEntry << AppScreen::Projects << false << false
                                  << false;
        QTest::newRow("Chats") << R::ChatsEntry << AppScreen::Chats << false << false << false;
        QTest::newRow("Image Generation")
            << R::ImageGenerationEntry << AppScreen::ImageGeneration << false << false << false;
        QTest::newRow("Code Artifacts")
            << R::ArtifactsEntry << AppScreen::Artifacts << false << false << false;
        // The one entry that works under the lock: it shows help without touching the chat or the
        // screen.
        QTest::newRow("How to Use")
            << R::HowToUseEntry << AppScreen::Settings << false << true << true;
        QTest::newRow("Settings") << R::SettingsEntry << AppScreen::Settings << false << false
                                  << false;
    }

    void entriesActUnlessLocked()
    {
        QFETCH(RootViewModel::SidebarEntry, entry);
        QFETCH(AppScreen::Value, screen);
        QFETCH(bool, palette);
        QFETCH(bool, howToUse);
        QFETCH(bool, actsWhileLocked);
        start(2);

        // Locked, from the settings screen with a chat open.
        main->setCurrentScreen(AppScreen::Settings);
        main->openChat(main->chatLists()->recentChats().first());
        // Opening a chat can change the current screen, so Settings is set again to give the
        // locked checks a known starting point.
        main->setCurrentScreen(AppScreen::Settings);
        main->setChatInteractionLocked(true);
        // The trigger is treated as an opaque token: its text does not matter, only whether it
        // changes, which marks the start of a new chat.
        const QString trigger = main->property("newChatTrigger").toString();
        root->activate(entry);
        QCOMPARE(main->showHowToUse(), actsWhileLocked);
        QCOMPARE(main->currentScreen(), AppScreen::Settings);
        QVERIFY(!main->showSearchOverlay());
        // Screen, palette, open chat and trigger are checked together, so an entry that does just
        // part of its work under the lock still fails.
        QVERIFY(main->selectedChat().has_value());
        QCOMPARE(main->property("newChatTrigger").toString(), trigger);

        // Unlocked.
        main->setShowHowToUse(false);
        main->setChatInteractionLocked(false);
        root->activate(entry);
        QCOMPARE(main->currentScreen(), screen);
        QCOMPARE(main->showSearchOverlay(), palette);
        // The flag was cleared after the locked half, so for How to Use a true here must come from
        // the second activation.
        QCOMPARE(main->showHowToUse(), howToUse);
        if (entry == RootViewModel::NewChatEntry) {
            // Besides changing the screen, New Chat has to drop the open chat and renew the
            // trigger. The screen check alone would miss either.
            QVERIFY(!main->selectedChat().has_value());
            QVERIFY(main->property("newChatTrigger").toString() != trigger);
        }
    }

    // The entry is a toggle, and the fade applies in both directions: the flag is true after
    // opening and again after closing.
    void searchEntryTogglesThePaletteWithAFade()
    {
        start();
        root->activate(RootViewModel::SearchEntry);
        QVERIFY(main->showSearchOverlay());
        QVERIFY(root->searchOverlayAnimated());
        root->activate(RootViewModel::SearchEntry);
        QVERIFY(!main->showSearchOverlay());
        QVERIFY(root->searchOverlayAnimated());
    }

    void recentsAreTheFirstSixInStoredOrder_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("six") << 6 << 6;
        // The first count past the limit: six stored chats are all shown, while the seventh is
        // cut.
        QTest::newRow("seven") << 7 << 6;
        QTest::newRow("twenty") << 20 << 6;
        QTest::newRow("thirty") << 30 << 6;
    }

    void recentsAreTheFirstSixInStoredOrder()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        start(stored);
        // Pinning chat 5 moves it to the front of the state's list.
        if (stored >= 5)
            main->chatLists()->togglePin(AppStateFixture::chatId(5));
        const QVariantList rows = root->recentRows();
        QCOMPARE(rows.size(), shown);
        // The expected order comes from the live list, not from literals, so the test fails if the
        // root model sorts the rows itself.
        const QList<RecentChat> &recent = main->chatLists()->recentChats();
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantMap row = rows.at(i).toMap();
            // A row carries its id as an upper-case UUID without braces, so the stored id is put
            // into that form before comparing.
            QCOMPARE(row.value("id").toString(),
                     recent.at(i).id.toString(QUuid::WithoutBraces).toUpper());
            QCOMPARE(row.value("title").toString(), recent.at(i).title);
            // Below five stored chats nothing was pinned and each row must report false. From five
            // upwards only the row of chat 5 may report true.
            QCOMPARE(row.value("isPinned").toBool(), recent.at(i).id == AppStateFixture::chatId(5));
        }
        if (stored >= 5)
            QCOMPARE(rows.first().toMap().value("title").toString(), QStringLiteral("Chat 5"));
    }

    void recentRowsFollowPinsAndNewChats()
    {
        start(3);
        QSignalSpy rows(root, &RootViewModel::recentRowsChanged);
        main->chatLists()->togglePin(AppStateFixture::chatId(2));
        // A single pin may cause more than one signal, so the test asks for at least one and does
        // not fix the number.
        QVERIFY(rows.size() >= 1);
        QVERIFY(root->recentRows().first().toMap().value("isPinned").toBool());
        RecentChat fresh = AppStateFixture::chats(1).first();
        // The fixture chat serves as a template. A new id keeps the copy distinct from the chats
        // already stored.
        fresh.id = QUuid::createUuid();
        fresh.title = QStringLiteral("Fresh");
        fresh.createdAt = QDateTime::currentDateTime();
        // The count so far is not known exactly, so the next check looks for growth over this
        // snapshot.
        const qsizetype before = rows.size();
        main->chatLists()->addRecentChat(fresh);
        QVERIFY(rows.size() > before);
        // Index 1, not 0: the pinned chat 2 keeps the top row and the newest unpinned chat comes
        // right below it.
        QCOMPARE(root->recentRows().at(1).toMap().value("title").toString(),
                 QStringLiteral("Fresh"));
    }

    void aRecentRowOpensItsChatUnlessLocked()
    {
        start(8);
        main->setCurrentScreen(AppScreen::Projects);
        main->setChatInteractionLocked(true);
        root->openRecent(AppStateFixture::chatIdText(2));
        QVERIFY(!main->selectedChat().has_value());
        QCOMPARE(main->currentScreen(), AppScreen::Projects);

        main->setChatInteractionLocked(false);
        root->openRecent(AppStateFixture::chatIdText(7)); // stored, but not among the six rows
        // Text that is no UUID must be ignored without a warning, since init() makes warnings fail
        // the test.
        root->openRecent(QStringLiteral("not an id"));
        QVERIFY(!main->selectedChat().has_value());

        // This id was refused earlier under the lock. That it opens now shows the lock was the
        // reason, not the id.
        root->openRecent(AppStateFixture::chatIdText(2));
        QVERIFY(main->selectedChat().has_value());
        QCOMPARE(main->selectedChat()->id, AppStateFixture::chatId(2));
        QCOMPARE(main->currentScreen(), AppScreen::NewChat);
    }

    // --- Key commands --------------------------------------------------------------------

    void ctrlKTogglesThePaletteUnlessLocked()
    {
        start();
        // The return value tells whether the shortcut acted: true for opening and for closing,
        // false under the lock.
        QVERIFY(root->searchShortcut());
        QVERIFY(main->showSearchOverlay());
        QVERIFY(root->searchOverlayAnimated());
        QVERIFY(root->searchShortcut());
        QVERIFY(!main->showSearchOverlay());

        main->setChatInteractionLocked(true);
        QVERIFY(!root->searchShortcut());
        QVERIFY(!main->showSearchOverlay());
        // The lock does not stop a direct write through main. Opening the palette this way lets
        // the next call show that a locked shortcut cannot close it either.
        main->setShowSearchOverlay(true);
        QVERIFY(!root->searchShortcut());
        QVERIFY(main->showSearchOverlay());
    }

    void ctrlNClosesThePaletteAtOnceAndStartsANewChat()
    {
        start(3);
        main->openChat(main->chatLists()->recentChats().first());
        main->setCurrentScreen(AppScreen::Artifacts);
        // Opens the palette with a fade, so that the later check of the animation flag has a true
        // value to turn to false.
        root->searchShortcut();
        const QString trigger = main->property("newChatTrigger").toString();

        // The refused attempt comes first and must leave palette, screen and trigger as they were,
        // which lets the same setup serve the unlocked attempt.
        main->setChatInteractionLocked(true);
        QVERIFY(!root->newChatShortcut());
        QVERIFY(main->showSearchOverlay());
        QCOMPARE(main->currentScreen(), AppScreen::Artifacts);
        QCOMPARE(main->property("newChatTrigger").toString(), trigger);

        main->setChatInteractionLocked(false);
        QVERIFY(root->newChatShortcut());
        QVERIFY(!main->showSearchOverlay());
        // The flag has to be false at the moment of closing, otherwise the palette would still be
        // fading over the new chat.
        QVERIFY(!root->searchOverlayAnimated());
        QCOMPARE(main->currentScreen(), AppScreen::NewChat);
        QVERIFY(!main->selectedChat().has_value());
        QVERIFY(main->property("newChatTrigger").toString() != trigger);
    }

    void paletteChangesByOtherWritersAreNotFaded()
    {
        start();
        QSignalSpy shown(root, &RootViewModel::searchOverlayShownChanged);
        // The first argument is the visibility and the second asks for a fade.
        root->setSearchOverlayShown(true, true);
        QVERIFY(root->searchOverlayAnimated());
        // This write bypasses root, so the true left by the previous call must not carry over to
        // it.
        main->setShowSearchOverlay(false);
        QVERIFY(!root->searchOverlayAnimated());
        QVERIFY(!root->searchOverlayShown());
        QCOMPARE(shown.size(), 2);
        // The palette closing itself from its backdrop fades.
        root->setSearchOverlayShown(true, false);
        root->setSearchOverlayShown(false, true);
        QVERIFY(root->searchOverlayAnimated());
    }

    // --- Welcome and consent -------------------------------------------------------------

    void welcomeShowsUntilContinueOnceAcrossLaunches()
    {
        start();
        QVERIFY(root->showsWelcome());
        // A launch that ends without Continue shows it again.
        state.reset();
        // This does not erase what was stored: the acknowledgement written further down survives
        // the same call. Wiping is done by wipeSettings() in init().
        UserDefaults::resetForTesting();
        start();
        QVERIFY(root->showsWelcome());

        QSignalSpy welcome(root, &RootViewModel::showsWelcomeChanged);
        root->continueOnboarding();
        QVERIFY(!root->showsWelcome());
        QVERIFY(main->preferences()->hasAcknowledgedOnboarding());
        QVERIFY(!main->showOnboardingOnLaunch());
        QVERIFY(welcome.size() >= 1);

        state.reset();
        UserDefaults::resetForTesting();
        start();
        // The launch flag is true again after the relaunch, yet the welcome stays hidden. It is
        // the stored acknowledgement that suppresses it, not the flag that continueOnboarding()
        // cleared.
        QVERIFY(main->showOnboardingOnLaunch());
        QVERIFY(!root->showsWelcome());
    }

    void acceptingConsentStoresItThenReleasesAHeldMessage()
    {
        start();
        // The probe reads preferences through main, so it can only be created after start().
        PendingMessageProbe probe(main);
        main->setShouldSendPendingMessageAfterDataRetention(true);
        main->setShowDataRetentionAlert(true);

        root->acknowledgeDataRetention();
        QCOMPARE(probe.posts, 1);
        // The order matters: whoever handles the post must already find the consent stored.
        QVERIFY(probe.consentStoredWhenPosted);
        QVERIFY(!main->showDataRetentionAlert());
        // The held flag is used up by the release, so a later acceptance would have nothing left
        // to post.
        QVERIFY(!main->shouldSendPendingMessageAfterDataRetention());

        state.reset();
        UserDefaults::resetForTesting();
        start();
        QVERIFY(main->preferences()->hasAcknowledgedDataRetention());
    }

    void acceptingWithNothingHeldPostsNothing()
    {
        start();
        PendingMessageProbe probe(main);
        main->setShouldSendPendingMessageAfterDataRetention(false); // an image or artifact run
        main->setShowDataRetentionAlert(true);
        root->acknowledgeDataRetention();
        // Storing consent and releasing a message are separate steps. With the held flag false,
        // the first still happens and the second is skipped.
        QCOMPARE(probe.posts, 0);
        QVERIFY(main->preferences()->hasAcknowledgedDataRetention());
        QVERIFY(!main->showDataRetentionAlert());
    }

    void notNowDropsTheHeldMessageAndLeavesConsentMissing()
    {
        start();
        PendingMessageProbe probe(main);
        main->setShouldSendPendingMessageAfterDataRetention(true);
        main->setShowDataRetentionAlert(true);
        root->declineDataRetention();
        QCOMPARE(probe.posts, 0);
        QVERIFY(!main->showDataRetentionAlert());
        // Clearing this flag is what keeps the acceptance below from sending the message the user
        // had dropped.
        QVERIFY(!main->shouldSendPendingMessageAfterDataRetention());
        QVERIFY(!main->preferences()->hasAcknowledgedDataRetention());

        // A later acceptance, raised by a later attempt that holds nothing, posts nothing.
        main->setShowDataRetentionAlert(true);
        root->acknowledgeDataRetention();
        QCOMPARE(probe.posts, 0);
    }

    // --- Other overlays ------------------------------------------------------------------

    void updateDialogFollowsTheManagerAndTheRequiredFlag()
    {
        // The server and the configuration are declared ahead of the fixture's creation because
        // the fixture uses the configuration for as long as it lives.
        StandinServer server;
        QVERIFY(server.listen());
        StandinConfigDatabase *db = server.module<StandinConfigDatabase>();
        db->setTree(
            QJsonObject{{"Web", QJsonObject{{"ApplicationConfiguration",
                                             QJsonObject{{"minimumRequiredVersion", "1.0"}}}}}});
        RemoteConfigurationService configuration(
            TestSupport::StandinEnvironment::configDatabase(server));
        // The tree arrives asynchronously. Waiting for it means the fixture starts with the
        // minimum version 1.0 already known.
        QTRY_VERIFY(configuration.isDataLoaded());
        // start() takes neither a configuration nor an app version, so the fixture is built by
        // hand and both pointers are set here. Version 1.5 is above the minimum of 1.0, so no
        // update is required yet.
        state = std::make_unique<AppStateFixture>(QList<RecentChat>{}, &configuration,
                                                  QStringLiteral("1.5"));
        main = state->main.get();
        root = state->root.get();
        AppUpdateManager &updates = AppUpdateManager::shared();

        QSignalSpy dialog(root, &RootViewModel::showsUpdateDialogChanged);
        // Lets queued changes arrive before the negative check, which could otherwise pass merely
        // because it ran too early.
        TestSupport::processPendingEvents();
        QVERIFY(!root->showsUpdateDialog());

        UpdateUIState checking;
        checking.kind = UpdateUIState::Kind::Checking;
        updates.setState(checking);
        QVERIFY(root->showsUpdateDialog());
        QVERIFY(!main->isrequiredUpdate());
        // A default state counts as idle. The manager is shared, so putting it back also isolates
        // the next step, where the required flag alone must show the dialog.
        updates.setState(UpdateUIState{});
        QVERIFY(!root->showsUpdateDialog());

        // Raising the minimum to 2.0 puts version 1.5 below it, and the update becomes required.
        // Lowering it to 1.2 further down lifts that again.
        db->put("Web/ApplicationConfiguration/minimumRequiredVersion", QJsonValue("2.0"));
        QTRY_VERIFY(main->isrequiredUpdate());
        QVERIFY(root->showsUpdateDialog()); // idle, but required
        // Three changes at least: shown while checking, hidden when idle, shown again when
        // required.
        QVERIFY(dialog.size() >= 3);
        db->put("Web/ApplicationConfiguration/minimumRequiredVersion", QJsonValue("1.2"));
        QTRY_VERIFY(!root->showsUpdateDialog());
        // The local configuration and server are destroyed when this function returns, before
        // cleanup() runs, so the fixture that refers to them has to go first.
        state.reset();
    }

    void milestoneCardKeepsItsNumberWhileClosing()
    {
        start();
        QVERIFY(!root->showsMilestone());
        NotificationCenter::defaultCenter().post(Notifications::milestoneReviewReached,
                                                 {{Notifications::milestoneKey, 1000}});
        // Polls because the card need not appear within the post itself.
        QTRY_VERIFY(root->showsMilestone());
        QCOMPARE(root->milestoneShown(), 1000);
        root->dismissMilestone();
        QVERIFY(!root->showsMilestone());
        QVERIFY(!main->milestoneToShow().has_value());
        // milestoneToShow is already empty here, but the displayed number stays at 1000, so the
        // card does not change its text while it closes.
        QCOMPARE(root->milestoneShown(), 1000);
    }

    void popUpCallbacksClearTheirFlags()
    {
        start();
        main->setShowHowToUse(true);
        main->setShowLaunchAtLoginIntro(true);
        main->presentAlert(QStringLiteral("Title"), QStringLiteral("Message"));
        // All three overlays are open at once and each callback is called once, so a flag that
        // stays set points to its own callback.
        root->closeHowToUse();
        root->dismissLaunchAtLoginIntro();
        root->dismissAlert();
        QVERIFY(!main->showHowToUse());
        QVERIFY(!main->showLaunchAtLoginIntro());
        QVERIFY(!main->showAlert());
        QCOMPARE(main->alertTitle(), QStringLiteral("Title")); // the texts stay
    }
};

// Provides the program's entry point. The moc file is included after it because the Q_OBJECT class
// is declared in this source file and not in a header.
LANTERNFOX_TEST_MAIN(TestRootViewModel)
#include "tst_RootViewModel.moc"
