#pragma once

#include <QImage>
#include <QString>
#include <QUuid>
#include <optional>

// A file attached to a user turn. A changed attachment is replaced by a new value.
struct ChatAttachment {
    QUuid id = QUuid::createUuid();
    // Public address returned by the upload; empty while the upload runs. Only attachments
    // with an address are sent to the backend.
    QString publicURL{};
    // In-memory preview of an image file; null for other files and for stored attachments.
    // Copies share the image data.
    QImage localImage{};
    QString fileName{};
    std::optional<QString> mimeType{};
    // Location of the program's local copy, as text.
    std::optional<QString> localFileURL{};
    qint64 fileSize = 0;

    // MIME type first, then file name, then public address; a non-PDF MIME type does not
    // stop the later checks.
    bool isPDF() const;
};
