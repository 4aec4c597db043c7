#include "Contrast.h"
#include "FreshStore.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "ScriptedPathSource.h"
#include "ScriptedSaveDialog.h"
#include "StandinAnalyticsIntake.h"
#include "StandinChatApp.h"
#include "StandinChatBackend.h"
#include "StandinEnvironment.h"
#include "StoredChats.h"
#include "TestEnvironment.h"
#include "backend/NetowrkChecker.h"
#include "backend/NetworkPathSource.h"
#include "chat/ChatScreenController.h"
#include "chat/ChatViewModel.h"
#include "chatactions/ChatActions.h"
#include "chatexport/ExportResult.h"
#include "composer/ComposerAttachmentsModel.h"
#include "core/Graphemes.h"
#include "core/InputLimits.h"
#include "platform/SaveDialogService.h"
#include "platform/ShareService.h"
#include "projectlist/ProjectViewModel.h"
#include "projects/ProjectDetailController.h"
#include "shell/MainViewModel.h"
#include "store/CDChatSession.h"
#include "store/ChatDataService.h"
#include "store/PersistenceController.h"
#include "store/ProjectDataService.h"
#include "store/UnreadableChatArchive.h"
#include "ui/ColorResource.h"
#include "ui/RemoteImageSource.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QQmlProperty>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

using StoredChats::turn;
using TestSupport::contrast;

} // namespace

// The chat screen against the stand-in backend, the real store and the real application
// state.
class TestChatView : public QObject {
    Q_OBJECT

    TestSupport::StandinChatApp fixture;
    StandinChatBackend *chat = nullptr;
    std::unique_ptr<TestSupport::QmlTestHost> host;

