/*
 * Encodes dates and identifiers for stored JSON and decodes them again, giving nullopt for input
 * outside the accepted form.
 */
#include "StoredJsonValues.h"

#include <cmath>

namespace {
constexpr qint64 referenceDateMSecs = Q_INT64_C(978307200000);
// Far beyond any date the program meets, and well inside what QDateTime holds.
constexpr double maxSeconds = 1.0e11;
} // namespace

namespace StoredJsonValues {

double referenceSeconds(const QDateTime &date)
{
    // Milliseconds survive as the fraction: 978307201500 since the Unix epoch becomes 1.5. Earlier
    // dates than the reference come out negative.
    return double(date.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0;
}

std::optional<QDateTime> dateFromReferenceSeconds(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble();
    // The limit keeps the product below within 1e14, which llround() and the addition can hold.
    if (!std::isfinite(seconds) || std::fabs(seconds) > maxSeconds)
        return std::nullopt;
    // Rounding matters because 1.005 * 1000.0 lands just under 1005, and truncation would lose a
    // millisecond.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)) +
                                          referenceDateMSecs);
}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString &text)
{
    // The shape is tested by hand because QUuid::fromString() also accepts text in braces.
    if (text.size() != 36)
        return std::nullopt;
    for (int i = 0; i < 36; ++i) {
        const QChar c = text.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return std::nullopt;
        } else if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                     (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                     (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

} // namespace StoredJsonValues
