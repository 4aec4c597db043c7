#include "ChatScreenFixture.h"
#include "TestEnvironment.h"

#include <QApplication>

// How the chat screen's parts change: the suggestion rows' hover and the fade from an
// incognito conversation back to the empty state.
class TestChatScreenTransitions : public QObject, private TestSupport::ChatScreenFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(start()); }
    void init() { begin(); }
    void cleanup() { end(); }

    // The row's text and icons turn from the muted to the strong colour inside the same
    // 0.1 s animation as the fill and the arrow, not at once before them.
    void suggestionColoursChangeInsideTheHoverAnimation()
    {
        QVERIFY(load());
        const QList<QQuickItem *> rows = find("suggestionList")->childItems();
        QQuickItem *row = rows.at(0);
        auto *text = row->findChild<QQuickItem *>("suggestionText");
        QQuickItem *fill = row->childItems().at(0); // the rounded fill behind the row
        auto *arrow = row->findChild<QQuickItem *>("suggestionArrow");
        QVERIFY(text && fill && arrow);
        QCOMPARE(colorOf(text), named("cloudLight"));

        QVERIFY(host->hover(row));
        QVERIFY(row->property("isHovered").toBool());
        // The animation has not run a step yet: nothing has jumped to its end.
        QVERIFY(colorOf(text) != named("slateLight"));
        QVERIFY(colorOf(row, "tint") != named("slateLight"));
        QVERIFY(arrow->opacity() < 1.0);
        // The arrow follows the animation itself; the colours round to whole steps sooner.
        QTRY_COMPARE(arrow->opacity(), 1.0);
        QCOMPARE(colorOf(text), named("slateLight"));
        QCOMPARE(colorOf(row, "tint"), named("slateLight"));
        QCOMPARE(colorOf(fill), named("ivoryMedium"));
        saveBoth("chat_suggestion_hovered");

        QVERIFY(host->hover(find("suggestionList")->childItems().at(2)));
        QVERIFY(colorOf(text) != named("cloudLight"));
        QTRY_COMPARE(arrow->opacity(), 0.0);
        QCOMPARE(colorOf(text), named("cloudLight"));
        QCOMPARE(qAlpha(colorOf(fill)), 0);
    }

    // "Exit Incognito Mode" fades the conversation out and the empty state in over 0.2 s; the
    // first send switches to the conversation at once.
    void exitIncognitoFadesToTheEmptyState()
    {
        QVERIFY(load());
        session()->setIsIncognito(true);
        session()->setInputText("A secret question");
        QVERIFY(session()->sendMessage());
        QQuickItem *empty = find("emptyStateView");
        QQuickItem *conversation = find("activeChatView")->parentItem();
        QVERIFY(!empty->isVisible());
        QVERIFY(conversation->isVisible());
        QCOMPARE(conversation->opacity(), 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isStreaming(), 10000);

        QVERIFY(host->click(find("exitIncognitoButton")));
        QVERIFY(!session()->isIncognito());
        QVERIFY(session()->messages().isEmpty());
        // The fade has not run a step yet: the conversation still shows, the empty state not.
        QVERIFY(empty->opacity() < 1.0);
        QVERIFY(conversation->isVisible() && conversation->opacity() > 0.0);
        QVERIFY(!conversation->isEnabled());
        QTRY_COMPARE(empty->opacity(), 1.0);
        QTRY_VERIFY(!conversation->isVisible());
        QCOMPARE(find("greetingLine")->property("text").toString(),
                 QString("What's on your mind?"));
        saveBoth("chat_after_exit_incognito");

        session()->setInputText("An open question");
        QVERIFY(session()->sendMessage());
        QVERIFY(!empty->isVisible());
        QVERIFY(conversation->isVisible());
        QCOMPARE(conversation->opacity(), 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(!session()->isStreaming(), 10000);
    }
};

LANTERNFOX_TEST_MAIN(TestChatScreenTransitions)
#include "tst_ChatScreenTransitions.moc"
