/*
 * Turns the category filter's values into raw keys and English labels, and finds a value again
 * from its key.
 */
#include "ArtifactCategory.h"

QString ArtifactCategory::rawValue(Value category)
{
    switch (category) {
    case All:
        return QStringLiteral("all");
    case Code:
        return QStringLiteral("code");
    case Data:
        return QStringLiteral("data");
    }
    // Reached only by a number cast to Value that matches no enumerator.
    return {};
}

// Searches through rawValue, so both directions share one set of keys; a new value must also join
// allCases to be found.
std::optional<ArtifactCategory::Value> ArtifactCategory::fromRawValue(const QString &raw)
{
    for (Value category : allCases)
        if (rawValue(category) == raw)
            return category;
    return std::nullopt;
}

QString ArtifactCategory::label(Value category)
{
    switch (category) {
    case All:
        return QStringLiteral("All");
    case Code:
        return QStringLiteral("Code");
    case Data:
        return QStringLiteral("Data");
    }
    return {};
}
