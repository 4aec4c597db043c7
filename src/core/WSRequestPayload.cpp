/*
 * Collects the messages and settings of a request and serializes them as one compact JSON object.
 * make() fills what the caller chooses and leaves the other members at their defaults, device_name
 * being empty until it is set later.
 */
#include "WSRequestPayload.h"

#include <QJsonArray>
#include <QJsonDocument>

WSRequestPayload WSRequestPayload::make(const QList<WSRequestMessage> &messages,
                                        const QString &model, bool webSearch, const QString &userID)
{
    return WSRequestPayload{
        .messages = messages, .model = model, .web_search = webSearch, .user_id = userID};
}

QJsonObject WSRequestPayload::toJsonObject() const
{
    QJsonArray array;
    for (const WSRequestMessage &message : messages)
        array.append(message.toJsonObject());
    // QJsonObject keeps its keys sorted, so the order written here does not affect the bytes
    // toJson() produces.
    return QJsonObject{{QStringLiteral("messages"), array},
                       {QStringLiteral("model"), model},
                       {QStringLiteral("web_search"), web_search},
                       {QStringLiteral("user_id"), user_id},
                       {QStringLiteral("device_name"), device_name},
                       {QStringLiteral("encoded_string"), encoded_string}};
}

QByteArray WSRequestPayload::toJson() const
{
    return QJsonDocument(toJsonObject()).toJson(QJsonDocument::Compact);
}