    MainViewModel &app() { return *fixture.main; }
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
        return TestSupport::loadView(host, QStringLiteral("chat/ChatView.qml"), QSize(1100, 760));
    }
    QUuid storeChat(const QString &title, const std::optional<QUuid> &project = std::nullopt)
    {
        return StoredChats::store(title, StoredChats::exchange(), QDateTime::currentDateTime(),
                                  project);
    }
    // Opens the title bar's popover and, once it has placed itself, chooses the row.
    bool openPopoverRow(const QString &row)
    {
        if (!host->click(find("moreActionsButton")) || !QTest::qWaitFor([&] { return shown(row); }))
            return false;
        return host->waitForPopupPlaced(find(row)) && host->click(find(row));
    }
    QString saveBoth(const QString &name)
    {
        return TestSupport::saveLightAndDark(host->window(), name,
                                             [](bool dark) {
                                                 ColorResource::instance()->setAppearanceMode(
                                                     dark ? AppearanceMode::Dark
                                                          : AppearanceMode::Light);
                                             })
            .darkPath;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixture.start(TestSupport::StandinEnvironment::All));
        chat = fixture.chat;
    }

    void init()
    {
        fixture.begin(); // no chats, projects or marks
        app().preferences()->setHasAcknowledgedDataRetention(true);
        app().preferences()->setHasAcknowledgedOnboarding(
            true); // keys go to the welcome card until then
        app().preferences()->setSearchQueriesCount(0);
    }

    void cleanup()
    {
        host.reset();
        fixture.end();
        SaveDialogService::setShared(nullptr);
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
        ProjectViewModel::shared().setSelectedProject(project);
        app().newChat();
        QCOMPARE(session()->messages().size(), 0);
        QTRY_VERIFY(shown("emptyStateView"));
        QCOMPARE(session()->activeProjectID(), std::optional<QUuid>(project.id));
        ProjectViewModel::shared().setSelectedProject(std::nullopt);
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
        page.setMainViewModel(fixture.main.get());
        ProjectViewModel::shared().loadProjects();
        ProjectViewModel::shared().selectProject(a.toString(QUuid::WithoutBraces));
        QVERIFY(ProjectViewModel::shared().selectedProject());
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
        ProjectViewModel::shared().setSelectedProject(std::nullopt);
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
        QCOMPARE(app().preferences()->searchQueriesCount(), 1);
        QVERIFY(!app().chatLists()->recentChats().isEmpty());
        QCOMPARE(std::optional<QUuid>(app().chatLists()->recentChats().first().id),
                 session()->activeChatID());
        QVERIFY(ChatDataService::shared().loadSession(*session()->activeChatID()));
        QVERIFY(find("messageList")->property("count").toInt() == 2);
    }

    // The keyboard stays in the composer from the first message on: the conversation's field
    // takes it from the empty state's as the message goes, and a click on a control of the
    // composer (Stop while the reply streams, a chip, send) leaves it there.
    void theComposerKeepsTheKeyboardThroughItsControls()
    {
        QVERIFY(load());
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        chat->setChunkInterval(60000); // the reply holds on until stopped
        host->click(find("composerField"));
        host->typeText("Tell me more");
        host->pressKey(Qt::Key_Return);
        QTRY_VERIFY(session()->isStreaming());
        QTRY_VERIFY(shown("chatComposer"));
        QQuickItem *composer = find("chatComposer");
        QQuickItem *field = TestSupport::findIn(composer, "composerField");
        QVERIFY(field);
        const auto draft = [field] { return field->property("text").toString(); };
        // The conversation's composer took over from the empty state's.
        QVERIFY(host->typeText("Next"));
        QCOMPARE(draft(), QString("Next"));

        QVERIFY(host->click(TestSupport::findIn(composer, "sendButton"))); // Stop
        QTRY_VERIFY(!session()->isStreaming());
        QVERIFY(host->typeText(" one"));
        QCOMPARE(draft(), QString("Next one"));

        QVERIFY(host->click(TestSupport::findIn(composer, "webSearchChip")));
        QVERIFY(host->typeText(","));
        QCOMPARE(draft(), QString("Next one,"));
        QVERIFY(host->click(TestSupport::findIn(composer, "plusButton")));
        QTRY_VERIFY(
            composer->property("controller").value<QObject *>()->property("showPlusMenu").toBool());
        QVERIFY(host->click(TestSupport::findIn(composer, "plusButton")));
        QTRY_VERIFY(!composer->property("controller")
                         .value<QObject *>()
                         ->property("showPlusMenu")
                         .toBool());
        QVERIFY(host->typeText(" so"));
        QCOMPARE(draft(), QString("Next one, so"));

        chat->setChunkInterval(40);
        QVERIFY(host->click(TestSupport::findIn(composer, "sendButton")));
        QTRY_COMPARE(draft(), QString());
        QVERIFY(host->typeText("Then"));
        QCOMPARE(draft(), QString("Then"));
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
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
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
        // The tiles' pictures have come or failed (their address answers nothing).
        const auto downloadsOver = [this] {
            const QList<QObject *> sources =
                host->root()->findChildren<QObject *>("attachmentRemoteSource");
            return std::none_of(sources.cbegin(), sources.cend(), [](const QObject *source) {
                return source->property("status").toInt() == RemoteImageSource::Loading;
            });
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
            QTRY_VERIFY(downloadsOver());
            app().openChat(other.toString(QUuid::WithoutBraces));
            QTRY_COMPARE(visibleTiles(), 0);
            TestSupport::processPendingEvents();
        }
        app().openChat(id.toString(QUuid::WithoutBraces));
        QTRY_COMPARE(visibleTiles(), 3);
        host.reset(); // leaving the screen with the chat shown
        TestSupport::processPendingEvents();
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
        QVERIFY(app().chatLists()->isPinned(idText));
        QTRY_VERIFY(!screen()->showActionsPopover());
        QVERIFY(screen()->isCurrentChatPinned());

        // Rename, with the popover open for the pictures.
        host->click(find("moreActionsButton"));
        QTRY_VERIFY(shown("chatActionsPopover"));
        QVERIFY(host->waitForPopupPlaced(find("chatActionsPopover")));
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        QCOMPARE(find("pinAction")->property("title").toString(), QString("Unpin chat"));
        QCOMPARE(find("moveAction")->property("title").toString(), QString("Add to Project"));
        QVERIFY(!shown("removeFromProjectAction"));
        saveBoth("chat_actions_popover");
        host->click(find("renameAction"));
        QTRY_VERIFY(shown("chatRenameDialog"));
        QVERIFY(app().isLocalDialogPresented());
        QCOMPARE(screen()->renameText(), QString("Old name"));
        // The dialog sets no keyboard focus of its own: what is typed before a click into the
        // field reaches nothing.
        QVERIFY(host->waitForSettledScene());
        QVERIFY(!find("chatNameField")->hasActiveFocus());
        host->typeText("?");
        QCOMPARE(screen()->renameText(), QString("Old name"));
        host->click(find("chatNameField"));
        QVERIFY(find("chatNameField")->hasActiveFocus());
        host->pressKey(Qt::Key_End);
        host->typeText(" and new");
        host->click(find("renameButton"));
        QTRY_VERIFY(!shown("chatRenameDialog"));
        QVERIFY(!app().isLocalDialogPresented());
        QCOMPARE(ChatDataService::shared().loadSession(id)->title, QString("Old name and new"));
        QCOMPARE(app().chatLists()->recentChats().first().title, QString("Old name and new"));

        // Move into a project through the window's move dialog.
        QVERIFY(openPopoverRow("moveAction"));
        ProjectViewModel *projects = &ProjectViewModel::shared();
        QVERIFY(projects->showMoveChatDialog());
        QCOMPARE(projects->chatToMove()->id, id);
        QCOMPARE(projects->projects().size(), 1);
        {
            TestSupport::QmlTestHost dialogHost;
            QVERIFY(dialogHost.loadModuleFile("projects/MoveChatDialog.qml", QSize(800, 600)));
            dialogHost.click(dialogHost.find("projectPicker")); // opens the project menu
            QTRY_VERIFY(dialogHost.find("moveTargets")->isVisible());
            QVERIFY(dialogHost.waitForPopupPlaced(dialogHost.find("moveTargets")));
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
        QVERIFY(app().chatLists()->isArchived(idText));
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
        QVERIFY(!app().chatLists()->isPinned(idText));
        QVERIFY(!app().chatLists()->isArchived(idText));
        QTRY_VERIFY(shown("emptyStateView"));
        QVERIFY(app().selectedChatID().isEmpty());
    }

    void closingTheMoveDialogKeepsTheDraft_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("closed with the close button") << false;
        QTest::newRow("chat moved") << true;
    }

    // The move dialog reloads the open chat as it closes, moved or not: the draft, its pasted
    // card and its file stay in the composer.
    void closingTheMoveDialogKeepsTheDraft()
    {
        QFETCH(bool, move);
        const QUuid id = storeChat("Lanterns");
        const QUuid projectID = ProjectDataService::shared().createProject("Garden");
        QVERIFY(load());
        app().openChat(id.toString(QUuid::WithoutBraces));
        QTRY_VERIFY(shown("chatTitleBar"));
        const auto visible = [this](const char *name) {
            QList<QQuickItem *> items = TestSupport::findAll(host->root(), name);
            items.removeIf([](QQuickItem *item) { return !item->isVisible(); });
            return items;
        };
        // The conversation's composer; the empty state's is hidden.
        QTRY_COMPARE(visible("composerField").size(), 1);
        QQuickItem *field = visible("composerField").first();
        host->click(field);
        host->typeText("A draft");
        QCOMPARE(session()->inputText(), QString("A draft"));
        session()->handlePastedText(QString("pasted line\n").repeated(40));
        QTemporaryDir dir;
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath("lamp.png")));
        ComposerAttachmentsModel *composer = session()->composerAttachments();
        composer->uploadAttachmentFile(QUrl::fromLocalFile(dir.filePath("lamp.png")));
        QTRY_VERIFY(!composer->attachments().isEmpty() &&
                    !composer->attachments().first().publicURL.isEmpty());
        QTRY_COMPARE(visible("cardBody").size(), 1);
        QTRY_COMPARE(visible("attachmentPreview").size(), 1);

        QVERIFY(openPopoverRow("moveAction"));
        ProjectViewModel *projects = &ProjectViewModel::shared();
        QVERIFY(projects->showMoveChatDialog());
        {
            TestSupport::QmlTestHost dialogHost;
            QVERIFY(dialogHost.loadModuleFile("projects/MoveChatDialog.qml", QSize(800, 600)));
            if (move) {
                dialogHost.click(dialogHost.find("projectPicker"));
                QTRY_VERIFY(dialogHost.find("moveTargets")->isVisible());
                QVERIFY(dialogHost.waitForPopupPlaced(dialogHost.find("moveTargets")));
                dialogHost.click(dialogHost.find("moveTargets")->childItems().first());
                dialogHost.click(dialogHost.find("moveChatButton"));
            } else {
                dialogHost.click(dialogHost.find("dialogCloseButton"));
            }
            QVERIFY(!projects->showMoveChatDialog());
        }
        // The chat was reloaded: it shows the project it is in now.
        QCOMPARE(session()->activeChatID(), std::optional<QUuid>(id));
        QCOMPARE(session()->activeProjectID(),
                 move ? std::optional<QUuid>(projectID) : std::optional<QUuid>());
        QCOMPARE(session()->messages().size(), 2);
        QCOMPARE(session()->inputText(), QString("A draft"));
        QCOMPARE(composer->pastedTextAttachments().size(), 1);
        QCOMPARE(composer->attachments().size(), 1);
        TestSupport::processPendingEvents();
        QCOMPARE(field->property("text").toString(), QString("A draft"));
        QCOMPARE(visible("cardBody").size(), 1);
        QCOMPARE(visible("attachmentPreview").size(), 1);
        // And it sends as it was written.
        QVERIFY(session()->sendMessage());
        const ChatMessage sent = session()->messages().at(2);
        QCOMPARE(sent.content, QString("A draft"));
        QCOMPARE(sent.pastedTexts.size(), 1);
        QCOMPARE(sent.attachments.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isStreaming(), 10000);
    }

    // A reply still coming when the screen goes (a link to the usage history) or the program
    // quits keeps what came, as Stop does: it was on screen, and the stored chat would
    // otherwise end in a question without its answer.
    void aReplyCutShortKeepsWhatCame_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("the screen goes") << false;
        QTest::newRow("the program quits") << true;
    }

    void aReplyCutShortKeepsWhatCame()
    {
        QFETCH(bool, quit);
        QVERIFY(load());
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        chat->setChunkInterval(50);
        host->click(find("composerField"));
        host->typeText("Tell me everything #long-answer=8");
        host->pressKey(Qt::Key_Return);
        QTRY_VERIFY(session()->isStreaming() && !session()->messages().last().content.isEmpty());
        const QUuid id = *session()->activeChatID();

        if (quit) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            QCOMPARE(QApplication::exec(), 0);
            QVERIFY(!session()->isStreaming());
        } else {
            host.reset();
        }
        QVERIFY(PersistenceController::saveBeforeQuit()); // as the program's end does
        const std::optional<RecentChat> stored = ChatDataService::shared().loadSession(id);
        QVERIFY(stored);
        QCOMPARE(stored->messages.size(), 2);
        const ChatMessage &answer = stored->messages.last();
        QCOMPARE(answer.role, ChatMessage::MessageRole::assistant);
        QVERIFY(!answer.isStreaming);
        QVERIFY(answer.content.size() > 0);
        QVERIFY(answer.content.size() < 8 * 1024); // what came, not the whole answer
    }

    // A delete the store cannot save keeps the chat open and says so.
    void aFailedDeleteKeepsTheChatOpenAndSaysSo()
    {
        const QUuid id = storeChat("Kept");
        const QString idText = id.toString(QUuid::WithoutBraces);
        QVERIFY(load());
        app().openChat(idText);
        QTRY_VERIFY(shown("chatTitleBar"));
        const auto restore = TestSupport::failStoreSaves();

        QVERIFY(openPopoverRow("deleteAction"));
        QTRY_VERIFY(shown("chatDeleteConfirmationDialog"));
        host->click(find("deleteAcknowledgement"));
        host->click(find("deleteButton"));
        QTRY_VERIFY(!shown("chatDeleteConfirmationDialog"));
        QVERIFY(app().showAlert());
        QCOMPARE(app().alertTitle(), QString("Couldn't Delete Chat"));
        QCOMPARE(app().alertMsg(), QString("This chat could not be deleted, so nothing changed."));
        QCOMPARE(session()->activeChatID(), std::optional<QUuid>(id));
        QCOMPARE(app().selectedChat()->id, id);
        QVERIFY(shown("chatTitleBar"));
        QVERIFY(!shown("emptyStateView"));
    }

    // The chat screen's dialogs start from the open chat at each showing: a rename after a
    // cancelled edit shows the title again, a delete after a cancel with the box ticked shows
    // it unticked.
    void titleBarDialogsStartAfreshAtEachShowing()
    {
        const QUuid id = storeChat("Lanterns");
        QVERIFY(load());
        app().openChat(id.toString(QUuid::WithoutBraces));
        QTRY_VERIFY(shown("chatTitleBar"));
        QVERIFY(openPopoverRow("renameAction"));
        QTRY_VERIFY(shown("chatRenameDialog"));
        host->click(find("chatNameField"));
        host->pressKey(Qt::Key_End);
        host->typeText(" draft");
        host->click(TestSupport::findIn(find("chatRenameDialog"), "dialogCloseButton"));
        QTRY_VERIFY(!shown("chatRenameDialog"));
        QVERIFY(openPopoverRow("renameAction"));
        QTRY_VERIFY(shown("chatRenameDialog"));
        QCOMPARE(find("chatNameField")->property("text").toString(), QString("Lanterns"));
        host->click(TestSupport::findIn(find("chatRenameDialog"), "dialogCloseButton"));
        QTRY_VERIFY(!shown("chatRenameDialog"));

        QVERIFY(openPopoverRow("deleteAction"));
        QTRY_VERIFY(shown("chatDeleteConfirmationDialog"));
        host->click(find("deleteAcknowledgement"));
        QVERIFY(find("deleteButton")->isEnabled());
        host->click(TestSupport::findIn(find("chatDeleteConfirmationDialog"), "dialogCloseButton"));
        QTRY_VERIFY(!shown("chatDeleteConfirmationDialog"));
        QVERIFY(openPopoverRow("deleteAction"));
        QTRY_VERIFY(shown("chatDeleteConfirmationDialog"));
        QVERIFY(!find("deleteAcknowledgement")->property("checked").toBool());
        QVERIFY(!find("deleteButton")->isEnabled());
        host->click(find("deleteAcknowledgement"));
        host->click(find("deleteButton"));
        QTRY_VERIFY(!shown("chatDeleteConfirmationDialog"));
        QVERIFY(!ChatDataService::shared().loadSession(id));
    }

    // The chat open on the chat screen, deleted from the chats screen: the screen starts a new
    // chat, so the next send does not store the deleted one again, and after a restart it is
    // still gone.
    void chatDeletedFromTheChatsScreenStaysDeleted()
    {
        const QUuid doomed = storeChat("Doomed");
        host = std::make_unique<TestSupport::QmlTestHost>();
        QVERIFY2(host->loadText(R"(
import QtQuick
import Lanternfox
Item {
    readonly property ChatViewModel viewModel: chatScreen.viewModel
    ChatView { id: chatScreen; width: 760; height: parent.height }
    ChatsView { objectName: "chatsScreen"; x: 760; width: 600; height: parent.height }
})",
                                QSize(1360, 760)),
                 qPrintable(host->lastError()));
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        QQuickItem *chats = find("chatsScreen");
        const auto chatRow = [&]() -> QQuickItem * {
            for (QQuickItem *item : TestSupport::findAll(chats, "chatListRow")) {
                if (item->isVisible() && item->property("title").toString() == "Doomed")
                    return item;
            }
            return nullptr;
        };
        QTRY_VERIFY(chatRow());
        host->click(chatRow());
        QTRY_COMPARE(session()->messages().size(), 2);
        QCOMPARE(session()->activeChatID(), std::optional<QUuid>(doomed));

        host->click(TestSupport::findIn(chatRow(), "rowMenuButton"));
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = TestSupport::findIn(chatRow()->findChild<QQuickItem *>("rowActions"),
                                                 "deleteEntry")) &&
                    entry->isVisible());
        host->click(entry);
        QQuickItem *dialog = TestSupport::findIn(chats, "chatDeleteConfirmationDialog");
        QTRY_VERIFY(dialog->isVisible());
        host->click(TestSupport::findIn(dialog, "deleteAcknowledgement"));
        host->click(TestSupport::findIn(dialog, "deleteButton"));
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY(!ChatDataService::shared().loadSession(doomed));
        QVERIFY(!app().selectedChat());
        QTRY_COMPARE(session()->messages().size(), 0);

        host->click(find("composerField"));
        host->typeText("After the delete");
        host->pressKey(Qt::Key_Return);
        QTRY_VERIFY(session()->isStreaming());
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isStreaming(), 10000);
        QVERIFY(session()->activeChatID() != std::optional<QUuid>(doomed));

        // A restart: the screens and the application state made afresh over the same store.
        host.reset();
        fixture.restart();
        app().chatLists()->loadRecentChats();
        QVERIFY(!ChatDataService::shared().loadSession(doomed));
        QStringList titles;
        for (const RecentChat &recent : app().chatLists()->recentChats()) {
            QVERIFY(recent.id != doomed);
            titles << recent.title;
        }
        QVERIFY2(std::any_of(titles.begin(), titles.end(),
                             [](const QString &t) { return t.startsWith("After the delete"); }),
                 qPrintable(titles.join(", ")));
    }

    // Export goes through the replaced save dialog and ends in the success alert.
    void exportWritesThroughTheSaveDialog()
    {
        QTemporaryDir folder;
        auto dialog = std::make_shared<TestSupport::ScriptedSaveDialog>();
        dialog->folder = folder.path();
        SaveDialogService::setShared(dialog);
        const QUuid id = storeChat("Lantern notes");
        QVERIFY(load());
        app().openChat(id.toString(QUuid::WithoutBraces));
        QTRY_VERIFY(shown("chatTitleBar"));
        QVERIFY(openPopoverRow("exportActionMarkdown"));
        QTRY_VERIFY(shown("exportAlert"));
        QCOMPARE(dialog->suggestedNames, QStringList{"Lantern notes.md"});
        QFile file(folder.path() + "/Lantern notes.md");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("A lamp with a protective case."));
        QCOMPARE(screen()->exportAlertMessage(),
                 std::optional<QString>("Chat exported as Lantern notes.md"));
        QVERIFY(screen()->exportAlertIsSuccess());
        screen()->dismissExportAlert();
        QTRY_VERIFY(!shown("exportAlert"));
    }

    // Under each of the screen's alerts and dialogs, Return and a paste are the alert's, not
    // the composer's: with a draft in the composer nothing is sent or pasted and the draft
    // stays as typed; Return dismisses an alert (a confirmation has no keys and stays).
    void returnAndPastesStandAsideUnderTheScreensAlerts_data()
    {
        QTest::addColumn<QString>("overlay"); // object name of what shows
        QTest::addColumn<bool>("returnDismisses");
        QTest::newRow("Export Complete") << "exportAlert" << true;
        QTest::newRow("Export Failed") << "exportAlert" << true;
        QTest::newRow("No Internet Connection") << "offlineAlert" << true;
        QTest::newRow("Share") << "shareNoticeAlert" << true;
        QTest::newRow("Messages Not Readable") << "unreadableAlert" << true;
        QTest::newRow("Delete Chat") << "chatDeleteConfirmationDialog" << false;
    }
    void returnAndPastesStandAsideUnderTheScreensAlerts()
    {
        QFETCH(QString, overlay);
        QFETCH(bool, returnDismisses);
        QVERIFY(load());
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        QVERIFY(host->click(find("composerField")));
        QVERIFY(host->typeText("Draft"));
        QCOMPARE(session()->inputText(), QString("Draft"));

        const QString row = QString::fromLatin1(QTest::currentDataTag());
        if (row == "Export Complete")
            screen()->actions()->handleExportResult(ExportResult::success("Draft.md"));
        else if (row == "Export Failed")
            screen()->actions()->handleExportResult(ExportResult::failure("The disk is full."));
        else if (row == "No Internet Connection")
            screen()->setShowNoInternetAlert(true);
        else if (row == "Share")
            screen()->setShareNotice("Link copied.");
        else if (row == "Messages Not Readable")
            screen()->setUnreadableNotice("Kept aside.");
        else
            screen()->setProperty("showDeleteConfirmation", true);
        QTRY_VERIFY(shown(overlay));
        QVERIFY(host->waitForSettledScene());

        // A paste long enough for a card, then Return.
        QGuiApplication::clipboard()->setText(QString(4000, QLatin1Char('p')));
        QVERIFY(host->pressKey(Qt::Key_V, Qt::ControlModifier));
        QVERIFY(host->pressKey(Qt::Key_Return));
        if (returnDismisses)
            QTRY_VERIFY(!shown(overlay));
        TestSupport::processPendingEvents();
        QCOMPARE(shown(overlay), !returnDismisses);
        QCOMPARE(session()->inputText(), QString("Draft"));
        QVERIFY(session()->pastedTextAttachments().isEmpty());
        QCOMPARE(session()->messages().size(), 0);
        QVERIFY(chat->requests().isEmpty());
    }

    // Incognito: its own bars, no share, the exit button, and nothing stored.
    void incognitoChatIsNotStored()
    {
        QVERIFY(load());
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        host->click(find("incognitoSwitch"));
        QVERIFY(session()->isIncognito());
        QVERIFY(shown("incognitoTopBar"));
        QTRY_VERIFY(shown("incognitoGreetingRow") && !shown("greetingRow"));
        QCOMPARE(find("incognitoGreetingLine")->property("text").toString(),
                 QString("You are Incognito"));
        session()->setInputText("A secret question");
        QVERIFY(session()->sendMessage());
        QTRY_VERIFY(shown("chatTitleBar"));
        QCOMPARE(find("chatTitle")->property("text").toString(), QString("Incognito Mode"));
        QVERIFY(!shown("shareButton"));
        QVERIFY(!shown("moreActionsButton"));
        QVERIFY(shown("exitIncognitoButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isStreaming(), 10000);
        QVERIFY(ChatDataService::shared().loadAllSessions().isEmpty());
        QVERIFY(app().chatLists()->recentChats().isEmpty());
        host->click(find("exitIncognitoButton"));
        QVERIFY(!session()->isIncognito());
        QTRY_VERIFY(shown("newChatTopBar"));
    }

    // Switching incognito on and off fades one top bar out and the other in, rather than
    // swapping them at once, and the greeting's second line with them; the hover glyph of the
    // switch fades in as well.
    void incognitoBarsFadeIntoEachOther()
    {
        QVERIFY(load());
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        host->hover(find("incognitoSwitch"));
        QTRY_COMPARE(find("incognitoSwitchFilled")->opacity(), 1.0);
        host->click(find("incognitoSwitch"));
        QVERIFY(session()->isIncognito());
        QVERIFY(find("incognitoBarTitle")->opacity() < 1.0);
        QVERIFY(shown("incognitoSwitch")); // still fading out
        QVERIFY(find("incognitoGreetingRow")->opacity() < 1.0);
        QVERIFY(shown("greetingRow"));
        QTRY_COMPARE(find("incognitoBarTitle")->opacity(), 1.0);
        QTRY_VERIFY(!shown("incognitoSwitch"));
        QCOMPARE(find("exitIncognitoTopBarButton")->opacity(), 1.0);
        QTRY_COMPARE(find("incognitoGreetingRow")->opacity(), 1.0);
        QTRY_VERIFY(!shown("greetingRow"));

        host->click(find("exitIncognitoTopBarButton"));
        QVERIFY(!session()->isIncognito());
        QVERIFY(find("incognitoSwitch")->opacity() < 1.0);
        QVERIFY(find("greetingRow")->opacity() < 1.0);
        QVERIFY(shown("incognitoGreetingRow"));
        QTRY_COMPARE(find("incognitoSwitch")->opacity(), 1.0);
        QTRY_VERIFY(!shown("incognitoBarTitle") && !shown("exitIncognitoTopBarButton"));
        QTRY_COMPARE(find("greetingRow")->opacity(), 1.0);
        QTRY_VERIFY(!shown("incognitoGreetingRow"));
        QCOMPARE(find("greetingLine")->property("text").toString(),
                 QString("What's on your mind?"));
    }

    // The incognito glyphs of the bar and the greeting stand out from the screen in either
    // appearance (white ones once vanished on the light surface).
    void incognitoGlyphsReadInBothAppearances()
    {
        QVERIFY(load());
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        session()->setIsIncognito(true);
        QTRY_VERIFY(shown("incognitoBarIcon") && shown("incognitoGreetingIcon"));
        for (const auto mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
            ColorResource::instance()->setAppearanceMode(mode);
            const QColor surface = ColorResource::value(ColorResource::IvoryDark, mode);
            for (const char *name : {"incognitoBarIcon", "incognitoGreetingIcon"}) {
                const auto glyph = [&] { return find(name)->property("color").value<QColor>(); };
                QTRY_VERIFY2(contrast(glyph(), surface) >= 3.0,
                             qPrintable(QString::number(contrast(glyph(), surface))));
            }
        }
    }

    // Sizes the screen's layout is drawn to: the empty state's column at most 680 wide, the
    // open chat's composer padded 24 at the sides and 16 above and below, "Create Project" in
    // SemiBold 16, and the web-search spinner in the muted colour.
    void layoutAsDrawn()
    {
        QVERIFY(load());
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        QCOMPARE(find("emptyStateComposer")->width(), 680.0);

        session()->setInputText("A question");
        QVERIFY(session()->sendMessage());
        QTRY_VERIFY(shown("chatComposer"));
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isStreaming(), 10000);
        QQuickItem *composer = find("chatComposer");
        QQuickItem *column = composer->parentItem();
        const QRectF box = composer->mapRectToItem(column, composer->boundingRect());
        QCOMPARE(box.left(), 24.0);
        QCOMPARE(column->width() - box.right(), 24.0);
        QCOMPARE(column->height() - box.bottom(), 16.0);
        QQuickItem *list = find("messageListView");
        QCOMPARE(box.top() - list->mapRectToItem(column, list->boundingRect()).bottom(), 16.0);

        // A reply that says it searches and then holds on.
        chat->setChunkInterval(60000);
        session()->setInputText("Look it up #fault-status-then-close");
        QVERIFY(session()->sendMessage());
        QTRY_VERIFY(shown("searchingSpinner"));
        QCOMPARE(QQmlProperty::read(find("searchingSpinner"), "palette.dark").value<QColor>(),
                 ColorResource::instance()->color("cloudMedium"));
        session()->stopStreaming();

        screen()->createProjectDialog()->open();
        QTRY_VERIFY(shown("createProjectButton"));
        QQuickItem *label = nullptr;
        for (QQuickItem *child : find("createProjectButton")->childItems())
            if (child->property("text").toString() == QLatin1String("Create Project"))
                label = child;
        QVERIFY(label);
        const QFont font = label->property("font").value<QFont>();
        QCOMPARE(font.pixelSize(), 16);
        QCOMPARE(font.weight(), QFont::DemiBold);
    }

    // The program's reachability monitor reaches the chat screen's composer: offline, Return
    // sends nothing and says why.
    void offlineComposerSendsNothing()
    {
        NetowrkChecker offline(std::make_unique<TestSupport::ScriptedPathSource>(false));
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

    // Asked for by the composer through the session, held by the screen: creates the project
    // and puts the stored chat into it.
    void createProjectDialogCreatesAndAssigns()
    {
        const QUuid id = storeChat("Trip plans");
        QVERIFY(load());
        app().openChat(id.toString(QUuid::WithoutBraces));
        QTRY_VERIFY(shown("chatTitleBar"));
        CreateProjectDialogState *dialog = screen()->createProjectDialog();
        // A draft the composer behind the dialog would send on Return.
        const QString draft = QStringLiteral("Where to next?");
        session()->setInputText(draft);
        const qsizetype turns = session()->messages().size();
        session()->requestCreateProject();
        QTRY_VERIFY(shown("createProjectDialog"));
        QVERIFY(app().isLocalDialogPresented());
        QCOMPARE(find("createProjectButton")->opacity(), 0.6);
        // The dialog sets no keyboard focus of its own: typed before a click into the field,
        // nothing lands, neither there nor in the composer behind it.
        QVERIFY(host->waitForSettledScene());
        QVERIFY(!find("projectNameField")->hasActiveFocus());
        host->typeText("xy");
        QCOMPARE(dialog->name(), QString());
        QCOMPARE(session()->inputText(), draft);
        host->click(find("projectNameField"));
        QVERIFY(find("projectNameField")->hasActiveFocus());
        host->typeText("  Travel ");
        QCOMPARE(find("projectNameCounter")->property("text").toString(), QString("9/50"));
        // Return in the field neither makes the project nor sends the draft behind the
        // dialog; Escape does not cancel it either.
        host->pressKey(Qt::Key_Return);
        host->pressKey(Qt::Key_Escape);
        TestSupport::processPendingEvents();
        QVERIFY(shown("createProjectDialog"));
        QCOMPARE(dialog->name(), QString("  Travel "));
        QVERIFY(ProjectDataService::shared().loadAllProjects().isEmpty());
        QCOMPARE(session()->messages().size(), turns);
        QVERIFY(!session()->isStreaming());
        QCOMPARE(session()->inputText(), draft);
        dialog->setName(QString(80, QLatin1Char('x')));
        QTRY_COMPARE(dialog->name().size(), 50);
        QCOMPARE(find("projectNameCounter")->property("text").toString(), QString("50/50"));
        // A blank name makes nothing, and the dialog stays with what was typed.
        dialog->setName("  \n ");
        screen()->createProjectFromDialog();
        QVERIFY(dialog->isShown());
        QCOMPARE(dialog->name(), QString("  \n "));
        QVERIFY(ProjectDataService::shared().loadAllProjects().isEmpty());
        // Cut to 50 characters as it is set (spaces and emoji with modifiers count as one
        // each), then trimmed when the project is made.
        const QString name = " " + QString("\U0001F44B\U0001F3FF").repeated(80) + " ";
        dialog->setName(name);
        QCOMPARE(dialog->name(), Graphemes::left(name, 50));
        host->click(find("createProjectButton"));
        QTRY_VERIFY(!shown("createProjectDialog"));
        QCOMPARE(dialog->name(), QString());
        QVERIFY(!app().isLocalDialogPresented());
        const QList<Project> projects = ProjectDataService::shared().loadAllProjects();
        QCOMPARE(projects.size(), 1);
        QCOMPARE(projects.first().name, Graphemes::left(name, 50).trimmed());
        QCOMPARE(Graphemes::count(projects.first().name), 49);
        QCOMPARE(session()->currentProjectID(), std::optional<QUuid>(projects.first().id));
        QCOMPARE(ProjectViewModel::shared().projects().size(), 1);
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
        QVERIFY(host->waitForPopupPlaced(find("chatShareMenu")));
        {
            // Its rows are made as it opens, and it still opens under its button, right edges
            // aligned (less the menu's padding).
            QQuickItem *button = find("shareButton");
            QQuickItem *rows = find("chatShareMenu");
            const QRectF under = button->mapRectToScene(QRectF(QPointF(), button->size()));
            QVERIFY(TestSupport::waitForStillPicture(host->window()));
            const QRectF menu = rows->mapRectToScene(QRectF(QPointF(), rows->size()));
            QVERIFY2(qAbs(menu.right() + 8 - under.right()) < 1,
                     qPrintable(QString("%1 %2").arg(menu.right()).arg(under.right())));
            QVERIFY(menu.top() > under.bottom());
        }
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
