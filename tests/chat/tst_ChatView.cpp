#include "QmlTestHost.h"
#include "Screenshot.h"
#include "StandinAnalyticsIntake.h"
#include "StandinChatBackend.h"
#include "StandinConfigDatabase.h"
#include "StandinServer.h"
#include "TestEnvironment.h"
#include "backend/AnalyticsManager.h"
#include "backend/NetowrkChecker.h"
#include "backend/NetworkPathSource.h"
#include "backend/RemoteConfigurationService.h"
#include "chat/ChatScreenController.h"
#include "chat/ChatViewModel.h"
#include "core/InputLimits.h"
#include "platform/SaveDialogService.h"
#include "platform/ShareService.h"
#include "projects/ProjectDetailController.h"
#include "projects/ProjectViewModel.h"
#include "shell/MainViewModel.h"
#include "store/CDChatSession.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"
#include "store/ProjectDataService.h"
#include "store/UnreadableChatArchive.h"
#include "ui/ColorResource.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// Answers every save dialog with a path in a folder of its own.
class ScriptedSaveDialog : public SaveDialogService {
public:
    QString folder;
    QStringList asked;
    std::optional<QString> chooseSaveLocation(const QString &suggestedFileName,
                                              const QStringList &) override
    {
        asked.append(suggestedFileName);
        return folder + QLatin1Char('/') + suggestedFileName;
    }
};

ChatMessage turn(ChatMessage::MessageRole role, const QString &text)
{
    ChatMessage message;
    message.role = role;
    message.content = text;
    return message;
}

// A network path that stays as the test says.
class FixedPathSource : public NetworkPathSource {
public:
    explicit FixedPathSource(bool satisfied) : m_satisfied(satisfied) {}
    void start() override
    {
        QMetaObject::invokeMethod(
            this, [this] { emit pathUpdated(m_satisfied); }, Qt::QueuedConnection);
    }

private:
    bool m_satisfied;
};

} // namespace

// The chat screen against the stand-in backend, the real store and the real application
// state.
class TestChatView : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinServer> server;
    StandinChatBackend *chat = nullptr;
    std::unique_ptr<MainViewModel> main;
    std::unique_ptr<TestSupport::QmlTestHost> host;

    MainViewModel &app() { return *main; }
    QQuickItem *find(const QString &name) { return host->find(name); }
    ChatViewModel *session()
    {
        return host->root()->property("viewModel").value<ChatViewModel *>();
    }
    ChatScreenController *screen()
    {
        return host->root()->property("screen").value<ChatScreenController *>();
    }
    bool shown(const QString &name)
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    QQuickItem *load()
    {
        host = std::make_unique<TestSupport::QmlTestHost>();
        QQuickItem *view =
            host->loadModuleFile(QStringLiteral("chat/ChatView.qml"), QSize(1100, 760));
        if (!view)
            qWarning("%s", qPrintable(host->lastError()));
        return view;
    }
    QUuid storeChat(const QString &title, const std::optional<QUuid> &project = std::nullopt)
    {
        const QUuid id = QUuid::createUuid();
        ChatDataService::shared().saveSession(
            id, title,
            {turn(ChatMessage::MessageRole::user, "What is a lantern?"),
             turn(ChatMessage::MessageRole::assistant, "A lamp with a protective case.")},
            QDateTime::currentDateTime(), project);
        return id;
    }
    bool openPopoverRow(const QString &row)
    {
        host->click(find("moreActionsButton"));
        if (!QTest::qWaitFor([&] { return shown(row); }))
            return false;
        host->click(find(row));
        return true;
    }
    QString saveBoth(const QString &name)
    {
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        QTest::qWait(250); // colour animations run 150 ms
        const QImage light = host->window()->grabWindow();
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Dark);
        QTest::qWait(250); // colour animations run 150 ms
        const QImage dark = host->window()->grabWindow();
        const QString path = TestSupport::saveScreenshot(host->window(), name + "_dark");
        QImage both(light.width() * 2, light.height(), QImage::Format_RGB32);
        QPainter painter(&both);
        painter.drawImage(0, 0, light);
        painter.drawImage(light.width(), 0, dark);
        painter.end();
        both.save(QFileInfo(path).absolutePath() + "/" + name + ".png");
        light.save(QFileInfo(path).absolutePath() + "/" + name + "_light.png");
        return path;
    }

