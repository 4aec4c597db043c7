#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <optional>

// Reading the loosely typed configuration tree. A field accepts only the kind it asks for;
// anything else counts as missing, and the caller falls back to the field's default.
namespace RemoteValue {

// Only a JSON string; a number is never turned into text.
std::optional<QString> text(const QJsonValue &value);
// A boolean, or a number equal to 0 or 1.
std::optional<bool> boolean(const QJsonValue &value);
// A number that is a whole number within the signed 64-bit range.
std::optional<qint64> integer(const QJsonValue &value);
// A list whose every element is a string.
std::optional<QStringList> textList(const QJsonValue &value);

// Lenient integer: a whole number gives itself, another finite number its integer part
// (toward zero) when that fits in 64 bits, a text its decimal value ("+"/"-" then ASCII
// digits only); everything else gives 0.
qint64 intValue(const QJsonValue &value);

// The objects of a value used as a list: a list of objects in order, or an object's object
// members ordered by key in natural order (its other members skipped). A list holding
// anything but objects, like any other value, gives an empty list.
QList<QJsonObject> objectList(const QJsonValue &value);

// Natural order of two keys: letters compared without regard to case, runs of ASCII digits
// by their value ("ad2" before "ad10"). Our own rule rather than the locale's collation,
// which in the C locale falls back to plain code-point order.
int naturalCompare(const QString &a, const QString &b);

// An object's keys in natural order: case-insensitive, digit runs compared by value
// ("item2" before "item10"); keys equal under that order keep a fixed order.
QStringList naturallyOrderedKeys(const QJsonObject &object);

} // namespace RemoteValue
