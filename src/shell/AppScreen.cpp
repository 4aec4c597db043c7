/*
 * Turns screen values into texts and back by their position in one array; an unknown text gives no
 * case, and a value outside the array makes at() throw.
 */
#include "AppScreen.h"

#include <array>

namespace AppScreen {

namespace {
// Must keep the order of the enum: ImageGeneration is 5 and reads entry 5, "imageGeneration".
constexpr std::array<const char *, 8> rawValues = {"newChat",   "search",         "projects",
                                                   "chats",     "dudavaControls", "imageGeneration",
                                                   "artifacts", "settings"};
} // namespace

QString rawValue(Value screen)
{
    return QString::fromLatin1(rawValues.at(static_cast<size_t>(screen)));
}

std::optional<Value> fromRawValue(const QString &raw)
{
    for (size_t i = 0; i < rawValues.size(); ++i) {
        if (raw == QLatin1String(rawValues[i]))
            return static_cast<Value>(i);
    }
    return std::nullopt;
}

} // namespace AppScreen
