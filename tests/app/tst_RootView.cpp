/*
 * Drives the main window's root view with simulated clicks and keys and compares what it shows
 * with MainViewModel and the shared objects. A test normally begins with load(), which builds an
 * app state with sample chats and then a QML scene on top of it. Items are found by object name,
 * and an overlay is up while its loader holds an item. Plain checks cover what must hold at once;
 * the QTRY macros wait for fades, layouts and deletions. Singletons outlive a scene, so init() and
 * cleanup() reset several of them.
 */
#include "AppStateFixture.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "TestEnvironment.h"

#include "engagement/HowToUseController.h"
#include "engagement/HowToUsePreparation.h"
#include "engagement/HowToUseVideoCache.h"
#include "projectlist/ProjectViewModel.h"
#include "reviews/ReviewPrompt.h"
#include "ui/ColorResource.h"
#include "ui/TooltipController.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>

using TestSupport::AppStateFixture;

// The main window's root view as the user drives it: clicks on the sidebar and the cards,
// the two key commands, and the overlay layers following the state.
class TestRootView : public QObject {
    Q_OBJECT

    std::unique_ptr<AppStateFixture> state;
    // Declared after the state so that it is destroyed first: the scene shows that state and must
    // not outlive it.
    std::unique_ptr<TestSupport::QmlTestHost> host;
    // Borrowed from the state, which owns it. It is null until load() runs and again after
    // cleanup().
    MainViewModel *main = nullptr;

    // Returns false on failure because QVERIFY can only leave a function that returns nothing;
    // callers wrap the call in QVERIFY. The welcome overlay would cover the window in most tests,
    // so it counts as acknowledged unless a test asks for it.
    bool load(int chatCount, bool acknowledgeWelcome = true)
    {
        // The state comes before the scene, and the acknowledgement is recorded between the two,
        // so the view finds its final values when it loads.
        state = std::make_unique<AppStateFixture>(AppStateFixture::chats(chatCount));
        main = state->main.get();
        if (acknowledgeWelcome)
            main->preferences()->setHasAcknowledgedOnboarding(true);
        QFile file(TestSupport::testSourceFile("app/RootViewScene.qml"));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        host = std::make_unique<TestSupport::QmlTestHost>();
        if (!host->loadText(QString::fromUtf8(file.readAll()), QSize(1320, 749))) {
            qCritical("%s", qPrintable(host->lastError()));
            return false;
        }
        // Key presses and active focus need an active window, so a test starts only once the
        // window has become active.
        host->window()->requestActivate();
        return QTest::qWaitForWindowActive(host->window());
    }

