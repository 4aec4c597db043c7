// The chat screen's message list against the stand-in backend, the real store and the real
// application state.
#include "ManualClock.h"
#include "QmlTestHost.h"
#include "Screenshot.h"
#include "StandinChatApp.h"
#include "StandinChatBackend.h"
#include "TestEnvironment.h"
#include "TextPositions.h"
#include "backend/NetowrkChecker.h"
#include "backend/NetworkPathSource.h"
#include "chat/ChatScreenController.h"
#include "chat/ChatViewModel.h"
#include "chat/MessageListController.h"
#include "markdown/MarkdownDocument.h"
#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"
#include "ui/ColorResource.h"
#include "ui/ConfirmationFlag.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QPainter>

#include <functional>

namespace {

class OfflinePathSource : public NetworkPathSource {
    Q_OBJECT
public:
    void start() override { emit pathUpdated(false); }
};

ChatMessage turn(ChatMessage::MessageRole role, const QString &text)
{
    ChatMessage message;
    message.role = role;
    message.content = text;
    return message;
}

ChatMessage user(const QString &text)
{
    return turn(ChatMessage::MessageRole::user, text);
}

ChatMessage assistant(const QString &text)
{
    return turn(ChatMessage::MessageRole::assistant, text);
}

// A reply of a few paragraphs, different for each number.
QString reply(int n)
{
    return QStringLiteral("### Answer %1\n\nThis is reply number %1, with **bold words** and "
                          "`code`, long enough to wrap over a couple of lines in the reply "
                          "column of the chat.\n\n- first point\n- second point\n")
        .arg(n);
}

} // namespace

// Every place a list's contentY takes while it lives.
class ContentYRecorder : public QObject {
    Q_OBJECT
public:
    explicit ContentYRecorder(QQuickItem *list) : m_list(list)
    {
        connect(list, SIGNAL(contentYChanged()), this, SLOT(note()));
    }
    QList<qreal> seen;
public slots:
    void note() { seen << m_list->property("contentY").toReal(); }

private:
    QQuickItem *m_list;
};

class TestMessageListView : public QObject {
    Q_OBJECT

    TestSupport::StandinChatApp fixture;
    StandinChatBackend *chat = nullptr;
    // The waits of the copy buttons a test gives it: it outlives every view.
    ManualClock clock;
    std::unique_ptr<TestSupport::QmlTestHost> host;

