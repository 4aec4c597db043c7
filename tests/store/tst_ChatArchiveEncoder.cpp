// The incremental encoding of a stored conversation: always the bytes a whole encoding
// gives, with only the changed turns made again.
#include "StoreTestSupport.h"
#include "TestEnvironment.h"

#include "store/ChatArchiveEncoder.h"
#include "store/ChatDataService.h"

#include <QApplication>

using namespace StoreTest;

namespace {

// Questions sit at even indexes with their answers right after: pair i gives turns 2i and 2i + 1,
// so four pairs make turns 0 to 7. Turn 2 carries the attachment and pasted text and turn 5 the
// citation, so it takes three pairs to get both.
QList<ChatMessage> conversation(int pairs)
{
    QList<ChatMessage> turns;
    for (int i = 0; i < pairs; ++i) {
        ChatMessage question;
        question.content = QStringLiteral("Question %1 with \"quotes\", ünïcode and 🦊").arg(i);
        if (i == 1) {
            ChatAttachment file;
            file.fileName = QStringLiteral("notes.txt");
            file.publicURL = QStringLiteral("https://cdn.example/notes.txt");
            question.attachments = {file};
            question.pastedTexts = {PastedTextAttachment::fromContent(QStringLiteral("a\nb"))};
        }
        ChatMessage answer;
        answer.role = ChatMessage::MessageRole::assistant;
        answer.content = QStringLiteral("Answer %1\n\n- a point\n").arg(i);
        if (i == 2)
            answer.citations = {
                {QStringLiteral("https://a.example"), QStringLiteral("A"), std::nullopt}};
        turns << question << answer;
    }
    return turns;
}

} // namespace

class TestChatArchiveEncoder : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    // Each step changes the conversation the way the chat screen does and names how many
    // turns keep their earlier encoding.
    void encodesLikeTheWholeEncodingAndReusesUnchangedTurns()
    {
        ChatArchiveEncoder encoder;
        QList<ChatMessage> turns = conversation(4);
        // Encodes under one chat id and compares the bytes with a whole encoding. A call also sets
        // what the next one can reuse, so the order of the steps below matters.
        const auto check = [&](qsizetype reused) {
            const QByteArray json = encoder.encode(uuid(1), turns);
            QCOMPARE(json, *ChatDataService::encodeMessages(turns));
            QCOMPARE(encoder.reusedCount(), reused);
        };
        check(0);
        check(8); // nothing changed

        turns[7].content.append(QStringLiteral(" and more")); // a reply grows
        check(7);
        // The text is untouched here: a changed flag alone must make the turn's earlier encoding
        // stale.
        turns[7].isCutOff = true;
        check(7);
        turns[7].isTooLong = true;
        check(7);
        turns[6].citations.append(
            {QStringLiteral("https://b.example"), std::nullopt, QStringLiteral("quoted")});
        check(7);
        // Turn 2 is the one that has an attachment to lose.
        turns[2].attachments.clear();
        check(7);

        ChatMessage next; // a new turn, then its reply
        next.content = QStringLiteral("Next");
        turns.append(next);
        // The eight earlier turns are reused and the new one is encoded.
        check(8);
        ChatMessage reply;
        reply.role = ChatMessage::MessageRole::assistant;
        turns.insert(5, reply); // rows after it move
        // There are ten turns now, and the nine old ones are reused although those from index 5 on
        // have moved, so reuse does not hang on position.
        check(9);
        turns.removeAt(0);
        check(9);

        // The same text in a new string is still the same turn's text.
        turns[0].content = QString(turns.at(0).content.constData(), turns.at(0).content.size());
        // One of the nine turns is encoded again: equal text in a buffer of its own does not count
        // as unchanged, but the bytes must still match.
        check(8);
    }

    void anotherChatOrAnEmptyOneStartsAfresh()
    {
        ChatArchiveEncoder encoder;
        const QList<ChatMessage> turns = conversation(2);
        encoder.encode(uuid(1), turns);
        // The turns are the same as before, yet under another chat id none of their encodings may
        // be reused.
        QCOMPARE(encoder.encode(uuid(2), turns), *ChatDataService::encodeMessages(turns));
        QCOMPARE(encoder.reusedCount(), 0);
        // Encoding an empty chat also drops what was kept, so the four turns that follow reuse
        // nothing even under the same id.
        QCOMPARE(encoder.encode(uuid(2), {}), QByteArray("[]"));
        encoder.encode(uuid(2), turns);
        QCOMPARE(encoder.reusedCount(), 0);
    }

    // What the service wrote reads back the same after changes that reuse encodings.
    void savedChatsReadBackWhole()
    {
        useInMemoryStore();
        ChatDataService &service = ChatDataService::shared();
        QList<ChatMessage> turns = conversation(3);
        QVERIFY(service.saveSession(uuid(1), QStringLiteral("a"), turns, at(10), std::nullopt));
        // Turn 5 is the last answer, so the second save changes one turn of six.
        turns[5].content.append(QStringLiteral(" more"));
        QVERIFY(service.saveSession(uuid(1), QStringLiteral("a"), turns, at(10), std::nullopt));
        QVERIFY(service.saveSession(uuid(2), QStringLiteral("b"), turns.mid(0, 2), at(11),
                                    std::nullopt));
        const auto chat = service.loadSession(uuid(1));
        QVERIFY(chat);
        // A mismatch ends the test here, which keeps at(i) in the loop within range.
        QCOMPARE(chat->messages.size(), turns.size());
        for (qsizetype i = 0; i < turns.size(); ++i) {
            QCOMPARE(chat->messages.at(i).content, turns.at(i).content);
            QCOMPARE(chat->messages.at(i).role, turns.at(i).role);
            QCOMPARE(chat->messages.at(i).attachments.size(), turns.at(i).attachments.size());
            QCOMPARE(chat->messages.at(i).citations.size(), turns.at(i).citations.size());
        }
        QCOMPARE(service.loadSession(uuid(2))->messages.size(), 2);
    }
};

LANTERNFOX_TEST_MAIN(TestChatArchiveEncoder)
#include "tst_ChatArchiveEncoder.moc"
