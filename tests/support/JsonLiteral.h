#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QtGlobal>

namespace TestSupport {

// A JSON value written with single quotes, so that a test can write it inline:
// json("{'a':1}"). Bad JSON stops the test binary.
inline QJsonValue json(const char *text)
{
    const QByteArray body = '[' + QByteArray(text).replace('\'', '"') + ']';
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", text);
    return doc.array().first();
}

} // namespace TestSupport