    QQuickItem *find(const QString &name) { return host->find(name); }
    ChatViewModel *session()
    {
        return host->root()->property("viewModel").value<ChatViewModel *>();
    }
    ChatScreenController *screen()
    {
        return host->root()->property("screen").value<ChatScreenController *>();
    }
    QQuickItem *listView() { return find("messageListView"); }
    QQuickItem *turns() { return find("messageList"); }
    bool shown(QQuickItem *item) { return item && item->isVisible(); }
    // A part of a bubble by name. Parts built by repeaters are found through the item tree
    // only, not as QObject children.
    static QQuickItem *part(QQuickItem *parent, const QString &name)
    {
        if (!parent)
            return nullptr;
        for (QQuickItem *child : parent->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *found = part(child, name))
                return found;
        }
        return nullptr;
    }
    bool shownIn(QQuickItem *parent, const QString &name) { return shown(part(parent, name)); }
    // Clicks a button in a turn once the turn has stopped moving: the text near sight is
    // made over a few frames, and what is above the button may still grow.
    void clickWhenStill(QQuickItem *item)
    {
        QVERIFY(item);
        int still = 0;
        QPointF last = item->mapToScene(QPointF());
        (void)QTest::qWaitFor(
            [&] {
                const QPointF now = item->mapToScene(QPointF());
                still = now == last ? still + 1 : 0;
                last = now;
                return still >= 3;
            },
            5000);
        host->click(item);
    }
    bool endOnScreen() { return listView()->property("endAnchorOnScreen").toBool(); }
    // The list's own scrolls are over: the one asked for on the last turn of the event loop
    // has started, and it and any before it have ended.
    void settle()
    {
        QCoreApplication::processEvents();
        QTRY_VERIFY(!listView()->property("isScrolling").toBool());
    }

    // Every bubble built, also those kept out of sight in the cache (the list's delegates
    // are items of its content, not QObject children of it).
    QList<QQuickItem *> builtBubbles()
    {
        QList<QQuickItem *> found;
        const auto content = turns()->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *entry : content->childItems()) {
            if (auto *bubble =
                    entry->findChild<QQuickItem *>("messageBubble", Qt::FindDirectChildrenOnly))
                found << bubble;
        }
        return found;
    }
    // A built bubble's Markdown has text or rows still to come in.
    bool rowsPending()
    {
        for (QQuickItem *bubble : builtBubbles()) {
            for (const MarkdownDocument *doc : bubble->findChildren<MarkdownDocument *>()) {
                if (doc->updatePending())
                    return true;
            }
        }
        return false;
    }
    // The bubbles built and shown right now, in list order.
    QList<QQuickItem *> bubbles()
    {
        QList<QQuickItem *> found = builtBubbles();
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [](QQuickItem *b) { return !b->parentItem()->isVisible(); }),
                    found.end());
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->parentItem()->y() < b->parentItem()->y();
        });
        return found;
    }
    QQuickItem *bubbleOf(const ChatMessage &message)
    {
        for (QQuickItem *b : bubbles()) {
            if (b->property("messageID").toString() == message.id.toString(QUuid::WithoutBraces))
                return b;
        }
        return nullptr;
    }

    QQuickItem *load()
    {
        return TestSupport::loadView(host, QStringLiteral("chat/ChatView.qml"), QSize(1100, 760));
    }
    QUuid store(const QList<ChatMessage> &messages, const QString &title = QStringLiteral("Stored"))
    {
        const QUuid id = QUuid::createUuid();
        ChatDataService::shared().saveSession(id, title, messages, QDateTime::currentDateTime(),
                                              std::nullopt);
        return id;
    }
    bool openStored(const QUuid &id, int turnCount)
    {
        fixture.main->openChat(id.toString(QUuid::WithoutBraces));
        return QTest::qWaitFor([&] { return session()->messages().size() == turnCount; });
    }
    void saveBoth(const QString &name)
    {
        // Colours change with a short animation: each picture once it has ended.
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        const QImage light = host->window()->grabWindow();
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Dark);
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        const QString path = TestSupport::saveScreenshot(host->window(), name + "_dark");
        light.save(QFileInfo(path).absolutePath() + "/" + name + "_light.png");
        ColorResource::instance()->setAppearanceMode(AppearanceMode::Light);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixture.start(TestSupport::StandinEnvironment::ChatSocket |
                              TestSupport::StandinEnvironment::ConfigDatabase |
                              TestSupport::StandinEnvironment::Analytics));
        chat = fixture.chat;
    }

    void init()
    {
        fixture.begin();
        fixture.main->preferences()->setHasAcknowledgedDataRetention(true);
        fixture.main->preferences()->setHasAcknowledgedOnboarding(true);
    }

    void cleanup()
    {
        host.reset();
        fixture.end();
    }

    // A stored chat of 1,000 turns opens at its end with only the bubbles near the visible
    // area built; scrolling away shows the jump button, which brings the end back.
    void longChatBuildsFewBubbles()
    {
        QList<ChatMessage> messages;
        for (int i = 0; i < 500; ++i) {
            messages << user(QStringLiteral("Question %1: what comes next?").arg(i));
            messages << assistant(reply(i));
        }
        const QUuid id = store(messages, QStringLiteral("Long chat"));
        QVERIFY(load());
        QVERIFY(openStored(id, 1000));
        QCOMPARE(turns()->property("count").toInt(), 1000);
        QTRY_VERIFY(endOnScreen());
        QVERIFY(screen()->isAtBottom());
        QVERIFY(!shown(find("jumpToBottomButton")));
        QTRY_VERIFY(bubbleOf(session()->messages().last()));
        const int built = int(builtBubbles().size());
        QVERIFY2(built <= 40, qPrintable(QStringLiteral("%1 bubbles built").arg(built)));

        // Far up: the end has been seen and left, so the button comes.
        settle();
        QMetaObject::invokeMethod(turns(), "positionViewAtBeginning");
        QTRY_VERIFY(!screen()->isAtBottom());
        QTRY_VERIFY(shown(find("jumpToBottomButton")));
        QTRY_VERIFY(bubbleOf(session()->messages().first()));
        QVERIFY(builtBubbles().size() <= 40);
        saveBoth("message_list_jump_button");

        host->click(find("jumpToBottomButton"));
        QTRY_VERIFY(screen()->isAtBottom());
        QTRY_VERIFY(endOnScreen());
        QTRY_VERIFY(!shown(find("jumpToBottomButton")));
        QVERIFY(builtBubbles().size() <= 40);
    }

    // A stored chat whose last reply is many screens tall still opens at its end.
    void chatEndingInAVeryLongReplyOpensAtItsEnd()
    {
        QString longReply;
        for (int i = 0; longReply.size() < 30000; ++i)
            longReply +=
                reply(i) + QStringLiteral("\n| Name | Value |\n|---|---:|\n| a | %1 |\n\n").arg(i);
        const QUuid id =
            store({user("Hello"), assistant(reply(0)), user("More"),
                   assistant(longReply.left(8000)), user("Much more"), assistant(longReply)},
                  QStringLiteral("Long reply"));
        QVERIFY(load());
        QVERIFY(openStored(id, 6));
        QTRY_VERIFY(endOnScreen());
        settle();
        // Every row of the replies is in and drawn, and the list's own scrolls are over:
        // nothing is left that could move the list.
        QTRY_VERIFY(!rowsPending());
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        settle();
        QVERIFY(endOnScreen());
        QVERIFY(screen()->isAtBottom());
    }

    // A scroll to the end from where the last turn is built reads the end from that turn:
    // it does not go to the end and back first to find it, which drops the turns in sight
    // and builds them again.
    void aScrollToTheEndFromNearItGoesStraightThere()
    {
        QList<ChatMessage> stored;
        for (int i = 0; i < 40; ++i)
            stored << user(QStringLiteral("Question %1").arg(i)) << assistant(reply(i));
        QString longReply;
        for (int i = 0; longReply.size() < 6000; ++i)
            longReply += reply(i);
        stored << user(QStringLiteral("And at length?")) << assistant(longReply);
        const QUuid id = store(stored, QStringLiteral("Many turns"));
        QVERIFY(load());
        QVERIFY(openStored(id, 82));
        QTRY_VERIFY(endOnScreen());
        settle();

        QQuickItem *list = turns();
        const qreal end = list->property("contentY").toReal();
        list->setProperty("contentY", end - 1.5 * list->height());
        QTRY_VERIFY(!endOnScreen());
        settle();
        const qreal from = list->property("contentY").toReal();

        qreal farthest = from;
        {
            ContentYRecorder recorder(list);
            QMetaObject::invokeMethod(listView(), "scrollToBottom");
            for (const qreal y : std::as_const(recorder.seen))
                farthest = qMax(farthest, y);
        }
        QVERIFY2(
            farthest < end - list->height() / 2,
            qPrintable(
                QStringLiteral("went to %1 (from %2, end %3)").arg(farthest).arg(from).arg(end)));
        QTRY_VERIFY(endOnScreen());
        settle();
        QVERIFY(screen()->isAtBottom());
    }

    // A long Markdown answer with sources streams into the list: no buttons while it
    // streams, and at its end the list shows its end, the sources and the buttons.
    void longAnswerStreamsAndTheListFollows()
    {
        QVERIFY(load());
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        chat->setChunkInterval(4);
        session()->setInputText(QStringLiteral("Tell me everything #long-answer"));
        QVERIFY(session()->sendMessage());
        QTRY_VERIFY(shown(listView()));
        QTRY_COMPARE(bubbles().size(), 2);
        QQuickItem *answer = bubbles().at(1);
        QVERIFY(answer->property("isStreaming").toBool());
        QVERIFY(!shownIn(answer, "assistantButtons"));
        // The answer grows in its bubble, without buttons until it ends.
        QTRY_VERIFY(answer->property("content").toString().size() > 200);
        QVERIFY(!shownIn(answer, "thinkingRow"));
        QVERIFY(!shownIn(answer, "assistantButtons"));
        QVERIFY(QTest::qWaitFor([&] { return !session()->isStreaming(); }, 30000));

        const ChatMessage last = session()->messages().last();
        QVERIFY(last.content.endsWith(QStringLiteral("That is the whole answer.")));
        QCOMPARE(last.citations.size(), 2);
        QTRY_VERIFY(bubbleOf(last) && shownIn(bubbleOf(last), "citationsView"));
        QTRY_VERIFY(shownIn(bubbleOf(last), "assistantButtons"));
        QVERIFY(shownIn(bubbleOf(last), "regenerateButton"));
        // Taller than the list, and shown down to its end.
        QVERIFY(bubbleOf(last)->height() > turns()->height());
        QTRY_VERIFY(endOnScreen());
        QVERIFY(screen()->isAtBottom());
        saveBoth("message_list_long_answer");
    }

    // An answer that floods on until it is cut, followed by a list at its end: once the rows
    // it brought are all made (over many frames, long after the cut and the scroll that
    // followed it) the list shows the answer's last row and the notice under it. A quarter
    // second passes on the list's clock at every look at the scene, as on a busy machine.
    // The user's wheel then takes the list away from the end, and it stays away.
    void aFollowedFloodEndsOnItsLastRowAndTheNotice_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::newRow("nested lists") << "#flood-nested-lists=1";
        QTest::newRow("a paragraph of inline markup") << "#flood-inline=1";
        QTest::newRow("quotes 50 deep") << "#flood-deep-quotes=1";
        QTest::newRow("table rows") << "#flood-table=1";
        QTest::newRow("an unclosed code block") << "#flood-fence=1";
        QTest::newRow("changing shapes") << "#flood-shapes=1";
    }
    void aFollowedFloodEndsOnItsLastRowAndTheNotice()
    {
        using namespace std::chrono_literals;
        QFETCH(QString, marker);
        QVERIFY(load());
        auto *rules = listView()->property("controller").value<MessageListController *>();
        QVERIFY(rules);
        rules->setClock(&clock);
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        const auto passing = [&](const std::function<bool()> &done) {
            return QTest::qWaitFor(
                [&] {
                    clock.advance(250ms);
                    return done();
                },
                120000);
        };
        session()->setInputText(QStringLiteral("Go on and on ") + marker);
        QVERIFY(session()->sendMessage());
        QVERIFY(passing([&] { return !session()->isStreaming(); }));
        const ChatMessage answer = session()->messages().last();
        QVERIFY(answer.isTooLong);

        QQuickItem *list = turns();
        const auto settled = [&] {
            return !rowsPending() && !listView()->property("isScrolling").toBool();
        };
        // Settled: nothing left to make and the list's own scrolls over, on both sides of a
        // picture that stood still, with the list where it was before.
        const auto place = [&] {
            return QList<qreal>{list->property("contentY").toReal(),
                                list->property("contentHeight").toReal(),
                                list->property("originY").toReal(), rules->contentYAtEnd(list)};
        };
        QList<qreal> before;
        QVERIFY(passing([&] {
            if (!settled() || !TestSupport::waitForStillPicture(host->window()) || !settled())
                return false;
            return std::exchange(before, place()) == place();
        }));

        QQuickItem *bubble = bubbleOf(answer);
        QVERIFY(bubble);
        QQuickItem *reply = part(bubble, "replyText");
        QQuickItem *notice = part(bubble, "cutOffNotice");
        QVERIFY(shown(reply) && shown(notice));
        QCOMPARE(notice->property("text").toString(),
                 QStringLiteral("The reply was too long and was cut off here."));
        const QRectF sight(0, 0, list->width(), list->height());
        const QRectF replyEnd =
            reply->mapRectToItem(list, QRectF(0, reply->height() - 1, reply->width(), 1));
        const QRectF noticeBox =
            notice->mapRectToItem(list, QRectF(0, 0, notice->width(), notice->height()));
        const qreal contentY = list->property("contentY").toReal();
        const qreal end = rules->contentYAtEnd(list);
        QVERIFY2(sight.contains(replyEnd) && sight.contains(noticeBox) && qAbs(contentY - end) < 1,
                 qPrintable(QStringLiteral("the list at %1 of %2; the reply ends at %3, the "
                                           "notice from %4 to %5, in a list %6 high")
                                .arg(contentY)
                                .arg(end)
                                .arg(replyEnd.bottom())
                                .arg(noticeBox.top())
                                .arg(noticeBox.bottom())
                                .arg(list->height())));
        QVERIFY(endOnScreen());
        QVERIFY(screen()->isAtBottom());
        QVERIFY(!shown(find("jumpToBottomButton")));

        // Wheel steps up until the end is out of sight (how far a step goes depends on the
        // wheel's pace), then the list stays where they took it.
        const QPoint centre = list->mapToScene(list->boundingRect().center()).toPoint();
        const auto stillAndSettled = [&] {
            before.clear();
            return passing([&] {
                if (list->property("moving").toBool() || !settled() ||
                    !TestSupport::waitForStillPicture(host->window()) || !settled())
                    return false;
                return std::exchange(before, place()) == place();
            });
        };
        for (int step = 0; step < 20 && endOnScreen(); ++step) {
            QVERIFY(host->wheel(centre, QPoint(0, 120)));
            QVERIFY(stillAndSettled());
        }
        QVERIFY(!endOnScreen());
        const qreal left = list->property("contentY").toReal();
        QVERIFY(stillAndSettled());
        QCOMPARE(list->property("contentY").toReal(), left);
        QVERIFY(!endOnScreen());
        QVERIFY(!screen()->isAtBottom());
    }

    // Edit only on the latest user turn, regenerate only on the latest answer; copy and
    // share on every finished turn. Copy and share of a turn pass its stored text on.
    void buttonsAndTheirActions()
    {
        const QUuid id = store({user(QStringLiteral("First **question**")), assistant(reply(1)),
                                user(QStringLiteral("Second question")), assistant(QString()),
                                user(QStringLiteral("Third question")), assistant(reply(3))});
        QVERIFY(load());
        QVERIFY(openStored(id, 6));
        QTRY_VERIFY(endOnScreen());
        QTRY_COMPARE(bubbles().size(), 6);
        const QList<ChatMessage> &m = session()->messages();
        for (int i = 0; i < 6; ++i) {
            QQuickItem *b = bubbleOf(m.at(i));
            QVERIFY(b);
            QCOMPARE(shownIn(b, "editButton"), i == 4);
            QCOMPARE(shownIn(b, "regenerateButton"), i == 5);
            QVERIFY(shownIn(b, "copyButton"));
            QCOMPARE(shownIn(b, "shareButton"), i % 2 == 1);
        }
        QClipboard *clipboard = QGuiApplication::clipboard();

        // Copy: the Markdown source, and "Copied!" for 1.5 s after the first click, however
        // often it is clicked meanwhile.
        QQuickItem *copy = part(bubbleOf(m.at(5)), "copyButton");
        QVERIFY(copy);
        auto *confirmation = copy->property("confirmation").value<ConfirmationFlag *>();
        QVERIFY(confirmation);
        confirmation->setClock(&clock);
        const auto copyText = [copy] { return copy->property("tooltipText").toString(); };
        clickWhenStill(copy);
        QCOMPARE(clipboard->text(), reply(3));
        QCOMPARE(copyText(), QStringLiteral("Copied!"));
        clock.advance(std::chrono::milliseconds(1000));
        clipboard->setText(QStringLiteral("before"));
        clickWhenStill(copy);
        QCOMPARE(clipboard->text(), reply(3)); // copied again
        clock.advance(std::chrono::milliseconds(499));
        QCOMPARE(copyText(), QStringLiteral("Copied!"));
        clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(copyText(), QStringLiteral("Copy"));
        clock.advance(std::chrono::milliseconds(1000)); // the second click's wait ends quietly
        QCOMPARE(copyText(), QStringLiteral("Copy"));
        QCOMPARE(confirmation->pendingWaits(), 0);
        // The chat opened at its end; the first turn is above it.
        turns()->setProperty("contentY", turns()->property("originY").toReal() -
                                             turns()->property("topMargin").toReal());
        QTRY_VERIFY(bubbleOf(m.at(0))->mapToScene(QPointF(0, 0)).y() >= 0);
        clickWhenStill(part(bubbleOf(m.at(0)), "copyButton"));
        QCOMPARE(clipboard->text(), QString("First **question**"));

        // Share: the menu for the reply; copy from it.
        clipboard->setText(QStringLiteral("before"));
        clickWhenStill(part(bubbleOf(m.at(1)), "shareButton"));
        QTRY_VERIFY(shown(find("replyShareMenu")));
        saveBoth("message_list_share_menu");
        host->click(find("replyShareCopyAction"));
        QCOMPARE(clipboard->text(), reply(1));
        QTRY_VERIFY(!shown(find("replyShareMenu")));
        // An empty reply shares nothing.
        clickWhenStill(part(bubbleOf(m.at(3)), "shareButton"));
        TestSupport::processPendingEvents();
        QVERIFY(!shown(find("replyShareMenu")));
        // The title bar still shares the whole chat.
        host->click(find("shareButton"));
        QTRY_VERIFY(shown(find("chatShareMenu")));
        host->click(find("shareCopyAction"));
        QCOMPARE(clipboard->text(), screen()->shareText());

        // Edit: the composer takes the latest user turn.
        settle();
        QMetaObject::invokeMethod(turns(), "positionViewAtIndex", Q_ARG(int, 4), Q_ARG(int, 1));
        QTRY_VERIFY(bubbleOf(m.at(4)));
        clickWhenStill(part(bubbleOf(m.at(4)), "editButton"));
        QCOMPARE(session()->editingUserMessageID(), std::optional<QUuid>(m.at(4).id));
        QCOMPARE(session()->inputText(), QString("Third question"));
    }

    // Regenerate: offline only the alert; online a new answer in place of the old one.
    void regenerateFromTheList()
    {
        const QUuid id =
            store({user(QStringLiteral("Question")), assistant(QStringLiteral("Old answer"))});
        QVERIFY(load());
        QVERIFY(openStored(id, 2));
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        QTRY_COMPARE(bubbles().size(), 2);
        const QUuid oldAnswer = session()->messages().at(1).id;

        NetowrkChecker offline(std::make_unique<OfflinePathSource>());
        QTRY_VERIFY(!offline.isConnected());
        listView()->setProperty("networkChecker", QVariant::fromValue(&offline));
        clickWhenStill(part(bubbles().at(1), "regenerateButton"));
        QTRY_VERIFY(shown(find("offlineAlert")));
        TestSupport::processPendingEvents(); // a regeneration would go out as a task of its own
        QCOMPARE(session()->messages().at(1).id, oldAnswer);
        QCOMPARE(chat->requests().size(), 0);
        screen()->setShowNoInternetAlert(false);
        listView()->setProperty("networkChecker", QVariant::fromValue<NetowrkChecker *>(nullptr));

        clickWhenStill(part(bubbles().at(1), "regenerateButton"));
        QTRY_COMPARE(chat->requests().size(), 1);
        QVERIFY(QTest::qWaitFor([&] { return !session()->isStreaming(); }, 10000));
        QCOMPARE(session()->messages().size(), 2);
        QVERIFY(session()->messages().at(1).id != oldAnswer);
        QVERIFY(
            session()->messages().at(1).content.startsWith(QStringLiteral("## Stand-in answer")));
    }

    // One picture of every kind of turn, light and dark.
    // A reply whose paragraph is long enough to be cut in pieces (a pasted article) reads as
    // one in a chat opened again: the select-all key and a drag across a cut take the uncut
    // text, also of pieces far out of sight, and the list stays where it is.
    void aLongParagraphOfAReplySelectsAsOne()
    {
        QString words;
        const QStringList some{"a", "reply", "of", "Markdown", "text", "that", "goes", "on"};
        for (int i = 0; words.size() < 40 * 1024; ++i)
            words += some.at(i % some.size()) + QLatin1Char(' ');
        words.chop(1);
        const QUuid id = store({user(QStringLiteral("Paste it back")), assistant(words)},
                               QStringLiteral("Long"));
        QVERIFY(load());
        QVERIFY(openStored(id, 2));
        QTRY_VERIFY(endOnScreen());
        settle();
        QQuickItem *answer = nullptr;
        QTRY_VERIFY((answer = bubbleOf(session()->messages().last())));
        QQuickItem *list = turns();
        // The pieces in the scene, top to bottom.
        const auto pieces = [&] {
            QList<QQuickItem *> found;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (item->objectName() == QLatin1String("markdownParagraph") && item->isVisible())
                    found << item;
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(answer);
            std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
                return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
            });
            return found;
        };
        QTRY_VERIFY(!pieces().isEmpty());
        const auto copied = [&] {
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            host->pressKey(Qt::Key_C, Qt::ControlModifier);
            return QGuiApplication::clipboard()->text();
        };
        // A character of the last piece in the middle of the list.
        const auto middleOf = [&](QQuickItem *piece) {
            const QPointF at =
                piece->mapFromItem(list, QPointF(list->width() / 2, list->height() / 2));
            int position = 0;
            QMetaObject::invokeMethod(piece, "positionAt", Q_RETURN_ARG(int, position),
                                      Q_ARG(qreal, at.x()), Q_ARG(qreal, at.y()));
            return position;
        };
        QQuickItem *last = pieces().last();
        QVERIFY(host->clickAt(last, TestSupport::characterPoint(last, middleOf(last))));
        settle();
        const qreal contentY = list->property("contentY").toReal();
        host->pressKey(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(copied(), words);
        QCOMPARE(list->property("contentY").toReal(), contentY);

        // The cut before the last piece in the middle of the list, then a drag across it.
        const qreal cutY = last->mapToItem(list, QPointF()).y();
        list->setProperty("contentY", contentY + cutY - list->height() / 2);
        settle();
        QTRY_VERIFY(pieces().size() >= 2 && pieces().last() == last);
        QVERIFY(TestSupport::waitForStillPicture(host->window()));
        QQuickItem *before = pieces().at(pieces().size() - 2);
        const int beforeLength = before->property("length").toInt();
        const int lastStart = int(words.size()) - last->property("length").toInt();
        const int beforeStart = lastStart - 1 - beforeLength;
        QVERIFY(host->press(before, TestSupport::characterPoint(before, beforeLength - 30)));
        QVERIFY(host->moveTo(before, TestSupport::characterPoint(before, beforeLength - 10)));
        QVERIFY(host->moveTo(last, TestSupport::characterPoint(last, 20)));
        QVERIFY(host->release(last, TestSupport::characterPoint(last, 20)));
        const qreal dragged = list->property("contentY").toReal();
        const int from = beforeStart + before->property("selectionStart").toInt();
        const int to = lastStart + last->property("selectionEnd").toInt();
        QVERIFY2(to - from > 40, qPrintable(QStringLiteral("%1 to %2").arg(from).arg(to)));
        QCOMPARE(copied(), words.mid(from, to - from));
        QCOMPARE(list->property("contentY").toReal(), dragged);
    }

    void picturesOfEveryTurn()
    {
        ChatMessage first = user(QStringLiteral(
            "Please look at these files and the notes I pasted. **Keep** the asterisks."));
        ChatAttachment pdf;
        pdf.fileName = QStringLiteral("report.pdf");
        pdf.mimeType = QStringLiteral("application/pdf");
        pdf.publicURL = QStringLiteral("https://example.com/report.pdf");
        ChatAttachment file;
        file.fileName = QStringLiteral("data.bin");
        first.attachments = {pdf, file};
        first.pastedTexts = {
            PastedTextAttachment::fromContent(QStringLiteral("Some pasted notes\nover two lines"))};
        ChatMessage answer = assistant(QStringLiteral(
            "## Summary\n\nThe report covers **three** topics:\n\n1. Growth\n2. Costs\n3. Plans\n\n"
            "```cpp\nint total = growth - costs;\n```\n\n| Topic | Pages |\n|---|---:|\n| Growth | "
            "4 |\n| Costs | 2 |\n"));
        answer.citations = {
            WSCitation{QStringLiteral("https://example.com/a"), QStringLiteral("Source A"),
                       std::nullopt},
            WSCitation{QStringLiteral("https://example.org/b"), std::nullopt, std::nullopt}};
        const QUuid id =
            store({first, answer, user(QStringLiteral("   ")), user(QStringLiteral("Thanks!"))});
        QVERIFY(load());
        QVERIFY(openStored(id, 4));
        QTRY_VERIFY(endOnScreen());
        QTRY_COMPARE(bubbles().size(), 4);
        settle();
        QMetaObject::invokeMethod(turns(), "positionViewAtBeginning");
        QTRY_VERIFY(bubbleOf(session()->messages().first()));
        // The user turn's copy button, just clicked: its checkmark and "Copied!".
        host->hover(part(bubbles().at(0), "copyButton"));
        clickWhenStill(part(bubbles().at(0), "copyButton"));
        saveBoth("message_list_turns");

        // A reply that has sent nothing yet: "Thinking…" and no buttons.
        QTRY_COMPARE(chat->openConnectionCount(), 1);
        session()->setInputText(QStringLiteral("Anyone there? #fault-no-reply"));
        QVERIFY(session()->sendMessage());
        QTRY_VERIFY(bubbleOf(session()->messages().last()));
        QQuickItem *waiting = bubbleOf(session()->messages().last());
        QVERIFY(shownIn(waiting, "thinkingRow"));
        QVERIFY(!shownIn(waiting, "assistantButtons"));
        settle();
        saveBoth("message_list_thinking");
        session()->stopStreaming();
    }
};

LANTERNFOX_TEST_MAIN(TestMessageListView)
#include "tst_MessageListView.moc"
