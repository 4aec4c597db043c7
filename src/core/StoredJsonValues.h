#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

// The default JSON encoding of stored records: dates as seconds since 1 January 2001 UTC
// (a JSON number), identifiers as canonical upper-case UUID text.
namespace StoredJsonValues {

double referenceSeconds(const QDateTime &date);
// nullopt for a value that is not a finite number in the range of dates.
std::optional<QDateTime> dateFromReferenceSeconds(const QJsonValue &value);

QString uuidText(const QUuid &id);
// Accepts exactly 8-4-4-4-12 hexadecimal digits joined by hyphens, in either letter case.
std::optional<QUuid> uuidFromText(const QString &text);

} // namespace StoredJsonValues
