/*
 * Looks up each field through present(), checks its kind and records any failure in m_ok. A failed
 * read still returns an empty value, zero or nullopt, so callers can read many fields in a row and
 * then test ok() once before using them. No read sets the flag back to true, so one bad field
 * condemns the whole object.
 */
#include "StrictJsonReader.h"

#include "StoredJsonValues.h"

std::optional<QJsonValue> StrictJsonReader::present(const QString &key, bool optional)
{
    const auto it = m_object.constFind(key);
    // Only absence and null are judged here; the kind of the value is left to the calling method.
    if (it == m_object.constEnd() || it->isNull()) {
        if (!optional)
            m_ok = false;
        return std::nullopt;
    }
    return *it;
}

QString StrictJsonReader::string(const QString &key)
{
    const auto v = present(key, false);
    if (v && v->isString())
        return v->toString();
    // present() has already failed the reader for a missing key; this assignment is needed for a
    // value of another kind.
    m_ok = false;
    return {};
}

std::optional<QString> StrictJsonReader::optionalString(const QString &key)
{
    const auto v = present(key, true);
    // Returning before m_ok is touched keeps absence legal. A wrong kind also gives nullopt, so
    // only ok() tells the two apart.
    if (!v)
        return std::nullopt;
    if (!v->isString()) {
        m_ok = false;
        return std::nullopt;
    }
    return v->toString();
}

std::optional<qint64> StrictJsonReader::wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() falls back to its argument for fractions and out-of-range values.
    const qint64 a = value.toInteger(1);
    // 1.5 gives 1 and then 2, so it is refused; a genuine 1 gives 1 both times.
    const qint64 b = value.toInteger(2);
    if (a != b)
        return std::nullopt;
    return a;
}

qint64 StrictJsonReader::int64(const QString &key)
{
    const auto v = present(key, false);
    const auto n = v ? wholeNumber(*v) : std::nullopt;
    if (!n) {
        m_ok = false;
        return 0;
    }
    return *n;
}

std::optional<qint64> StrictJsonReader::optionalInt64(const QString &key)
{
    const auto v = present(key, true);
    if (!v)
        return std::nullopt;
    const auto n = wholeNumber(*v);
    if (!n)
        m_ok = false;
    return n;
}

std::optional<double> StrictJsonReader::optionalDouble(const QString &key)
{
    const auto v = present(key, true);
    if (!v)
        return std::nullopt;
    // Whole numbers pass too, since isDouble() holds for any JSON number.
    if (!v->isDouble()) {
        m_ok = false;
        return std::nullopt;
    }
    return v->toDouble();
}

QUuid StrictJsonReader::uuid(const QString &key)
{
    const auto v = present(key, false);
    const auto id =
        v && v->isString() ? StoredJsonValues::uuidFromText(v->toString()) : std::nullopt;
    if (!id) {
        m_ok = false;
        return {};
    }
    return *id;
}

QDateTime StrictJsonReader::date(const QString &key)
{
    const auto v = present(key, false);
    // No kind test is needed before the call, because dateFromReferenceSeconds() refuses anything
    // but a number itself.
    const auto d = v ? StoredJsonValues::dateFromReferenceSeconds(*v) : std::nullopt;
    if (!d) {
        m_ok = false;
        return {};
    }
    return *d;
}

QJsonArray StrictJsonReader::array(const QString &key)
{
    const auto v = present(key, false);
    if (v && v->isArray())
        return v->toArray();
    m_ok = false;
    return {};
}

std::optional<QJsonArray> StrictJsonReader::optionalArray(const QString &key)
{
    const auto v = present(key, true);
    if (!v)
        return std::nullopt;
    // An empty array is a value and is returned as such, distinct from the nullopt of an absent
    // key.
    if (!v->isArray()) {
        m_ok = false;
        return std::nullopt;
    }
    return v->toArray();
}

QJsonObject StrictJsonReader::object(const QString &key)
{
    const auto v = present(key, false);
    // Only the outer kind is tested; the members are for the caller to check.
    if (v && v->isObject())
        return v->toObject();
    m_ok = false;
    return {};
}
