/*
 * Chooses which turns of a chat go out, converts them to wire messages and shrinks the request
 * until its JSON fits the byte limit. The path is selectContext(), then payload(), then a
 * measurement of the serialized result. After each dropped turn the whole request is built and
 * measured again, because the style message and the other fields take up bytes too.
 */
#include "ChatRequestBuilder.h"

#include "core/Graphemes.h"
#include "platform/ComputerName.h"

#include <algorithm>

QList<ChatMessage> ChatRequestBuilder::selectContext(const QList<ChatMessage> &history,
                                                     const Options &options)
{
    if (options.contextToggleShown && !options.contextEnabled)
        return history.isEmpty() ? QList<ChatMessage>() : history.mid(history.size() - 1);
    // With ten turns and a limit of 3 this keeps mid(7), the last three.
    const qint64 limit = options.contextMessageLimit;
    if (limit >= 1 && limit < history.size())
        return history.mid(history.size() - limit);
    return history;
}

QList<WSRequestMessage> ChatRequestBuilder::wireMessages(const QList<ChatMessage> &turns)
{
    QList<WSRequestMessage> wire;
    wire.reserve(turns.size());
    for (const ChatMessage &turn : turns)
        wire.append(WSRequestMessage::fromChatMessage(turn));
    return wire;
}

WSRequestPayload ChatRequestBuilder::payload(const QList<ChatMessage> &turns,
                                             const Options &options)
{
    QList<WSRequestMessage> wire = wireMessages(turns);
    if (!options.responseStyles.isEmpty())
        wire.append(WSRequestMessage::userText(stylePreferencePrefix + options.responseStyles +
                                               QLatin1Char('.')));
    WSRequestPayload request =
        WSRequestPayload::make(wire, options.modelID, options.webSearch, options.distinctID);
    // Named here, not only when sent: the size cap counts every byte that is sent.
    request.device_name = ComputerName::current();
    return request;
}

WSRequestPayload ChatRequestBuilder::build(const QList<ChatMessage> &history,
                                           const Options &options)
{
    QList<ChatMessage> turns = selectContext(history, options);
    WSRequestPayload request = payload(turns, options);
    // Measured on the very bytes the connection encrypts.
    qsizetype size = request.toJson().size();
    while (turns.size() >= 2 && size > options.sizeLimit) {
        turns.removeFirst();
        request = payload(turns, options);
        size = request.toJson().size();
    }
    if (turns.size() == 1 && size > options.sizeLimit) {
        ChatMessage cut = turns.first();
        const qsizetype excess = size - options.sizeLimit;
        const qsizetype characters = Graphemes::count(cut.content);
        // The excess is in bytes and the text is counted in graphemes. A grapheme takes at least
        // one byte, so dropping as many graphemes as there are excess bytes is enough. A text of
        // 24,800 characters in a request of 25,000 bytes against 24,000 keeps 24,800 - 1,000 - 200
        // = 23,600; the 200 leave room for the note.
        const qsizetype keep =
            std::max(characters - excess - truncationMargin, shortestTruncatedText);
        cut.content = Graphemes::left(cut.content, keep) + truncationNote;
        request = payload({cut}, options);
    }
    return request;
}