private slots:
    void initTestCase()
    {
        server = std::make_unique<StandinServer>();
        QVERIFY(server->listen());
        chat = server->module<StandinChatBackend>();
        chat->setChunkInterval(2);
        qputenv("LANTERNFOX_CHAT_WS_URL", server->webSocketBase().toString().toUtf8());
        QUrl db = server->httpBase();
        db.setPath(StandinConfigDatabase::pathPrefix);
        qputenv("LANTERNFOX_CONFIG_DB_URL", db.toString().toUtf8());
        qputenv("LANTERNFOX_ANALYTICS_URL", server->httpBase().toString().toUtf8() + "/analytics");
    }

    void init()
    {
        TestSupport::failOnAnyWarning();
        RemoteConfigurationService::resetSharedForTesting();
        AnalyticsManager::resetForTesting();
        ChatDataService::shared().deleteAllSessions();
        for (const Project &project : ProjectDataService::shared().loadAllProjects())
            ProjectDataService::shared().deleteProject(project.id, true);
        main = std::make_unique<MainViewModel>(MainViewModel::Services::standard());
        MainViewModel::setSharedForTesting(main.get());
        main->setPinnedChatIDs({});
        main->setArchivedChatIDs({});
        main->setHasAcknowledgedDataRetention(true);
        main->setHasAcknowledgedOnboarding(true); // keys go to the welcome card until then
        main->setSearchQueriesCount(0);
        chat->reset();
        chat->setChunkInterval(2);
        ColorResource::instance()->resetForTesting();
    }

    void cleanup()
    {
        host.reset();
        QTest::qWait(20);
        MainViewModel::setSharedForTesting(nullptr);
        main.reset();
        SaveDialogService::setShared(nullptr);
        ShareService::shared().setUrlOpener({});
        ColorResource::instance()->resetForTesting();
    }

    // The screen owns its session: shown, it opens a connection; gone, the connection closes
    // and the flags it kept are cleared.
    void sessionLivesWithTheScreen()
    {
        QVERIFY(load());
        QVERIFY(session());
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        QVERIFY(shown("emptyStateView"));
        app().setChatInteractionLocked(true);
        app().setLocalDialogPresented(true);
        host.reset();
        QTRY_COMPARE(chat->openConnectionCount(), 0);
        QVERIFY(!app().isChatInteractionLocked());
        QVERIFY(!app().isLocalDialogPresented());
    }

    // The selection loads into the session; a new-chat trigger empties it again, inside the
    // project open on the projects screen.
    void followsSelectionAndNewChatTrigger()
    {
        const QUuid stored = storeChat("Lanterns");
        Project project{QUuid::createUuid(), "Camping", QDateTime::currentDateTime(), 0};
        QVERIFY(load());
        app().openChat(stored.toString(QUuid::WithoutBraces));
        QTRY_COMPARE(session()->messages().size(), 2);
        QVERIFY(shown("chatTitleBar"));
        QCOMPARE(find("chatTitle")->property("text").toString(), QString("Lanterns"));
        app().projectViewModel()->setSelectedProject(project);
        app().newChat();
        QCOMPARE(session()->messages().size(), 0);
        QTRY_VERIFY(shown("emptyStateView"));
        QCOMPARE(session()->activeProjectID(), std::optional<QUuid>(project.id));
        app().projectViewModel()->setSelectedProject(std::nullopt);
    }

    // From a project's page: "New Chat" then a send stores the chat in that project; deleting
    // the open chat from the page empties the screen, and the next send is a new chat.
    void projectPageNewChatAndDeleteThenSend()
    {
        const QUuid a = ProjectDataService::shared().createProject("A");
        const QUuid a2 = storeChat("a2", a);
        QVERIFY(load());
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        ProjectDetailController page;
        page.setMainViewModel(main.get());
        app().projectViewModel()->loadProjects();
        app().projectViewModel()->selectProject(a.toString(QUuid::WithoutBraces));
        QVERIFY(app().projectViewModel()->selectedProject());
        const auto send = [&](const QString &text) {
            host->click(find("composerField"));
            host->typeText(text);
            host->pressKey(Qt::Key_Return);
            QTRY_VERIFY(session()->isStreaming());
            QTRY_VERIFY_WITH_TIMEOUT(!session()->isStreaming(), 10000);
        };

        page.newChat();
        QTRY_VERIFY(shown("emptyStateView"));
        send("Hello from A");
        const QList<RecentChat> inA = ProjectDataService::shared().loadChats(a);
        QCOMPARE(inA.size(), 2);
        QVERIFY(std::any_of(inA.begin(), inA.end(), [](const RecentChat &c) {
            return c.title.startsWith("Hello from A");
        }));

        page.openChat(a2.toString(QUuid::WithoutBraces));
        QTRY_COMPARE(session()->messages().size(), 2);
        page.requestChatDelete(a2.toString(QUuid::WithoutBraces));
        page.confirmChatDelete();
        QVERIFY(!app().selectedChat());
        QTRY_COMPARE(session()->messages().size(), 0);
        send("A fresh start");
        QVERIFY(!ChatDataService::shared().loadSession(a2));
        const QList<RecentChat> stored = ChatDataService::shared().loadAllSessions();
        QVERIFY(std::any_of(stored.begin(), stored.end(), [&](const RecentChat &c) {
            return c.id != a2 && c.title.startsWith("A fresh start");
        }));
        app().projectViewModel()->setSelectedProject(std::nullopt);
    }

    // Typed, sent with Return: the answer arrives, the lock is on only while it streams, the
    // chat tops the recents and the activity counter grows.
    void sendsAndAnswersEndToEnd()
    {
        QVERIFY(load());
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        QVERIFY(shown("emptyStateView"));
        QCOMPARE(find("greetingLine")->property("text").toString(),
                 QString("What's on your mind?"));
        chat->setChunkInterval(40);
        host->click(find("composerField"));
        host->typeText("Hello lantern");
        QCOMPARE(session()->inputText(), QString("Hello lantern"));
        host->pressKey(Qt::Key_Return);
        QTRY_VERIFY(session()->isStreaming());
        QVERIFY(app().isChatInteractionLocked());
        QVERIFY(shown("chatTitleBar"));
        QVERIFY(!shown("moreActionsButton") || !find("moreActionsButton")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isStreaming(), 10000);
        QVERIFY(!app().isChatInteractionLocked());
        QCOMPARE(session()->messages().size(), 2);
        QVERIFY(!session()->messages().last().content.isEmpty());
        QCOMPARE(app().searchQueriesCount(), 1);
        QVERIFY(!app().recentChats().isEmpty());
        QCOMPARE(std::optional<QUuid>(app().recentChats().first().id), session()->activeChatID());
        QVERIFY(ChatDataService::shared().loadSession(*session()->activeChatID()));
        QVERIFY(find("messageList")->property("count").toInt() == 2);
    }

    // A chat whose stored messages cannot be read says so, and where their bytes were kept,
    // instead of opening empty without a word.
    void unreadableChatSaysWhereItsMessagesAre()
    {
        const QUuid id = QUuid::createUuid();
        ObjectContext &context = PersistenceController::shared().viewContext();
        CDChatSession row = context.insert<CDChatSession>();
        row.setId(id);
        row.setTitle(QStringLiteral("Damaged"));
        row.setCreatedAt(QDateTime::currentDateTime());
        row.setMessagesJSON(QByteArray("\xff\xfe not json"));
        QVERIFY(PersistenceController::shared().save());
        const QUuid readable = storeChat("Lanterns");
        QVERIFY(load());
        app().openChat(id.toString(QUuid::WithoutBraces));
        QTRY_VERIFY(shown("unreadableAlert"));
        const QStringList kept = UnreadableChatArchive::keptFiles(id);
        QCOMPARE(kept.size(), 1);
        QVERIFY(screen()->unreadableNotice().contains(QDir::toNativeSeparators(kept.first())));
        TestSupport::saveScreenshot(host->window(), "chat_unreadable_messages");
        app().openChat(readable.toString(QUuid::WithoutBraces));
        QTRY_VERIFY(!shown("unreadableAlert"));
        QCOMPARE(screen()->unreadableNotice(), QString());
    }

    // A title with markup is shown as the text it is wherever it appears on the screen: the
    // title bar, the delete dialog, the message it came from.
    void titlesWithMarkupStayPlainText()
    {
        const QString title = QStringLiteral("How do I use <div> and <b>bold</b>?");
        const QUuid id = storeChat(title);
        QVERIFY(load());
        app().openChat(id.toString(QUuid::WithoutBraces));
        QTRY_VERIFY(shown("chatTitleBar"));
        QCOMPARE(find("chatTitle")->property("text").toString(), title);
        QVERIFY(openPopoverRow("deleteAction"));
        QTRY_VERIFY(screen()->showDeleteConfirmation());
        QTest::qWait(50);
        int showing = 0;
        const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            const QVariant text = item->property("text");
            if (item->isVisible() && text.toString().contains(QLatin1String("<b>bold</b>"))) {
                ++showing;
                QVERIFY2(item->property("textFormat").toInt() == 0, // Text.PlainText
                         qPrintable(item->objectName() + ": " + text.toString()));
            }
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(host->window()->contentItem());
        QVERIFY2(showing >= 2, qPrintable(QString::number(showing))); // title bar and dialog
        TestSupport::saveScreenshot(host->window(), "chat_title_with_markup");
    }

    // Showing and leaving a chat with attachments prints nothing (any warning fails).
    void chatWithAttachmentsComesAndGoesQuietly()
    {
        const auto visibleTiles = [this] {
            const QList<QQuickItem *> tiles =
                TestSupport::findAll(host->root(), "bubbleAttachmentTile");
            return int(std::count_if(tiles.cbegin(), tiles.cend(),
                                     [](QQuickItem *tile) { return tile->isVisible(); }));
        };
        const QUuid id = QUuid::createUuid();
        ChatMessage asked = turn(ChatMessage::MessageRole::user, "What is in these?");
        for (const char *name : {"a.png", "b.pdf", "c.jpg"}) {
            ChatAttachment file;
            file.fileName = QString::fromLatin1(name);
            file.mimeType = QString::fromLatin1(QByteArray(name).endsWith("pdf") ? "application/pdf"
                                                                                 : "image/png");
            file.publicURL = QStringLiteral("http://127.0.0.1:1/") + file.fileName;
            file.fileSize = 100;
            asked.attachments.append(file);
        }
        ChatDataService::shared().saveSession(
            id, "Files", {asked, turn(ChatMessage::MessageRole::assistant, "Three files.")},
            QDateTime::currentDateTime(), std::nullopt);
        const QUuid other = storeChat("Lanterns");
        QVERIFY(load());
        for (int round = 0; round < 2; ++round) {
            app().openChat(id.toString(QUuid::WithoutBraces));
            QTRY_COMPARE(session()->messages().size(), 2);
            QCOMPARE(session()->messages().first().attachments.size(), 3);
            QTRY_COMPARE(visibleTiles(), 3);
            QTest::qWait(50);
            app().openChat(other.toString(QUuid::WithoutBraces));
            QTRY_COMPARE(visibleTiles(), 0);
            QTest::qWait(50);
        }
        app().openChat(id.toString(QUuid::WithoutBraces));
        QTRY_COMPARE(visibleTiles(), 3);
        host.reset(); // leaving the screen with the chat shown
        QTest::qWait(50);
    }

    void lockFollowsEnhancing()
    {
        QVERIFY(load());
        session()->setIsEnhancingPrompt(true);
        QVERIFY(app().isChatInteractionLocked());
        session()->setIsEnhancingPrompt(false);
        QVERIFY(!app().isChatInteractionLocked());
    }

    // The actions popover pins, renames, moves, removes from the project, archives and
    // deletes the stored chat.
    void titleBarActionsChangeTheStoredChat()
    {
        const QUuid id = storeChat("Old name");
        const QString idText = id.toString(QUuid::WithoutBraces);
        const QUuid projectID = ProjectDataService::shared().createProject("Garden");
        QVERIFY(load());
        app().openChat(idText);
        QTRY_VERIFY(shown("chatTitleBar"));

        // Pin.
        QVERIFY(openPopoverRow("pinAction"));
        QVERIFY(app().isPinned(idText));
        QTRY_VERIFY(!screen()->showActionsPopover());
        QVERIFY(screen()->isCurrentChatPinned());

        // Rename, with the popover open for the pictures.
        host->click(find("moreActionsButton"));
        QTRY_VERIFY(shown("chatActionsPopover"));
        QTest::qWait(100);
        QCOMPARE(find("pinAction")->property("title").toString(), QString("Unpin chat"));
        QCOMPARE(find("moveAction")->property("title").toString(), QString("Add to Project"));
        QVERIFY(!shown("removeFromProjectAction"));
        saveBoth("chat_actions_popover");
        host->click(find("renameAction"));
        QTRY_VERIFY(shown("chatRenameDialog"));
        QVERIFY(app().isLocalDialogPresented());
        QCOMPARE(screen()->renameText(), QString("Old name"));
        host->click(find("chatNameField"));
        host->pressKey(Qt::Key_End);
        host->typeText(" and new");
        host->click(find("renameButton"));
        QTRY_VERIFY(!shown("chatRenameDialog"));
        QVERIFY(!app().isLocalDialogPresented());
        QCOMPARE(ChatDataService::shared().loadSession(id)->title, QString("Old name and new"));
        QCOMPARE(app().recentChats().first().title, QString("Old name and new"));

        // Move into a project through the window's move dialog.
        QVERIFY(openPopoverRow("moveAction"));
        ProjectViewModel *projects = app().projectViewModel();
        QVERIFY(projects->showMoveChatDialog());
        QCOMPARE(projects->chatToMove()->id, id);
        QCOMPARE(projects->projects().size(), 1);
        {
            TestSupport::QmlTestHost dialogHost;
            QVERIFY(dialogHost.loadModuleFile("projects/MoveChatDialog.qml", QSize(800, 600)));
            dialogHost.click(dialogHost.find("projectPicker")); // opens the project menu
            QTRY_VERIFY(dialogHost.find("moveTargets")->isVisible());
            const QList<QQuickItem *> targets = dialogHost.find("moveTargets")->childItems();
            QCOMPARE(targets.first()->property("title").toString(), QString("Garden"));
            dialogHost.click(targets.first());
            dialogHost.click(dialogHost.find("moveChatButton"));
            QVERIFY(!projects->showMoveChatDialog());
        }
        QCOMPARE(ChatDataService::shared().loadSession(id)->projectID,
                 std::optional<QUuid>(projectID));
        // The screen reloaded the chat: it now offers the project rows.
        QCOMPARE(session()->activeProjectID(), std::optional<QUuid>(projectID));
        QVERIFY(openPopoverRow("removeFromProjectAction"));
        QCOMPARE(ChatDataService::shared().loadSession(id)->projectID, std::optional<QUuid>());

        // Archive: out of the recents, and an empty chat on screen.
        QVERIFY(openPopoverRow("archiveAction"));
        QVERIFY(app().isArchived(idText));
        QTRY_VERIFY(shown("emptyStateView"));
        QVERIFY(app().selectedChatID().isEmpty());

        // Delete: gone from the store and from both marks.
        app().openChat(idText);
        QTRY_VERIFY(shown("chatTitleBar"));
        QVERIFY(openPopoverRow("deleteAction"));
        QTRY_VERIFY(shown("chatDeleteConfirmationDialog"));
        host->click(find("deleteButton"));
        QVERIFY(ChatDataService::shared().loadSession(id)); // not ticked: nothing happens
        host->click(find("deleteAcknowledgement"));
        host->click(find("deleteButton"));
        QTRY_VERIFY(!shown("chatDeleteConfirmationDialog"));
        QVERIFY(!ChatDataService::shared().loadSession(id));
        QVERIFY(!app().isPinned(idText));
        QVERIFY(!app().isArchived(idText));
        QTRY_VERIFY(shown("emptyStateView"));
        QVERIFY(app().selectedChatID().isEmpty());
    }

    // Export goes through the replaced save dialog and ends in the success alert.
    void exportWritesThroughTheSaveDialog()
    {
        QTemporaryDir folder;
        auto dialog = std::make_shared<ScriptedSaveDialog>();
        dialog->folder = folder.path();
        SaveDialogService::setShared(dialog);
        const QUuid id = storeChat("Lantern notes");
        QVERIFY(load());
        app().openChat(id.toString(QUuid::WithoutBraces));
        QTRY_VERIFY(shown("chatTitleBar"));
        QVERIFY(openPopoverRow("exportActionMarkdown"));
        QTRY_VERIFY(shown("exportAlert"));
        QCOMPARE(dialog->asked, QStringList{"Lantern notes.md"});
        QFile file(folder.path() + "/Lantern notes.md");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("A lamp with a protective case."));
        QCOMPARE(screen()->exportAlertMessage(),
                 std::optional<QString>("Chat exported as Lantern notes.md"));
        QVERIFY(screen()->exportAlertIsSuccess());
        screen()->dismissExportAlert();
        QTRY_VERIFY(!shown("exportAlert"));
    }

    // Incognito: its own bars, no share, the exit button, and nothing stored.
    void incognitoChatIsNotStored()
    {
        QVERIFY(load());
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        host->click(find("incognitoSwitch"));
        QVERIFY(session()->isIncognito());
        QVERIFY(shown("incognitoTopBar"));
        QCOMPARE(find("greetingLine")->property("text").toString(), QString("You are Incognito"));
        session()->setInputText("A secret question");
        QVERIFY(session()->sendMessage());
        QTRY_VERIFY(shown("chatTitleBar"));
        QCOMPARE(find("chatTitle")->property("text").toString(), QString("Incognito Mode"));
        QVERIFY(!shown("shareButton"));
        QVERIFY(!shown("moreActionsButton"));
        QVERIFY(shown("exitIncognitoButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isStreaming(), 10000);
        QVERIFY(ChatDataService::shared().loadAllSessions().isEmpty());
        QVERIFY(app().recentChats().isEmpty());
        host->click(find("exitIncognitoButton"));
        QVERIFY(!session()->isIncognito());
        QTRY_VERIFY(shown("newChatTopBar"));
    }

    // The program's reachability monitor reaches the chat screen's composer: offline, Return
    // sends nothing and says why.
    void offlineComposerSendsNothing()
    {
        NetowrkChecker offline(std::make_unique<FixedPathSource>(false));
        app().setNetworkChecker(&offline);
        QVERIFY(load());
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        host->click(find("composerField"));
        host->typeText("Hello?");
        host->pressKey(Qt::Key_Return);
        QObject *composer = find("emptyStateComposer")->property("controller").value<QObject *>();
        QVERIFY(composer);
        QTRY_VERIFY(composer->property("showNoInternetAlert").toBool());
        QCOMPARE(session()->messages().size(), 0);
        QCOMPARE(session()->inputText(), QString("Hello?"));
        host.reset();
        app().setNetworkChecker(nullptr);
    }

    // Both places of the composer hold the limits written once in C++.
    void composersTakeTheLimitsFromOnePlace()
    {
        QVERIFY(load());
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        const auto limitsOf = [&](const QString &name) {
            QQuickItem *view = find(name);
            QObject *composer = view ? view->property("controller").value<QObject *>() : nullptr;
            return composer ? QPair<int, int>(composer->property("maxInputCharacters").toInt(),
                                              composer->property("maxAttachmentCount").toInt())
                            : QPair<int, int>(-1, -1);
        };
        const QPair<int, int> expected(InputLimits::composerCharacters,
                                       InputLimits::attachmentCount);
        QCOMPARE(limitsOf("emptyStateComposer"), expected);
        session()->setInputText("A question");
        QVERIFY(session()->sendMessage());
        QTRY_VERIFY(find("chatComposer") && find("chatComposer")->isVisible());
        QCOMPARE(limitsOf("chatComposer"), expected);
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isStreaming(), 10000);
    }

    // Suggestions replace the composer text with their English text.
    void suggestionFillsTheComposer()
    {
        QVERIFY(load());
        saveBoth("chat_empty_state");
        session()->setInputText("something else");
        const quint64 version = session()->inputTextVersion();
        const QList<QQuickItem *> rows = find("suggestionList")->childItems();
        QCOMPARE(rows.size(), 4); // three rows and the repeater
        QCOMPARE(rows.at(0)->property("text").toString(),
                 QString("Help me pack for my trip to Las Vegas next week"));
        host->click(rows.at(1));
        QCOMPARE(session()->inputText(),
                 QString("Summarize the following article in one paragraph"));
        QCOMPARE(session()->inputTextVersion(), version + 1);
        QCOMPARE(find("composerField")->property("text").toString(), session()->inputText());
    }

    // Opened by its flag: creates the project and puts the stored chat into it.
    void createProjectDialogCreatesAndAssigns()
    {
        const QUuid id = storeChat("Trip plans");
        QVERIFY(load());
        app().openChat(id.toString(QUuid::WithoutBraces));
        QTRY_VERIFY(shown("chatTitleBar"));
        session()->createProjectDialog()->open();
        QTRY_VERIFY(shown("createProjectDialog"));
        QVERIFY(app().isLocalDialogPresented());
        QCOMPARE(find("createProjectButton")->opacity(), 0.6);
        host->click(find("projectNameField"));
        host->typeText("  Travel ");
        QCOMPARE(find("projectNameCounter")->property("text").toString(), QString("9/50"));
        session()->createProjectDialog()->setName(QString(80, QLatin1Char('x')));
        QTRY_COMPARE(session()->createProjectDialog()->name().size(), 50);
        QCOMPARE(find("projectNameCounter")->property("text").toString(), QString("50/50"));
        session()->createProjectDialog()->setName("  Travel ");
        host->click(find("createProjectButton"));
        QTRY_VERIFY(!shown("createProjectDialog"));
        QVERIFY(!app().isLocalDialogPresented());
        const QList<Project> projects = ProjectDataService::shared().loadAllProjects();
        QCOMPARE(projects.size(), 1);
        QCOMPARE(projects.first().name, QString("Travel"));
        QCOMPARE(app().projectViewModel()->projects().size(), 1);
        QCOMPARE(ChatDataService::shared().loadSession(id)->projectID,
                 std::optional<QUuid>(projects.first().id));
    }

    // The share menu: copy puts the shared text on the clipboard; mail opens a mail link,
    // unless the text is too long for one, which is copied instead.
    void shareCopiesOrMails()
    {
        QVERIFY(load());
        const QUuid id = storeChat("Share me");
        app().openChat(id.toString(QUuid::WithoutBraces));
        QTRY_VERIFY(shown("chatTitleBar"));
        const QString expected =
            "You: What is a lantern?\n\nBrindle: A lamp with a protective case.";
        QCOMPARE(screen()->shareText(), expected);
        host->click(find("shareButton"));
        QTRY_VERIFY(shown("chatShareMenu"));
        host->click(find("shareCopyAction"));
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);

        QList<QUrl> opened;
        ShareService::shared().setUrlOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        QVERIFY(screen()->mailSharedText());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().scheme(), QString("mailto"));
        QVERIFY(opened.first().toEncoded().contains("body=You%3A%20What"));

        QGuiApplication::clipboard()->clear();
        const QUuid longChat = QUuid::createUuid();
        ChatDataService::shared().saveSession(
            longChat, "Long",
            {turn(ChatMessage::MessageRole::user, QString(40000, QLatin1Char('a')))},
            QDateTime::currentDateTime(), std::nullopt);
        app().openChat(longChat.toString(QUuid::WithoutBraces));
        QTRY_COMPARE(session()->activeChatID(), std::optional<QUuid>(longChat));
        QVERIFY(screen()->mailSharedText());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), screen()->shareText());
        QVERIFY(!screen()->shareNotice().isEmpty());
    }
};

LANTERNFOX_TEST_MAIN(TestChatView)
#include "tst_ChatView.moc"
