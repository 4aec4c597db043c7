#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// What the backend client hands to a run once a job has an output.
struct ImageGenerationResult {
    QUrl outputURL;
    std::optional<qint64> id;
    QString status;
    std::optional<double> generationTime;
    // The job's "fetch_result" when it finished at once; the polled URL after polling.
    std::optional<QString> fetchResultURL;
};
