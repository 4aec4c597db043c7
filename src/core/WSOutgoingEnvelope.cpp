/*
 * Wraps a request body and its action name in a JSON object and serializes it without whitespace
 * as one frame's text.
 */
#include "WSOutgoingEnvelope.h"

#include <QJsonDocument>

QJsonObject WSOutgoingEnvelope::toJsonObject() const
{
    return QJsonObject{{QStringLiteral("action"), action}, {QStringLiteral("body"), body}};
}

QByteArray WSOutgoingEnvelope::toJson() const
{
    return QJsonDocument(toJsonObject()).toJson(QJsonDocument::Compact);
}
