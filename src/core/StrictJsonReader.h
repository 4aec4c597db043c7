#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

// Reads the fields of one stored JSON object strictly: a missing required key, a null where
// null is not allowed, or a value of another kind marks the reader failed. Optional keys
// may be missing or null (both give nullopt). Unknown keys are ignored.
class StrictJsonReader {
public:
    explicit StrictJsonReader(const QJsonObject &object) : m_object(object) {}

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }

    QString string(const QString &key);
    std::optional<QString> optionalString(const QString &key);
    qint64 int64(const QString &key);
    std::optional<qint64> optionalInt64(const QString &key);
    std::optional<double> optionalDouble(const QString &key);
    QUuid uuid(const QString &key);
    QDateTime date(const QString &key);
    QJsonArray array(const QString &key);
    std::optional<QJsonArray> optionalArray(const QString &key);
    QJsonObject object(const QString &key);

    // A JSON number that is a whole number within 64 bits.
    static std::optional<qint64> wholeNumber(const QJsonValue &value);

private:
    // The value under key, or nullopt (and failed unless optional) when missing or null.
    std::optional<QJsonValue> present(const QString &key, bool optional);

    QJsonObject m_object;
    bool m_ok = true;
};