    QQuickItem *find(const QString &name) const { return host->find(name); }
    // The view the screen stack holds now.
    QQuickItem *currentScreenView() const
    {
        // The stack hands out its present view through its "item" property, so the view must be
        // asked for again after a change of screen.
        QQuickItem *stack = find(QStringLiteral("screenStack"));
        return stack ? stack->property("item").value<QQuickItem *>() : nullptr;
    }
    QString currentScreenName() const
    {
        QQuickItem *view = currentScreenView();
        return view ? view->objectName() : QString();
    }
    // The item an overlay layer holds, or none while the layer is down.
    QQuickItem *layerItem(const QString &layer) const
    {
        // Null stands both for a layer that is down and for a name that is not in the scene. A
        // check that a layer has gone would therefore pass on a misspelt name.
        QQuickItem *loader = find(layer);
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }
    // Raises or lowers the window layer as the program does.
    void raiseLayer(const QString &layer, bool shown)
    {
        // The flags live in several objects, and the welcome layer's is inverted: it shows while
        // onboarding is not acknowledged. An unknown name changes nothing. The QVERIFY for the
        // review card leaves only this helper, so the calling test is marked as failed but runs
        // on.
        if (layer == "searchLayer")
            main->setShowSearchOverlay(shown);
        else if (layer == "moveChatLayer")
            ProjectViewModel::shared().setShowMoveChatDialog(shown);
        else if (layer == "welcomeLayer")
            main->preferences()->setHasAcknowledgedOnboarding(!shown);
        else if (layer == "consentLayer")
            main->setShowDataRetentionAlert(shown);
        else if (layer == "loaderLayer")
            main->setShowAppLoader(shown);
        else if (layer == "milestoneLayer")
            main->setMilestoneToShow(shown ? std::optional<int>(100) : std::nullopt);
        else if (layer == "howToUseLayer")
            main->setShowHowToUse(shown);
        else if (layer == "launchAtLoginLayer")
            main->setShowLaunchAtLoginIntro(shown);
        else if (layer == "reviewPromptLayer" && shown)
            QVERIFY(ReviewPrompt::shared().requestReview());
        else if (layer == "reviewPromptLayer")
            ReviewPrompt::shared().notNow();
        else if (layer == "updateLayer") {
            // This local hides the member of the same name. Left at its defaults it describes no
            // update activity, which takes the layer down.
            UpdateUIState state;
            if (shown)
                state.kind = UpdateUIState::Kind::Checking;
            AppUpdateManager::shared().setState(state);
        } else if (layer == "alertLayer") {
            if (shown)
                main->presentAlert(QStringLiteral("Title"), QStringLiteral("Message"));
            else
                main->setShowAlert(false);
        }
    }
    QQuickItem *entry(const QString &name) const { return find(name); }
    bool entrySelected(const QString &name) const
    {
        QQuickItem *row = entry(name);
        return row && row->property("isSelected").toBool();
    }
    // Items by name in the visual tree (delegates are not QObject children of the view).
    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
    {
        // Walks depth first and appends to the list, so the caller has to pass in an empty one.
        if (item->objectName() == name)
            out.append(item);
        for (QQuickItem *child : item->childItems())
            collect(child, name, out);
    }
    // Lays out pending changes (a grab polishes every item first).
    void settle() const { host->window()->grabWindow(); }
    QList<QQuickItem *> recentRows() const
    {
        // Rows are created and placed during layout, so without this pass the list could be short
        // or the positions old.
        settle();
        QList<QQuickItem *> rows;
        collect(host->root(), QStringLiteral("recentRow"), rows);
        // The order among child items need not be the order on screen, so the rows are sorted from
        // top to bottom by their position.
        std::sort(rows.begin(), rows.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        return rows;
    }
    QString recentTitle(QQuickItem *row) const
    {
        QQuickItem *title = row->findChild<QQuickItem *>(QStringLiteral("chatTitle"));
        return title ? title->property("text").toString() : QString();
    }
    void ctrl(Qt::Key key) { host->pressKey(key, Qt::ControlModifier); }
    QQuickItem *focusedField()
    {
        QQuickItem *field = find(QStringLiteral("composerField"));
        if (!field)
            return nullptr;
        field->forceActiveFocus();
        // With the cursor at the start, a field that took Ctrl+K as "delete to end of line" would
        // lose its whole text, and a typed letter lands in front of it. Both are easy to see in a
        // check.
        field->setProperty("cursorPosition", 0);
        return field;
    }

    // Both appearances side by side, and each alone.
    void saveLightAndDark(const QString &name)
    {
        // The callback changes the appearance between the two pictures; the last mode set remains
        // until cleanup() resets it.
        const TestSupport::LightAndDark shots =
            TestSupport::saveLightAndDark(host->window(), name, [](bool dark) {
                ColorResource::instance()->setAppearanceMode(dark ? AppearanceMode::Dark
                                                                  : AppearanceMode::Light);
            });
        QVERIFY(!shots.darkPath.isEmpty());
        // The point lies in the content column, right of the sidebar. Equal colours there would
        // mean that the view did not follow the change of appearance.
        QVERIFY(shots.light.pixelColor(1000, 100) != shots.dark.pixelColor(1000, 100));
    }

private slots:
    void init()
    {
        TestSupport::failOnAnyWarning();
        // Settings are wiped before a state is built, so that nothing stored by an earlier test is
        // read into it.
        AppStateFixture::wipeSettings();
        ColorResource::instance()->resetForTesting();
        TooltipController::instance()->resetForTesting();
    }
    void cleanup()
    {
        // The scene goes first, while the state it is bound to still exists. The bare pointer is
        // cleared after that, as it would otherwise point at a deleted object.
        host.reset();
        state.reset();
        main = nullptr;
        // The alert test switches to German, which would otherwise stay on for the tests after it.
        LanguageHandler::resetForTesting();
        ColorResource::instance()->resetForTesting();
    }

    // --- Sidebar and screen stack ------------------------------------------------------------

    void eachEntrySwitchesTheScreen_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<AppScreen::Value>("screen");
        QTest::addColumn<QString>("view");
        // "advert" tells whether the advert strip is active on that screen, and "selected" whether
        // the clicked entry is highlighted afterwards.
        QTest::addColumn<bool>("advert");
        QTest::addColumn<bool>("selected");
        QTest::newRow("Projects") << "entryProjects" << AppScreen::Projects << "projectsView"
                                  << true << true;
        QTest::newRow("Chats") << "entryChats" << AppScreen::Chats << "chatsView" << true << true;
        QTest::newRow("Image Generation") << "entryImageGeneration" << AppScreen::ImageGeneration
                                          << "imageGenerationView" << false << true;
        QTest::newRow("Code Artifacts")
            << "entryArtifacts" << AppScreen::Artifacts << "artifactsView" << false << true;
        QTest::newRow("Settings") << "entrySettings" << AppScreen::Settings << "settingsView"
                                  << false << true;
        // This entry opens a screen like the others but is not highlighted for it.
        QTest::newRow("New Chat") << "entryNewChat" << AppScreen::NewChat << "chatView" << true
                                  << false;
    }

    void eachEntrySwitchesTheScreen()
    {
        QFETCH(QString, entry);
        QFETCH(AppScreen::Value, screen);
        QFETCH(QString, view);
        QFETCH(bool, advert);
        QFETCH(bool, selected);
        QVERIFY(load(2));
        QCOMPARE(currentScreenName(), QStringLiteral("chatView"));
        // The test starts from a different screen than the one expected, so the click has to cause
        // the change: New Chat starts from Settings, the other rows from New Chat.
        main->setCurrentScreen(screen == AppScreen::NewChat ? AppScreen::Settings
                                                            : AppScreen::NewChat);
        // The fetched string hides the method of the same name, hence this->.
        host->click(this->entry(entry));
        QCOMPARE(main->currentScreen(), screen);
        QCOMPARE(currentScreenName(), view);
        QCOMPARE(find(QStringLiteral("advertStrip"))->property("active").toBool(), advert);
        QCOMPARE(entrySelected(entry), selected);
        // The screen fills the content column beside the sidebar and its divider, above
        // the advert strip (which takes no room while it has no advert to show).
        // Layouts settle in later passes: wait for them, do not read them at once.
        QQuickItem *shown = currentScreenView();
        // The sidebar and its divider take 233 of the window's 1320 pixels, which leaves 1087 for
        // the screen.
        QTRY_COMPARE(shown->mapToScene(QPointF(0, 0)), QPointF(233, 0));
        QTRY_COMPARE(shown->width(), 1320.0 - 233);
        // An inactive strip keeps the height it had if an advert showed (whether one arrived
        // from the stand-in by now is a race); it takes no room.
        QQuickItem *strip = find(QStringLiteral("advertStrip"));
        // An active strip's height is added to the view's, so the sum is the window's 749 with or
        // without an advert: with a strip of 67 the view is 682 high.
        QTRY_COMPARE(shown->height() + (strip->property("active").toBool() ? strip->height() : 0),
                     749.0);
    }

    void aScreenWithoutTheAdvertStripGetsItsRoomBack()
    {
        QVERIFY(load(0));
        main->setCurrentScreen(AppScreen::NewChat);
        QQuickItem *strip = find(QStringLiteral("advertStrip"));
        QVERIFY(strip->property("active").toBool());
        strip->setHeight(67); // as an advert shown on the chat screen leaves it
        main->setCurrentScreen(AppScreen::Settings);
        QVERIFY(!strip->property("active").toBool());
        // The strip still has its height of 67 but is inactive, so the view must get all 749 and
        // not 682.
        QTRY_COMPARE(currentScreenView()->height(), 749.0);
    }

