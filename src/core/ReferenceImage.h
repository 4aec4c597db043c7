#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <QUuid>

// A reference image attached to the image form, ready to be uploaded with the next run.
// Identified by id only.
struct ReferenceImage {
    QUuid id = QUuid::createUuid();
    QUrl fileURL{}; // the copy inside the local image store
    QString fileName{};
    QString mimeType{};
    qint64 fileSize = 0;
    QImage image{}; // decoded, for previews
};
