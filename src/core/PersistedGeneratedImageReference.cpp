/*
 * Maps a reference to a JSON object and back. Both keys are optional, so {} is valid and gives a
 * reference with neither field set, whereas a number under either key fails the read.
 */
#include "PersistedGeneratedImageReference.h"

#include "StrictJsonReader.h"

QJsonObject PersistedGeneratedImageReference::toJsonObject() const
{
    QJsonObject o;
    if (localURL)
        o.insert(QStringLiteral("localURL"), *localURL);
    if (publicURL)
        o.insert(QStringLiteral("publicURL"), *publicURL);
    return o;
}

std::optional<PersistedGeneratedImageReference>
PersistedGeneratedImageReference::fromJsonObject(const QJsonObject &o)
{
    StrictJsonReader r(o);
    PersistedGeneratedImageReference ref;
    ref.localURL = r.optionalString(QStringLiteral("localURL"));
    ref.publicURL = r.optionalString(QStringLiteral("publicURL"));
    if (!r.ok())
        return std::nullopt;
    return ref;
}
