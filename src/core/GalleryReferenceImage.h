#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

// A reference image as kept with a finished generation. Identified by id only; the id is new
// on every construction and never stored.
struct GalleryReferenceImage {
    QUuid id = QUuid::createUuid();
    std::optional<QUrl> localURL{};
    std::optional<QString> publicURL{};
    QImage image{}; // not read from disk for stored items: views read localURL themselves
};
