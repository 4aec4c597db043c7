#include "UsageSnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

// Beyond this a moment is no date Qt (or anyone) can mean: about 3 million years.
constexpr double maxAbsSeconds = 1e14;

const QString timestampKey = QStringLiteral("timestamp");
const QString sessionKey = QStringLiteral("sessionCount");
const QString weeklyKey = QStringLiteral("weeklyCount");

std::optional<qint64> integerValue(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.007199254740992e15)
        return std::nullopt;
    return qint64(d);
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A JSON number at the start of [at, end): -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
struct JsonNumber {
    qsizetype length = 0; // 0: none there
    // Whole milliseconds, read exactly, when the number has no exponent, at most three
    // decimals and fewer than 11 whole digits (the written form of any moment near now).
    std::optional<qint64> milliseconds;
};

JsonNumber readJsonNumber(const char *at, const char *end)
{
    const char *p = at;
    // Unsigned, so that a long run of digits wraps harmlessly: the value is used only when
    // there are few enough of them.
    quint64 value = 0;
    const auto digits = [&p, end, &value] {
        const char *from = p;
        for (unsigned digit; p < end && (digit = unsigned(*p - '0')) < 10u; ++p)
            value = value * 10 + digit;
        return p - from;
    };
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    qsizetype whole = 0;
    if (p < end && *p == '0') {
        ++p;
        whole = 1;
    } else if ((whole = digits()) == 0) {
        return {};
    }
    qsizetype decimals = 0;
    if (p < end && *p == '.') {
        ++p;
        const quint64 wholeValue = value;
        value = 0;
        if ((decimals = digits()) == 0)
            return {};
        if (decimals <= 3) {
            for (qsizetype i = decimals; i < 3; ++i)
                value *= 10;
            value += wholeValue * 1000;
        }
    } else {
        value *= 1000;
    }
    bool exponent = false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        exponent = true;
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (digits() == 0)
            return {};
    }
    JsonNumber number;
    number.length = p - at;
    // Below 1e13 ms the nearest double to the text, times 1000, rounds back to this value.
    if (!exponent && whole <= 10 && decimals <= 3)
        number.milliseconds = negative ? -qint64(value) : qint64(value);
    return number;
}

// A JSON array of numbers that are all moments; none for any other text, which the general
// parser then reads (or refuses) as before.
std::optional<QList<qint64>> readPlainNumberArray(const QByteArray &data)
{
    const char *p = data.constBegin();
    const char *const end = data.constEnd();
    const auto skipSpace = [&p, end] {
        while (p < end && isJsonSpace(*p))
            ++p;
    };
    skipSpace();
    if (p == end || *p != '[')
        return std::nullopt;
    ++p;
    std::vector<qint64> result; // appends inline, unlike QList's
    result.reserve(size_t(data.size() / 14));
    skipSpace();
    if (p < end && *p == ']') {
        ++p;
    } else {
        for (;;) {
            skipSpace();
            const JsonNumber number = readJsonNumber(p, end);
            if (number.length == 0)
                return std::nullopt;
            if (number.milliseconds) {
                result.push_back(*number.milliseconds + UsageStoredForm::referenceDateOffsetMSecs);
            } else {
                double seconds = 0;
                const std::from_chars_result read = std::from_chars(p, p + number.length, seconds);
                if (read.ec != std::errc() || read.ptr != p + number.length)
                    return std::nullopt;
                const std::optional<qint64> t = UsageStoredForm::fromReferenceSeconds(seconds);
                if (!t)
                    return std::nullopt;
                result.push_back(*t);
            }
            p += number.length;
            skipSpace();
            if (p < end && *p == ',') {
                ++p;
                continue;
            }
            if (p < end && *p == ']') {
                ++p;
                break;
            }
            return std::nullopt;
        }
    }
    skipSpace();
    if (p != end)
        return std::nullopt;
    return QList<qint64>(result.cbegin(), result.cend());
}

