/*
 * Builds one element of a message's content array and turns it into JSON. The two factories each
 * fill the type together with the one member that belongs to it, and toJsonObject() then writes
 * whichever members are present.
 */
#include "WSContentItem.h"

WSContentItem WSContentItem::forMedia(const QString &url)
{
    return WSContentItem{.type = QStringLiteral("media_content"),
                         .media_content = WSMediaContent{.url = url}};
}

WSContentItem WSContentItem::forText(const QString &text)
{
    return WSContentItem{.type = QStringLiteral("text"), .text = text};
}

QJsonObject WSContentItem::toJsonObject() const
{
    QJsonObject object{{QStringLiteral("type"), type}};
    // Presence decides here, not the type string, and an empty text that is set is still written.
    if (media_content)
        object.insert(QStringLiteral("media_content"), media_content->toJsonObject());
    if (text)
        object.insert(QStringLiteral("text"), *text);
    return object;
}
