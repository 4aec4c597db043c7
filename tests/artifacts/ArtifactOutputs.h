#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Ordinary tool answers with one long line.
namespace ArtifactsTest {

// A text of 10 KB in UTF-8 (3,414 characters, under the input's cap).
inline QString tenKilobytesOfText()
{
    return QString(3413, QChar(0x20AC)) + QLatin1Char('!');
}

// Its Base64: one line of 13,656 characters.
inline QString base64Of10KB()
{
    return QString::fromLatin1(tenKilobytesOfText().toUtf8().toBase64());
}

// "CSV to JSON" minified: an array of `rows` objects on one line.
inline QString minifiedCsvJson(int rows)
{
    QJsonArray array;
    for (int i = 1; i <= rows; ++i)
        array.append(QJsonObject{{"id", i},
                                 {"name", QStringLiteral("Customer %1").arg(i)},
                                 {"email", QStringLiteral("customer%1@example.com").arg(i)},
                                 {"city", "Springfield"},
                                 {"country", "US"},
                                 {"active", i % 2 == 0}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace ArtifactsTest
