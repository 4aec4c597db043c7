/*
 * Plays a chat backend over a WebSocket: it decrypts and checks each request, then streams back a
 * Markdown answer built from that request, or misbehaves in a chosen way. A handshake is decided
 * first, the accepted socket gets an id and a record, and its frames then pass through validation,
 * the choice of a fault and the answer to the frame sender. Records of closed connections stay for
 * inspection until a reset, while a separate table holds just the live sockets. Faults come from
 * markers in the prompt, from queues, from a connection's record or from a standing setting.
 */
#include "StandinChatBackend.h"

#include "StandinArtifactAnswers.h"
#include "StandinCrypto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>
#include <memory>

STANDIN_MODULE(StandinChatBackend);

namespace {

using Fault = StandinChatBackend::Fault;

// Ties a fault to the text that asks for it in a prompt. The table is read both ways: by
// faultInText to find a fault and by markerFor to give its text.
struct MarkerEntry {
    Fault fault;
    const char *marker;
};

// Longer markers first, so none is found inside another.
constexpr MarkerEntry kMarkers[] = {
    {Fault::RefuseHandshake, "#fault-refuse-handshake"},
    {Fault::StallHandshake, "#fault-stall-handshake"},
    {Fault::CloseBeforeFirstChunk, "#fault-close-before-chunk"},
    {Fault::CloseMidStream, "#fault-close-mid-stream"},
    {Fault::UnreadableFrame, "#fault-unreadable-frame"},
    {Fault::NonUtf8BinaryFrame, "#fault-binary-non-utf8"},
    {Fault::BinaryFrames, "#fault-binary-frames"},
    {Fault::ErrorEvent, "#fault-error-event"},
    {Fault::RequestTooLarge, "#fault-too-large"},
    {Fault::SlowStream, "#fault-slow-stream"},
    {Fault::UnknownEventType, "#fault-unknown-event"},
    {Fault::NoReply, "#fault-no-reply"},
    {Fault::StatusThenClose, "#fault-status-then-close"},
    {Fault::BlankComplete, "#fault-blank-complete"},
    {Fault::CompleteWithoutContent, "#fault-complete-without-content"},
    {Fault::ErrorMessageOnly, "#fault-error-message-only"},
    {Fault::ErrorWithoutText, "#fault-error-without-text"},
    {Fault::StallOnce, "#fault-stall-once"},
};

// "#long-answer" (about 8 KB) or "#long-answer=<KB>" in the last user message asks for a long
// Markdown answer with sources, whether web search is on or not.
const QRegularExpression &longAnswerMarker()
{
    // At most four digits are taken and nothing is required after them, so "#long-answer=12345"
    // reads as 1234 KB.
    static const QRegularExpression marker(QStringLiteral("#long-answer(?:=(\\d{1,4}))?"),
                                           QRegularExpression::CaseInsensitiveOption);
    return marker;
}

// Size in bytes of the long answer asked for; none when not asked.
std::optional<qsizetype> longAnswerSize(const QString &prompt)
{
    const QRegularExpressionMatch match = longAnswerMarker().match(prompt);
    if (!match.hasMatch())
        return std::nullopt;
    // "#long-answer" gives 8 * 1024 = 8192 and "#long-answer=20" gives 20480. A size of 0 is
    // raised to 1 KB.
    const qsizetype kilobytes = match.captured(1).isEmpty() ? 8 : match.captured(1).toLongLong();
    return qMax<qsizetype>(1, kilobytes) * 1024;
}

// "#flood-<shape>=<MB>" in the last user message floods that many megabytes of chunks of that
// shape, as fast as the connection takes them, and never completes: a hostile backend the
// client must cut. "lines" are 1 KiB lines, "line" one endless line; the others are lines of 60
// characters after their marks: "quotes", "bullets", "numbered", "nested-quotes",
// "quoted-items" (list items in a quote), "nested-lists", "table" (rows after a header), "fence"
// (lines of a code block never closed), "headings" and "definitions" (link reference definitions);
// past the views' depth "deep-quotes" (quoted 50 deep) and "deep-lists" (list items indented 50
// levels, after the items that open them); "long-rows" (table rows of 4 KiB); "shapes" (a
// paragraph line, list items, a quoted line, a table and a heading over and over) and "inline"
// (one paragraph of strong, emphasis, code spans and links that go over line ends).
// ":<bytes>" after the megabytes asks for events of about that size (at least a line, or a
// round of the shapes, each; 1 KiB unless asked).
struct FloodAsked {
    // Upper limit for the repeated frames, counted as whole JSON events rather than as their
    // content alone. The lead is not counted in it.
    qint64 bytes = 0;
    QString lead; // sent once first
    // Content of the one chunk event that is sent over and over; it holds one or more lines of the
    // shape.
    QString piece;
};

std::optional<FloodAsked> floodAsked(const QString &prompt)
{
    static const QRegularExpression marker(
        QStringLiteral(
            "#flood-(lines|line|quotes|bullets|numbered|nested-quotes|quoted-items|nested-lists|"
            "table|fence|headings|definitions|deep-quotes|deep-lists|long-rows|shapes|inline)=(\\d{1,4})"
            "(?::(\\d{1,5}))?"),
        QRegularExpression::CaseInsensitiveOption);
    // The megabytes are required here, unlike the size of a long answer: "#flood-lines" alone does
    // not match and is answered as an ordinary prompt.
    const QRegularExpressionMatch match = marker.match(prompt);
    if (!match.hasMatch())
        return std::nullopt;
    FloodAsked asked;
    // "=2" gives 2 * 1024 * 1024 = 2097152 bytes; "=0" is raised to one megabyte.
    asked.bytes = qMax<qint64>(1, match.captured(2).toLongLong()) * 1024 * 1024;
    // The pattern ignores case but the comparisons below do not, so the name is lowered first.
    const QString shape = match.captured(1).toLower();
    if (shape == QLatin1String("lines")) {
        // 1023 characters and the line end make exactly 1 KiB. This shape and the next return
        // before the event size is read, so ":<bytes>" has no effect on them.
        asked.piece = QString(1023, QLatin1Char('x')) + QLatin1Char('\n');
        return asked;
    }
    if (shape == QLatin1String("line")) {
        asked.piece = QString(1024, QLatin1Char('x'));
        return asked;
    }
    // Exactly 60 characters, which the sizes of the shapes below build on. A long row, for
    // instance, repeats it with a space 68 times: 61 * 68 = 4148 characters before its cell marks.
    const QString words =
        QStringLiteral("a line of a flood that goes on and on, some sixty characters");
    QString line;
    if (shape == QLatin1String("quotes"))
        line = QStringLiteral("> ") + words;
    else if (shape == QLatin1String("bullets"))
        line = QStringLiteral("- ") + words;
    else if (shape == QLatin1String("numbered"))
        line = QStringLiteral("1. ") + words;
    else if (shape == QLatin1String("nested-quotes"))
        line = QStringLiteral("> > ") + words;
    else if (shape == QLatin1String("quoted-items"))
        line = QStringLiteral("> - ") + words;
    else if (shape == QLatin1String("nested-lists"))
        line = QStringLiteral("- ") + words + QStringLiteral("\n  - ") + words;
    else if (shape == QLatin1String("table"))
        line = QStringLiteral("| ") + words + QStringLiteral(" | 1 |");
    else if (shape == QLatin1String("headings"))
        line = QStringLiteral("## ") + words;
    else if (shape == QLatin1String("definitions"))
        line = QStringLiteral("[flood]: https://example.com/flood");
    else if (shape == QLatin1String("deep-quotes"))
        line = QStringLiteral("> ").repeated(50) + words;
    else if (shape == QLatin1String("deep-lists"))
        line = QStringLiteral("  ").repeated(49) + QStringLiteral("- ") + words;
    else if (shape == QLatin1String("long-rows"))
        line = QStringLiteral("| ") + (words + QLatin1Char(' ')).repeated(68) +
               QStringLiteral("| 1 |");
    else if (shape == QLatin1String("shapes"))
        line = QStringLiteral("A paragraph line, ") + words + QStringLiteral("\n\n- ") + words +
               QStringLiteral("\n- ") + words + QStringLiteral("\n\n> ") + words +
               QStringLiteral("\n\n| Shape | Line |\n|---|---|\n| table | ") + words +
               QStringLiteral(" |\n\n## ") + words + QLatin1Char('\n');
    else if (shape == QLatin1String("inline"))
        line = QStringLiteral("Some **strong words\nover a line end** and *emphasis\nover a line "
                              "end* and `code\nspans` and [a link\nover lines]"
                              "(https://example.com/flood) go on,");
    else
        line = words;
    // Ends each line or round, so that repeating it below starts the next copy on a line of its
    // own.
    line += QLatin1Char('\n');
    // Some shapes need an opening that must not be repeated: a table its header, a code block its
    // fence, and a deep list an item on each of the 49 levels above the one that is flooded.
    if (shape == QLatin1String("table") || shape == QLatin1String("long-rows"))
        asked.lead = QStringLiteral("| Line | Count |\n|---|---|\n");
    else if (shape == QLatin1String("deep-lists"))
        for (int level = 0; level < 49; ++level)
            asked.lead += QStringLiteral("  ").repeated(level) + QStringLiteral("- ") + words +
                          QLatin1Char('\n');
    else if (shape == QLatin1String("fence"))
        asked.lead = QStringLiteral("```\n");
    // Whole lines only, and at least one. A "quotes" line has 2 + 60 + 1 = 63 characters, so the
    // default of 1024 gives 16 of them, 1008 characters; a long row is over 4 KiB and goes alone.
    const qsizetype event = match.captured(3).isEmpty() ? 1024 : match.captured(3).toLongLong();
    asked.piece = line.repeated(qMax<qsizetype>(1, event / line.size()));
    return asked;
}

// Five kinds of Markdown take turns by i % 5: heading with prose, numbered list, code block,
// table, quote. The visible part number is i + 1, so i = 0 writes "Part 1".
QString longAnswerSection(int i)
{
    const QString n = QString::number(i + 1);
    switch (i % 5) {
    case 0:
        return QStringLiteral("## Part %1\n\nThis part explains step %1 with **bold words**, "
                              "*emphasis*, `inline code` and a [link](https://example.com/%1). "
                              "It runs on for a while so that it wraps over several lines, as "
                              "a long answer does when it explains something in depth.\n\n")
            .arg(n);
    case 1:
        return QStringLiteral("1. First point of part %1\n2. Second point with `code`\n"
                              "   - a nested detail\n   - another detail\n3. A third point, "
                              "a little longer than the others\n\n")
            .arg(n);
    case 2:
        return QStringLiteral("```cpp\n// example %1\nint total(int value)\n{\n    int sum = 0;"
                              "\n    for (int i = 0; i < value; ++i)\n        sum += i * %1;\n"
                              "    return sum;\n}\n```\n\n")
            .arg(n);
    case 3:
        // The table uses the zero-based index and its double: the first one, at i = 3, shows 3 and
        // 6.
        return QStringLiteral("| Name | Value |\n|---|---:|\n| alpha | %1 |\n| beta | %2 |\n\n")
            .arg(i)
            .arg(i * 2);
    default:
        return QStringLiteral("> A quoted remark of part %1, with **emphasis**,\n> over two "
                              "lines.\n\n")
            .arg(n);
    }
}

// Whole sections are added until the size is reached, so the result runs over by up to part of a
// section and the closing line. That line marks the end, which makes a cut-off answer easy to
// spot.
QString longAnswer(qsizetype bytes)
{
    QString text;
    for (int i = 0; text.size() < bytes; ++i)
        text += longAnswerSection(i);
    return text + QStringLiteral("That is the whole answer.");
}
// Faults end a connection the way a failing backend would: 1011, internal error.
constexpr int kFaultCloseCode = QWebSocketProtocol::CloseCodeBadOperation;

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray eventFrame(const QString &type, const QJsonObject &members = {})
{
    QJsonObject object = members;
    // Inserted after the members are copied, so the type given here wins over a "type" among them.
    object.insert(QStringLiteral("type"), type);
    return compact(object);
}

// Why a payload is not a request the backend would take; empty when it is.
QString payloadProblem(const QJsonObject &payload)
{
    // A missing member reads as Undefined, which equals none of the types asked for, so one
    // comparison covers both missing and mistyped members.
    const auto needs = [&](const char *key, QJsonValue::Type type) -> QString {
        return payload.value(QLatin1String(key)).type() == type
                   ? QString()
                   : QStringLiteral("member %1 missing or of the wrong type")
                         .arg(QLatin1String(key));
    };
    // The first problem in this order is the one reported. Members outside this list are not
    // looked at.
    for (const QString &problem :
         {needs("messages", QJsonValue::Array), needs("model", QJsonValue::String),
          needs("web_search", QJsonValue::Bool), needs("user_id", QJsonValue::String),
          needs("device_name", QJsonValue::String), needs("encoded_string", QJsonValue::String)})
        if (!problem.isEmpty())
            return problem;
    if (payload.value(QStringLiteral("encoded_string")).toString() !=
        QLatin1String(StandinChatBackend::clientToken))
        return QStringLiteral("wrong client token");
    // An empty message list passes. A message may also leave out its content, but if present it
    // must be a string or an array.
    for (const QJsonValue &message : payload.value(QStringLiteral("messages")).toArray()) {
        const QJsonObject m = message.toObject();
        if (!message.isObject() || !m.value(QStringLiteral("role")).isString())
            return QStringLiteral("a message without a role");
        const QJsonValue content = m.value(QStringLiteral("content"));
        if (!content.isUndefined() && !content.isString() && !content.isArray())
            return QStringLiteral("a message whose content is neither text nor a list");
    }
    return {};
}

// The client's style instruction, which follows the turns as a user message of its own.
bool isStyleInstruction(const QJsonObject &message)
{
    // Compared from the start of the text and with case, so a user turn that only quotes the
    // phrase further on still counts as a user turn.
    static const QString prefix = QStringLiteral("Respond using the following style preference: ");
    const QJsonValue content = message.value(QStringLiteral("content"));
    return content.isString() && content.toString().startsWith(prefix);
}

// The newest user turn; a style instruction after it is not one.
QJsonObject lastUserMessage(const QJsonObject &payload)
{
    const QJsonArray messages = payload.value(QStringLiteral("messages")).toArray();
    // Searched from the end, passing over assistant turns and the style instruction. Without a
    // user turn the result is an empty object, which reads as empty text with no attachments.
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const QJsonObject message = messages.at(i).toObject();
        if (message.value(QStringLiteral("role")).toString() == QLatin1String("user") &&
            !isStyleInstruction(message))
            return message;
    }
    return {};
}

