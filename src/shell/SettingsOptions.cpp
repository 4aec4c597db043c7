/*
 * Converts settings pages to and from their text by using the enum value as an index into one
 * array, so the array must keep the enum's order and length.
 */
#include "SettingsOptions.h"

#include <array>

namespace SettingsOptions {

namespace {
constexpr std::array<const char *, 5> rawValues = {"Personalization", "Archived", "Data Control",
                                                   "Usage History", "Miscellaneous"};
} // namespace

QString rawValue(Value page)
{
    // A value outside the enum makes at() throw std::out_of_range.
    return QString::fromLatin1(rawValues.at(static_cast<size_t>(page)));
}

std::optional<Value> fromRawValue(const QString &raw)
{
    for (size_t i = 0; i < rawValues.size(); ++i) {
        if (raw == QLatin1String(rawValues[i]))
            return static_cast<Value>(i);
    }
    return std::nullopt;
}

} // namespace SettingsOptions
