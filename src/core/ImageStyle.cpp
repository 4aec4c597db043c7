#include "ImageStyle.h"

#include <array>

namespace ImageStyle {

namespace {
constexpr std::array<const char *, 11> rawValues = {
    "anime",  "cyberpunk", "oilPainting", "pixelArt",  "realistic", "wood",
    "threeD", "fashion",   "product",     "editorial", "cartoon"};
} // namespace

QList<Value> allCases()
{
    QList<Value> cases;
    for (size_t i = 0; i < rawValues.size(); ++i)
        cases.append(static_cast<Value>(i));
    return cases;
}

QString rawValue(Value style)
{
    return QString::fromLatin1(rawValues.at(static_cast<size_t>(style)));
}

std::optional<Value> fromRawValue(const QString &raw)
{
    for (size_t i = 0; i < rawValues.size(); ++i) {
        if (raw == QLatin1String(rawValues[i]))
            return static_cast<Value>(i);
    }
    return std::nullopt;
}

} // namespace ImageStyle
