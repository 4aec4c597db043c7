#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// How a tooltip bubble is drawn: the app's dark bubble, which fades, or the image screen's
// floating card in the window's card colour, which stands a small gap off its control and
// shows and hides at once.
namespace InstantTooltipLook {
Q_NAMESPACE
QML_ELEMENT

enum Value {
    Dark,
    Floating
};
Q_ENUM_NS(Value)

} // namespace InstantTooltipLook
