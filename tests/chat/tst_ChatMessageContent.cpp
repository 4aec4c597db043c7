#include "TestEnvironment.h"
#include "chat/ChatMessageContent.h"
#include "chat/ChatMessageListModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>

namespace {

ChatMessage turn(const QString &text)
{
    ChatMessage message;
    message.content = text;
    return message;
}

} // namespace

class TestChatMessageContent : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // The text of one turn follows its chunks and the turn itself as rows come and go
    // around it; a turn that is gone has no text.
    void followsItsTurn()
    {
        ChatMessageListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setMessages({turn("first"), turn("second"), turn("third")});
        const ChatMessage second = model.at(1);
        ChatMessageContent content;
        content.setMessages(&model);
        content.setMessageID(second.id.toString(QUuid::WithoutBraces));
        QCOMPARE(content.content(), QString("second"));

        QSignalSpy changed(&content, &ChatMessageContent::contentChanged);
        model.appendContent(1, " and more");
        QCOMPARE(content.content(), QString("second and more"));
        model.appendContent(2, " elsewhere");
        QCOMPARE(changed.count(), 1);

        model.insert(0, turn("new first"));
        model.removeAt(2 + 1);
        QCOMPARE(content.content(), QString("second and more"));
        QCOMPARE(changed.count(), 1);
        model.setContent(2, "replaced");
        QCOMPARE(content.content(), QString("replaced"));

        model.removeAt(2);
        QCOMPARE(content.content(), QString());
        model.setMessages({second});
        QCOMPARE(content.content(), QString("second"));
    }
};

LANTERNFOX_TEST_MAIN(TestChatMessageContent)
#include "tst_ChatMessageContent.moc"
