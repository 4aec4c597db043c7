#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The job as the generate and status endpoints describe it.
struct ModelsLabData {
    QString status;
    std::optional<qint64> id;
    std::optional<double> generationTime;
    std::optional<qint64> eta;
    std::optional<QString> message;
    std::optional<QString> fetchResult;
    std::optional<QStringList> output;
    std::optional<QStringList> proxyLinks;
    std::optional<QStringList> futureLinks;
};

// The answer of the generate and status endpoints. A missing required key or a value of the
// wrong kind makes the whole answer undecodable (nullopt); unknown keys are ignored.
struct ModelsLabEnvelope {
    bool success = false;
    std::optional<QString> message;
    std::optional<ModelsLabData> data;

    static std::optional<ModelsLabEnvelope> decode(const QByteArray &body);
};