// Looks at the newest user turn alone, so attachments of earlier turns are not listed. Content
// that is a plain string turns into an empty array here and gives no URLs.
QStringList attachmentUrls(const QJsonObject &payload)
{
    QStringList urls;
    for (const QJsonValue &item :
         lastUserMessage(payload).value(QStringLiteral("content")).toArray()) {
        const QJsonObject o = item.toObject();
        if (o.value(QStringLiteral("type")).toString() == QLatin1String("media_content"))
            urls << o.value(QStringLiteral("media_content"))
                        .toObject()
                        .value(QStringLiteral("url"))
                        .toString();
    }
    return urls;
}

} // namespace

StandinChatBackend::StandinChatBackend()
{
    // The same defaults serve a new backend and one that is reused between tests, so they are set
    // in one place.
    reset();
}

// Both callbacks hold `this`, so the backend has to outlive the server's use of the route. The
// upgrade decision comes first; an accepted socket then reaches onConnection.
void StandinChatBackend::install(StandinServer &server)
{
    server.addWebSocketRoute(
        QString::fromLatin1(path),
        [this](QWebSocket *socket, const StandinHttpRequest &) { onConnection(socket); },
        [this](const StandinHttpRequest &) { return decideUpgrade(); });
}

// Each handshake takes one entry, oldest first. A queued None also uses up a turn and lets that
// handshake through even while a standing handshake fault is set.
void StandinChatBackend::queueConnectionFault(Fault fault)
{
    m_connectionQueue.append(fault);
}

