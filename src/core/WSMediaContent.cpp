/*
 * Writes a media reference as a JSON object whose single member, url, is present even when empty.
 */
#include "WSMediaContent.h"

QJsonObject WSMediaContent::toJsonObject() const
{
    return QJsonObject{{QStringLiteral("url"), url}};
}
