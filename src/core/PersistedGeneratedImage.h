#pragma once

#include "PersistedGeneratedImageReference.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// The stored record of one image generation.
struct PersistedGeneratedImage {
    QUuid id{};
    QDateTime createdAt{};
    QString originalPrompt{}; // as entered, trimmed
    QString finalPrompt{};    // as sent, with the style's wording
    QString styleRawValue{};  // empty when no style was chosen
    QString outputURL{};      // empty when there is none
    QList<PersistedGeneratedImageReference> references{};
    std::optional<qint64> generationID{};
    std::optional<QString> generationStatus{};
    std::optional<double> generationTime{};
    std::optional<QString> fetchResultURL{};

    // Compact JSON; absent optionals are left out, and so is a generationTime that is not
    // a finite number (JSON has no such number), so a record always has its JSON.
    QByteArray toJson() const;
    // Required keys must hold values of their kind; optional keys may be missing or null
    // but not of another kind.
    static std::optional<PersistedGeneratedImage> fromJson(const QByteArray &json);

    bool operator==(const PersistedGeneratedImage &other) const = default;
};