// Spent by the next valid request whose prompt carries no marker. Rejected frames and marked
// prompts leave the queue as it is.
void StandinChatBackend::queueRequestFault(Fault fault)
{
    m_requestQueue.append(fault);
}

void StandinChatBackend::setStandingFault(Fault fault)
{
    // Read again at each handshake or request that needs it, so a change also reaches connections
    // that are already open.
    m_standing = fault;
}

void StandinChatBackend::setConnectionFault(int connectionId, Fault fault)
{
    // An unknown id is ignored. On a known one the fault holds for later requests until it is
    // changed, but a prompt marker or a queued request fault goes before it.
    if (Connection *c = connectionRecord(connectionId))
        c->fault = fault;
}

// Restores the settings and forgets the past, but closes no socket and stops no stream that is
// under way. The id counter is left alone, so ids do not repeat after a reset.
void StandinChatBackend::reset()
{
    m_connectionQueue.clear();
    m_requestQueue.clear();
    m_standing = Fault::None;
    m_chunkInterval = 20;
    m_chunkSize = defaultChunkSize;
    m_slowChunkInterval = 400;
    m_errorText = QStringLiteral("Internal server error");
    m_acceptedFaults.clear();
    m_requests.clear();
    m_rejected.clear();
    m_refused = 0;
    m_stalled = 0;
    m_stalledTexts.clear();
    // Open connections stay usable; only their records of the past go.
    QList<Connection> stillOpen;
    for (const Connection &c : std::as_const(m_connections))
        if (c.open)
            stillOpen.append(c);
    // The records that are kept retain their fault and their flooded byte count. Replacing the
    // list makes pointers from connectionRecord invalid.
    m_connections = stillOpen;
}

