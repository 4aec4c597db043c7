/*
 * Converts loosely typed JSON values to C++ types: the strict readers give nullopt for a wrong
 * kind, while intValue falls back to 0 and objectList to an empty list. exactInteger serves both
 * integer and intValue. When an object stands in for a list, naturallyOrderedKeys supplies the
 * order by sorting with naturalCompare.
 */
#include "RemoteValue.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace RemoteValue {

namespace {

// 2^63 is exactly representable as a double; every double below it in magnitude fits.
constexpr double twoToThe63 = 9223372036854775808.0;

std::optional<qint64> exactInteger(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    // toInteger() answers its fallback unless the number is a whole number that fits;
    // two different fallbacks tell the two cases apart.
    const qint64 a = value.toInteger(0);
    // For 2.5 the calls give 0 and 1, which differ. A genuine 0 gives 0 both times, so a value
    // equal to one fallback is still accepted.
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

} // namespace

std::optional<QString> text(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> boolean(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (d == 0.0)
            return false;
        if (d == 1.0)
            return true;
    }
    return std::nullopt;
}

std::optional<qint64> integer(const QJsonValue &value)
{
    return exactInteger(value);
}

std::optional<QStringList> textList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    for (const QJsonValue &element : value.toArray()) {
        // One wrong element voids the whole list; an empty array, though, gives an empty list and
        // not nullopt.
        if (!element.isString())
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

qint64 intValue(const QJsonValue &value)
{
    if (value.isDouble()) {
        if (const auto whole = exactInteger(value))
            return *whole;
        const double truncated = std::trunc(value.toDouble());
        // The bounds differ because -2^63 fits in qint64 and 2^63 does not. Casting a double
        // outside the range is undefined behavior, so this must come before the cast.
        if (!std::isfinite(truncated) || truncated >= twoToThe63 || truncated < -twoToThe63)
            return 0;
        return static_cast<qint64>(truncated);
    }
    if (value.isString()) {
        // toLongLong() tolerates surrounding spaces, but the pattern does not, so " 12" gives 0.
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        const QString s = value.toString();
        if (!decimal.match(s).hasMatch())
            return 0;
        bool ok = false;
        const qint64 parsed = s.toLongLong(&ok, 10);
        // The pattern sets no limit on length, so a text of thirty nines gets this far, overflows
        // and gives 0.
        return ok ? parsed : 0;
    }
    return 0;
}

int naturalCompare(const QString &a, const QString &b)
{
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype ie = i;
            qsizetype je = j;
            while (ie < a.size() && isDigit(a[ie]))
                ++ie;
            while (je < b.size() && isDigit(b[je]))
                ++je;
            // Compare by value: drop leading zeros, then the longer run is larger.
            QStringView x = QStringView(a).mid(i, ie - i);
            QStringView y = QStringView(b).mid(j, je - j);
            // The last digit is kept, so "000" becomes "0" and equals a plain "0".
            while (x.size() > 1 && x.front() == QLatin1Char('0'))
                x = x.mid(1);
            while (y.size() > 1 && y.front() == QLatin1Char('0'))
                y = y.mid(1);
            // For "ad2" and "ad10" the runs are 2 and 10, and length 1 against 2 decides. No
            // number is ever parsed, so long runs cannot overflow.
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0)
                return c < 0 ? -1 : 1;
            // Runs of equal value may differ in length, as "07" and "7" do, so each index jumps to
            // the end of its own run.
            i = ie;
            j = je;
            continue;
        }
        const char32_t x = QChar::toCaseFolded(a[i].unicode());
        const char32_t y = QChar::toCaseFolded(b[j].unicode());
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // All compared parts were equal, so the key with text left over sorts later: "ad" before
    // "ad1".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

QStringList naturallyOrderedKeys(const QJsonObject &object)
{
    QStringList keys = object.keys(); // in code-point order: the tie-break
    // "ad1" and "ad01" compare equal, and only a stable sort is sure to leave them in their
    // incoming order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const QString &a, const QString &b) { return naturalCompare(a, b) < 0; });
    return keys;
}

QList<QJsonObject> objectList(const QJsonValue &value)
{
    QList<QJsonObject> result;
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray()) {
            if (!element.isObject())
                return {};
            result.append(element.toObject());
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (const QString &key : naturallyOrderedKeys(object)) {
            const QJsonValue member = object.value(key);
            if (member.isObject())
                result.append(member.toObject());
        }
    }
    return result;
}

} // namespace RemoteValue
