/*
 * Parses a JSON body into an envelope, all or nothing. decode() checks the top level and hands the
 * "data" object to decodeData(); both read optional keys through helpers that return false for a
 * value of the wrong kind. One false makes the whole answer nullopt, so callers never see a
 * half-filled envelope.
 */
#include "ModelsLabEnvelope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// Optional keys: missing or null is absent; any other kind than the expected fails the whole.
bool present(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

// An absent key returns true and leaves out untouched; the two helpers below follow the same rule.
bool optionalString(const QJsonObject &o, const char *key, std::optional<QString> *out)
{
    if (!present(o, key))
        return true;
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return false;
    *out = v.toString();
    return true;
}

bool optionalInteger(const QJsonObject &o, const char *key, std::optional<qint64> *out)
{
    if (!present(o, key))
        return true;
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // JSON numbers arrive as doubles, which hold integers exactly up to 2^53, about 9.007e15; the
    // limit stays below that, so the cast loses nothing. 12.0 passes, 12.5 fails.
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.0e15)
        return false;
    *out = qint64(d);
    return true;
}

bool optionalList(const QJsonObject &o, const char *key, std::optional<QStringList> *out)
{
    if (!present(o, key))
        return true;
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray())
        return false;
    // Filled aside, so out gets the complete list or nothing; a single null among the items fails
    // it.
    QStringList list;
    for (const QJsonValue &item : v.toArray()) {
        if (!item.isString())
            return false;
        list.append(item.toString());
    }
    *out = list;
    return true;
}

std::optional<ModelsLabData> decodeData(const QJsonObject &o)
{
    ModelsLabData data;
    // Required: a missing key reads as undefined, which is not a string.
    const QJsonValue status = o.value(QLatin1String("status"));
    if (!status.isString())
        return std::nullopt;
    data.status = status.toString();
    if (present(o, "generationTime")) {
        const QJsonValue v = o.value(QLatin1String("generationTime"));
        if (!v.isDouble())
            return std::nullopt;
        data.generationTime = v.toDouble();
    }
    if (!optionalInteger(o, "id", &data.id) || !optionalInteger(o, "eta", &data.eta) ||
        !optionalString(o, "message", &data.message) ||
        !optionalString(o, "fetch_result", &data.fetchResult) ||
        !optionalList(o, "output", &data.output) ||
        !optionalList(o, "proxy_links", &data.proxyLinks) ||
        !optionalList(o, "future_links", &data.futureLinks))
        return std::nullopt;
    return data;
}

} // namespace

std::optional<ModelsLabEnvelope> ModelsLabEnvelope::decode(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    ModelsLabEnvelope envelope;
    // Required and strictly boolean: 1 or "true" is refused.
    const QJsonValue success = o.value(QLatin1String("success"));
    if (!success.isBool())
        return std::nullopt;
    envelope.success = success.toBool();
    if (!optionalString(o, "message", &envelope.message))
        return std::nullopt;
    if (present(o, "data")) {
        const QJsonValue data = o.value(QLatin1String("data"));
        if (!data.isObject())
            return std::nullopt;
        // Missing or null data still decodes, with an empty field; malformed data fails the whole
        // answer.
        envelope.data = decodeData(data.toObject());
        if (!envelope.data)
            return std::nullopt;
    }
    return envelope;
}