    void dudavaControlsShowsItsPlainText()
    {
        QVERIFY(load(0));
        main->setCurrentScreen(AppScreen::DudavaControls);
        QCOMPARE(currentScreenName(), QStringLiteral("dudavaControlsView"));
        QVERIFY(!find(QStringLiteral("advertStrip"))->property("active").toBool());
    }

    void searchAndChatsKeepOneChatsViewAndReturningRebuildsIt()
    {
        QVERIFY(load(0));
        main->setCurrentScreen(AppScreen::Chats);
        // A QPointer turns null when its view is deleted. A plain pointer could not show that, and
        // a new view might even be given the old address.
        QPointer<QQuickItem> chats = currentScreenView();
        QVERIFY(chats);
        main->setCurrentScreen(AppScreen::Search);
        // Search and Chats are two screen values served by one view, so going between them must
        // not rebuild it and lose what it holds.
        QCOMPARE(currentScreenView(), chats.data());
        main->setCurrentScreen(AppScreen::Chats);
        QCOMPARE(currentScreenView(), chats.data());

        main->setCurrentScreen(AppScreen::Projects);
        // The old view need not be deleted within the switch itself, so the test waits for it.
        QTRY_VERIFY(chats.isNull());
        main->setCurrentScreen(AppScreen::Search);
        QVERIFY(currentScreenView());
        QCOMPARE(currentScreenName(), QStringLiteral("chatsView"));

        // The chat screen too: each entry builds a new one.
        main->setCurrentScreen(AppScreen::NewChat);
        QPointer<QQuickItem> chat = currentScreenView();
        QCOMPARE(chat->objectName(), QStringLiteral("chatView"));
        main->setCurrentScreen(AppScreen::Settings);
        QTRY_VERIFY(chat.isNull());
        main->setCurrentScreen(AppScreen::NewChat);
        QCOMPARE(currentScreenName(), QStringLiteral("chatView"));
    }

    void theLockBlocksEveryEntryButHowToUse()
    {
        QVERIFY(load(3));
        main->setCurrentScreen(AppScreen::Projects);
        main->setChatInteractionLocked(true);
        QQuickItem *projects = currentScreenView();
        // Kept as text so that it can be compared without naming its type. A changed value would
        // show that a click on New Chat had got through even though the screen stayed the same.
        const QString trigger = main->property("newChatTrigger").toString();
        for (const char *name : {"entryNewChat", "entrySearch", "entryProjects", "entryChats",
                                 "entryImageGeneration", "entryArtifacts", "entrySettings"}) {
            host->click(entry(QString::fromLatin1(name)));
        }
        // The recent chats obey the same lock: the click must neither open the chat nor select it.
        host->click(recentRows().first());
        QCOMPARE(main->currentScreen(), AppScreen::Projects);
        QCOMPARE(currentScreenView(), projects);
        QVERIFY(!main->showSearchOverlay());
        QVERIFY(!main->selectedChat().has_value());
        QCOMPARE(main->property("newChatTrigger").toString(), trigger);
        QVERIFY(!layerItem(QStringLiteral("searchLayer")));

        // This also serves as a control: it shows that clicks on the sidebar do arrive while the
        // lock is on.
        host->click(entry(QStringLiteral("entryHowToUse")));
        QVERIFY(main->showHowToUse());
        QVERIFY(layerItem(QStringLiteral("howToUseLayer")));
    }

    void searchEntryFollowsThePaletteBesideTheScreen()
    {
        QVERIFY(load(0));
        host->click(entry(QStringLiteral("entryProjects")));
        host->click(entry(QStringLiteral("entrySearch")));
        QVERIFY(main->showSearchOverlay());
        // Two entries are highlighted at once, because Search follows the overlay's flag while
        // Projects follows the current screen.
        QVERIFY(entrySelected(QStringLiteral("entrySearch")));
        QVERIFY(entrySelected(QStringLiteral("entryProjects")));
        QVERIFY(layerItem(QStringLiteral("searchLayer")));
        // A click on the palette's backdrop (beside its panel) closes it with a fade.
        host->clickAt(QPoint(5, 5));
        // The flag and the highlight change with the click, while the layer keeps its item until
        // the fade has ended. That is why the layer is checked twice, first still there and then
        // gone.
        QVERIFY(!main->showSearchOverlay());
        QVERIFY(!entrySelected(QStringLiteral("entrySearch")));
        QVERIFY(layerItem(QStringLiteral("searchLayer")));
        QTRY_VERIFY(!layerItem(QStringLiteral("searchLayer")));
    }

    void recentsListTheFirstSixAndOpenOnClick()
    {
        QVERIFY(load(9));
        // Pinning lifts Chat 8 to the top. The others keep their order, so the six rows shown out
        // of nine are Chat 8 and then Chat 1 to Chat 5.
        main->chatLists()->togglePin(AppStateFixture::chatId(8));
        QVERIFY(find(QStringLiteral("recentsHeader"))->isVisible());
        QTRY_COMPARE(recentRows().size(), 6);
        // The rows are collected once more after the count is right, so the loop works on the
        // finished list.
        const QList<QQuickItem *> rows = recentRows();
        const QStringList expected = {"Chat 8", "Chat 1", "Chat 2", "Chat 3", "Chat 4", "Chat 5"};
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(recentTitle(rows.at(i)), expected.at(i));
            // Only the first row is the pinned one, so the mark may be visible there and nowhere
            // else.
            QCOMPARE(rows.at(i)->findChild<QQuickItem *>("pinMark")->isVisible(), i == 0);
            // Pinned or not, titles start at the same place.
            QTRY_COMPARE(rows.at(i)->findChild<QQuickItem *>("chatTitle")->x(), 30.0);
        }
        // Six rows fit the window's height: shown unscrolled.
        QVERIFY(!find(QStringLiteral("recentsList"))->property("interactive").toBool());