// Seconds since 2001 as the shortest decimal of whole milliseconds: the nearest double to
// this text is the quotient toReferenceSeconds() computes, so it reads back exactly. Written
// by hand because every recorded query rewrites up to 50,000 of them.
void appendReferenceSeconds(QByteArray &out, qint64 msecsSince1970)
{
    const qint64 value = msecsSince1970 - UsageStoredForm::referenceDateOffsetMSecs;
    const quint64 magnitude = value < 0 ? quint64(-value) : quint64(value);
    if (value < 0)
        out.append('-');
    out.append(QByteArray::number(magnitude / 1000));
    int fraction = int(magnitude % 1000);
    if (fraction == 0)
        return;
    char digits[4] = {char('0' + fraction / 100), char('0' + fraction / 10 % 10),
                      char('0' + fraction % 10), 0};
    int length = 3;
    while (digits[length - 1] == '0')
        --length;
    out.append('.');
    out.append(digits, length);
}

} // namespace

QString UsageSnapshot::id() const
{
    QString seconds =
        QString::number(double(timestampMSecs) / 1000.0, 'f', QLocale::FloatingPointShortest);
    if (!seconds.contains(QLatin1Char('.')))
        seconds += QStringLiteral(".0");
    return seconds + QLatin1Char('-') + QString::number(sessionCount) + QLatin1Char('-') +
           QString::number(weeklyCount);
}

namespace UsageStoredForm {

double toReferenceSeconds(qint64 msecsSince1970)
{
    return double(msecsSince1970 - referenceDateOffsetMSecs) / 1000.0;
}

std::optional<qint64> fromReferenceSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > maxAbsSeconds)
        return std::nullopt;
    return qint64(std::llround(seconds * 1000.0)) + referenceDateOffsetMSecs;
}

QByteArray encodeTimestamps(const QList<qint64> &msecs)
{
    QByteArray out;
    out.reserve(msecs.size() * 15 + 2);
    out.append('[');
    for (qsizetype i = 0; i < msecs.size(); ++i) {
        if (i > 0)
            out.append(',');
        appendReferenceSeconds(out, msecs[i]);
    }
    out.append(']');
    return out;
}

std::optional<QList<qint64>> decodeTimestamps(const QByteArray &data)
{
    // The list is read at every start, tens of thousands of numbers at 10,000 chats: the
    // form this program writes is read directly, anything else by the general parser.
    if (std::optional<QList<qint64>> read = readPlainNumberArray(data))
        return read;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray array = doc.array();
    QList<qint64> result;
    result.reserve(array.size());
    for (const QJsonValue &value : array) {
        if (!value.isDouble())
            return std::nullopt;
        const std::optional<qint64> t = fromReferenceSeconds(value.toDouble());
        if (!t)
            return std::nullopt;
        result.append(*t);
    }
    return result;
}

QByteArray encodeSnapshots(const QList<UsageSnapshot> &snapshots)
{
    QByteArray out;
    out.reserve(snapshots.size() * 64 + 2);
    out.append('[');
    for (qsizetype i = 0; i < snapshots.size(); ++i) {
        const UsageSnapshot &s = snapshots[i];
        out.append(i > 0 ? ",{\"timestamp\":" : "{\"timestamp\":");
        appendReferenceSeconds(out, s.timestampMSecs);
        out.append(",\"sessionCount\":");
        out.append(QByteArray::number(s.sessionCount));
        out.append(",\"weeklyCount\":");
        out.append(QByteArray::number(s.weeklyCount));
        out.append('}');
    }
    out.append(']');
    return out;
}

std::optional<QList<UsageSnapshot>> decodeSnapshots(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray array = doc.array();
    QList<UsageSnapshot> result;
    result.reserve(array.size());
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        const QJsonValue stamp = object.value(timestampKey);
        const std::optional<qint64> t =
            stamp.isDouble() ? fromReferenceSeconds(stamp.toDouble()) : std::nullopt;
        const std::optional<qint64> session = integerValue(object.value(sessionKey));
        const std::optional<qint64> weekly = integerValue(object.value(weeklyKey));
        if (!t || !session || !weekly)
            return std::nullopt;
        result.append(UsageSnapshot{*t, *session, *weekly});
    }
    return result;
}

} // namespace UsageStoredForm
