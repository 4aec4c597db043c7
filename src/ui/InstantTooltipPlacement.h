#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The side of a control on which its tooltip bubble is drawn.
namespace InstantTooltipPlacement {
Q_NAMESPACE
QML_ELEMENT

enum Value {
    Top,
    Bottom
};
Q_ENUM_NS(Value)

} // namespace InstantTooltipPlacement
