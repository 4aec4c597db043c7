/*
 * Checks how chats are stored, read back, listed and deleted, by driving the chat service against
 * a fresh store and comparing the outcome with literals, with raw rows or with a slower way to the
 * same answer. Helper functions flatten messages and chats to text, so one comparison covers many
 * fields and a failure prints readably. The service, the persistence controller and its context
 * are shared objects: a test changes them through the service or behind its back, then reads
 * through the service again. Failing disks and failed fetches are simulated by a fault injector
 * set on the context, and deferred writes by a scheduler that the test runs by hand.
 */
#include "StoreTestSupport.h"
#include "TestEnvironment.h"

#include "core/StoredJsonValues.h"
#include "store/CDChatSession.h"
#include "store/ChatDataService.h"
#include "store/ProjectDataService.h"
#include "store/UnreadableChatArchive.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <QThreadPool>

using namespace StoreTest;

namespace {

// JSON written with single quotes, for readable tables.

QString opt(const std::optional<QString> &v)
{
    // An absent value shows as a dash, so it stays distinct from an empty string, which shows as
    // nothing.
    return v ? *v : QStringLiteral("-");
}

// One line per turn: role|content|attachments|citations|cards.
QString summary(const std::optional<QList<ChatMessage>> &messages)
{
    if (!messages)
        return QStringLiteral("<none>");
    QStringList lines;
    for (const ChatMessage &m : *messages) {
        QStringList a, c, p;
        for (const ChatAttachment &x : m.attachments)
            a << QStringLiteral("%1:%2:%3:%4:%5")
                     .arg(x.publicURL, x.fileName, opt(x.mimeType), opt(x.localFileURL))
                     .arg(x.fileSize);
        // An absent title or quote keeps its place as a dash, so a citation with only a URL "u"
        // reads "u:-:-".
        for (const WSCitation &x : m.citations)
            c << QStringLiteral("%1:%2:%3").arg(x.url, opt(x.title), opt(x.cited_text));
        // The pasted text itself is not shown, just its title and three counts. Two cards with the
        // same title and counts therefore compare equal here.
        for (const PastedTextAttachment &x : m.pastedTexts)
            p << QStringLiteral("%1:%2/%3/%4")
                     .arg(x.title)
                     .arg(x.characterCount)
                     .arg(x.wordCount)
                     .arg(x.lineCount);
        // All five texts go into one arg call, which replaces the places in a single pass. With
        // chained calls, a "%2" inside a message's content would be taken for a place to fill.
        lines << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(ChatMessage::roleName(m.role), m.content, a.join(','), c.join(','),
                          p.join(','));
    }
    return lines.join(';');
}

// Builds one user turn and one assistant turn that together cover optional fields both set and
// absent, lists both filled and empty, and a flag that must not survive storing.
QList<ChatMessage> sampleConversation()
{
    ChatMessage user;
    user.role = ChatMessage::MessageRole::user;
    user.content = QStringLiteral("Look at this");
    ChatAttachment pdf;
    pdf.publicURL = QStringLiteral("https://cdn.example/r.pdf");
    pdf.fileName = QStringLiteral("r.pdf");
    pdf.mimeType = QStringLiteral("application/pdf");
    pdf.localFileURL = QStringLiteral("file:///home/u/r.pdf");
    // This is 2^53 + 1, the first whole number a double cannot hold. If the size passed through a
    // double on its way to or from JSON it would come back as 9007199254740992.
    pdf.fileSize = 9007199254740993LL;
    ChatAttachment bare;
    // Name and size are all this attachment sets, so its URL stays empty and its two optionals
    // absent. The stored form must then leave out the optional keys but still write the URL.
    bare.fileName = QStringLiteral("notes.txt");
    bare.fileSize = 0;
    user.attachments = {pdf, bare};
    // Four characters, two words and two lines, which the summary shows as "4/2/2".
    user.pastedTexts = {PastedTextAttachment::fromContent(QStringLiteral("a\nb\n"))};

    ChatMessage reply;
    reply.role = ChatMessage::MessageRole::assistant;
    reply.content = QStringLiteral("Partial answer");
    // Stands for a reply that is saved while it is still arriving. Reading it back must give a
    // finished message.
    reply.isStreaming = true;
    // Each citation lacks a different optional, so the title and the quoted text cannot be swapped
    // without a test noticing.
    reply.citations = {{QStringLiteral("https://a.example"), QStringLiteral("A"), std::nullopt},
                       {QStringLiteral("https://b.example"), std::nullopt, QStringLiteral("b")}};
    return {user, reply};
}

// A value that is not an object gives an empty set, since toObject() then returns an empty object.
// A set is used because the order of keys does not matter.
QSet<QString> keys(const QJsonValue &v)
{
    const QStringList k = v.toObject().keys();
    return {k.cbegin(), k.cend()};
}

// Puts a row in the store without going through the service, so the bytes may be damaged or
// missing. It inserts without looking for an existing row: two calls with the same id leave two
// rows.
void storeRawChat(const QUuid &id, const QDateTime &createdAt,
                  const std::optional<QByteArray> &messages,
                  const std::optional<QUuid> &project = std::nullopt)
{
    ObjectContext &context = PersistenceController::shared().viewContext();
    CDChatSession row = context.insert<CDChatSession>();
    row.setId(id);
    row.setTitle(QStringLiteral("raw"));
    row.setCreatedAt(createdAt);
    row.setMessagesJSON(messages);
    row.setProjectID(project);
    PersistenceController::shared().save();
}

// Titles stand in for whole chats when a test cares about which chats are listed and in what
// order.
QStringList titles(const QList<RecentChat> &chats)
{
    QStringList out;
    for (const RecentChat &c : chats)
        out << c.title;
    return out;
}

// Every field a list shows, one line per chat.
QStringList listed(const QList<RecentChat> &chats)
{
    QStringList out;
    for (const RecentChat &c : chats)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(c.id.toString(), c.title,
                        c.createdAt.isValid() ? QString::number(c.createdAt.toMSecsSinceEpoch())
                                              : QStringLiteral("-"),
                        c.projectID ? c.projectID->toString() : QStringLiteral("-"));
    return out;
}

// The summaries as the store's rows give them now, pending changes included.
QList<RecentChat> summariesReadNow()
{
    QList<RecentChat> chats;
    // Goes to the rows directly, so it can serve as the reference for what the service has kept.
    // The result is dereferenced unchecked, so callers must not have a fetch fault set; the tests
    // that use it make saves fail, not fetches.
    const auto rows = PersistenceController::shared().viewContext().fetch<CDChatSession>(
        FetchRequest::all().newestFirst().deferringBinaryValues());
    for (const CDChatSession &row : *rows)
        chats.append(ChatDataService::chatSummary(row));
    return chats;
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies a table. A failed QVERIFY or QCOMPARE returns from the slot at once, so code
// after it may rely on what it checked.
class TestChatDataService : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and before each row of a table, so no case sees the chats of another.
    // The archive of unreadable chats is emptied separately because it consists of files, which a
    // new in-memory store does not touch.
    void init()
    {
        TestSupport::failOnAnyWarning();
        useInMemoryStore();
        UnreadableChatArchive::discardAll();
    }

    void storedFormHasTheKeysOfItsParts()
    {
        // No messages are written as an empty array, not as absent data, so a new chat reads back
        // as an empty conversation and not as an unreadable one.
        QCOMPARE(*ChatDataService::encodeMessages({}), QByteArray("[]"));
        const QList<ChatMessage> conversation = sampleConversation();
        const QJsonArray array =
            QJsonDocument::fromJson(*ChatDataService::encodeMessages(conversation)).array();
        QCOMPARE(array.size(), 2);
        // The streaming flag has no key of its own: comparing whole sets also fails when an extra
        // key appears.
        const QSet<QString> messageKeys{"id",          "role",      "content",
                                        "attachments", "citations", "pastedTexts"};
        const QJsonObject user = array.at(0).toObject();
        const QJsonObject reply = array.at(1).toObject();
        QCOMPARE(keys(user), messageKeys);
        QCOMPARE(keys(reply), messageKeys); // empty lists are written too
        QCOMPARE(user.value("id").toString(), StoredJsonValues::uuidText(conversation.at(0).id));
        // The id is written in upper case, without braces, as 32 hex digits and 4 dashes, which
        // makes the 36 characters.
        QVERIFY(user.value("id").toString().contains(QRegularExpression("^[0-9A-F-]{36}$")));
        QCOMPARE(user.value("role").toString(), QStringLiteral("user"));
        QCOMPARE(reply.value("role").toString(), QStringLiteral("assistant"));
        QCOMPARE(reply.value("attachments").toArray().size(), 0);
        QCOMPARE(reply.value("pastedTexts").toArray().size(), 0);

        const QJsonArray files = user.value("attachments").toArray();
        // The first attachment sets both optionals and gets five keys. The second sets neither and
        // gets three, with its empty URL still among them: an absent optional is left out, not
        // written as null.
        QCOMPARE(keys(files.at(0)),
                 (QSet<QString>{"publicURL", "fileName", "mimeType", "localFileURL", "fileSize"}));
        QCOMPARE(keys(files.at(1)), (QSet<QString>{"publicURL", "fileName", "fileSize"}));
        QCOMPARE(files.at(0).toObject().value("fileSize").toInteger(), 9007199254740993LL);
        // The counts of a pasted text are not stored. They are worked out again from the content
        // when it is read.
        QCOMPARE(keys(user.value("pastedTexts").toArray().at(0)),
                 (QSet<QString>{"title", "content"}));
        const QJsonArray sources = reply.value("citations").toArray();
        QCOMPARE(keys(sources.at(0)), (QSet<QString>{"url", "title"}));
        // The field cited_text is stored under the key "citedText". This citation has no title, so
        // that key is missing.
        QCOMPARE(keys(sources.at(1)), (QSet<QString>{"url", "citedText"}));
    }

    // The cut-off marks are written only where set; stores written before them read as
    // unmarked.
    void cutOffMarkIsOptional()
    {
        // Marks the reply alone, leaving the user turn as the unmarked case in the same array.
        QList<ChatMessage> conversation = sampleConversation();
        conversation[1].isCutOff = true;
        conversation[1].isTooLong = true;
        const QJsonArray array =
            QJsonDocument::fromJson(*ChatDataService::encodeMessages(conversation)).array();
        QVERIFY(!array.at(0).toObject().contains("isCutOff"));
        QVERIFY(!array.at(0).toObject().contains("isTooLong"));
        QCOMPARE(array.at(1).toObject().value("isCutOff"), QJsonValue(true));
        QCOMPARE(array.at(1).toObject().value("isTooLong"), QJsonValue(true));
        const auto read =
            ChatDataService::decodeMessages(ChatDataService::encodeMessages(conversation));
        QVERIFY(read && !read->at(0).isCutOff && read->at(1).isCutOff);
        QVERIFY(!read->at(0).isTooLong && read->at(1).isTooLong);
        // This turn also lacks "citations" and "pastedTexts", so it shows that leaving out several
        // later keys at once is still readable.
        const auto older = ChatDataService::decodeMessages(
            QByteArray(R"([{"id":"A","role":"assistant","content":"c","attachments":[]}])"));
        QVERIFY(older && !older->at(0).isCutOff && !older->at(0).isTooLong);
        // A mark that is present must be a real boolean. The text "yes" and the number 1 are not
        // converted, they make the whole conversation unreadable.
        QVERIFY(!ChatDataService::decodeMessages(QByteArray(
            R"([{"id":"A","role":"assistant","content":"c","attachments":[],"isCutOff":"yes"}])")));
        QVERIFY(!ChatDataService::decodeMessages(QByteArray(
            R"([{"id":"A","role":"assistant","content":"c","attachments":[],"isTooLong":1}])")));
    }

    // Decodes the same bytes twice, to tell what comes from the store and so repeats from what is
    // made anew at each reading.
    void readingBackKeepsContentsWithNewIdentities()
    {
        const QList<ChatMessage> conversation = sampleConversation();
        const auto data = ChatDataService::encodeMessages(conversation);
        const auto first = ChatDataService::decodeMessages(data);
        const auto second = ChatDataService::decodeMessages(data);
        QCOMPARE(summary(first), summary(conversation));
        QCOMPARE(summary(first), summary(second));
        // The literal pins the actual values; comparing summaries with each other would also pass
        // if the helper showed nothing. The entry ":notes.txt:-:-:0" is the bare attachment, with
        // an empty URL in front and two absent optionals.
        QCOMPARE(summary(first),
                 QStringLiteral("user|Look at this|https://cdn.example/r.pdf:r.pdf:application/"
                                "pdf:file:///home/u/r.pdf:9007199254740993,:notes.txt:-:-:0||"
                                "Pasted Text:4/2/2;assistant|Partial answer||https://"
                                "a.example:A:-,https://b.example:-:b|"));
        QVERIFY(!first->at(1).isStreaming); // a reply saved while streaming
        // Messages, attachments and pasted texts get new ids at each decoding although the message
        // id is in the bytes. An id from one load therefore cannot be used to find the same
        // message in another.
        QVERIFY(first->at(0).id != conversation.at(0).id);
        QVERIFY(first->at(0).id != second->at(0).id);
        QVERIFY(first->at(0).attachments.at(0).id != second->at(0).attachments.at(0).id);
        QVERIFY(first->at(0).pastedTexts.at(0).id != second->at(0).pastedTexts.at(0).id);
        // The picture of an attachment has no key in the stored form, so it is null after reading.
        QVERIFY(first->at(0).attachments.at(0).localImage.isNull());
        // The creation time of a card is not stored either and is set near the time of reading. A
        // minute of slack keeps a slow machine from failing the test.
        QVERIFY(qAbs(first->at(0).pastedTexts.at(0).createdAt.secsTo(
                    QDateTime::currentDateTime())) < 60);
        // A row without message data counts as unreadable, unlike one holding "[]".
        QVERIFY(!ChatDataService::decodeMessages(std::nullopt));
    }

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("expected");
// Builds a valid turn with room for more keys; the extra text must bring its own leading comma.
// Neighbouring string literals are joined by the compiler. Rows that pass a second 'attachments'
// count on the later of two equal keys winning over the empty list.
#define M(extra) "{'id':'A','role':'user','content':'hi','attachments':[]" extra "}"
        QTest::newRow("empty conversation") << json("[]") << "";
        QTest::newRow("lists left out") << json("[" M("") "]") << "user|hi|||";
        // Null and absent mean the same for these two lists. "attachments" is stricter, as the
        // rows further down show.
        QTest::newRow("lists null")
            << json("[" M(",'citations':null,'pastedTexts':null") "]") << "user|hi|||";
        QTest::newRow("unknown keys") << json("[" M(",'extra':{'x':1}") "]") << "user|hi|||";
        // The id must be present and be text, but its value is not used, since the message gets a
        // new one.
        QTest::newRow("id need not be a UUID") << json("[{'id':'x','role':'user','content':'',"
                                                       "'attachments':[]}]")
                                               << "user||||";
        // Roles are matched exactly, case included. Text that is not recognised becomes
        // "assistant" and the turn is kept, while a role that is not text makes the conversation
        // unreadable.
        QTest::newRow("role User") << json("[{'id':'A','role':'User','content':'c',"
                                           "'attachments':[]}]")
                                   << "assistant|c|||";
        QTest::newRow("role system") << json("[{'id':'A','role':'system','content':'c',"
                                             "'attachments':[]}]")
                                     << "assistant|c|||";
        // Null is accepted for the optional fields and gives the same result as a missing key: two
        // dashes in the summary.
        QTest::newRow("attachment optionals null")
            << json("[" M(",'attachments':[{'publicURL':'','fileName':'f','mimeType':null,"
                          "'localFileURL':null,'fileSize':3}]") "]")
            << "user|hi|:f:-:-:3||";
        QTest::newRow("citation title and text null")
            << json("[" M(",'citations':[{'url':'u','title':null,'citedText':null}]") "]")
            << "user|hi||u:-:-|";
        // The doubled backslash leaves \n for the JSON parser, which turns it into a line break.
        // "a\nb\n" then counts 4 characters, 2 words and 2 lines, so the last break does not open
        // a third line, and an empty text counts 0 of each.
        QTest::newRow("card counts") << json("[" M(",'pastedTexts':[{'title':'T','content':"
                                                   "'a\\nb\\n'},{'title':'E','content':''}]") "]")
                                     << "user|hi|||T:4/2/2,E:0/0/0";
        // The rows from here to the end of the table are refused as a whole. A missing required
        // key, a value of the wrong type or broken JSON gives no conversation, not a partly filled
        // one.
        const char *none = "<none>";
        QTest::newRow("no attachments key")
            << json("[{'id':'A','role':'user','content':'hi'}]") << none;
        // Null does not stand in for an empty list here: the key is required and must hold an
        // array.
        QTest::newRow("attachments null")
            << json("[{'id':'A','role':'user','content':'hi','attachments':null}]") << none;
        QTest::newRow("no content") << json("[{'id':'A','role':'user','attachments':[]}]") << none;
        QTest::newRow("no id") << json("[{'role':'user','content':'','attachments':[]}]") << none;
        QTest::newRow("role a number")
            << json("[{'id':'A','role':1,'content':'','attachments':[]}]") << none;
        QTest::newRow("citedText a number")
            << json("[" M(",'citations':[{'url':'u','citedText':5}]") "]") << none;
        QTest::newRow("citation without url")
            << json("[" M(",'citations':[{'title':'t'}]") "]") << none;
        QTest::newRow("mimeType a number")
            << json("[" M(",'attachments':[{'publicURL':'','fileName':'f','mimeType':1,"
                          "'fileSize':3}]") "]")
            << none;
        QTest::newRow("fileSize as text")
            << json("[" M(",'attachments':[{'publicURL':'','fileName':'f','fileSize':'3'}]") "]")
            << none;
        // A size must be a whole number. 3.5 is refused and not rounded to 3 or 4.
        QTest::newRow("fileSize a fraction")
            << json("[" M(",'attachments':[{'publicURL':'','fileName':'f','fileSize':3.5}]") "]")
            << none;
        QTest::newRow("card without title")
            << json("[" M(",'pastedTexts':[{'content':'x'}]") "]") << none;
        QTest::newRow("citations an object") << json("[" M(",'citations':{}") "]") << none;
        // The first turn is sound, but it is not returned alone. Were it returned, the next save
        // would overwrite the row and lose the turn that could not be read.
        QTest::newRow("one bad turn spoils all") << json("[" M("") ",{'id':'B'}]") << none;
        QTest::newRow("a turn that is not an object") << json("[" M("") ",1]") << none;
        QTest::newRow("an object, not an array") << json(M("")) << none;
        // The text breaks off after a key, as a half-written value would. The parser fails before
        // any turn is looked at.
        QTest::newRow("damaged bytes") << QByteArray("[{\"id\":") << none;
#undef M
    }

