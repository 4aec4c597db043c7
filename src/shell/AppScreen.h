#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The screens of the main window. QML reaches the cases as AppScreen.NewChat and so on
// (enum values must start with a capital letter there); the raw values are the case names
// as the rest of the system spells them ("newChat", "search", ...).
namespace AppScreen {
Q_NAMESPACE
QML_ELEMENT

enum Value {
    NewChat,
    Search,
    Projects,
    Chats,
    DudavaControls,
    ImageGeneration,
    Artifacts,
    Settings
};
Q_ENUM_NS(Value)

QString rawValue(Value screen);
// The case whose raw value is exactly raw, or none.
std::optional<Value> fromRawValue(const QString &raw);

} // namespace AppScreen
