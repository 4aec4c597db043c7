#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The pages of the settings screen, in their order. QML reaches the cases as
// SettingsOptions.Personalization and so on; the raw values are the page titles in English.
namespace SettingsOptions {
Q_NAMESPACE
QML_ELEMENT

enum Value {
    Personalization,
    Archived,
    DataControl,
    UsageHistory,
    Miscellaneous
};
Q_ENUM_NS(Value)

// "Personalization", "Archived", "Data Control", "Usage History", "Miscellaneous".
QString rawValue(Value page);
std::optional<Value> fromRawValue(const QString &raw);

} // namespace SettingsOptions
