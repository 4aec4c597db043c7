#include "UsageSnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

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
