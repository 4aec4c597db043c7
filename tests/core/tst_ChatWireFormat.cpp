/*
 * Pins the JSON exchanged with the chat server in both directions. Incoming frames are parsed into
 * a WSIncomingEvent, turned back into JSON by describe() and compared with a fixture. Outgoing
 * chat turns, payloads and envelopes are serialized and compared as parsed objects, so member
 * order does not matter. A frame that cannot be read becomes one fixed error event, and the tables
 * rely on that event to mark bad input.
 */
#include "TestEnvironment.h"

#include "core/WSIncomingEvent.h"
#include "core/WSOutgoingEnvelope.h"
#include "core/WSRequestPayload.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Aborts the run on a malformed fixture. Returning an empty object instead could let a mistyped
// expectation pass against an equally empty result.
QJsonObject object(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("bad fixture: %s", json.constData());
    return document.object();
}

// The event with only its present members, for comparison with a fixture.
QJsonObject describe(const WSIncomingEvent &event)
{
    QJsonObject out{{"type", event.type}};
    if (event.content)
        out.insert("content", *event.content);
    if (event.done)
        out.insert("done", *event.done);
    if (event.error)
        out.insert("error", *event.error);
    if (event.status)
        out.insert("status", *event.status);
    if (event.message)
        out.insert("message", *event.message);
    // A present but empty list is still written, as an empty array, which keeps it distinct from a
    // list that is absent. The row for empty citations depends on this.
    if (event.citations) {
        QJsonArray citations;
        for (const WSCitation &c : *event.citations) {
            QJsonObject citation{{"url", c.url}};
            if (c.title)
                citation.insert("title", *c.title);
            if (c.cited_text)
                citation.insert("cited_text", *c.cited_text);
            citations.append(citation);
        }
        out.insert("citations", citations);
    }
    return out;
}

// The event that fromFrame() delivers for a frame it cannot read. It also serves as a marker in
// the table: rows that expect it are those where read() must return nothing, so no readable row
// may use these same bytes.
const QByteArray unreadable = "{\"type\":\"error\",\"error\":\"Unexpected response from server.\"}";

ChatAttachment uploaded(const QString &url)
{
    return ChatAttachment{.publicURL = url, .fileName = "f", .mimeType = "image/png"};
}

} // namespace

class TestChatWireFormat : public QObject {
    Q_OBJECT
private slots:
    void init() { TestSupport::failOnAnyWarning(); }

    void incomingFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        // Readable rows expect the frame to come back member for member, so the frame is its own
        // expectation. This holds only for frames without nulls or unknown members; those rows are
        // written out further down.
        const auto readable = [](const char *name, const QByteArray &frame) {
            QTest::newRow(name) << frame << frame;
        };
        const auto bad = [](const char *name, const QByteArray &frame) {
            QTest::newRow(name) << frame << unreadable;
        };
        readable("chunk", "{\"type\":\"chunk\",\"content\":\"Hel\"}");
        readable("status", "{\"type\":\"status\",\"status\":\"searching\"}");
        readable("complete with citations",
                 "{\"type\":\"complete\",\"content\":\"Done\",\"done\":true,\"citations\":["
                 "{\"url\":\"https://a.example\",\"title\":\"A\",\"cited_text\":\"quote\"},"
                 "{\"url\":\"https://b.example\"}]}");
        readable("error with message only", "{\"type\":\"error\",\"message\":\"Rate limited\"}");
        readable("empty citations", "{\"type\":\"complete\",\"citations\":[]}");
        readable("unknown type delivered", "{\"type\":\"heartbeat\"}");
        // A null member means the same as a missing one, except for type and a citation's url,
        // which are required. The literals are wrapped in QByteArray because QTest would store a
        // plain literal as a QString, which does not match the column type.
        QTest::newRow("nulls are absent")
            << QByteArray(
                   "{\"type\":\"complete\",\"content\":null,\"citations\":null,\"done\":null,"
                   "\"error\":null,\"status\":null,\"message\":null}")
            << QByteArray("{\"type\":\"complete\"}");
        QTest::newRow("null citation members are absent")
            << QByteArray("{\"type\":\"complete\",\"citations\":[{\"url\":\"u\",\"title\":null,"
                          "\"cited_text\":null}]}")
            << QByteArray("{\"type\":\"complete\",\"citations\":[{\"url\":\"u\"}]}");
        // Names are case-sensitive: Content with a capital is an unknown member, so its number is
        // ignored and does not make the frame unreadable. The rank inside the citation is dropped
        // the same way.
        QTest::newRow("unknown members ignored")
            << QByteArray("{\"request_id\":42,\"type\":\"chunk\",\"content\":\"x\",\"Content\":7,"
                          "\"meta\":{\"a\":[1]},\"citations\":[{\"url\":\"u\",\"rank\":1}]}")
            << QByteArray("{\"type\":\"chunk\",\"content\":\"x\",\"citations\":[{\"url\":\"u\"}]}");