bool StandinChatBackend::sendText(int connectionId, const QString &text)
{
    QWebSocket *socket = socketOf(connectionId);
    return socket && socket->sendTextMessage(text) >= 0;
}

bool StandinChatBackend::sendBinary(int connectionId, const QByteArray &bytes)
{
    QWebSocket *socket = socketOf(connectionId);
    return socket && socket->sendBinaryMessage(bytes) >= 0;
}

// False when the id has no live socket. True says that the close was started; the record turns to
// closed only when the socket reports that it has disconnected.
bool StandinChatBackend::closeConnection(int connectionId, int code)
{
    if (!socketOf(connectionId))
        return false;
    closeFromServer(connectionId, code);
    return true;
}

// Sends one frame over and over at the pace of the connection, stopping short of the total rather
// than going past it. With 1100-byte frames and a total of 1048576, 953 frames go out, 1048300
// bytes; a frame larger than the total is not sent at all.
bool StandinChatBackend::flood(int connectionId, const QString &frame, qint64 totalBytes)
{
    QWebSocket *socket = socketOf(connectionId);
    if (!socket)
        return false;
    // Little more than one frame waits in the send queue at a time.
    constexpr qint64 maxQueuedBytes = 64 * 1024;
    // Counted in UTF-8 because the limits are in bytes, while a QString's size counts UTF-16
    // units.
    const qint64 frameBytes = frame.toUtf8().size();
    const auto pump = [this, connectionId, socket, frame, frameBytes, totalBytes] {
        // Looked up on each run instead of captured, because the list of records can move or be
        // replaced between two signals. The count in the record belongs to the connection, so a
        // second flood on it starts from what the first has sent.
        Connection *c = connectionRecord(connectionId);
        while (c && socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < maxQueuedBytes &&
               c->floodedBytes + frameBytes <= totalBytes) {
            socket->sendTextMessage(frame);
            c->floodedBytes += frameBytes;
        }
    };
    // Each report of written bytes makes room and refills the queue, so no timer is needed. The
    // direct call after it starts the cycle, which would otherwise wait for some other write.
    connect(socket, &QWebSocket::bytesWritten, this, pump);
    pump();
    return true;
}

// Gives a copy, so later changes to the connection do not show in it. Closed connections are found
// as well, until a reset drops them.
std::optional<StandinChatBackend::Connection> StandinChatBackend::connection(int id) const
{
    for (const Connection &c : m_connections)
        if (c.id == id)
            return c;
    return std::nullopt;
}

int StandinChatBackend::openConnectionCount() const
{
    int n = 0;
    for (const Connection &c : m_connections)
        n += c.open ? 1 : 0;
    return n;
}

QString StandinChatBackend::markerFor(Fault fault)
{
    for (const MarkerEntry &entry : kMarkers)
        if (entry.fault == fault)
            return QString::fromLatin1(entry.marker);
    // None has no table entry and ends up here, so it gives an empty marker.
    return {};
}

// The order of the table decides, not the order in the text: "#fault-no-reply #fault-slow-stream"
// gives SlowStream, which stands earlier in the table.
std::optional<StandinChatBackend::Fault> StandinChatBackend::faultInText(const QString &text)
{
    for (const MarkerEntry &entry : kMarkers)
        if (text.contains(QLatin1String(entry.marker), Qt::CaseInsensitive))
            return entry.fault;
    return std::nullopt;
}

// These two act before a socket exists, so decideUpgrade takes them from the standing fault and
// leaves every other standing fault to the requests.
bool StandinChatBackend::isHandshakeFault(Fault fault)
{
    return fault == Fault::RefuseHandshake || fault == Fault::StallHandshake;
}

// Text of the newest user turn, the style instruction passed over. Markers, the recorded request
// and the answer all go by this text. Content given as a list has its text items joined with line
// ends; missing content gives an empty string.
QString StandinChatBackend::lastUserText(const QJsonObject &payload)
{
    const QJsonValue content = lastUserMessage(payload).value(QStringLiteral("content"));
    if (content.isString())
        return content.toString();
    QStringList texts;
    for (const QJsonValue &item : content.toArray()) {
        const QJsonObject o = item.toObject();
        if (o.value(QStringLiteral("type")).toString() == QLatin1String("text"))
            texts << o.value(QStringLiteral("text")).toString();
    }
    return texts.join(QLatin1Char('\n'));
}

