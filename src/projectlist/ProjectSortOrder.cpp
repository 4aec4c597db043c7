/*
 * Converts the project sort orders to text and back; fromRawValue searches through rawValue, so
 * both directions share one spelling.
 */
#include "ProjectSortOrder.h"

namespace ProjectSortOrder {

QList<Value> allCases()
{
    return {Activity, Name};
}

QString rawValue(Value order)
{
    return order == Name ? QStringLiteral("Name") : QStringLiteral("Activity");
}

std::optional<Value> fromRawValue(const QString &raw)
{
    for (Value order : allCases()) {
        if (rawValue(order) == raw)
            return order;
    }
    return std::nullopt;
}

} // namespace ProjectSortOrder
