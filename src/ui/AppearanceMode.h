#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The light or dark look the user picks; stored as its raw value in the settings suite.
// QML reaches the cases as AppearanceMode.Light and AppearanceMode.Dark (enum values must
// start with a capital letter there); the raw values keep the stored spelling.
namespace AppearanceMode {
Q_NAMESPACE
QML_ELEMENT

enum Value {
    Light,
    Dark
};
Q_ENUM_NS(Value)

inline constexpr Value defaultValue = Dark;

// "light-mode" or "dark-mode".
QString rawValue(Value mode);
// The case whose raw value is exactly raw, or none.
std::optional<Value> fromRawValue(const QString &raw);

} // namespace AppearanceMode
