// The message list's rules against a real chat session on the in-process stand-in, and its
// following of the end on a hand-moved clock.
#include "ManualClock.h"
#include "ScriptedPathSource.h"
#include "StandinChatApp.h"
#include "StandinChatBackend.h"
#include "StandinEnvironment.h"
#include "StoredChats.h"
#include "TestEnvironment.h"

#include "backend/NetowrkChecker.h"
#include "backend/NetworkPathSource.h"
#include "chat/ChatScreenController.h"
#include "chat/ChatViewModel.h"
#include "chat/MessageListController.h"
#include "platform/ShareService.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"

#include <QApplication>
#include <QClipboard>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

namespace {

using StoredChats::turn;

// "uau" → user, assistant, user; the text of each turn is its position.
QList<ChatMessage> turns(const QString &roles)
{
    QList<ChatMessage> list;
    for (qsizetype i = 0; i < roles.size(); ++i) {
        list << turn(roles.at(i) == QLatin1Char('u') ? ChatMessage::MessageRole::user
                                                     : ChatMessage::MessageRole::assistant,
                     QString::number(i));
    }
    return list;
}

QString idOf(const ChatMessage &message)
{
    return message.id.toString(QUuid::WithoutBraces);
}

// What a turn shows, for comparing two states of a chat.
QStringList snapshot(const QList<ChatMessage> &messages)
{
    QStringList out;
    for (const ChatMessage &m : messages)
        out << idOf(m) + '|' + ChatMessage::roleName(m.role) + '|' + m.content + '|' +
                   (m.isStreaming ? "streaming" : "done");
    return out;
}

} // namespace

class TestMessageListController : public QObject {
    Q_OBJECT

    TestSupport::StandinChatApp fixture;
    StandinChatBackend *chat = nullptr;
    std::unique_ptr<ChatViewModel> session;
    std::unique_ptr<ChatScreenController> screen;
    std::unique_ptr<NetowrkChecker> checker;
    TestSupport::ScriptedPathSource *path = nullptr;
    ManualClock m_clock; // outlives the controllers that wait on it
    std::unique_ptr<MessageListController> list;

