/*
 * Converts an answer's source to its stored form and JSON, and back again.
 */
#include "StorableCitation.h"

#include "core/StrictJsonReader.h"

StorableCitation StorableCitation::from(const WSCitation &citation)
{
    // By position, in the order of the struct's fields; cited_text becomes citedText.
    return {citation.url, citation.title, citation.cited_text};
}

WSCitation StorableCitation::toCitation() const
{
    return {url, title, citedText};
}

QJsonObject StorableCitation::toJsonObject() const
{
    QJsonObject o{{QStringLiteral("url"), url}};
    // An absent title gets no key, while an empty one is written as an empty string.
    if (title)
        o.insert(QStringLiteral("title"), *title);
    if (citedText)
        o.insert(QStringLiteral("citedText"), *citedText);
    return o;
}

std::optional<StorableCitation> StorableCitation::fromJsonObject(const QJsonObject &object)
{
    StrictJsonReader r(object);
    StorableCitation c;
    c.url = r.string(QStringLiteral("url"));
    c.title = r.optionalString(QStringLiteral("title"));
    c.citedText = r.optionalString(QStringLiteral("citedText"));
    if (!r.ok())
        return std::nullopt;
    return c;
}
