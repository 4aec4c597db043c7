#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUuid>
#include <optional>

// The stored record of one artifact-tool run. Every key is required on reading.
struct PersistedArtifactHistoryItem {
    QUuid id{};
    QDateTime createdAt{};
    QString toolID{};
    QString toolTitle{};
    QString inputText{};
    QString instructionText{}; // may be empty
    QString outputText{};
    QMap<QString, QString> selectedOptions{}; // option key to chosen value; may be empty

    // The record as a compact JSON object ("id", "createdAt", "toolID", "toolTitle",
    // "inputText", "instructionText", "outputText", "selectedOptions").
    QByteArray toJson() const;
    // nullopt unless all eight keys hold values of their kind.
    static std::optional<PersistedArtifactHistoryItem> fromJson(const QByteArray &json);

    bool operator==(const PersistedArtifactHistoryItem &other) const = default;
};
