#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// How a tooltip bubble is drawn and behaves: the app's dark bubble, which fades and goes
// away when its control is pressed, or the image screen's floating card in the window's card
// colour, which stands a small gap off its control, shows and hides at once and stays up
// through presses.
namespace InstantTooltipLook {
Q_NAMESPACE
QML_ELEMENT

enum Value {
    Dark,
    Floating
};
Q_ENUM_NS(Value)

} // namespace InstantTooltipLook
