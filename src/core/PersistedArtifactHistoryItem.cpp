/*
 * Turns one record into compact JSON and back. Writing formats the id and date through
 * StoredJsonValues; reading passes through one StrictJsonReader, whose failure flag gathers field
 * errors until a single check at the end. The keys are spelled out separately in each direction
 * and must stay identical in both, or stored records stop loading.
 */
#include "PersistedArtifactHistoryItem.h"

#include "StoredJsonValues.h"
#include "StrictJsonReader.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray PersistedArtifactHistoryItem::toJson() const
{
    QJsonObject options;
    for (auto it = selectedOptions.cbegin(); it != selectedOptions.cend(); ++it)
        options.insert(it.key(), it.value());
    const QJsonObject object{
        {QStringLiteral("id"), StoredJsonValues::uuidText(id)},
        {QStringLiteral("createdAt"), StoredJsonValues::referenceSeconds(createdAt)},
        {QStringLiteral("toolID"), toolID},
        {QStringLiteral("toolTitle"), toolTitle},
        {QStringLiteral("inputText"), inputText},
        {QStringLiteral("instructionText"), instructionText},
        {QStringLiteral("outputText"), outputText},
        {QStringLiteral("selectedOptions"), options},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<PersistedArtifactHistoryItem>
PersistedArtifactHistoryItem::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    StrictJsonReader r(document.object());
    PersistedArtifactHistoryItem item;
    item.id = r.uuid(QStringLiteral("id"));
    item.createdAt = r.date(QStringLiteral("createdAt"));
    item.toolID = r.string(QStringLiteral("toolID"));
    item.toolTitle = r.string(QStringLiteral("toolTitle"));
    item.inputText = r.string(QStringLiteral("inputText"));
    item.instructionText = r.string(QStringLiteral("instructionText"));
    item.outputText = r.string(QStringLiteral("outputText"));
    const QJsonObject options = r.object(QStringLiteral("selectedOptions"));
    for (auto it = options.constBegin(); it != options.constEnd(); ++it) {
        // The reader vouches only for selectedOptions being an object, so the kind of each member
        // is tested here; {"size": 1} rejects the whole record.
        if (!it->isString())
            return std::nullopt;
        item.selectedOptions.insert(it.key(), it->toString());
    }
    // A failed read leaves a default such as an empty string in item, so the item must not be
    // returned before this test.
    if (!r.ok())
        return std::nullopt;
    return item;
}
