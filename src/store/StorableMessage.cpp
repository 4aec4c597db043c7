/*
 * Converts one chat turn to its stored form and JSON, and back. The turn's attachments, citations
 * and pasted texts are converted by their own storable types, and two templates here carry those
 * lists to and from JSON arrays. Reading is all or nothing: one bad entry in any list rejects the
 * whole message.
 */
#include "StorableMessage.h"

#include "core/StoredJsonValues.h"
#include "core/StrictJsonReader.h"

#include <QJsonArray>

namespace {

// Works for any T whose fromJsonObject returns an optional. On failure the items read so far stay
// in *out, so the caller has to drop the list, as fromJsonObject below does by returning nullopt.
template <typename T> bool readList(const QJsonArray &array, QList<T> *out)
{
    out->reserve(array.size());
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            return false;
        auto item = T::fromJsonObject(value.toObject());
        if (!item)
            return false;
        out->append(std::move(*item));
    }
    return true;
}

template <typename T> QJsonArray writeList(const QList<T> &items)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(item.toJsonObject());
    return array;
}

} // namespace

StorableMessage StorableMessage::from(const ChatMessage &message)
{
    StorableMessage m;
    m.id = StoredJsonValues::uuidText(message.id);
    // Only the stored text keeps this identifier: toChatMessage makes a new one and does not read
    // it.
    m.role = ChatMessage::roleName(message.role);
    m.content = message.content;
    m.isCutOff = message.isCutOff;
    m.isTooLong = message.isTooLong;
    for (const ChatAttachment &a : message.attachments)
        m.attachments.append(StorableAttachment::from(a));
    for (const WSCitation &c : message.citations)
        m.citations.append(StorableCitation::from(c));
    for (const PastedTextAttachment &p : message.pastedTexts)
        m.pastedTexts.append(StorablePastedText::from(p));
    return m;
}

ChatMessage StorableMessage::toChatMessage(const QDateTime &readTime) const
{
    ChatMessage message;
    message.id = QUuid::createUuid();
    // Any other text, "User" or an empty string included, becomes assistant rather than an error.
    message.role = role == QLatin1String("user") ? ChatMessage::MessageRole::user
                                                 : ChatMessage::MessageRole::assistant;
    message.content = content;
    for (const StorableAttachment &a : attachments)
        message.attachments.append(a.toChatAttachment());
    for (const StorableCitation &c : citations)
        message.citations.append(c.toCitation());
    // Every card of the message gets the same readTime, as the stored form has no creation time.
    for (const StorablePastedText &p : pastedTexts)
        message.pastedTexts.append(p.toPastedText(readTime));
    message.isStreaming = false;
    message.isCutOff = isCutOff;
    message.isTooLong = isTooLong;
    return message;
}

QJsonObject StorableMessage::toJsonObject() const
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("role"), role},
                       {QStringLiteral("content"), content},
                       {QStringLiteral("attachments"), writeList(attachments)},
                       {QStringLiteral("citations"), writeList(citations)},
                       {QStringLiteral("pastedTexts"), writeList(pastedTexts)}};
    // Left out when false; fromJsonObject reads a missing key as false, so the value survives the
    // round trip.
    if (isCutOff)
        object.insert(QStringLiteral("isCutOff"), true);
    if (isTooLong)
        object.insert(QStringLiteral("isTooLong"), true);
    return object;
}

std::optional<StorableMessage> StorableMessage::fromJsonObject(const QJsonObject &object)
{
    StrictJsonReader r(object);
    StorableMessage m;
    m.id = r.string(QStringLiteral("id"));
    m.role = r.string(QStringLiteral("role"));
    m.content = r.string(QStringLiteral("content"));
    const QJsonArray attachments = r.array(QStringLiteral("attachments"));
    // optionalArray keeps a missing list apart from a bad one: a missing list is skipped below and
    // stays empty.
    const auto citations = r.optionalArray(QStringLiteral("citations"));
    const auto pastedTexts = r.optionalArray(QStringLiteral("pastedTexts"));
    const QJsonValue cutOff = object.value(QStringLiteral("isCutOff"));
    const QJsonValue tooLong = object.value(QStringLiteral("isTooLong"));
    // The flags bypass the strict reader, so their kind is checked here. Missing and null pass and
    // become false below; a number such as 1 or a text such as "true" rejects the message, where
    // toBool alone would quietly give false.
    for (const QJsonValue &flag : {cutOff, tooLong}) {
        if (!flag.isUndefined() && !flag.isNull() && !flag.isBool())
            return std::nullopt;
    }
    m.isCutOff = cutOff.toBool(false);
    m.isTooLong = tooLong.toBool(false);
    // r.ok() comes first, so no list is converted once a field has failed.
    if (!r.ok() || !readList(attachments, &m.attachments) ||
        (citations && !readList(*citations, &m.citations)) ||
        (pastedTexts && !readList(*pastedTexts, &m.pastedTexts)))
        return std::nullopt;
    return m;
}
