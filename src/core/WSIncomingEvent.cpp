/*
 * Turns a frame from the chat backend into a typed event. read() parses the JSON, demands a string
 * type, then passes each optional member through a helper that tells absent from wrongly typed.
 * One bad member or citation rejects the whole frame, so no half-read event gets out. fromFrame()
 * replaces such a rejection with a fixed error event, which gives its callers an event for every
 * frame.
 */
#include "WSIncomingEvent.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <utility>

namespace {

// Reads an optional member of the given JSON type into out; false when it has another type.
bool readString(const QJsonObject &object, const char *key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing key yields an undefined value. Missing and null both succeed and leave out
    // untouched, so the caller must pass in an empty optional.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    // An empty string counts as present: "content":"" gives a set optional, unlike a missing
    // member.
    out = value.toString();
    return true;
}

bool readBool(const QJsonObject &object, const char *key, std::optional<bool> &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    // No conversion is made: 1 or "true" is refused just as an object would be.
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

std::optional<WSCitation> readCitation(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue url = object.value(QLatin1String("url"));
    // A missing url is undefined rather than a string, so it fails here too.
    if (!url.isString())
        return std::nullopt;
    WSCitation citation{.url = url.toString()};
    if (!readString(object, "title", citation.title) ||
        !readString(object, "cited_text", citation.cited_text))
        return std::nullopt;
    return citation;
}

} // namespace

std::optional<WSIncomingEvent> WSIncomingEvent::read(const QByteArray &frame)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(frame, &parseError);
    // The object check is separate because an array such as [1] parses without error.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    const QJsonValue type = object.value(QLatin1String("type"));
    if (!type.isString())
        return std::nullopt;
    WSIncomingEvent event{.type = type.toString()};
    if (!readString(object, "content", event.content) || !readBool(object, "done", event.done) ||
        !readString(object, "error", event.error) || !readString(object, "status", event.status) ||
        !readString(object, "message", event.message))
        return std::nullopt;

    const QJsonValue citations = object.value(QLatin1String("citations"));
    // An absent or null list leaves citations unset, while [] sets an empty list.
    if (!citations.isUndefined() && !citations.isNull()) {
        if (!citations.isArray())
            return std::nullopt;
        QList<WSCitation> list;
        for (const QJsonValue &element : citations.toArray()) {
            std::optional<WSCitation> citation = readCitation(element);
            // One unreadable citation rejects the frame instead of being skipped.
            if (!citation)
                return std::nullopt;
            list.append(*citation);
        }
        event.citations = list;
    }
    return event;
}

WSIncomingEvent WSIncomingEvent::fromFrame(const QByteArray &frame)
{
    std::optional<WSIncomingEvent> event = read(frame);
    return event ? *std::move(event) : unreadableFrame();
}

WSIncomingEvent WSIncomingEvent::unreadableFrame()
{
    // The text goes into error, since message is read only when error is absent.
    return WSIncomingEvent{.type = QStringLiteral("error"),
                           .error = QString::fromLatin1(unexpectedResponseText)};
}
