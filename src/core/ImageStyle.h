#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The eleven image styles, in their order. QML reaches the cases as ImageStyle.Anime and so
// on; the raw values are the case names ("anime", "oilPainting", "threeD", ...).
namespace ImageStyle {
Q_NAMESPACE
QML_ELEMENT

enum Value {
    Anime,
    Cyberpunk,
    OilPainting,
    PixelArt,
    Realistic,
    Wood,
    ThreeD,
    Fashion,
    Product,
    Editorial,
    Cartoon
};
Q_ENUM_NS(Value)

QList<Value> allCases();
QString rawValue(Value style);
// None for any text that is not one of the eleven raw values, the empty text included.
std::optional<Value> fromRawValue(const QString &raw);
// Plain English texts: the prompt sent to the backend carries them as they stand.
QString title(Value style);
QString description(Value style);
// The six the form offers, in their order; the other five come back only through a stored item.
QList<Value> selectableStyles();

} // namespace ImageStyle