    RecentChat open(const QList<ChatMessage> &messages)
    {
        RecentChat chat;
        chat.title = QStringLiteral("Rules");
        chat.messages = messages;
        chat.createdAt = QDateTime::currentDateTime();
        session->loadChat(chat);
        return chat;
    }
    const QList<ChatMessage> &messages() const { return session->messages(); }
    bool setOnline(bool online)
    {
        path->report(online);
        return QTest::qWaitFor([&] { return checker->isConnected() == online; });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixture.start(TestSupport::StandinEnvironment::ConfigDatabase |
                              TestSupport::StandinEnvironment::Analytics));
        chat = fixture.chat;
    }

    void init()
    {
        fixture.begin();

        ChatViewModel::Options options;
        options.socketURL = fixture.server().webSocketBase().toString() + "/prod/";
        session = std::make_unique<ChatViewModel>(options);
        screen = std::make_unique<ChatScreenController>();
        screen->setViewModel(session.get());
        auto source = std::make_unique<TestSupport::ScriptedPathSource>();
        path = source.get();
        checker = std::make_unique<NetowrkChecker>(std::move(source));
        QVERIFY(setOnline(true));
        list = std::make_unique<MessageListController>();
        list->setViewModel(session.get());
        list->setScreen(screen.get());
        list->setNetworkChecker(checker.get());
        QVERIFY(QTest::qWaitFor([&] { return session->webSocketService()->isConnected(); }));
    }

    void cleanup()
    {
        list.reset();
        checker.reset();
        screen.reset();
        session.reset();
        fixture.end();
    }

    // The latest user turn offers edit, the latest assistant turn regenerate; found from the
    // end whatever comes after.
    void latestTurns_data()
    {
        QTest::addColumn<QString>("roles");
        QTest::addColumn<int>("user");
        QTest::addColumn<int>("assistant");
        QTest::newRow("empty") << "" << -1 << -1;
        QTest::newRow("one user turn") << "u" << 0 << -1;
        QTest::newRow("answered") << "ua" << 0 << 1;
        QTest::newRow("ends with a user turn") << "uau" << 2 << 1;
        QTest::newRow("assistant first") << "a" << -1 << 0;
        QTest::newRow("two exchanges") << "uaua" << 2 << 3;
        QTest::newRow("two answers in a row") << "uaa" << 0 << 2;
    }
    void latestTurns()
    {
        QFETCH(QString, roles);
        QFETCH(int, user);
        QFETCH(int, assistant);
        open(turns(roles));
        QCOMPARE(list->latestUserMessageID(), user < 0 ? QString() : idOf(messages().at(user)));
        QCOMPARE(list->latestAssistantMessageID(),
                 assistant < 0 ? QString() : idOf(messages().at(assistant)));
    }

    // The ids follow the turns as they come and go.
    void latestTurnsFollowTheChat()
    {
        open(turns("ua"));
        QSignalSpy changed(list.get(), &MessageListController::latestMessageIDsChanged);
        session->setComposerText(QStringLiteral("Next question"));
        QVERIFY(session->sendMessage());
        QCOMPARE(messages().size(), 4);
        QCOMPARE(list->latestUserMessageID(), idOf(messages().at(2)));
        QCOMPARE(list->latestAssistantMessageID(), idOf(messages().at(3)));
        QVERIFY(QTest::qWaitFor([&] { return !session->isStreaming(); }, 10000));
        QCOMPARE(list->latestAssistantMessageID(), idOf(messages().at(3)));
        QVERIFY(changed.count() >= 1);
        session->startNewChat(std::optional<QUuid>());
        QCOMPARE(list->latestUserMessageID(), QString());
        QCOMPARE(list->latestAssistantMessageID(), QString());
    }

    // Copy empties the clipboard and writes the turn's text as stored (Markdown source), an
    // empty text too; an unknown turn leaves the clipboard alone.
    void copyWritesTheStoredText_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("markdown source") << "## Title\n\n**bold** and `code`";
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
    }
    void copyWritesTheStoredText()
    {
        QFETCH(QString, content);
        QList<ChatMessage> chat = turns("ua");
        chat[1].content = content;
        chat[0].pastedTexts = {PastedTextAttachment::fromContent(QStringLiteral("pasted words"))};
        open(chat);
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("before"));
        list->copyMessage(idOf(messages().at(1)));
        QCOMPARE(clipboard->text(), content);
        QVERIFY(!clipboard->mimeData()->hasHtml());

        clipboard->setText(QStringLiteral("before"));
        list->copyMessage(QUuid::createUuid().toString(QUuid::WithoutBraces));
        list->copyMessage(QStringLiteral("not an id"));
        QCOMPARE(clipboard->text(), QString("before"));
        // A user turn: its text only, not its pasted texts.
        list->copyMessage(idOf(messages().at(0)));
        QCOMPARE(clipboard->text(), QString("0"));
    }

    // Share passes the stored text on; an empty turn or an unknown one shares nothing.
    void shareTextIsTheStoredText()
    {
        QList<ChatMessage> chat = turns("uaa");
        chat[1].content = QStringLiteral("# Heading\n\n- item");
        chat[2].content = QString();
        open(chat);
        QCOMPARE(list->shareTextFor(idOf(messages().at(1))), QString("# Heading\n\n- item"));
        QCOMPARE(list->shareTextFor(idOf(messages().at(2))), QString());
        QCOMPARE(list->shareTextFor(QUuid::createUuid().toString()), QString());
    }

    // A reply too long for a mail link is copied, and the notice names the reply.
    void tooLongReplyIsCopiedInsteadOfMailed()
    {
        QList<QUrl> opened;
        ShareService::shared().setUrlOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        QVERIFY(screen->mailText(QStringLiteral("A short reply"), false));
        QCOMPARE(opened.size(), 1);
        const QString longText(40000, QLatin1Char('b'));
        QVERIFY(screen->mailText(longText, false));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), longText);
        QVERIFY(screen->shareNotice().contains(QStringLiteral("reply")));
        QVERIFY(!screen->mailText(QString(), false));
        ShareService::shared().setUrlOpener({});
    }

    // Edit loads the user turn into the composer.
    void editLoadsTheTurnIntoTheComposer()
    {
        open(turns("uaua"));
        list->editMessage(idOf(messages().at(2)));
        QCOMPARE(session->editingUserMessageID(), std::optional<QUuid>(messages().at(2).id));
        QCOMPARE(session->inputText(), QString("2"));
    }

    // Offline, regenerate only raises the offline alert: no scroll, no request, no change.
    void regenerateOfflineOnlyRaisesTheAlert()
    {
        open(turns("ua"));
        QVERIFY(setOnline(false));
        const QList<ChatMessage> before = messages();
        QCOMPARE(list->regenerateMessage(idOf(before.at(1))), -1);
        QVERIFY(screen->showNoInternetAlert());
        TestSupport::processPendingEvents(); // a regeneration would go out as a task of its own
        QCOMPARE(snapshot(messages()), snapshot(before));
        QVERIFY(!session->isStreaming());
        QCOMPARE(chat->requests().size(), 0);
    }

    // Online: the row above is scrolled to when it is a user turn, and the answer is
    // regenerated on the next turn of the event loop.
    void regenerateScrollsAndRegenerates_data()
    {
        QTest::addColumn<QString>("roles");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("expectedScrollRow");
        QTest::addColumn<bool>("regenerates");
        QTest::newRow("latest answer") << "uaua" << 3 << 2 << true;
        QTest::newRow("earlier answer") << "uaua" << 1 << 0 << true;
        QTest::newRow("answer first") << "aua" << 0 << -1 << false;
        QTest::newRow("after another answer") << "uaa" << 2 << -1 << false;
    }
    void regenerateScrollsAndRegenerates()
    {
        QFETCH(QString, roles);
        QFETCH(int, row);
        QFETCH(int, expectedScrollRow);
        QFETCH(bool, regenerates);
        open(turns(roles));
        const QList<ChatMessage> before = messages();
        QCOMPARE(list->regenerateMessage(idOf(before.at(row))), expectedScrollRow);
        // Not yet: the request goes out as a task of its own.
        QCOMPARE(snapshot(messages()), snapshot(before));
        QVERIFY(!screen->showNoInternetAlert());
        if (!regenerates) {
            TestSupport::processPendingEvents();
            QCOMPARE(snapshot(messages()), snapshot(before));
            QCOMPARE(chat->requests().size(), 0);
            return;
        }
        QTRY_COMPARE(chat->requests().size(), 1);
        QVERIFY(QTest::qWaitFor([&] { return !session->isStreaming(); }, 10000));
        QCOMPARE(messages().size(), before.size());
        QVERIFY(messages().at(row).id != before.at(row).id);
        QCOMPARE(messages().at(row).role, ChatMessage::MessageRole::assistant);
    }

    // The list scrolls to its end when the number of turns changes (at once), when a reply
    // starts (at once and 0.1 s later), when its id is set (0.05 s later) and when it ends
    // (0.05 s later); nothing for the state the list was given with, nor on an empty chat.
    void scrollsFollowTheSession()
    {
        using namespace std::chrono_literals;
        ManualClock &clock = m_clock;
        list->setClock(&clock);
        QList<qint64> scrolls;
        connect(list.get(), &MessageListController::scrollToBottomRequested, this,
                [&] { scrolls << clock.elapsed().count(); });
        // A conversation coming in whole goes straight to its end, its bubbles standing in
        // until then; no animated scroll.
        QList<bool> jumpsWhileReplacing;
        connect(list.get(), &MessageListController::jumpToEndRequested, this,
                [&] { jumpsWhileReplacing << list->replacing(); });

        open(turns("ua"));
        QTRY_COMPARE(jumpsWhileReplacing, QList<bool>{true}); // the turns came
        QVERIFY(!list->replacing());
        clock.advance(1s);
        TestSupport::processPendingEvents();
        QCOMPARE(jumpsWhileReplacing.size(), 1);
        QCOMPARE(scrolls.size(), 0);

        // The clock stands still while the reply streams: every delayed scroll is still to
        // come when it has ended.
        session->setComposerText(QStringLiteral("Another question"));
        const qint64 sent = clock.elapsed().count();
        QVERIFY(session->sendMessage());
        QVERIFY(QTest::qWaitFor([&] { return !session->isStreaming(); }, 10000));
        TestSupport::processPendingEvents();
        QCOMPARE(scrolls, (QList<qint64>{sent, sent})); // the count and the start, at once
        clock.advance(49ms);
        QCOMPARE(scrolls.size(), 2);
        clock.advance(1ms); // the id and the end, after 0.05 s
        QCOMPARE(scrolls, (QList<qint64>{sent, sent, sent + 50, sent + 50}));
        clock.advance(49ms);
        QCOMPARE(scrolls.size(), 4);
        clock.advance(1ms); // the start again, after 0.1 s
        QCOMPARE(scrolls.size(), 5);
        QCOMPARE(scrolls.last(), sent + 100);
        clock.advance(1s);
        TestSupport::processPendingEvents();
        QCOMPARE(scrolls.size(), 5); // the id going back to none scrolls nothing

        // An emptied chat scrolls nothing, also not later.
        scrolls.clear();
        session->startNewChat(std::optional<QUuid>());
        clock.advance(1s);
        TestSupport::processPendingEvents();
        QCOMPARE(scrolls.size(), 0);
    }

    // A controller given a session mid-reply does not scroll for what it found, only for
    // what changes after.
    void startsFromTheStateItWasGiven()
    {
        open(turns("ua"));
        session->setComposerText(QStringLiteral("Slow one #fault-slow-stream"));
        chat->setSlowChunkInterval(100);
        QVERIFY(session->sendMessage());
        QVERIFY(session->isStreaming());
        ManualClock clock;
        MessageListController late;
        late.setClock(&clock);
        QSignalSpy scrolls(&late, &MessageListController::scrollToBottomRequested);
        late.setViewModel(session.get());
        // More of the reply comes in while the controller watches.
        const QString found = messages().last().content;
        QTRY_VERIFY(messages().last().content != found);
        clock.advance(std::chrono::seconds(1));
        TestSupport::processPendingEvents();
        QCOMPARE(scrolls.count(), 0);
        session->stopStreaming();
        // The controller hears of the end a turn of the event loop later; the scroll then
        // waits its delay on the clock.
        QTRY_VERIFY(
            (clock.advance(MessageListController::streamingEndedScroll), scrolls.count() > 0));
        TestSupport::processPendingEvents();
        QCOMPARE(scrolls.count(), 1);
    }

    // What the view reports, in order: "turns"/"empty" (the list has turns or none), "on"/"off"
    // (the end anchor comes on screen or leaves), "animate"/"still" (its scroll animation
    // starts or stops), "measure"/"measured" (it positions itself to find a scroll's end),
    // "arrived" (a scroll reached the end), "layout" (content or list size changed), "user"/
    // "released" (the user's scroll starts or ends), "top" (a turn is scrolled to the top),
    // "list" (the controller is given a list 100 high with content 1,000 high, scrolled to
    // its end), "y=N" (the list is scrolled to N), "grow"/"shrink" (its content gets 200
    // higher or lower), "+N" (N ms pass). Then: the screen's isAtBottom, whether the list keeps to
    // its end, and how often it was put at its end.
    void followsTheEnd_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<bool>("atBottom");
        QTest::addColumn<bool>("keeping");
        QTest::addColumn<int>("positioned");
        using L = QStringList;
        QTest::newRow("end seen, then left") << L{"turns", "on", "off"} << false << false << 0;
        QTest::newRow("end comes back") << L{"turns", "on", "off", "on"} << true << false << 0;
        QTest::newRow("a measuring visit is not seeing the end")
            << L{"turns", "measure", "on", "off", "measured"} << true << false << 0;
        QTest::newRow("leaving while the scroll animates does not count")
            << L{"turns", "on", "animate", "off"} << true << false << 0;
        QTest::newRow("the animation stops away from the end")
            << L{"turns", "on", "animate", "off", "still"} << false << false << 0;
        QTest::newRow("leaving while keeping to the end does not count")
            << L{"turns", "on", "arrived", "off", "+299"} << true << true << 0;
        QTest::newRow("keeping ends after 0.3 s of still content")
            << L{"turns", "on", "arrived", "off", "+300"} << false << false << 0;
        QTest::newRow("growing content keeps it going")
            << L{"turns", "on", "arrived", "+200", "layout", "+299"} << true << true << 1;
        QTest::newRow("but for at most 1 s") << L{"turns", "on",     "arrived", "+250",   "layout",
                                                  "+250",  "layout", "+250",    "layout", "+249"}
                                             << true << true << 3;
        QTest::newRow("1 s reached") << L{"turns", "on",     "arrived", "+250",   "layout",
                                          "+250",  "layout", "+250",    "layout", "+250"}
                                     << true << false << 3;
        QTest::newRow("a layout during a build longer than the limit is still put at the end")
            << L{"turns", "on", "arrived", "hold1500", "layout", "+0"} << true << false << 1;
        QTest::newRow("put at the end once per event-loop turn")
            << L{"turns", "on", "arrived", "layout", "layout", "layout", "+0"} << true << true << 1;
        QTest::newRow("not while the scroll animates")
            << L{"turns", "on", "arrived", "animate", "layout", "+0"} << true << true << 0;
        QTest::newRow("a layout change with the end on screen keeps to it")
            << L{"turns", "on", "layout", "+0"} << true << true << 1;
        QTest::newRow("and so does one long after the limit")
            << L{"turns", "on", "arrived", "+1000", "+5000", "layout", "+0"} << true << true << 1;
        QTest::newRow("which settles as any other")
            << L{"turns", "on", "arrived", "+6000", "layout", "+0", "+300"} << true << false << 1;
        QTest::newRow("not once the end was left")
            << L{"turns", "on", "off", "layout", "+0"} << false << false << 0;
        QTest::newRow("the user scrolls away: stops at once")
            << L{"turns", "on", "arrived", "layout", "off", "user", "+0"} << false << false << 0;
        QTest::newRow("nothing follows while the user scrolls")
            << L{"turns", "on", "arrived", "user", "layout", "+0"} << true << false << 0;
        QTest::newRow("a scroll of the user's that ends at the end follows it again")
            << L{"turns", "on", "user", "released", "layout", "+0"} << true << true << 1;
        QTest::newRow("one that ends away from it does not")
            << L{"turns", "on", "user", "off", "released", "layout", "+0"} << false << false << 0;
        QTest::newRow("a turn scrolled to the top stops following")
            << L{"turns", "on", "arrived", "top", "layout", "+0"} << true << false << 0;
        // With the list: the end growing away from it leaves the list where it was; a move up
        // leaves the end, in whichever order the anchor's leaving is told.
        QTest::newRow("the end growing away is followed")
            << L{"list", "turns", "on", "arrived", "+1000", "grow", "off", "+0"} << true << true
            << 1;
        QTest::newRow("the list moved off its end has left it")
            << L{"list", "turns", "on", "arrived", "+1000", "y=500", "off", "+0"} << false << false
            << 0;
        QTest::newRow("the anchor told first")
            << L{"list", "turns", "on", "arrived", "+1000", "off", "y=500", "+0"} << false << false
            << 0;
        QTest::newRow("also while it keeps to the end")
            << L{"list", "turns", "on", "arrived", "layout", "off", "y=500", "+0"} << false << false
            << 0;
        QTest::newRow("a shorter content moving it up to its new end is followed")
            << L{"list", "turns", "on", "arrived", "+1000", "shrink", "layout", "+0"} << true
            << true << 1;
    }
    void followsTheEnd()
    {
        QFETCH(QStringList, inputs);
        QFETCH(bool, atBottom);
        QFETCH(bool, keeping);
        QFETCH(int, positioned);
        ManualClock clock;
        ChatScreenController view;
        MessageListController rules;
        rules.setClock(&clock);
        rules.setScreen(&view);
        QSignalSpy positions(&rules, &MessageListController::positionAtEndRequested);
        QQmlEngine engine;
        QQmlComponent flickable(&engine);
        flickable.setData("import QtQuick\nFlickable { width: 100; height: 100; contentHeight: "
                          "1000; contentY: 900 }",
                          QUrl());
        std::unique_ptr<QQuickItem> list(qobject_cast<QQuickItem *>(flickable.create()));
        QVERIFY(list);
        for (const QString &input : inputs) {
            if (input == "turns" || input == "empty")
                rules.setHasTurns(input == "turns");
            else if (input == "on" || input == "off")
                rules.setEndAnchorOnScreen(input == "on");
            else if (input == "animate" || input == "still")
                rules.setScrollAnimating(input == "animate");
            else if (input == "measure")
                rules.positioningStarted();
            else if (input == "measured")
                rules.positioningFinished();
            else if (input == "arrived")
                rules.scrolledToEnd();
            else if (input == "layout")
                rules.layoutChanged();
            else if (input == "user")
                rules.userMovementStarted();
            else if (input == "released")
                rules.userMovementEnded();
            else if (input == "top")
                rules.stopKeepingToEnd();
            else if (input == "list")
                rules.setList(list.get());
            else if (input.startsWith("y="))
                list->setProperty("contentY", input.mid(2).toDouble());
            else if (input == "grow" || input == "shrink")
                list->setProperty("contentHeight", list->property("contentHeight").toReal() +
                                                       (input == "grow" ? 200 : -200));
            else if (input.startsWith("hold"))
                clock.hold(std::chrono::milliseconds(input.mid(4).toInt()));
            else if (input.startsWith('+'))
                clock.advance(std::chrono::milliseconds(input.mid(1).toInt()));
            else
                QFAIL(qPrintable("unknown input " + input));
        }
        QCOMPARE(view.isAtBottom(), atBottom);
        QCOMPARE(rules.keepingToEnd(), keeping);
        QCOMPARE(rules.isScrolling(), keeping || rules.scrollAnimating());
        QCOMPARE(positions.count(), positioned);
    }
};

LANTERNFOX_TEST_MAIN(TestMessageListController)
#include "tst_MessageListController.moc"