        // A known member of the wrong kind spoils the whole frame and is not converted: neither
        // the text true nor the number 1 passes for a bool.
        bad("no type", "{\"content\":\"x\"}");
        bad("type null", "{\"type\":null}");
        bad("type a number", "{\"type\":3}");
        bad("done a string", "{\"type\":\"complete\",\"done\":\"true\"}");
        bad("done a number", "{\"type\":\"complete\",\"done\":1}");
        bad("content a number", "{\"type\":\"chunk\",\"content\":5}");
        bad("error an object", "{\"type\":\"error\",\"error\":{\"code\":1}}");
        bad("status an array", "{\"type\":\"status\",\"status\":[\"searching\"]}");
        bad("message a bool", "{\"type\":\"error\",\"message\":false}");
        bad("citations an object", "{\"type\":\"complete\",\"citations\":{\"url\":\"u\"}}");
        // One bad citation rejects the frame, although the first entry of the list is fine.
        bad("citation without url",
            "{\"type\":\"complete\",\"citations\":[{\"url\":\"u\"},{\"title\":\"t\"}]}");
        bad("citation url null", "{\"type\":\"complete\",\"citations\":[{\"url\":null}]}");
        bad("citation title a number",
            "{\"type\":\"complete\",\"citations\":[{\"url\":\"u\",\"title\":1}]}");
        bad("citation a string", "{\"type\":\"complete\",\"citations\":[\"u\"]}");
        bad("citation null", "{\"type\":\"complete\",\"citations\":[null]}");
        bad("top-level array", "[{\"type\":\"chunk\"}]");
        bad("top-level string", "\"chunk\"");
        bad("not JSON", "chunk: hello");
        bad("truncated", "{\"type\":\"chunk\",\"content\":\"Hel");
        bad("trailing garbage", "{\"type\":\"chunk\"} x");
        bad("empty frame", "");
        // The bytes 0xFF and 0xFE cannot occur in UTF-8, so the frame is rejected even though its
        // JSON structure is complete.
        bad("invalid UTF-8", "{\"type\":\"chunk\",\"content\":\"\xff\xfe\"}");
    }

    void incomingFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        const WSIncomingEvent event = WSIncomingEvent::fromFrame(frame);
        QCOMPARE(describe(event), object(expected));
        // fromFrame() always yields an event, while read() returns an optional. Checking both
        // proves that the error event above stands for a failed read and not for something the
        // server sent.
        QCOMPARE(WSIncomingEvent::read(frame).has_value(), expected != unreadable);
    }

    // Content takes one of two forms. Without attachments it is a single string; with attachments
    // it is an array with the uploaded files first and the text last. In both forms the typed text
    // and the pasted texts are joined by a blank line.
    void chatTurnsAsRequestMessages_data()
    {
        QTest::addColumn<ChatMessage>("turn");
        QTest::addColumn<QByteArray>("expected");
        using Role = ChatMessage::MessageRole;
        const auto pasted = [](const QString &text) {
            return PastedTextAttachment::fromContent(text);
        };

        QTest::newRow("user text")
            << ChatMessage{.content = "hi"} << QByteArray("{\"role\":\"user\",\"content\":\"hi\"}");
        QTest::newRow("assistant text, citations not sent")
            << ChatMessage{.role = Role::assistant,
                           .content = "answer",
                           .citations = {WSCitation{.url = "u"}}}
            << QByteArray("{\"role\":\"assistant\",\"content\":\"answer\"}");
        QTest::newRow("empty text is written as an empty string")
            << ChatMessage{} << QByteArray("{\"role\":\"user\",\"content\":\"\"}");
        // Compare, then an empty line, the first pasted text with its own line break intact,
        // another empty line and the second text. The doubled backslashes put JSON escapes into
        // the fixture, which parsing turns into line feeds.
        QTest::newRow("word and two pasted texts")
            << ChatMessage{.content = "Compare",
                           .pastedTexts = {pasted("first\nblock"), pasted("second")}}
            << QByteArray(
                   "{\"role\":\"user\",\"content\":\"Compare\\n\\nfirst\\nblock\\n\\nsecond\"}");
        // An empty typed text contributes no separator, so the result starts directly with the
        // first pasted text.
        QTest::newRow("pasted texts without typed text")
            << ChatMessage{.pastedTexts = {pasted("first"), pasted("second")}}
            << QByteArray("{\"role\":\"user\",\"content\":\"first\\n\\nsecond\"}");
        QTest::newRow("uploaded files then text")
            << ChatMessage{.content = "look",
                           .attachments = {uploaded("https://cdn/a.png"),
                                           uploaded("https://cdn/b.pdf")}}
            << QByteArray(
                   "{\"role\":\"user\",\"content\":["
                   "{\"type\":\"media_content\",\"media_content\":{\"url\":\"https://cdn/a.png\"}},"
                   "{\"type\":\"media_content\",\"media_content\":{\"url\":\"https://cdn/b.pdf\"}},"
                   "{\"type\":\"text\",\"text\":\"look\"}]}");
        // An empty publicURL marks a file that has no address to send yet. It is skipped while the
        // rest of the turn goes out.
        QTest::newRow("file still uploading is left out")
            << ChatMessage{.content = "look",
                           .attachments = {uploaded(""), uploaded("https://cdn/b.png")}}
            << QByteArray(
                   "{\"role\":\"user\",\"content\":["
                   "{\"type\":\"media_content\",\"media_content\":{\"url\":\"https://cdn/b.png\"}},"
                   "{\"type\":\"text\",\"text\":\"look\"}]}");
        // The presence of an attachment selects the array form, not the number of usable ones.
        // With the single file skipped and no text to add, the array stays empty and does not fall
        // back to an empty string.
        QTest::newRow("only an unfinished upload, no text: empty array")
            << ChatMessage{.attachments = {uploaded("")}}
            << QByteArray("{\"role\":\"user\",\"content\":[]}");
        QTest::newRow("file and pasted text")
            << ChatMessage{.attachments = {uploaded("https://cdn/a.png")},
                           .pastedTexts = {pasted("first")}}
            << QByteArray(
                   "{\"role\":\"user\",\"content\":["
                   "{\"type\":\"media_content\",\"media_content\":{\"url\":\"https://cdn/a.png\"}},"
                   "{\"type\":\"text\",\"text\":\"first\"}]}");
    }

    void chatTurnsAsRequestMessages()
    {
        QFETCH(ChatMessage, turn);
        QFETCH(QByteArray, expected);
        QCOMPARE(WSRequestMessage::fromChatMessage(turn).toJsonObject(), object(expected));
    }

    void requestMessageContentForms()
    {
        QCOMPARE(WSRequestMessage{.role = "user"}.toJsonObject(), object("{\"role\":\"user\"}"));
        // An empty item list is written, while the message above with neither form set has no
        // content member. The extra parentheses are needed because the preprocessor would split
        // the braces at their commas.
        QCOMPARE((WSRequestMessage{.role = "user", .itemsContent = QList<WSContentItem>{}}
                      .toJsonObject()),
                 object("{\"role\":\"user\",\"content\":[]}"));
        // When both forms are set the text wins and the items are not sent.
        QCOMPARE(
            (WSRequestMessage{.role = "user",
                              .textContent = "t",
                              .itemsContent = QList<WSContentItem>{WSContentItem::forText("x")}}
                 .toJsonObject()),
            object("{\"role\":\"user\",\"content\":\"t\"}"));
        QCOMPARE(WSRequestMessage::userText("").toJsonObject(),
                 object("{\"role\":\"user\",\"content\":\"\"}"));
        QCOMPARE(WSContentItem{.type = "text"}.toJsonObject(), object("{\"type\":\"text\"}"));
    }

    // The members are written whether or not they hold anything: device_name is empty in the first
    // payload, and a default payload still carries all six with empty or false values.
    void payloadCarriesAllSixMembers()
    {
        const WSRequestPayload payload = WSRequestPayload::make(
            {WSRequestMessage::userText("hi")}, "dudava-sonnet-4-6", true, "user-1");
        // 32 bytes in Base64 take 11 groups of four, so 44 characters including one padding sign.
        // The decoded length is checked too, because the text length alone would not show a
        // character outside the alphabet.
        QCOMPARE(QByteArray(WSRequestPayload::clientToken).size(), 44);
        QCOMPARE(QByteArray::fromBase64(WSRequestPayload::clientToken).size(), 32);

        // The token is spelled out here, while the second expectation below uses the constant. A
        // changed constant therefore fails this comparison instead of changing both sides
        // together.
        QJsonObject expected{
            {"messages", QJsonArray{object("{\"role\":\"user\",\"content\":\"hi\"}")}},
            {"model", "dudava-sonnet-4-6"},
            {"web_search", true},
            {"user_id", "user-1"},
            {"device_name", ""},
            {"encoded_string", "Rk3bTq8LmZ2dPw7vHs5NcYj4Ga1UeXo9Kf6Ei0Ml+Bn="}};
        const QByteArray json = payload.toJson();
        QCOMPARE(object(json), expected);
        // Parsing hides whitespace, so the compact form is checked on the raw bytes. This works
        // because no value in this payload contains a colon followed by a space.
        QVERIFY(!json.contains('\n') && !json.contains(": "));

        const WSRequestPayload empty{};
        expected = QJsonObject{
            {"messages", QJsonArray{}}, {"model", ""},
            {"web_search", false},      {"user_id", ""},
            {"device_name", ""},        {"encoded_string", WSRequestPayload::clientToken}};
        QCOMPARE(object(empty.toJson()), expected);
    }

    void envelopeFrame()
    {
        // The body contains plus, slash and equals signs, which Base64 text can hold and which
        // must come out of the parsed frame unchanged.
        const WSOutgoingEnvelope envelope{.body = "QUJD+/=="};
        QCOMPARE(object(envelope.toJson()),
                 object("{\"action\":\"dudavaMessageNew\",\"body\":\"QUJD+/==\"}"));
    }
};

LANTERNFOX_TEST_MAIN(TestChatWireFormat)
#include "tst_ChatWireFormat.moc"
