#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// One stored reference image of a generation.
struct PersistedGeneratedImageReference {
    std::optional<QString> localURL{};  // absolute file URL of the local copy
    std::optional<QString> publicURL{}; // link of the uploaded copy

    // Absent fields are left out.
    QJsonObject toJsonObject() const;
    // Missing or null keys give absent; a value of another kind gives nullopt.
    static std::optional<PersistedGeneratedImageReference> fromJsonObject(const QJsonObject &o);

    bool operator==(const PersistedGeneratedImageReference &other) const = default;
};
