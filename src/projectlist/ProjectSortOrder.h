#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The orders of the project grid. QML reaches them as ProjectSortOrder.Activity and
// ProjectSortOrder.Name; the raw values are "Activity" and "Name".
namespace ProjectSortOrder {
Q_NAMESPACE
QML_ELEMENT

enum Value {
    Activity, // newest project first
    Name      // A to Z, case-insensitive, in the user's locale
};
Q_ENUM_NS(Value)

// Every case, in declaration order.
QList<Value> allCases();
QString rawValue(Value order);
// The case whose raw value is exactly raw, or none.
std::optional<Value> fromRawValue(const QString &raw);

} // namespace ProjectSortOrder
