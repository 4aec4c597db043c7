/*
 * Maps the two looks to their stored spellings and back; matching is exact and case-sensitive,
 * other text giving no value.
 */
#include "AppearanceMode.h"

namespace AppearanceMode {

QString rawValue(Value mode)
{
    return mode == Light ? QStringLiteral("light-mode") : QStringLiteral("dark-mode");
}

std::optional<Value> fromRawValue(const QString &raw)
{
    if (raw == QLatin1String("light-mode"))
        return Light;
    if (raw == QLatin1String("dark-mode"))
        return Dark;
    return std::nullopt;
}

} // namespace AppearanceMode
