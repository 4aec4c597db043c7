#pragma once

#include "GalleryReferenceImage.h"
#include "ImageStyle.h"
#include "PersistedGeneratedImage.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

// One finished generation of the gallery. Identified by id, which is also the key of its
// stored record.
struct GalleryImage {
    QUuid id = QUuid::createUuid();
    QString prompt{};         // as sent: the trimmed prompt with the style text appended
    QString originalPrompt{}; // as the user wrote it, trimmed
    std::optional<ImageStyle::Value> style{};
    bool hasReferences = false;
    std::optional<QUrl> outputURL{};
    QList<GalleryReferenceImage> referenceImages{};
    QDateTime createdAt{};
    std::optional<qint64> generationID{};
    std::optional<QString> generationStatus{};
    std::optional<double> generationTime{};
    std::optional<QString> fetchResultURL{};

    // The stored form; the references' ids and images and hasReferences are not stored.
    PersistedGeneratedImage persistedRecord() const;
    // Reads no file: a reference's picture is read from its local copy where it is shown.
    static GalleryImage fromRecord(const PersistedGeneratedImage &record);
};