// The first match wins: an artifact prompt, then a long-answer marker, then the image rewrite, and
// last the general report on the request. Nothing but the payload goes in, so the same payload
// gives the same answer again.
QString StandinChatBackend::answerFor(const QJsonObject &payload)
{
    const QString prompt = lastUserText(payload);
    if (const std::optional<QString> artifact = StandinArtifactAnswers::answerFor(prompt))
        return *artifact;
    if (const std::optional<qsizetype> size = longAnswerSize(prompt))
        return longAnswer(*size);
    // The image screen's prompt rewrite: answer with a richer prompt, nothing else.
    static const QString imageInstruction =
        QStringLiteral("Rewrite this image-generation prompt so it is vivid");
    if (prompt.startsWith(imageInstruction)) {
        // Takes everything after the first "Prompt:" line, later ones included. Without that line
        // it is empty, and the sentence below is left with no subject.
        const QString original = prompt.section(QStringLiteral("Prompt:\n"), 1);
        return QStringLiteral("A vivid, detailed scene of ") + original.trimmed() +
               QStringLiteral(", soft golden light, rich textures, sharp focus");
    }
    const QString model = payload.value(QStringLiteral("model")).toString();
    const bool webSearch = payload.value(QStringLiteral("web_search")).toBool();
    // Counts every entry of the request, the style instruction included, so it can be one more
    // than the turns the user sees.
    const qsizetype messageCount = payload.value(QStringLiteral("messages")).toArray().size();
    const QStringList urls = attachmentUrls(payload);

    QString quote;
    // An empty prompt still gets a quoted line, but the table further down reports 0 lines for it.
    const QStringList lines = prompt.isEmpty() ? QStringList{QStringLiteral("(no text)")}
                                               : prompt.split(QLatin1Char('\n'));
    // Empty lines get a bare mark so that the quote is not broken: "a", an empty line and "b"
    // become "> a", ">" and "> b".
    for (const QString &line : lines)
        quote += (line.isEmpty() ? QStringLiteral(">") : QStringLiteral("> ") + line) +
                 QLatin1Char('\n');

    QString a;
    a += QStringLiteral("## Stand-in answer\n\nYou wrote:\n\n") + quote;
    a += QStringLiteral("\n### What arrived\n\n");
    a += QStringLiteral("- Model: `%1`\n").arg(model);
    a += QStringLiteral("- Messages in the request: %1\n").arg(messageCount);
    a += QStringLiteral("- Web search: %1\n")
             .arg(webSearch ? QStringLiteral("on") : QStringLiteral("off"));
    a += QStringLiteral("- Attachments: %1\n").arg(urls.size());
    for (const QString &url : urls)
        a += QStringLiteral("  - <%1>\n").arg(url);
    a += QStringLiteral("\n### Steps taken\n\n1. Read the envelope.\n2. Decrypted the body.\n"
                        "3. Streamed this answer in pieces.\n");
    a += QStringLiteral("\n```cpp\n// The prompt's size as the stand-in counted it\n"
                        "const int promptCharacters = %1;\n```\n")
             .arg(prompt.size());
    a +=
        QStringLiteral(
            "\n| Field | Value |\n|---|---|\n| model | %1 |\n| characters | %2 |\n| lines | %3 |\n")
            .arg(model.isEmpty() ? QStringLiteral("(none)") : model)
            .arg(prompt.size())
            .arg(prompt.isEmpty() ? 0 : lines.size());
    a += QStringLiteral("\nRead more on [the stand-in's page](https://example.com/standin).");
    return a;
}

// Cuts by UTF-16 units: 45 of them with a size of 20 give pieces of 20, 20 and 5. Joined again,
// the pieces are the answer unchanged. A size below 1 counts as 1, which keeps the loop moving,
// and an empty answer gives no pieces.
QStringList StandinChatBackend::chunksOf(const QString &answer, int chunkSize)
{
    QStringList chunks;
    const qsizetype size = qMax(1, chunkSize);
    qsizetype start = 0;
    while (start < answer.size()) {
        qsizetype end = qMin(start + size, answer.size());
        // Never split a surrogate pair between two frames.
        if (end < answer.size() && answer.at(end).isLowSurrogate())
            ++end;
        chunks << answer.mid(start, end - start);
        start = end;
    }
    return chunks;
}

QList<QJsonObject> StandinChatBackend::citationsFor(const QJsonObject &payload)
{
    // Without web search a long answer still brings sources, so they can be seen without turning
    // it on.
    if (!payload.value(QStringLiteral("web_search")).toBool() &&
        !longAnswerSize(lastUserText(payload)))
        return {};
    // The first source quotes the start of the prompt, which shows which request it belongs to.
    // The second has no cited text, so both forms of a citation turn up.
    const QString prompt = lastUserText(payload).left(60);
    return {
        QJsonObject{{QStringLiteral("url"), QStringLiteral("https://example.com/standin/source-1")},
                    {QStringLiteral("title"), QStringLiteral("Stand-in source one")},
                    {QStringLiteral("cited_text"), QStringLiteral("Found for: ") + prompt}},
        QJsonObject{{QStringLiteral("url"), QStringLiteral("https://example.org/standin/source-2")},
                    {QStringLiteral("title"), QStringLiteral("Stand-in source two")}},
    };
}

