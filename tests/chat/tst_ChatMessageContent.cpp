#include "TestEnvironment.h"
#include "chat/ChatMessageContent.h"
#include "chat/ChatMessageListModel.h"
#include "markdown/MarkdownDocument.h"
#include "shell/LanguageHandler.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSet>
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

    // A bubble the list gives another turn (a reused delegate) shows that turn from its
    // start: its document's views start over, unless the text is the one shown going on (a
    // reply given its id).
    void anotherTurnStartsTheViewsOver_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("startedOver");
        QTest::newRow("another turn") << "second" << 1;
        QTest::newRow("the text going on") << "first, and more" << 0;
    }
    void anotherTurnStartsTheViewsOver()
    {
        QFETCH(QString, next);
        QFETCH(int, startedOver);
        ChatMessageListModel model;
        model.setMessages({turn("first"), turn(next)});
        ChatMessageContent content;
        content.setMessages(&model);
        content.setMessageID(model.at(0).id.toString(QUuid::WithoutBraces));
        MarkdownDocument document;
        content.setDocument(&document);
        document.flush();
        QSignalSpy spy(&document, &MarkdownDocument::startedOver);
        content.setMessageID(model.at(1).id.toString(QUuid::WithoutBraces));
        document.flush();
        QCOMPARE(document.text(), next);
        QCOMPARE(spy.count(), startedOver);
    }

    // A growing reply goes to its document chunk by chunk and is held nowhere else, so the
    // list appends to it in place; once it has ended the document shows it looked up whole.
    void feedsTheReplysDocumentWithoutCopies()
    {
        ChatMessageListModel model;
        ChatMessage reply = turn(QString());
        reply.role = ChatMessage::MessageRole::assistant;
        reply.isStreaming = true;
        model.setMessages({turn("question"), reply});
        ChatMessageContent content;
        content.setMessages(&model);
        content.setMessageID(reply.id.toString(QUuid::WithoutBraces));
        MarkdownDocument document;
        content.setDocument(&document);
        QSignalSpy has(&content, &ChatMessageContent::hasContentChanged);
        QVERIFY(!content.hasContent());

        QSet<const QChar *> buffers;
        QString expected;
        for (int i = 0; i < 200; ++i) {
            const QString chunk = QStringLiteral("chunk %1 of the reply, ").arg(i);
            model.appendContent(1, chunk);
            expected += chunk;
            buffers.insert(model.at(1).content.constData());
            QCOMPARE(document.text(), expected);
        }
        QCOMPARE(content.content(), expected);
        QVERIFY(content.hasContent());
        QCOMPARE(has.count(), 1);
        // Copied at every chunk it would have had 200 buffers; grown in place, a few.
        QVERIFY2(buffers.size() < 40, qPrintable(QString::number(buffers.size())));
        document.flush();
        QCOMPARE(document.blocks()->count(), 1);

        // Replaced rather than appended to: the document takes the new text whole.
        model.setContent(1, QStringLiteral("# Other"));
        QCOMPARE(document.text(), QStringLiteral("# Other"));
        model.appendContent(1, QStringLiteral(" text"));
        QCOMPARE(document.text(), QStringLiteral("# Other text"));

        const QString fixed = QStringLiteral("Generation Failed. Please try again.");
        LanguageHandler::shared().setLanguage(QStringLiteral("de"));
        model.finish(1, fixed, {});
        QCOMPARE(document.text(), LanguageHandler::localized(fixed));
        QVERIFY(document.text() != fixed);
        LanguageHandler::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(document.text(), fixed);
    }

    // Without a list the text is the one set; with one, the list's.
    void standsAloneWithoutAList()
    {
        ChatMessageContent content;
        MarkdownDocument document;
        content.setDocument(&document);
        QSignalSpy changed(&content, &ChatMessageContent::contentChanged);
        content.setContent(QStringLiteral("*hi*"));
        QCOMPARE(content.content(), QStringLiteral("*hi*"));
        QCOMPARE(document.text(), QStringLiteral("*hi*"));
        QCOMPARE(changed.count(), 1);
        ChatMessageListModel model;
        model.setMessages({turn("listed")});
        content.setMessages(&model);
        content.setMessageID(model.at(0).id.toString(QUuid::WithoutBraces));
        content.setContent(QStringLiteral("ignored"));
        QCOMPARE(content.content(), QStringLiteral("listed"));
        QCOMPARE(document.text(), QStringLiteral("listed"));
    }
};

LANTERNFOX_TEST_MAIN(TestChatMessageContent)
#include "tst_ChatMessageContent.moc"