        // Index 2 holds Chat 2 because the pinned chat moved the others down by one. Opening it
        // must also switch to the chat screen.
        host->click(rows.at(2));
        QCOMPARE(main->selectedChat()->id, AppStateFixture::chatId(2));
        QCOMPARE(main->currentScreen(), AppScreen::NewChat);
    }

    void withoutChatsTheBottomEntriesStayAtTheBottom()
    {
        QVERIFY(load(0));
        settle();
        QVERIFY(!find(QStringLiteral("recentsHeader"))->isVisible());
        QVERIFY(recentRows().isEmpty());
        QQuickItem *settings = entry(QStringLiteral("entrySettings"));
        QQuickItem *howTo = entry(QStringLiteral("entryHowToUse"));
        // The lower edge of Settings lies 8 above the window's bottom, at 741.
        QTRY_COMPARE(settings->mapToScene(QPointF(0, settings->height())).y(), 749.0 - 8);
        // Counted upwards from the bottom: a margin of 8, the Settings row of 34, a gap of 8 and
        // this row of 34 put its top at 665.
        QTRY_COMPARE(howTo->mapToScene(QPointF(0, 0)).y(), 749.0 - 8 - 34 - 8 - 34);
    }

    // --- Key commands ------------------------------------------------------------------------

    void ctrlKTogglesThePaletteEvenFromAFocusedTextField()
    {
        QVERIFY(load(0));
        ctrl(Qt::Key_K);
        QVERIFY(main->showSearchOverlay());
        QVERIFY(layerItem(QStringLiteral("searchLayer")));
        ctrl(Qt::Key_K);
        QVERIFY(!main->showSearchOverlay());
        QTRY_VERIFY(!layerItem(QStringLiteral("searchLayer"))); // after its fade

        QQuickItem *field = focusedField();
        QVERIFY(field->hasActiveFocus());
        // The command must work while a text field has the focus, as a text field has its own use
        // for these keys.
        ctrl(Qt::Key_K);
        QVERIFY(main->showSearchOverlay());
        ctrl(Qt::Key_K);
        QVERIFY(!main->showSearchOverlay());
        // The field did not take the keys as "delete to end of line".
        QCOMPARE(field->property("text").toString(), QStringLiteral("keep this draft"));
        QVERIFY(field->hasActiveFocus());
        // Other keys still reach it.
        host->pressKey(Qt::Key_X);
        // The letter stands at the front, where focusedField() put the cursor, so the two Ctrl+K
        // presses moved neither the cursor nor the text.
        QCOMPARE(field->property("text").toString(), QStringLiteral("xkeep this draft"));
    }

    void withoutTheRootViewAFieldTakesCtrlK()
    {
        // Why the commands are taken from the window's events: a plain window shortcut loses
        // Ctrl+K to a focused text field, which deletes to the line's end instead.
        QFile file(TestSupport::testSourceFile("app/ShortcutControlScene.qml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // This scene runs without an app state, so main stays null, and only helpers that need
        // nothing but the host can be used here.
        host = std::make_unique<TestSupport::QmlTestHost>();
        QVERIFY2(host->loadText(QString::fromUtf8(file.readAll()), QSize(400, 100)),
                 qPrintable(host->lastError()));
        host->window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(host->window()));
        // First the control: with the focus away from the field the shortcut does fire, so its
        // silence further down is the field's doing.
        find(QStringLiteral("elsewhere"))->forceActiveFocus();
        ctrl(Qt::Key_K);
        QVERIFY(host->root()->property("shortcutFired").toBool());

        // Cleared by hand, as the scene only reports that the shortcut fired and the first press
        // has already set this.
        host->root()->setProperty("shortcutFired", false);
        QQuickItem *field = focusedField();
        ctrl(Qt::Key_K);
        QVERIFY(!host->root()->property("shortcutFired").toBool());
        QCOMPARE(field->property("text").toString(), QString());
    }

    void ctrlNClosesThePaletteAndShowsAnEmptyChat()
    {
        QVERIFY(load(3));
        // A chat is selected and another screen is opened first, so Ctrl+N has something to clear
        // and somewhere to come back from.
        host->click(recentRows().first());
        main->setCurrentScreen(AppScreen::Settings);
        QQuickItem *field = focusedField();
        ctrl(Qt::Key_K);
        QVERIFY(layerItem(QStringLiteral("searchLayer")));

        ctrl(Qt::Key_N);
        QVERIFY(!main->showSearchOverlay());
        QVERIFY(!layerItem(QStringLiteral("searchLayer"))); // at once, no fade
        QCOMPARE(main->currentScreen(), AppScreen::NewChat);
        QVERIFY(!main->selectedChat().has_value());
        QCOMPARE(currentScreenName(), QStringLiteral("chatView"));
        // The field outside the chat view kept its text, so neither command was taken as editing.
        QCOMPARE(field->property("text").toString(), QStringLiteral("keep this draft"));
    }

    void theLockBlocksBothKeyCommands()
    {
        QVERIFY(load(0));
        focusedField();
        // The palette is opened before the lock goes on, so each blocked key would have a visible
        // effect: Ctrl+K would close it, and Ctrl+N would close it and leave Settings.
        ctrl(Qt::Key_K);
        main->setCurrentScreen(AppScreen::Settings);
        main->setChatInteractionLocked(true);
        ctrl(Qt::Key_K);
        QVERIFY(main->showSearchOverlay());
        ctrl(Qt::Key_N);
        QVERIFY(main->showSearchOverlay());
        QCOMPARE(main->currentScreen(), AppScreen::Settings);
        QCOMPARE(find(QStringLiteral("composerField"))->property("text").toString(),
                 QStringLiteral("keep this draft"));
    }

    // --- Overlays ----------------------------------------------------------------------------

    void overlaysStackAsTheFlagsSay()
    {
        // Onboarding is left unacknowledged, so the welcome layer is up from the start; the lines
        // below raise the other eight.
        QVERIFY(load(0, false));
        main->setShowSearchOverlay(true);
        ProjectViewModel::shared().setShowMoveChatDialog(true);
        main->setShowDataRetentionAlert(true);
        main->setShowAppLoader(true);
        main->setMilestoneToShow(100);
        main->setShowHowToUse(true);
        main->setShowLaunchAtLoginIntro(true);
        UpdateUIState checking;
        checking.kind = UpdateUIState::Kind::Checking;
        AppUpdateManager::shared().setState(checking);

        // Drawing order: declaration order within a z value, lower z first.
        const QStringList layers = {"searchLayer",   "moveChatLayer",      "welcomeLayer",
                                    "consentLayer",  "loaderLayer",        "milestoneLayer",
                                    "howToUseLayer", "launchAtLoginLayer", "updateLayer"};
        QList<QQuickItem *> drawn = host->root()->findChild<QQuickItem *>("rootView")->childItems();
        // The sort must be stable: items with the same z are drawn in the order of the child list,
        // and a plain sort could mix them up.
        std::stable_sort(drawn.begin(), drawn.end(),
                         [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
        QStringList order;
        for (QQuickItem *item : drawn) {
            if (layers.contains(item->objectName()))
                order.append(item->objectName());
        }
        // The welcome layer is drawn above the cards although it is not the last one raised, and
        // only the update dialog lies above it.
        QCOMPARE(order, (QStringList{"searchLayer", "moveChatLayer", "consentLayer", "loaderLayer",
                                     "milestoneLayer", "howToUseLayer", "launchAtLoginLayer",
                                     "welcomeLayer", "updateLayer"}));
        // The order is taken from the loaders, which exist even when they are empty, so each layer
        // is checked for its content as well.
        for (const QString &layer : layers)
            QVERIFY2(layerItem(layer), qPrintable(layer));
        QCOMPARE(layerItem("milestoneLayer")->property("milestoneCount").toInt(), 100);
        QVERIFY(!layerItem("updateLayer")->property("isRequired").toBool());
        // The update dialog is on top: a click lands on it.
        host->click(host->root());
        // The consent dialog and the welcome card lie under the point clicked. That both are still
        // up shows the click did not go through to their buttons.
        QVERIFY(main->showDataRetentionAlert());
        QVERIFY(main->showOnboardingOnLaunch());
        TestSupport::saveScreenshot(host->window(), QStringLiteral("root_all_overlays"));

        // The update manager and the project view model belong to the process, and cleanup()
        // itself does not reset them. What was raised here has to be lowered again for later
        // tests.
        AppUpdateManager::shared().setState(UpdateUIState{});
        main->setShowSearchOverlay(false);
        ProjectViewModel::shared().setShowMoveChatDialog(false);
        main->preferences()->setHasAcknowledgedOnboarding(true);
        main->setShowDataRetentionAlert(false);
        main->setShowAppLoader(false);
        main->clearMilestoneToShow();
        main->setShowHowToUse(false);
        main->setShowLaunchAtLoginIntro(false);
        for (const QString &layer : layers)
            QTRY_VERIFY2(!layerItem(layer), qPrintable(layer));
    }

    // Every layer the root view stacks counts as a window overlay while it shows, so Return
    // does not send under it.
    static QStringList overlayLayers()
    {
        // Kept in alphabetical order, because the test compares it with a sorted list of the names
        // found in the scene.
        return {"alertLayer",  "consentLayer",   "howToUseLayer", "launchAtLoginLayer",
                "loaderLayer", "milestoneLayer", "moveChatLayer", "reviewPromptLayer",
                "searchLayer", "updateLayer",    "welcomeLayer"};
    }

    void everyLayerCountsAsAnOverlay_data()
    {
        QTest::addColumn<QString>("layer");
        // A layer added to the list gets its own row here, and raiseLayer() must know it as well,
        // or the row waits in vain for it to show.
        for (const QString &layer : overlayLayers())
            QTest::newRow(qPrintable(layer)) << layer;
    }

    void everyLayerCountsAsAnOverlay()
    {
        QFETCH(QString, layer);
        QVERIFY(load(0));
        // The table names every layer there is.
        QStringList layers;
        // Only direct children whose names end in "Layer" are gathered. A new layer in the root
        // view therefore fails this test until it is listed above.
        for (QQuickItem *item : find(QStringLiteral("rootView"))->childItems()) {
            if (item->objectName().endsWith(QLatin1String("Layer")))
                layers.append(item->objectName());
        }
        layers.sort();
        QCOMPARE(layers, overlayLayers());

        const auto raise = [this, &layer](bool shown) { raiseLayer(layer, shown); };
        QVERIFY(!main->isAnyOverlayPresented());
        raise(true);
        QTRY_VERIFY(layerItem(layer));
        QVERIFY(main->isAnyOverlayPresented());
        raise(false);
        // The overlay state must fall with the flag, not with the end of the fade, or Return would
        // stay blocked while a layer is on its way out.
        QVERIFY(!main->isAnyOverlayPresented());
        QTRY_VERIFY(!layerItem(layer));
    }

    // The welcome overlay, the consent dialog, the loading overlay, the move dialog and the
    // update dialog appear fully opaque at once and go at once, without a fade.
    void plainLayersComeAndGoAtOnce_data()
    {
        QTest::addColumn<QString>("layer");
        for (const char *layer :
             {"welcomeLayer", "consentLayer", "loaderLayer", "moveChatLayer", "updateLayer"})
            QTest::newRow(layer) << QString(layer);
    }
    void plainLayersComeAndGoAtOnce()
    {
        QFETCH(QString, layer);
        QVERIFY(load(0));
        QQuickItem *loader = find(layer);
        QVERIFY(loader);
        // In the turn the layer is told to show or to go.
        raiseLayer(layer, true);
        // The test waits only for the loader to be told. The item and its full opacity are then
        // checked without waiting, so a fade would fail here.
        QTRY_VERIFY(loader->property("shown").toBool());
        QVERIFY(layerItem(layer));
        QCOMPARE(loader->opacity(), 1.0);
        raiseLayer(layer, false);
        QTRY_VERIFY(!loader->property("shown").toBool());
        // A layer that faded out would still hold its item at this point.
        QVERIFY(!layerItem(layer));
    }

    void popUpsCloseThroughTheirCallbacksWithAFade_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::newRow("milestone") << "milestoneLayer";
        QTest::newRow("how to use") << "howToUseLayer";
        QTest::newRow("launch at login") << "launchAtLoginLayer";
    }

    void popUpsCloseThroughTheirCallbacksWithAFade()
    {
        QFETCH(QString, layer);
        QVERIFY(load(0));
        if (layer == "milestoneLayer")
            main->setMilestoneToShow(1000);
        else if (layer == "howToUseLayer")
            main->setShowHowToUse(true);
        else
            main->setShowLaunchAtLoginIntro(true);
        QQuickItem *loader = find(layer);
        // Read before any time has passed, so the fade-in has hardly begun. A card that appeared
        // at once would already be at 1.
        if (layer == "launchAtLoginLayer") // fades in too
            QVERIFY2(loader->opacity() < 0.5, qPrintable(QString::number(loader->opacity())));
        QTRY_COMPARE(loader->opacity(), 1.0);

        // Each card closes through its own control.
        const QString control = layer == "milestoneLayer"  ? "milestoneCloseButton"
                                : layer == "howToUseLayer" ? "howToUseCloseButton"
                                                           : "launchAtLoginGotItButton";
        host->window()->grabWindow(); // positions follow at the next polish
        host->click(TestSupport::findIn(layerItem(layer), control));
        // No overlay counts as presented any more although the card is still visible, since that
        // state follows the flags and not the picture.
        QVERIFY(!main->isAnyOverlayPresented());
        QVERIFY(layerItem(layer)); // still fading out
        QVERIFY(loader->opacity() > 0);
        // The card must keep its number while it fades out, although the milestone has been
        // cleared by then; otherwise the text would change before the user's eyes.
        if (layer == "milestoneLayer")
            QCOMPARE(layerItem(layer)->property("milestoneCount").toInt(), 1000);
        QTRY_VERIFY(!layerItem(layer));
    }

    // Prepared at the start, the walkthrough's view is built while it is down, out of sight,
    // and kept: the click only shows that view, at its first step, and closing hides it
    // again. Hidden, it counts as no overlay. Every showing starts at the first step.
    void theWalkthroughIsBuiltAheadAndOnlyShownAtTheClick()
    {
        QVERIFY(load(0));
        // The addresses are on the local machine, so the test does not depend on an outside
        // server.
        HowToUseVideoCache::resetForTesting(
            QList<QUrl>(10, QUrl("http://127.0.0.1:9/dudava/howToUseNew/1.mp4")));
        // A failing check returns from the test early; the guard still runs then, so the view
        // built ahead and the test's video list do not reach later tests.
        const auto reset = qScopeGuard([] {
            HowToUsePreparation::shared().setViewBuiltAhead(false);
            HowToUseVideoCache::resetForTesting();
        });
        const QString layer = QStringLiteral("howToUseLayer");
        HowToUseController::prepareAhead();
        // Built in slices between frames.
        QTRY_VERIFY(layerItem(layer));
        // Held in a QPointer so that the comparisons below prove it is this view that is shown
        // again, and not a new one of the same kind.
        QPointer<QQuickItem> view = layerItem(layer);
        QVERIFY(!view->isVisible());
        QVERIFY(!main->isAnyOverlayPresented());
        const auto counter = [&] {
            // The layout pass also puts the buttons in their places for the click that follows.
            settle();
            return TestSupport::findIn(view, "howToUseCounter")->property("text").toString();
        };

        // The second round matters most: the first closes at step 2, so "1/10" on reopening shows
        // that the step was set back and not merely kept.
        for (int opening = 1; opening <= 2; ++opening) {
            host->click(entry(QStringLiteral("entryHowToUse")));
            QCOMPARE(layerItem(layer), view.data());
            QVERIFY(view->isVisible());
            // Checked right after the click without waiting: a view that is already built appears
            // at full opacity.
            QCOMPARE(find(layer)->opacity(), 1.0);
            QVERIFY(main->isAnyOverlayPresented());
            QCOMPARE(counter(), QStringLiteral("1/10"));
            host->click(TestSupport::findIn(view, "howToUseNextButton"));
            QCOMPARE(counter(), QStringLiteral("2/10"));

            host->click(TestSupport::findIn(view, "howToUseCloseButton"));
            QVERIFY(!main->isAnyOverlayPresented());
            // Closing hides the view and does not unload it, so the layer still holds the same
            // item on the next line.
            QTRY_VERIFY(!view->isVisible()); // after its fade
            QCOMPARE(layerItem(layer), view.data());
        }
    }

    // The chat screen's own composer field, clicked into and typed into as a user does.
    QQuickItem *typingInTheComposer()
    {
        // The search starts at the chat view, because the scene has a field of its own with the
        // same object name, which focusedField() uses.
        QQuickItem *composer = TestSupport::findIn(currentScreenView(), "emptyStateComposer");
        QQuickItem *field = composer ? TestSupport::findIn(composer, "composerField") : nullptr;
        // Any step that fails gives null, which the caller must check. Otherwise the field has the
        // focus and holds "Hi".
        if (!field || !host->click(field) || !host->typeText(QStringLiteral("Hi")))
            return nullptr;
        return field;
    }

    // Each card takes the keyboard from the composer and gives it back as it goes: what is
    // typed while it fades out and after lands in the draft. So it does when another overlay
    // closes before the card (an alert) or after it (the window's loader).
    void theComposerHasTheKeyboardBackAfterEachCard_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("closer"); // the card's own control
        QTest::addColumn<QString>("other");  // an overlay raised before the card
        QTest::newRow("how to use") << "howToUseLayer"
                                    << "howToUseCloseButton"
                                    << "";
        QTest::newRow("launch at login") << "launchAtLoginLayer"
                                         << "launchAtLoginGotItButton"
                                         << "";
        QTest::newRow("milestone") << "milestoneLayer"
                                   << "milestoneCloseButton"
                                   << "";
        QTest::newRow("review") << "reviewPromptLayer"
                                << "reviewPromptNotNowButton"
                                << "";
        QTest::newRow("up to date") << "updateLayer"
                                    << "updatePrimaryButton"
                                    << "";
        // Two overlays take the keyboard in turn here and the lower one closes first, so the card
        // has to find its way back to the field and not to the alert.
        QTest::newRow("an alert, then the review card") << "reviewPromptLayer"
                                                        << "reviewPromptNotNowButton"
                                                        << "alertLayer";
        // Here the lower overlay outlasts the card, so the keyboard may return to the field only
        // when the loader has gone too.
        QTest::newRow("the window's loader under a card") << "milestoneLayer"
                                                          << "milestoneCloseButton"
                                                          << "loaderLayer";
    }
    void theComposerHasTheKeyboardBackAfterEachCard()
    {
        QFETCH(QString, card);
        QFETCH(QString, closer);
        QFETCH(QString, other);
        QVERIFY(load(0));
        QQuickItem *field = typingInTheComposer();
        QVERIFY(field);
        const auto draft = [field] { return field->property("text").toString(); };
        QCOMPARE(draft(), QString("Hi"));

        // The second overlay is raised and awaited before the card, which fixes the order in which
        // the two take the keyboard.
        if (other == "alertLayer")
            main->presentAlert(QStringLiteral("Couldn't Save"), QStringLiteral("No room."));
        else if (other == "loaderLayer")
            main->setShowAppLoader(true);
        if (!other.isEmpty())
            QTRY_VERIFY(layerItem(other));
        // Opened with a click on the sidebar, as a user does, so that click must not cost the
        // composer its keyboard for good either. The other cards are raised through their state.
        if (card == "howToUseLayer") {
            host->click(entry(QStringLiteral("entryHowToUse")));
        } else if (card == "launchAtLoginLayer") {
            main->setShowLaunchAtLoginIntro(true);
        } else if (card == "milestoneLayer") {
            main->setMilestoneToShow(100);
        } else if (card == "reviewPromptLayer") {
            QVERIFY(ReviewPrompt::shared().requestReview());
        } else {
            UpdateUIState upToDate;
            upToDate.kind = UpdateUIState::Kind::NotFound;
            AppUpdateManager::shared().setState(upToDate);
        }
        QTRY_VERIFY(layerItem(card));
        QTRY_COMPARE(find(card)->opacity(), 1.0);
        // The field must have lost the focus before the card is closed, or the checks on getting
        // it back would prove nothing.
        QVERIFY(!field->hasActiveFocus());
        QVERIFY(host->typeText(QStringLiteral("x"))); // reaches nothing under the card
        QCOMPARE(draft(), QString("Hi"));

        if (other == "alertLayer") {
            host->click(layerItem(other)->findChild<QQuickItem *>("alertOkButton"));
            QTRY_VERIFY(!layerItem(other));
        }
        QVERIFY(host->click(TestSupport::findIn(layerItem(card), closer)));
        // Holds what the draft should contain: "Hi there!" at the end in most rows, and "Hi!"
        // where the loader stays up.
        QString typed = QStringLiteral("Hi");
        // While the loader is still up it holds the keyboard, so nothing is typed until it has
        // gone.
        if (other != "loaderLayer") {
            // Mostly while the card fades out; on a slow machine perhaps after.
            QVERIFY(host->typeText(QStringLiteral(" there")));
            typed += QStringLiteral(" there");
            QCOMPARE(draft(), typed);
        }
        QTRY_VERIFY(!layerItem(card));
        if (other == "loaderLayer") {
            main->setShowAppLoader(false);
            QTRY_VERIFY(!layerItem(other));
        }
        // The focus may come back in an event that follows the removal of the item, so pending
        // events are run before the check.
        TestSupport::processPendingEvents();
        QVERIFY(field->hasActiveFocus());
        QVERIFY(host->typeText(QStringLiteral("!")));
        QCOMPARE(draft(), typed + "!");
    }

    // A window layer over a field of a screen without the composer holds the keyboard, so
    // typing reaches nothing behind it; once it has gone, the field that had the keyboard
    // types on.
    void aWindowLayerGivesTheKeyboardBackOnEveryScreen_data()
    {
        QTest::addColumn<AppScreen::Value>("screen");
        QTest::addColumn<QString>("box"); // what is clicked to type into
        QTest::addColumn<QString>("layer");
        QTest::newRow("chats search, alert") << AppScreen::Chats << "searchField"
                                             << "alertLayer";
        QTest::newRow("chats search, search palette") << AppScreen::Chats << "searchField"
                                                      << "searchLayer";
        QTest::newRow("code tool input, alert") << AppScreen::Artifacts << "inputEditor"
                                                << "alertLayer";
        QTest::newRow("image prompt, alert") << AppScreen::ImageGeneration << "promptBox"
                                             << "alertLayer";
        QTest::newRow("image prompt, the window's loader")
            << AppScreen::ImageGeneration << "promptBox"
            << "loaderLayer";
    }
    void aWindowLayerGivesTheKeyboardBackOnEveryScreen()
    {
        QFETCH(AppScreen::Value, screen);
        QFETCH(QString, box);
        QFETCH(QString, layer);
        QVERIFY(load(2));
        main->setCurrentScreen(screen);
        QQuickItem *target = nullptr;
        // The view may still be building its items, so the search is repeated with each try and
        // assigns the result each time.
        QTRY_VERIFY((target = TestSupport::findIn(currentScreenView(), box)) &&
                    target->isVisible());
        // A click goes to a position, so the layout has to be at rest or it could miss the item.
        QVERIFY(host->waitForSettledScene());
        QVERIFY(host->click(target));
        // The item clicked may be only a box around the editor. The item that now has the focus is
        // the one that takes the typing, so that one is followed from here on.
        QQuickItem *typed = host->window()->activeFocusItem();
        QVERIFY(typed);
        const auto text = [typed] { return typed->property("text").toString(); };
        QVERIFY(host->typeText(QStringLiteral("ab")));
        // The check looks for the letters inside the text, so anything the field held before does
        // not matter.
        QVERIFY(text().contains(QStringLiteral("ab")));
        const QString before = text();

        if (layer == "alertLayer")
            main->presentAlert(QStringLiteral("Couldn't Save"), QStringLiteral("No room."));
        else if (layer == "searchLayer")
            ctrl(Qt::Key_K);
        else
            main->setShowAppLoader(true);
        QTRY_VERIFY(layerItem(layer));
        QVERIFY(host->waitForSettledScene());
        QVERIFY(!typed->hasActiveFocus());
        QVERIFY(host->typeText(QStringLiteral("z")));
        // The whole text is compared, so a letter that got through the layer would show at any
        // position.
        QCOMPARE(text(), before);

        // The alert and the palette are closed from the keyboard, which also shows that the layer
        // had it. No click is used, as a click could move the focus by itself.
        if (layer == "alertLayer")
            QVERIFY(host->pressKey(Qt::Key_Return));
        else if (layer == "searchLayer")
            ctrl(Qt::Key_K);
        else
            main->setShowAppLoader(false);
        QTRY_VERIFY(!layerItem(layer));
        TestSupport::processPendingEvents();
        QVERIFY(typed->hasActiveFocus());
        QVERIFY(host->typeText(QStringLiteral("c")));
        // Finding "abc" in one piece proves that the cursor is still behind the "b", so the place
        // in the text came back along with the focus.
        QVERIFY(text().contains(QStringLiteral("abc")));
    }

    void welcomeContinueRecordsTheAcknowledgement()
    {
        QVERIFY(load(0, false));
        QQuickItem *welcome = layerItem("welcomeLayer");
        QVERIFY(welcome);
        TestSupport::saveScreenshot(host->window(), QStringLiteral("root_welcome"));
        // The backdrop changes nothing.
        host->clickAt(QPoint(20, 20));
        // Only the button may end the welcome: a click beside the card must leave it up, or it
        // could be dismissed unread.
        QVERIFY(layerItem("welcomeLayer"));
        // Three centred lines in the subtitle.
        QQuickItem *subtitle = welcome->findChild<QQuickItem *>("onboardingSubtitle");
        QCOMPARE(subtitle->property("lineCount").toInt(), 3);

        host->click(welcome->findChild<QQuickItem *>("continueButton"));
        // Checked without waiting, as this layer has no fade.
        QVERIFY(!layerItem("welcomeLayer"));
        // The stored preference and the view model's flag are checked separately, since the first
        // is what keeps the welcome from returning and the second is what the window shows.
        QVERIFY(main->preferences()->hasAcknowledgedOnboarding());
        QVERIFY(!main->showOnboardingOnLaunch());
    }

    void consentButtonsDoWhatTheySay_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("consent");
        QTest::addColumn<int>("posts");
        // "posts" counts the notifications that release the waiting message: one after accepting
        // and none after declining.
        QTest::newRow("accept") << "acceptButton" << true << 1;
        QTest::newRow("not now") << "notNowButton" << false << 0;
    }

    void consentButtonsDoWhatTheySay()
    {
        QFETCH(QString, button);
        QFETCH(bool, consent);
        QFETCH(int, posts);
        QVERIFY(load(0));
        int received = 0;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(Notifications::triggerPendingMessage,
                                                        &context,
                                                        [&](const Notification &) { ++received; });
        // Marks a message as held back until the user answers. Both buttons must clear the mark,
        // but only accepting sends the message, so a refusal leaves nothing to be sent later by
        // surprise.
        main->setShouldSendPendingMessageAfterDataRetention(true);
        main->setShowDataRetentionAlert(true);
        QQuickItem *card = layerItem("consentLayer");
        QVERIFY(card);
        host->clickAt(QPoint(20, 20));
        QVERIFY(layerItem("consentLayer"));

        host->click(card->findChild<QQuickItem *>(button));
        QVERIFY(!layerItem("consentLayer"));
        QCOMPARE(received, posts);
        // Declining records no consent, so the stored answer stays false.
        QCOMPARE(main->preferences()->hasAcknowledgedDataRetention(), consent);
        QVERIFY(!main->shouldSendPendingMessageAfterDataRetention());
    }

    void alertShowsItsTextsLookedUpAndOkCloses()
    {
        QVERIFY(load(0));
        // Set before the alert is presented. The title has a German text and must appear in it,
        // while the message has none and must appear as it was given.
        LanguageHandler::shared().setLanguage(QStringLiteral("de"));
        main->presentAlert(QStringLiteral("Couldn't Update Setting"),
                           QStringLiteral("A message with no translation"));
        QQuickItem *alert = layerItem("alertLayer");
        QVERIFY(alert);
        QCOMPARE(alert->findChild<QQuickItem *>("alertTitle")->property("text").toString(),
                 QStringLiteral("Einstellung konnte nicht geändert werden"));
        QCOMPARE(alert->findChild<QQuickItem *>("alertMessage")->property("text").toString(),
                 QStringLiteral("A message with no translation"));
        host->click(alert->findChild<QQuickItem *>("alertOkButton"));
        QVERIFY(!main->showAlert());
        // The alert's item is gone in the same turn as its flag.
        QVERIFY(!layerItem("alertLayer"));
    }

    // --- Pictures ----------------------------------------------------------------------------

    void screenshots()
    {
        QVERIFY(load(5));
        // One pinned chat puts the pin mark into the pictures, and the hover below adds a
        // highlighted entry beside the selected one.
        main->chatLists()->togglePin(AppStateFixture::chatId(3));
        host->click(entry(QStringLiteral("entryProjects")));
        host->hover(entry(QStringLiteral("entryChats")));
        // Movement still under way would make the light and dark pictures differ in more than
        // their colours.
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        saveLightAndDark(QStringLiteral("root_window"));

        main->setShowDataRetentionAlert(true);
        saveLightAndDark(QStringLiteral("root_consent"));
        // The consent dialog is taken down first, so that the last picture shows the welcome
        // overlay alone.
        main->setShowDataRetentionAlert(false);
        main->setShowOnboardingOnLaunch(true);
        main->preferences()->setHasAcknowledgedOnboarding(false);
        saveLightAndDark(QStringLiteral("root_welcome"));
    }
};

LANTERNFOX_TEST_MAIN(TestRootView)
#include "tst_RootView.moc"