// Takes a queued fault if there is one, otherwise a standing handshake fault. Refusing and
// stalling end here and are only counted; such a handshake leaves no connection record.
StandinServer::UpgradeDecision StandinChatBackend::decideUpgrade()
{
    Fault fault = Fault::None;
    if (!m_connectionQueue.isEmpty())
        fault = m_connectionQueue.takeFirst();
    else if (isHandshakeFault(m_standing))
        fault = m_standing;
    if (fault == Fault::RefuseHandshake) {
        ++m_refused;
        return StandinServer::UpgradeDecision::Refuse;
    }
    if (fault == Fault::StallHandshake) {
        ++m_stalled;
        return StandinServer::UpgradeDecision::Stall;
    }
    // Handed on to onConnection, which takes the entries in the same order. None is appended as
    // well, since each accepted handshake needs its own entry to keep the two in step.
    m_acceptedFaults.append(fault);
    return StandinServer::UpgradeDecision::Accept;
}

// Gives the socket an id, a lasting record and an entry in the live table. The handlers capture
// the id and look the record up when they run, because its place in the list can change.
void StandinChatBackend::onConnection(QWebSocket *socket)
{
    const int id = m_nextId++;
    Connection record;
    record.id = id;
    record.fault = m_acceptedFaults.isEmpty() ? Fault::None : m_acceptedFaults.takeFirst();
    m_connections.append(record);
    m_live.insert(id, Live{socket});

    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, id](const QString &text) { onFrame(id, text.toUtf8(), false); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, id](const QByteArray &bytes) { onFrame(id, bytes, true); });
    connect(socket, &QWebSocket::disconnected, this, [this, id, socket] {
        if (Connection *c = connectionRecord(id)) {
            c->open = false;
            // A close that the server began keeps the code it chose; otherwise the code the socket
            // reports is recorded.
            if (!c->closedByServer)
                c->closeCode = int(socket->closeCode());
        }
        // From here on sends to this id find no socket, while the record stays with its close
        // code. The socket is deleted later because this handler runs from its own signal.
        m_live.remove(id);
        socket->deleteLater();
        emit connectionClosed(id);
    });
    emit connectionOpened(id);
}

// Checks a frame layer by layer: the envelope, its action, the decryption of the body, then the
// payload. The first failure rejects the frame. A frame that passes is recorded with the fault
// chosen for it and handed to answer.
void StandinChatBackend::onFrame(int connectionId, const QByteArray &frame, bool binary)
{
    // Keeps the frame as it came and tells the client why. The connection stays open, so a client
    // can try again on it. No fault is chosen yet, so a rejected frame uses up none from the
    // queue.
    const auto reject = [&](const QString &reason) {
        m_rejected.append(RejectedFrame{connectionId, frame, reason});
        emit frameRejected(int(m_rejected.size() - 1));
        sendFrames(
            connectionId,
            {{eventFrame(QStringLiteral("error"),
                         {{QStringLiteral("error"), QStringLiteral("invalid_request: ") + reason}}),
              false}},
            0, false);
    };
    if (binary)
        return reject(QStringLiteral("binary frame"));
    QJsonParseError parseError{};
    const QJsonDocument envelope = QJsonDocument::fromJson(frame, &parseError);
    if (parseError.error != QJsonParseError::NoError || !envelope.isObject())
        return reject(QStringLiteral("envelope is not a JSON object"));
    const QJsonObject e = envelope.object();
    if (e.value(QStringLiteral("action")).toString() != QLatin1String(action))
        return reject(QStringLiteral("wrong action"));
    if (!e.value(QStringLiteral("body")).isString())
        return reject(QStringLiteral("body is not a string"));
    // Base64 is plain ASCII, so the conversion loses nothing of a valid body. A body that cannot
    // be decrypted comes back as no value and is rejected below.
    const auto plain =
        StandinCrypto::decryptBase64(e.value(QStringLiteral("body")).toString().toLatin1());
    if (!plain)
        return reject(QStringLiteral("body does not decrypt"));
    const QJsonDocument payloadDoc = QJsonDocument::fromJson(*plain, &parseError);
    if (parseError.error != QJsonParseError::NoError || !payloadDoc.isObject())
        return reject(QStringLiteral("payload is not a JSON object"));
    const QString problem = payloadProblem(payloadDoc.object());
    if (!problem.isEmpty())
        return reject(problem);

    Request request;
    request.connectionId = connectionId;
    request.frame = frame;
    // The decrypted bytes are kept beside the parsed object, because parsing loses the order and
    // spacing of the members.
    request.payloadJson = *plain;
    request.payload = payloadDoc.object();
    request.lastUserText = lastUserText(request.payload);

    // From the narrowest to the widest: a marker in this prompt, then the request queue, then the
    // connection's own fault, then the standing one. A queued None therefore gives one normal
    // answer in spite of the last two.
    Fault fault = Fault::None;
    if (const auto marked = faultInText(request.lastUserText))
        fault = *marked;
    else if (!m_requestQueue.isEmpty())
        fault = m_requestQueue.takeFirst();
    else if (const Connection *c = connectionRecord(connectionId); c && c->fault != Fault::None)
        fault = c->fault;
    else
        fault = m_standing;
    // The same text asked again after its stall (a time-out's retry) is answered.
    if (fault == Fault::StallOnce && m_stalledTexts.contains(request.lastUserText))
        fault = Fault::None;
    else if (fault == Fault::StallOnce)
        m_stalledTexts.insert(request.lastUserText);
    // Set after the stall check, so the record holds the fault that is applied: a retried
    // StallOnce is stored as None.
    request.fault = fault;
    m_requests.append(request);
    // The request is in the list before the signal, so its index can be looked up at once. The
    // answer below uses a local copy and a fault already chosen, so a listener may reset the
    // backend or queue faults without changing which fault this request gets.
    emit requestReceived(int(m_requests.size() - 1));
    answer(connectionId, request, fault);
}

