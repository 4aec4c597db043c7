/*
 * Converts an image record to compact JSON and back, with each reference handled by
 * PersistedGeneratedImageReference as a nested object. Reading stops at once on a bad reference,
 * while errors in the other fields collect in the StrictJsonReader and are tested at the end.
 * Optional fields are added to the object only when set, which matches the reader taking a missing
 * key as absent.
 */
#include "PersistedGeneratedImage.h"

#include "StoredJsonValues.h"
#include "StrictJsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

QByteArray PersistedGeneratedImage::toJson() const
{
    QJsonArray refs;
    for (const PersistedGeneratedImageReference &ref : references)
        refs.append(ref.toJsonObject());
    QJsonObject o{
        {QStringLiteral("id"), StoredJsonValues::uuidText(id)},
        {QStringLiteral("createdAt"), StoredJsonValues::referenceSeconds(createdAt)},
        {QStringLiteral("originalPrompt"), originalPrompt},
        {QStringLiteral("finalPrompt"), finalPrompt},
        {QStringLiteral("styleRawValue"), styleRawValue},
        {QStringLiteral("outputURL"), outputURL},
        {QStringLiteral("references"), refs},
    };
    if (generationID)
        o.insert(QStringLiteral("generationID"), *generationID);
    if (generationStatus)
        o.insert(QStringLiteral("generationStatus"), *generationStatus);
    // A NaN or infinite time is dropped, so it reads back as absent and not as 0.
    if (generationTime && std::isfinite(*generationTime))
        o.insert(QStringLiteral("generationTime"), *generationTime);
    if (fetchResultURL)
        o.insert(QStringLiteral("fetchResultURL"), *fetchResultURL);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<PersistedGeneratedImage> PersistedGeneratedImage::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    StrictJsonReader r(document.object());
    PersistedGeneratedImage image;
    image.id = r.uuid(QStringLiteral("id"));
    image.createdAt = r.date(QStringLiteral("createdAt"));
    image.originalPrompt = r.string(QStringLiteral("originalPrompt"));
    image.finalPrompt = r.string(QStringLiteral("finalPrompt"));
    image.styleRawValue = r.string(QStringLiteral("styleRawValue"));
    image.outputURL = r.string(QStringLiteral("outputURL"));
    // A missing or non-array value gives an empty list here, so the loop is skipped and the
    // failure shows only at the ok() test below.
    const QJsonArray refs = r.array(QStringLiteral("references"));
    for (const QJsonValue &value : refs) {
        if (!value.isObject())
            return std::nullopt;
        // One unreadable reference rejects the whole image instead of being skipped, so a loaded
        // list has as many entries as the stored one.
        const auto ref = PersistedGeneratedImageReference::fromJsonObject(value.toObject());
        if (!ref)
            return std::nullopt;
        image.references.append(*ref);
    }
    // Absent is fine for these four, but a wrong kind is not: a generationID of 12.5 fails the
    // whole record.
    image.generationID = r.optionalInt64(QStringLiteral("generationID"));
    image.generationStatus = r.optionalString(QStringLiteral("generationStatus"));
    image.generationTime = r.optionalDouble(QStringLiteral("generationTime"));
    image.fetchResultURL = r.optionalString(QStringLiteral("fetchResultURL"));
    if (!r.ok())
        return std::nullopt;
    return image;
}