    // Reduces each result to the same one-line text the table holds, so rows that must be read and
    // rows that must be refused share one comparison.
    void readingRules()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);
        QCOMPARE(summary(ChatDataService::decodeMessages(stored)), expected);
    }

    // Saving is an insert or an update depending on whether the id is known. The two saves differ
    // in title, messages, time and project, so a field that the update forgets keeps its first
    // value and shows.
    void saveReplacesEveryFieldOfTheOneRow()
    {
        ChatDataService &service = ChatDataService::shared();
        const QUuid project = uuid(50);
        service.saveSession(uuid(1), QStringLiteral("first"), sampleConversation(), at(10),
                            project);
        QCOMPARE(service.loadSession(uuid(1))->projectID, std::optional<QUuid>(project));
        // An absent project must clear the one set before, and the date may move backwards, here
        // from 10 to 9.
        service.saveSession(uuid(1), QStringLiteral("second"), {sampleConversation().at(1)}, at(9),
                            std::nullopt);

        // The second save has to find the first row by its id. If it inserted instead, there would
        // be two rows.
        QCOMPARE(PersistenceController::shared().viewContext().fetch<CDChatSession>()->size(), 1);
        const auto chat = service.loadSession(uuid(1));
        QVERIFY(chat);
        QCOMPARE(chat->id, uuid(1));
        QCOMPARE(chat->title, QStringLiteral("second"));
        QCOMPARE(chat->createdAt, at(9));
        QCOMPARE(chat->projectID, std::optional<QUuid>());
        QCOMPARE(summary(chat->messages), summary(QList<ChatMessage>{sampleConversation().at(1)}));
    }

    // A save after the frame is read at once and written when the scheduler runs it, or by any
    // save before that; a chat deleted meanwhile stays deleted.
    void aSaveAfterTheFrameWaitsForTheScheduler()
    {
        // Collects the writes that would normally run after the frame, so the test decides when
        // each one happens.
        QList<std::function<void()>> scheduled;
        PersistenceController::setSaveScheduler(
            [&](std::function<void()> save) { scheduled.append(std::move(save)); });
        // The scheduler refers to the local list, so it has to be removed before that list is
        // destroyed, also when a check fails and returns early.
        const auto restore = qScopeGuard([] { PersistenceController::setSaveScheduler(nullptr); });
        ChatDataService &service = ChatDataService::shared();
        // True means the chat was accepted; nothing has been written yet, as the count of 0 saves
        // below confirms.
        QVERIFY(service.saveSessionAfterFrame(uuid(1), QStringLiteral("first"),
                                              sampleConversation(), at(10), std::nullopt));
        QVERIFY(service.saveSessionAfterFrame(uuid(1), QStringLiteral("second"),
                                              sampleConversation(), at(10), std::nullopt));
        QCOMPARE(scheduled.size(), 1); // one write for both
        QCOMPARE(saves(), 0);
        // Reads see changes that are still pending in the context, so the newer title shows before
        // any write.
        QCOMPARE(service.loadSession(uuid(1))->title, QStringLiteral("second"));
        QCOMPARE(titles(service.loadRecentChats({}, {}, 10)), QStringList{"second"});
        // Takes the stored call out of the list and runs it. This one write carries both saves.
        scheduled.takeFirst()();
        QCOMPARE(saves(), 1);
        QVERIFY(!PersistenceController::shared().viewContext().hasChanges());

        service.saveSessionAfterFrame(uuid(1), QStringLiteral("third"), {}, at(10), std::nullopt);
        service.deleteSession(uuid(1)); // writes what was pending first, then the delete
        // One save from before, one for the pending "third" and one for the delete make 3.
        QCOMPARE(saves(), 3);
        // The write scheduled for "third" is still in the list. It finds nothing left to do: the
        // count stays at 3 and the deleted chat does not come back.
        scheduled.takeFirst()();
        QCOMPARE(saves(), 3);
        QVERIFY(!service.loadSession(uuid(1)));

        // A store replaced before the write (tests) is left alone.
        service.saveSessionAfterFrame(uuid(2), QStringLiteral("two"), {}, at(11), std::nullopt);
        // A new store starts its count of saves at 0. The write scheduled for the old one must not
        // count against it, so 0 is expected again after running it.
        useInMemoryStore();
        scheduled.takeFirst()();
        QCOMPARE(saves(), 0);

        // Without a scheduler the same call writes at once, so its result and the count of 1 can
        // be checked directly.
        PersistenceController::setSaveScheduler(nullptr);
        QVERIFY(service.saveSessionAfterFrame(uuid(3), QStringLiteral("now"), {}, at(12),
                                              std::nullopt));
        QCOMPARE(saves(), 1);
        // A chat without an id is refused here just as it is by the immediate save.
        QVERIFY(!service.saveSessionAfterFrame(QUuid(), QStringLiteral("no id"), {}, at(12),
                                               std::nullopt));
    }

    // Stores the chats in the order 10, 12, 11, so neither the store order nor its reverse matches
    // the expected list.
    void listsAreNewestFirst()
    {
        ChatDataService &service = ChatDataService::shared();
        service.saveSession(uuid(1), QStringLiteral("ten"), {}, at(10), std::nullopt);
        service.saveSession(uuid(2), QStringLiteral("twelve"), {}, at(12), std::nullopt);
        service.saveSession(uuid(3), QStringLiteral("eleven"), {}, at(11), uuid(7));
        const QStringList order{"twelve", "eleven", "ten"};
        QCOMPARE(titles(service.loadAllSessions()), order);
        // Saving an older chat again with more messages does not move it to the top: the order
        // follows the creation time passed in, not the time of the save.
        service.saveSession(uuid(1), QStringLiteral("ten"), sampleConversation(), at(10),
                            std::nullopt);
        QCOMPARE(titles(service.loadAllSessions()), order);
        // "ten" is the oldest and so sits at index 2, now with the two messages of the second
        // save.
        QCOMPARE(service.loadAllSessions().at(2).messages.size(), 2);
    }

    // Lists are read from an index ordered by date and then by id: chats of the same time
    // still come in the order they were stored, whichever id sorts first.
    void equalTimesKeepStoreOrderWhateverTheirIds()
    {
        // Even numbers get time 13 and odd ones time 12. Among the even ones 2 was stored before
        // 4, among the odd ones 9 before 7. An order by number, rising or falling, would get one
        // of the two pairs wrong.
        ChatDataService &service = ChatDataService::shared();
        for (const int n : {9, 2, 7, 4})
            service.saveSession(uuid(n), QStringLiteral("c%1").arg(n), {}, at(n % 2 ? 12 : 13),
                                n == 7 ? std::optional(uuid(70)) : std::nullopt);
        const QStringList order{"c2", "c4", "c9", "c7"};
        QCOMPARE(titles(service.loadChatSummaries()), order);
        // The order in which the ids are asked for has no effect on the order of the answer.
        QCOMPARE(titles(service.loadChatSummaries({uuid(4), uuid(7), uuid(2), uuid(9)})), order);
        QCOMPARE(titles(service.loadRecentChats({}, {}, 3)), order.mid(0, 3));
        // Chats 7 and 9 are pinned and come first, in list order among themselves, so c9 is ahead
        // of c7. Chat 4 is archived and missing, which leaves c2 for the end although it is the
        // newest.
        QCOMPARE(titles(service.loadRecentChats({uuid(7), uuid(9)}, {uuid(4)}, 10)),
                 (QStringList{"c9", "c7", "c2"}));
        const QList<RecentChat> read = service.loadChatSummaries({uuid(7)});
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().projectID, std::optional(uuid(70)));
        QCOMPARE(read.first().createdAt, at(12));
    }

    // A few ids are looked up one by one, many are taken in one pass over every chat's
    // summary: either way the chats asked for, as the whole list has them, unknown ids
    // skipped, unsaved changes included.
    void summariesByIdAreThoseOfTheList_data()
    {
        // The counts 5 and 260, out of 400 chats, are meant to fall on either side of the choice
        // between single lookups and one pass. If that choice changes, check that they still do.
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("pending");
        QTest::newRow("a few") << 5 << false;
        QTest::newRow("many") << 260 << false;
        QTest::newRow("many, with unsaved changes") << 260 << true;
    }

    void summariesByIdAreThoseOfTheList()
    {
        QFETCH(int, asked);
        QFETCH(bool, pending);
        ChatDataService &service = ChatDataService::shared();
        ObjectContext &context = PersistenceController::shared().viewContext();
        // Inserts the rows directly and saves once, which spares 400 separate writes. 23 and 60
        // have no common factor, so the pair of remainders first repeats after 1380 rows and no
        // two chats here get the same pair.
        for (int n = 1; n <= 400; ++n) {
            CDChatSession row = context.insert<CDChatSession>();
            row.setId(uuid(n));
            row.setTitle(QStringLiteral("c%1").arg(n));
            row.setCreatedAt(at(n % 23, n % 60));
            row.setMessagesJSON(QByteArray("[]"));
            if (n % 7 == 0)
                row.setProjectID(uuid(1000 + n));
        }
        QVERIFY(PersistenceController::shared().save());
        // With saving made to fail, the renamed chat stays a change in the context that the store
        // has not written. The list must be answered from both together.
        if (pending) {
            context.setFaultInjectorForTesting([](ObjectContext::FaultPoint p, StoreEntity) {
                return p == ObjectContext::FaultPoint::Save;
            });
            service.saveSession(uuid(3), QStringLiteral("renamed"), {}, at(23, 30), uuid(5));
            service.deleteSession(uuid(9));
            QVERIFY(context.hasChanges());
        }
        QList<QUuid> ids;
        QSet<QUuid> wanted;
        for (int k = 0; k < asked; ++k) {
            // Odd k gives the chats 2, 4, 6 and so on; even k gives 500 and up, beyond the 400
            // stored. For 5 ids that is 2 and 4 found, with 500, 502 and 504 unknown.
            const QUuid id = uuid(k % 2 ? 1 + k : 500 + k); // every other one unknown
            ids.append(id);
            wanted.insert(id);
        }
        // The loop yields even numbers among the stored chats, so chat 9, the one whose deletion
        // is tried above, has to be added by hand.
        ids.append(uuid(9));
        wanted.insert(uuid(9));
        // The reference is the full list with the unwanted chats taken out, which fixes the order
        // as well as the choice.
        QList<RecentChat> expected = service.loadChatSummaries();
        expected.removeIf([&](const RecentChat &chat) { return !wanted.contains(chat.id); });
        const QList<RecentChat> read = service.loadChatSummaries(ids);
        QCOMPARE(titles(read), titles(expected));
        // Indexing both lists is sound because the comparison of titles above has already ended
        // the test if their lengths differ.
        for (qsizetype i = 0; i < read.size(); ++i) {
            QCOMPARE(read.at(i).createdAt, expected.at(i).createdAt);
            QCOMPARE(read.at(i).projectID, expected.at(i).projectID);
        }
        // Guards against two lists that agree because both are nearly empty. The bound is 1 for 5
        // ids and 129 for 260, where the even numbers alone give 2 and 130.
        QVERIFY(read.size() >= asked / 2 - 1);
        context.setFaultInjectorForTesting({});
        PersistenceController::setSaveFailurePresenter({});
    }

    void unknownAndInvalidChatsChangeNothing()
    {
        ChatDataService &service = ChatDataService::shared();
        QVERIFY(!service.loadSession(uuid(1)));
        service.deleteSession(uuid(1));
        service.deleteAllSessions();
        // A null id or an invalid date is turned down before a row is made. Otherwise the row
        // would linger in the context and go out with a later save.
        service.saveSession(QUuid(), QStringLiteral("no id"), {}, at(10), std::nullopt);
        service.saveSession(uuid(2), QStringLiteral("no date"), {}, QDateTime(), std::nullopt);
        QVERIFY(!PersistenceController::shared().viewContext().hasChanges());
        // Deleting a chat that does not exist, or all chats of an empty store, does not write
        // either.
        QCOMPARE(saves(), 0);
    }

    void deletingAllChatsKeepsProjects()
    {
        ChatDataService &service = ChatDataService::shared();
        const QUuid project = ProjectDataService::shared().createProject(QStringLiteral("P"));
        service.saveSession(uuid(1), QStringLiteral("a"), {}, at(10), project);
        service.saveSession(uuid(2), QStringLiteral("b"), {}, at(11), std::nullopt);
        // Creating the project and the chats has already written, so the count is taken as a
        // starting point. Deleting both chats must then add exactly one write, not one per chat.
        const qint64 before = saves();
        service.deleteAllSessions();
        QCOMPARE(saves(), before + 1);
        QVERIFY(service.loadAllSessions().isEmpty());
        QCOMPARE(ProjectDataService::shared().loadAllProjects().size(), 1);
    }

    // Nothing in the store prevents two rows with one id. The service works on the first one
    // stored and leaves the other alone.
    void rowsSharingAnIdUseTheFirst()
    {
        ChatDataService &service = ChatDataService::shared();
        const QByteArray empty("[]");
        storeRawChat(uuid(1), at(11), empty);
        storeRawChat(uuid(1), at(12), empty);
        ObjectContext &context = PersistenceController::shared().viewContext();
        QList<CDChatSession> rows = *context.fetch<CDChatSession>();
        // The rows are handles into the context: setting a title on an element of this list
        // changes the stored row, which the save below writes.
        rows[0].setTitle(QStringLiteral("first"));
        rows[1].setTitle(QStringLiteral("second"));
        PersistenceController::shared().save();

        QCOMPARE(service.loadSession(uuid(1))->title, QStringLiteral("first"));
        service.saveSession(uuid(1), QStringLiteral("updated"), {}, at(10), std::nullopt);
        // Just the first row was updated, and its time went from 11 to 10. The other keeps time 12
        // and is listed ahead of it.
        QCOMPARE(titles(service.loadAllSessions()), (QStringList{"second", "updated"}));
        // One call removes one row, so the second chat with the same id is still there.
        service.deleteSession(uuid(1));
        QCOMPARE(titles(service.loadAllSessions()), QStringList{"second"});
    }

    void failedFetches()
    {
        ChatDataService &service = ChatDataService::shared();
        service.saveSession(uuid(1), QStringLiteral("a"), {}, at(10), std::nullopt);
        ObjectContext &context = PersistenceController::shared().viewContext();
        // Makes reading fail while leaving writing alone, to show what each method does when it
        // cannot look up a row.
        context.setFaultInjectorForTesting([](ObjectContext::FaultPoint p, StoreEntity) {
            return p == ObjectContext::FaultPoint::Fetch;
        });
        QVERIFY(service.loadAllSessions().isEmpty());
        QVERIFY(!service.loadSession(uuid(1)));
        // The row cannot be found, so there is nothing to delete and nothing is left pending.
        service.deleteSession(uuid(1));
        QVERIFY(!context.hasChanges());
        // The lookup fails, so the save takes the chat for a new one and inserts it. Once reading
        // works again there are two rows with the same id and time, in the order they were stored.
        service.saveSession(uuid(1), QStringLiteral("again"), {}, at(10), std::nullopt);
        context.setFaultInjectorForTesting({});
        QCOMPARE(titles(service.loadAllSessions()), (QStringList{"a", "again"})); // a new row
    }

    // A save that fails (a full disk) is reported, keeps the chat pending, is told once per
    // streak and goes out with the next save or the one at quit.
    void failedSaveIsReportedAndRetried()
    {
        ChatDataService &service = ChatDataService::shared();
        ObjectContext &context = PersistenceController::shared().viewContext();
        QStringList told;
        PersistenceController::setSaveFailurePresenter(
            [&told](const QString &reason) { told.append(reason); });
        bool diskFull = true;
        // The flag is captured by reference, so the disk can be filled and freed below without
        // setting a new injector.
        context.setFaultInjectorForTesting([&diskFull](ObjectContext::FaultPoint p, StoreEntity) {
            return diskFull && p == ObjectContext::FaultPoint::Save;
        });
        QVERIFY(!service.saveSession(uuid(1), QStringLiteral("a"), {}, at(10), std::nullopt));
        // This save tries to write both chats and fails again, but belongs to the same streak, so
        // the presenter is not called a second time.
        QVERIFY(!service.saveSession(uuid(2), QStringLiteral("b"), {}, at(11), std::nullopt));
        QCOMPARE(told.size(), 1);
        QVERIFY(!told.first().isEmpty());
        QVERIFY(context.hasChanges());
        diskFull = false;
        // Writes both chats that were left pending, after which the context holds no changes.
        PersistenceController::saveBeforeQuit();
        QVERIFY(!context.hasChanges());
        QVERIFY(service.saveSession(uuid(3), QStringLiteral("c"), {}, at(12), std::nullopt));
        // Successful writes came between, so the next failure starts a new streak and is told
        // again.
        diskFull = true;
        QVERIFY(!service.saveSession(uuid(3), QStringLiteral("d"), {}, at(12), std::nullopt));
        QCOMPARE(told.size(), 2); // a new streak
        // The fault has to go before the last save, or the title "d" would stay pending. That save
        // then turns chat 3 from "c" to "d".
        context.setFaultInjectorForTesting({});
        PersistenceController::setSaveFailurePresenter({});
        QVERIFY(PersistenceController::shared().save());
        QCOMPARE(titles(service.loadAllSessions()), (QStringList{"d", "b", "a"}));
    }

    // The recent chats read without conversations, ordered and cut by the store, are the
    // chats the whole list gives when sorted and cut the same way, pending changes included.
    void recentChatsAreTheWholeListSortedAndCut_data()
    {
        QTest::addColumn<QList<int>>("pinned");
        QTest::addColumn<QList<int>>("archived");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("pendingInsert");
        QTest::newRow("no marks") << QList<int>{} << QList<int>{} << 4 << false;
        // Chats 6 and 2 lead, the newer first, then the two newest others fill the four places:
        // c6, c2, c7, c8.
        QTest::newRow("pinned first") << QList<int>{2, 6} << QList<int>{} << 4 << false;
        QTest::newRow("archived left out") << QList<int>{} << QList<int>{8, 7} << 4 << false;
        // Chat 3 carries both marks and must not appear: being archived outweighs being pinned.
        QTest::newRow("pinned and archived is left out")
            << QList<int>{3, 5} << QList<int>{3} << 3 << false;
        // The limit also cuts pinned chats. Of 1, 2 and 3 the two newest remain, c3 and c2.
        QTest::newRow("more pinned than room") << QList<int>{1, 2, 3} << QList<int>{} << 2 << false;
        QTest::newRow("everything fits") << QList<int>{4} << QList<int>{1} << 50 << false;
        // A limit of 0 means no chats, not no limit.
        QTest::newRow("nothing asked") << QList<int>{4} << QList<int>{} << 0 << false;
        // The pending chat 9 is pinned and comes first. With chat 2 archived, c7, c8, c6 and c4
        // follow, and c5, which shares its time with c4 but was stored later, is cut.
        QTest::newRow("an unsaved chat counts") << QList<int>{9} << QList<int>{2} << 5 << true;
    }

    void recentChatsAreTheWholeListSortedAndCut()
    {
        QFETCH(QList<int>, pinned);
        QFETCH(QList<int>, archived);
        QFETCH(int, limit);
        QFETCH(bool, pendingInsert);
        ChatDataService &service = ChatDataService::shared();
        // Chats 1..8; 4 and 5 share their creation time, as do 7 and 8.
        const int hours[] = {10, 11, 12, 13, 13, 14, 15, 15};
        for (int n = 1; n <= 8; ++n)
            service.saveSession(uuid(n), QStringLiteral("c%1").arg(n), sampleConversation(),
                                at(hours[n - 1]), std::nullopt);
        ObjectContext &context = PersistenceController::shared().viewContext();
        if (pendingInsert) {
            // The save of chat 9 fails on purpose, so it exists in the context alone while the
            // other eight are in the store.
            context.setFaultInjectorForTesting([](ObjectContext::FaultPoint p, StoreEntity) {
                return p == ObjectContext::FaultPoint::Save;
            });
            service.saveSession(uuid(9), QStringLiteral("c9"), {}, at(12), std::nullopt);
            QVERIFY(context.hasChanges());
        }
        QSet<QUuid> pinnedIds, archivedIds;
        for (int n : pinned)
            pinnedIds.insert(uuid(n));
        for (int n : archived)
            archivedIds.insert(uuid(n));

        // The reference: every chat, decoded, sorted as the list shows them, cut.
        QList<RecentChat> expected;
        for (const RecentChat &chat : service.loadAllSessions()) {
            if (!archivedIds.contains(chat.id))
                expected.append(chat);
        }
        // The sort must be stable: it leaves chats of equal time in the order loadAllSessions()
        // gave them. A plain sort could swap 4 with 5 or 7 with 8 and make the reference wrong.
        std::stable_sort(expected.begin(), expected.end(), [&](const auto &a, const auto &b) {
            if (pinnedIds.contains(a.id) != pinnedIds.contains(b.id))
                return pinnedIds.contains(a.id);
            return a.createdAt > b.createdAt;
        });
        // The cut comes after sorting. Cutting first could drop an old pinned chat that belongs at
        // the top.
        expected = expected.mid(0, limit);

        const QList<RecentChat> listed = service.loadRecentChats(pinnedIds, archivedIds, limit);
        QCOMPARE(titles(listed), titles(expected));
        // Chats 1 to 8 were stored with two messages each, so empty lists show that the
        // conversations were not loaded.
        for (const RecentChat &chat : listed)
            QVERIFY(chat.messages.isEmpty());
        QCOMPARE(titles(service.loadChatSummaries()), titles(service.loadAllSessions()));
        context.setFaultInjectorForTesting({});
        PersistenceController::setSaveFailurePresenter({});
    }

    // The summaries are kept between reads: after each kind of change, made through the
    // services or behind them, saved or left pending, they are still what the rows give.
    void keptSummariesFollowEveryChange_data()
    {
        QTest::addColumn<QString>("change");
        // Each name is both the label of the row and the text the test branches on. Change the two
        // together: a name without a branch would compare an unchanged list and pass.
        for (const char *change :
             {"new chat", "new chat of an equal time", "new chat left unsaved", "new title",
              "new time", "delete", "delete that cannot be written", "delete all",
              "moved to a project", "project deleted with its chats", "project deleted alone",
              "renamed behind the service", "inserted behind the service",
              "unsaved changes dropped", "one of rows sharing an id saved"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }

    void keptSummariesFollowEveryChange()
    {
        QFETCH(QString, change);
        ChatDataService &service = ChatDataService::shared();
        ObjectContext &context = PersistenceController::shared().viewContext();
        const QUuid project = ProjectDataService::shared().createProject(QStringLiteral("P"));
        // Times repeat every five chats, so 1, 6 and 11 are equal, which gives the kept order ties
        // to preserve. Chats 4, 8 and 12 go into the project.
        for (int n = 1; n <= 12; ++n)
            service.saveSession(uuid(n), QStringLiteral("c%1").arg(n), {}, at(n % 5),
                                n % 4 ? std::nullopt : std::optional(project));
        // The second row with id 3 has to exist before the first read, so that the kept summaries
        // already hold both when one of them is saved.
        if (change == "one of rows sharing an id saved")
            storeRawChat(uuid(3), at(7), QByteArray("[]"));
        // This first read is needed: it fills what the service keeps. Without it, the reads at the
        // end would start from nothing and could not show an outdated entry.
        QCOMPARE(listed(service.loadChatSummaries()), listed(summariesReadNow()));
        const auto failSaves = [&] {
            context.setFaultInjectorForTesting([](ObjectContext::FaultPoint p, StoreEntity) {
                return p == ObjectContext::FaultPoint::Save;
            });
        };

        if (change == "new chat") {
            service.saveSession(uuid(20), QStringLiteral("new"), {}, at(9), std::nullopt);
        } else if (change == "new chat of an equal time") {
            // Time 2 is shared with chats 2, 7 and 12. The new chat was stored last and belongs
            // after them.
            service.saveSession(uuid(20), QStringLiteral("new"), {}, at(2), project);
        } else if (change == "new chat left unsaved") {
            failSaves();
            service.saveSession(uuid(20), QStringLiteral("new"), {}, at(3), std::nullopt);
            QVERIFY(context.hasChanges());
        } else if (change == "new title") {
            // The time is left at 1, where chat 6 already is, so the title and the project change
            // but the place in the list does not.
            service.saveSession(uuid(6), QStringLiteral("renamed"), {}, at(1), project);
        } else if (change == "new time") {
            // Moves chat 6 from time 1 to time 3, where 3 and 8 already are, so its place among
            // equals has to be found anew.
            service.saveSession(uuid(6), QStringLiteral("c6"), {}, at(3), std::nullopt);
        } else if (change == "delete") {
            QVERIFY(service.deleteSession(uuid(7)));
        } else if (change == "delete that cannot be written") {
            // The deletion fails, so chat 7 must still be listed. Summaries that dropped it too
            // early would differ from the rows.
            failSaves();
            QVERIFY(!service.deleteSession(uuid(7)));
        } else if (change == "delete all") {
            QVERIFY(service.deleteAllSessions());
        } else if (change == "moved to a project") {
            ProjectDataService::shared().assignChat(uuid(5), project);
        } else if (change == "project deleted with its chats") {
            ProjectDataService::shared().deleteProject(project, true);
        } else if (change == "project deleted alone") {
            ProjectDataService::shared().deleteProject(project, false);
        } else if (change == "renamed behind the service") {
            // The service is not told of this edit, so the kept summaries have to learn of it from
            // the context.
            CDChatSession row =
                context.fetch<CDChatSession>(FetchRequest::idEquals(uuid(2)))->first();
            row.setTitle(QStringLiteral("renamed"));
            QVERIFY(PersistenceController::shared().save());
        } else if (change == "inserted behind the service") {
            storeRawChat(uuid(21), at(4), QByteArray("[]"));
        } else if (change == "unsaved changes dropped") {
            failSaves();
            service.saveSession(uuid(2), QStringLiteral("renamed"), {}, at(2), std::nullopt);
            service.saveSession(uuid(22), QStringLiteral("new"), {}, at(2), std::nullopt);
            // Reading while the changes are pending makes the service take in both the new title
            // and the new chat. Dropping the changes must then undo both in what it keeps.
            QCOMPARE(listed(service.loadChatSummaries()), listed(summariesReadNow()));
            context.discardChanges();
        } else if (change == "one of rows sharing an id saved") {
            // Just the first row with id 3 is updated; the other keeps its title and time 7.
            // Summaries matched by id alone would change the wrong entry or both.
            service.saveSession(uuid(3), QStringLiteral("updated"), {}, at(3), std::nullopt);
        }
        context.setFaultInjectorForTesting({});
        PersistenceController::setSaveFailurePresenter({});
        const QStringList expected = listed(summariesReadNow());
        // The first read may bring the summaries up to date; the second shows that what was kept
        // afterwards is right as well.
        QCOMPARE(listed(service.loadChatSummaries()), expected);
        QCOMPARE(listed(service.loadChatSummaries()), expected);
    }

    // Every chat's summary is read ahead from the file on a worker. What waits for it runs once
    // it is in, or at once when it is in already; not when a chat was saved meanwhile, whose
    // summaries then come from the store at the next read, nor when nothing is read ahead.
    void whatWaitsForTheReadAheadRunsOnceItIsIn_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("runs");
        QTest::addColumn<bool>("current");
        QTest::newRow("while reading ahead") << "while reading ahead" << 1 << true;
        QTest::newRow("after the read ahead") << "after the read ahead" << 1 << true;
        QTest::newRow("chat saved meanwhile") << "chat saved meanwhile" << 0 << false;
        QTest::newRow("nothing read ahead") << "nothing read ahead" << 0 << false;
    }

    void whatWaitsForTheReadAheadRunsOnceItIsIn()
    {
        QFETCH(QString, when);
        QFETCH(int, runs);
        QFETCH(bool, current);
        wipeDataFolder();
        // Reading ahead needs a store with a file, unlike the other tests. The guard brings the
        // in-memory store back even when a check ends the test early.
        const auto inMemoryAgain = qScopeGuard([] { useInMemoryStore(); });
        ChatDataService &service = ChatDataService::shared();
        ObjectContext &context = PersistenceController::shared().viewContext();
        for (int n = 1; n <= 30; ++n)
            QVERIFY(service.saveSession(uuid(n), QStringLiteral("c%1").arg(n), {}, at(n % 7),
                                        std::nullopt));
        // Saving chats does not by itself build the summaries, so they are not current before
        // something reads.
        QVERIFY(!service.summaries().isCurrent(context));
        // The worker's end, then its answer on this thread.
        const auto readAheadEnds = [] {
            // Both steps are needed: the first waits until the worker has finished, the second
            // delivers the answer it posted to this thread. No event loop runs here, so the answer
            // would otherwise stay in the queue.
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents();
        };

        int ran = 0;
        if (when != "nothing read ahead")
            QCOMPARE(service.loadRecentChats({}, {}, 5).size(), 5); // starts the read ahead
        if (when == "after the read ahead")
            readAheadEnds();
        // The same call meets three states: a read under way, where the callback waits; a finished
        // one, where it runs at once; and none at all, where it is dropped.
        service.summaries().whenReadAhead(context, [&] { ++ran; });
        // The save comes after the callback was registered and makes the rows being read ahead
        // outdated. The result is not taken over, so the callback does not run and the summaries
        // stay not current.
        if (when == "chat saved meanwhile")
            QVERIFY(service.saveSession(uuid(40), QStringLiteral("new"), {}, at(6), std::nullopt));
        readAheadEnds();
        QCOMPARE(ran, runs);
        QCOMPARE(service.summaries().isCurrent(context), current);
        // Whether or not the read ahead was of use, the next read must give what the rows hold.
        QCOMPARE(listed(service.loadChatSummaries()), listed(summariesReadNow()));
    }

    void recentChatsOfAStoreThatCannotBeReadAreNone()
    {
        ChatDataService &service = ChatDataService::shared();
        service.saveSession(uuid(1), QStringLiteral("a"), {}, at(10), std::nullopt);
        ObjectContext &context = PersistenceController::shared().viewContext();
        context.setFaultInjectorForTesting([](ObjectContext::FaultPoint p, StoreEntity) {
            return p == ObjectContext::FaultPoint::Fetch;
        });
        // Asked with and without a pinned chat, since a failed fetch must give an empty list in
        // both cases and not the pinned chat by itself.
        QVERIFY(service.loadRecentChats({uuid(1)}, {}, 20).isEmpty());
        QVERIFY(service.loadRecentChats({}, {}, 20).isEmpty());
        QVERIFY(service.loadChatSummaries().isEmpty());
        context.setFaultInjectorForTesting({});
    }

    void unreadableChatsAreListedEmptyAndTheirBytesKept()
    {
        ChatDataService &service = ChatDataService::shared();
        // This is valid JSON and refused just for its missing "attachments". The user's words are
        // still in it, which is why the bytes are worth keeping.
        const QByteArray damagedA("[{\"id\":\"A\",\"role\":\"user\",\"content\":\"my words\"}]");
        // The first two bytes cannot occur in UTF-8, so this cannot be parsed at all, in contrast
        // to the case above.
        const QByteArray damagedB("\xff\xfe not json");
        const QUuid project = ProjectDataService::shared().createProject(QStringLiteral("P"));
        storeRawChat(uuid(1), at(10), damagedA);
        storeRawChat(uuid(2), at(11), damagedB, project);
        storeRawChat(uuid(3), at(12), std::nullopt); // no data: nothing to keep

        // Loading is what puts the unreadable bytes into the archive. The chats still appear with
        // their titles and without messages.
        const QList<RecentChat> chats = service.loadAllSessions();
        QCOMPARE(chats.size(), 3);
        for (const RecentChat &chat : chats) {
            QCOMPARE(chat.title, QStringLiteral("raw"));
            QVERIFY(chat.messages.isEmpty());
        }
        QCOMPARE(UnreadableChatArchive::keptFiles(uuid(1)).size(), 1);
        QCOMPARE(UnreadableChatArchive::keptFiles(uuid(3)).size(), 0);
        QFile kept(UnreadableChatArchive::keptFiles(uuid(1)).first());
        QVERIFY(kept.fileName().endsWith(StoredJsonValues::uuidText(uuid(1)) + ".json"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The file must hold the bytes exactly as stored, not a cleaned or reformatted copy.
        QCOMPARE(kept.readAll(), damagedA);

        // Loading again keeps nothing twice; new damaged bytes get a file of their own.
        service.loadSession(uuid(1));
        QCOMPARE(UnreadableChatArchive::keptFiles(uuid(1)).size(), 1);
        // Replaces the bytes behind the service. "{}" is an object where an array is expected, so
        // it is unreadable too, and it differs from the first bytes, which earns it a second file.
        PersistenceController::shared()
            .viewContext()
            .fetch<CDChatSession>(FetchRequest::idEquals(uuid(1)))
            ->first()
            .setMessagesJSON(QByteArray("{}"));
        PersistenceController::shared().save();
        service.loadSession(uuid(1));
        QCOMPARE(UnreadableChatArchive::keptFiles(uuid(1)).size(), 2);

        // Saving the chat replaces its row, the kept bytes stay until the chat is deleted.
        service.saveSession(uuid(1), QStringLiteral("resaved"), sampleConversation(), at(10),
                            std::nullopt);
        QCOMPARE(service.loadSession(uuid(1))->messages.size(), 2);
        QCOMPARE(UnreadableChatArchive::keptFiles(uuid(1)).size(), 2);
        // Deletes the files of both damaged versions of this chat, while the file of chat 2 stays.
        service.deleteSession(uuid(1));
        QCOMPARE(UnreadableChatArchive::keptFiles(uuid(1)).size(), 0);
        QCOMPARE(UnreadableChatArchive::keptFiles(uuid(2)).size(), 1);

        // Deleting a project together with its chats has to clear their kept bytes as well,
        // although no chat is deleted by its own id.
        ProjectDataService::shared().deleteProject(project, true);
        QCOMPARE(UnreadableChatArchive::keptFiles(uuid(2)).size(), 0);

        storeRawChat(uuid(4), at(13), damagedB);
        service.loadAllSessions();
        QCOMPARE(UnreadableChatArchive::keptFiles(uuid(4)).size(), 1);
        service.deleteAllSessions();
        // After deleting all chats the folder itself is gone, not merely emptied.
        QVERIFY(!QFileInfo::exists(UnreadableChatArchive::folder()));
    }

    // A deletion that cannot be written (a full disk) never takes the kept bytes of an
    // unreadable chat with it; deleting one chat or all of them leaves nothing of itself
    // pending either, so the next save keeps the chats.
    void deletionsThatCannotBeWrittenKeepTheKeptBytes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("one chat") << "one";
        QTest::newRow("a project with its chats") << "project";
        QTest::newRow("all chats") << "all";
    }

    void deletionsThatCannotBeWrittenKeepTheKeptBytes()
    {
        QFETCH(QString, how);
        ChatDataService &service = ChatDataService::shared();
        const QUuid project = ProjectDataService::shared().createProject(QStringLiteral("P"));
        // Both chats belong to the project, so each of the three ways of deleting reaches the
        // unreadable one.
        storeRawChat(uuid(1), at(10), QByteArray("[{damaged"), project);
        service.saveSession(uuid(2), QStringLiteral("fine"), sampleConversation(), at(11), project);
        // The bytes are kept on loading. Without this call there would be no file whose survival
        // could be checked.
        service.loadAllSessions();
        QCOMPARE(UnreadableChatArchive::keptFiles(uuid(1)).size(), 1);
        ObjectContext &context = PersistenceController::shared().viewContext();
        context.setFaultInjectorForTesting([](ObjectContext::FaultPoint p, StoreEntity) {
            return p == ObjectContext::FaultPoint::Save;
        });
        if (how == "one") {
            QVERIFY(!service.deleteSession(uuid(1)));
            // The failed deletion was taken back, so both chats are still listed and no later save
            // can carry it out unnoticed.
            QVERIFY(!context.hasChanges());
            QCOMPARE(service.loadAllSessions().size(), 2);
        } else if (how == "project") {
            // Unlike the other two ways, this deletion stays pending after the failure and goes
            // out with the next save.
            ProjectDataService::shared().deleteProject(project, true);
        } else {
            QString reason;
            // The reason is handed back to the caller; its text here is the one of the simulated
            // fault.
            QVERIFY(!service.deleteAllSessions(&reason));
            QCOMPARE(reason, QStringLiteral("The save was made to fail."));
            QVERIFY(!context.hasChanges()); // nothing goes out later unasked
            QCOMPARE(service.loadAllSessions().size(), 2);
        }
        // The bytes may go once the deletion is written, not before. Otherwise a chat that
        // survives the failure would have lost its only readable remains.
        QCOMPARE(UnreadableChatArchive::keptFiles(uuid(1)).size(), 1);
        context.setFaultInjectorForTesting({});
        QVERIFY(PersistenceController::shared().save());
        // The save above writes what was still pending. For the project that is the deletion of
        // both chats, leaving 0; in the other cases nothing was pending and both remain.
        QCOMPARE(service.loadAllSessions().size(), how == "project" ? 0 : 2);
    }
};

// The test class is declared in a source file, so the code moc generates for it has to be included
// at the end, after the class is complete.
LANTERNFOX_TEST_MAIN(TestChatDataService)
#include "tst_ChatDataService.moc"