// Builds the normal event sequence once, then sends it, a part of it or something else, depending
// on the fault. Faults that do not close leave the connection open for further requests.
void StandinChatBackend::answer(int connectionId, const Request &request, Fault fault)
{
    using Frames = QList<QPair<QByteArray, bool>>;
    // Checked before the fault, so a flood prompt floods whatever fault was chosen; that fault is
    // recorded but has no effect.
    if (const std::optional<FloodAsked> asked = floodAsked(request.lastUserText)) {
        const auto chunk = [](const QString &content) {
            return eventFrame(QStringLiteral("chunk"), {{QStringLiteral("content"), content},
                                                        {QStringLiteral("done"), false}});
        };
        // Sent ahead of the flood because the repeated lines only take their shape after it, as
        // table rows do after their header.
        if (!asked->lead.isEmpty())
            sendText(connectionId, QString::fromUtf8(chunk(asked->lead)));
        flood(connectionId, QString::fromUtf8(chunk(asked->piece)), asked->bytes);
        return;
    }
    const bool webSearch = request.payload.value(QStringLiteral("web_search")).toBool();
    const QString full = answerFor(request.payload);

    // A searching status opens the sequence only when web search is on. Without it this part is
    // empty, and faults that send just the lead send nothing.
    Frames lead;
    if (webSearch)
        lead.append({eventFrame(QStringLiteral("status"),
                                {{QStringLiteral("status"), QStringLiteral("searching")}}),
                     false});
    Frames chunks;
    for (const QString &piece : chunksOf(full, m_chunkSize))
        chunks.append({eventFrame(QStringLiteral("chunk"), {{QStringLiteral("content"), piece},
                                                            {QStringLiteral("done"), false}}),
                       false});
    // Repeats the whole answer, so a client can check its collected chunks against it or take it
    // in their place.
    QJsonObject completeMembers{{QStringLiteral("content"), full}, {QStringLiteral("done"), true}};
    const QList<QJsonObject> citations = citationsFor(request.payload);
    if (!citations.isEmpty()) {
        QJsonArray array;
        for (const QJsonObject &c : citations)
            array.append(c);
        completeMembers.insert(QStringLiteral("citations"), array);
    }
    const QPair<QByteArray, bool> complete{eventFrame(QStringLiteral("complete"), completeMembers),
                                           false};
    // The fixed order is status, chunks, complete. Several faults below reuse the whole sequence
    // and only change its pace, its frame type or what precedes it.
    const Frames normal = lead + chunks + Frames{complete};

    switch (fault) {
    case Fault::None:
        return sendFrames(connectionId, normal, m_chunkInterval, false);
    case Fault::RefuseHandshake:
    case Fault::StallHandshake:
        // Asked for in a prompt: drop this connection and treat the next handshake so.
        queueConnectionFault(fault);
        return closeFromServer(connectionId, kFaultCloseCode);
    // Without web search there is nothing to send, and the connection simply closes without an
    // answer.
    case Fault::CloseBeforeFirstChunk:
        return sendFrames(connectionId, lead, m_chunkInterval, true);
    case Fault::CloseMidStream:
        // Half of the chunks, rounded down but at least one: 5 chunks give 2, a single chunk is
        // sent whole. The complete event is left out before the close.
        return sendFrames(connectionId, lead + chunks.mid(0, qMax<qsizetype>(1, chunks.size() / 2)),
                          m_chunkInterval, true);
    case Fault::UnreadableFrame:
        // Valid JSON but an array, so it parses and still has no event type. Nothing follows it,
        // and the connection stays open.
        return sendFrames(connectionId, {{QByteArrayLiteral("[\"not\",\"an\",\"event\"]"), false}},
                          0, false);
    case Fault::NonUtf8BinaryFrame:
        // The byte 0xff does not occur in UTF-8, and the final 0xc3 begins a character that is not
        // finished. It must go as binary, since the text path would replace such bytes on the way
        // through a QString. The normal answer follows, so a client that skips the frame still
        // gets its reply.
        return sendFrames(connectionId,
                          Frames{{QByteArray("\xff\xfe{\"type\":\"chunk\"}\xc3", 19), true}} +
                              normal,
                          m_chunkInterval, false);
    // The same bytes as the normal answer, chunks and complete event alike, with just the frame
    // type changed.
    case Fault::BinaryFrames: {
        Frames binary = normal;
        for (auto &frame : binary)
            frame.second = true;
        return sendFrames(connectionId, binary, m_chunkInterval, false);
    }
    case Fault::ErrorEvent:
    case Fault::RequestTooLarge: {
        // Both faults send one error event that differs only in its text: the configurable one, or
        // the fixed "request_too_large".
        const QString text =
            fault == Fault::ErrorEvent ? m_errorText : QStringLiteral("request_too_large");
        return sendFrames(connectionId,
                          {{eventFrame(QStringLiteral("error"), {{QStringLiteral("error"), text},
                                                                 {QStringLiteral("done"), true}}),
                            false}},
                          0, false);
    }
    case Fault::SlowStream:
        return sendFrames(connectionId, normal, m_slowChunkInterval, false);
    case Fault::UnknownEventType:
        // An event type outside the usual sequence comes first and carries content of its own,
        // which shows up if a client treats every content as answer text.
        return sendFrames(
            connectionId,
            Frames{{eventFrame(QStringLiteral("usage"),
                               {{QStringLiteral("content"), QStringLiteral("tokens: 42")}}),
                    false}} +
                normal,
            m_chunkInterval, false);
    case Fault::NoReply:
        // The request is already recorded and announced, so a test can still see that it arrived.
        return;
    case Fault::StallOnce:
        // Text the answer does not begin with, so a client that keeps it past its retry shows.
        return sendFrames(connectionId,
                          lead + Frames{{eventFrame(QStringLiteral("chunk"),
                                                    {{QStringLiteral("content"),
                                                      QStringLiteral("A first attempt that "
                                                                     "stalls here. ")},
                                                     {QStringLiteral("done"), false}}),
                                         false}},
                          m_chunkInterval, false);
    case Fault::StatusThenClose:
        // The status is sent even when web search is off, unlike the lead of a normal answer. The
        // close comes one chunk interval later.
        return sendFrames(connectionId,
                          {{eventFrame(QStringLiteral("status"),
                                       {{QStringLiteral("status"), QStringLiteral("searching")}}),
                            false}},
                          m_chunkInterval, true);
    case Fault::BlankComplete:
        // Complete, but with nothing except white space in it, so a test for an empty string alone
        // would take it for an answer.
        return sendFrames(connectionId,
                          {{eventFrame(QStringLiteral("complete"),
                                       {{QStringLiteral("content"), QStringLiteral(" \n\t ")},
                                        {QStringLiteral("done"), true}}),
                            false}},
                          0, false);
    case Fault::CompleteWithoutContent:
        // The chunks are the only source of the text here, and the final event carries no
        // citations either, even with web search on.
        return sendFrames(
            connectionId,
            lead + chunks +
                Frames{{eventFrame(QStringLiteral("complete"), {{QStringLiteral("done"), true}}),
                        false}},
            m_chunkInterval, false);
    case Fault::ErrorMessageOnly:
        // The text stands under "message" instead of "error", so a client that reads just the
        // usual member finds none.
        return sendFrames(
            connectionId,
            {{eventFrame(QStringLiteral("error"), {{QStringLiteral("message"), m_errorText},
                                                   {QStringLiteral("done"), true}}),
              false}},
            0, false);
    case Fault::ErrorWithoutText:
        return sendFrames(
            connectionId,
            {{eventFrame(QStringLiteral("error"), {{QStringLiteral("done"), true}}), false}}, 0,
            false);
    }
}

// Sends the frames in order, where the second value of a pair marks a binary frame. Each call runs
// on its own, so two paced answers on one connection mix their frames. An unknown or closed id
// drops the frames without notice.
void StandinChatBackend::sendFrames(int connectionId, QList<QPair<QByteArray, bool>> frames,
                                    int interval, bool closeAtEnd)
{
    QWebSocket *socket = socketOf(connectionId);
    if (!socket)
        return;
    const auto sendOne = [socket](const QPair<QByteArray, bool> &frame) {
        if (frame.second)
            socket->sendBinaryMessage(frame.first);
        else
            socket->sendTextMessage(QString::fromUtf8(frame.first));
    };
    // No interval means that all frames go out within this call, and the close, if asked for,
    // follows directly.
    if (interval <= 0) {
        for (const auto &frame : std::as_const(frames))
            sendOne(frame);
        if (closeAtEnd)
            closeFromServer(connectionId, kFaultCloseCode);
        return;
    }
    // One frame per tick; the timers die with the socket.
    auto queue = std::make_shared<QList<QPair<QByteArray, bool>>>(std::move(frames));
    // The function holds only a weak pointer to itself, because a shared one would form a ring and
    // keep it in memory. The pending timer owns it, so it goes away once no further timer is set.
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, connectionId, socket, queue, interval, closeAtEnd, sendOne,
             weakStep = std::weak_ptr(step)] {
        // The end is noticed one tick after the last frame: three frames at 20 ms go at about 0,
        // 20 and 40 ms, and the close follows at about 60 ms.
        if (queue->isEmpty()) {
            if (closeAtEnd)
                closeFromServer(connectionId, kFaultCloseCode);
            return;
        }
        sendOne(queue->takeFirst());
        if (auto next = weakStep.lock())
            QTimer::singleShot(interval, socket, [next] { (*next)(); });
    };
    // The first frame goes at once; the chain keeps itself alive through the timers.
    QTimer::singleShot(0, socket, [step] { (*step)(); });
}

// The pointer leads into the list and holds only until a connection is added or the backend is
// reset, so look it up again instead of keeping it. Closed connections are found too, null means
// an unknown id.
StandinChatBackend::Connection *StandinChatBackend::connectionRecord(int id)
{
    for (Connection &c : m_connections)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Null once the socket has disconnected, even though its record remains. Callers test for that
// instead of the record's open flag.
QWebSocket *StandinChatBackend::socketOf(int id) const
{
    const auto it = m_live.constFind(id);
    return it == m_live.cend() ? nullptr : it->socket.data();
}

void StandinChatBackend::closeFromServer(int connectionId, int code)
{
    QWebSocket *socket = socketOf(connectionId);
    if (!socket)
        return;
    // Written before the close starts, because the disconnect handler reads the mark to decide
    // whose close code to keep. The record stays open and the socket stays in the live table until
    // that handler runs.
    if (Connection *c = connectionRecord(connectionId)) {
        c->closedByServer = true;
        c->closeCode = code;
    }
    socket->close(QWebSocketProtocol::CloseCode(code), QStringLiteral("stand-in fault"));
}
