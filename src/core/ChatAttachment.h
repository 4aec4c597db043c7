#pragma once

#include <QImage>
#include <QString>
#include <QUuid>
#include <QVariantMap>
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

    // The map the views read: id (without braces), publicURL, fileName, mimeType and
    // localFileURL (null when none), fileSize, isPDF, hasLocalImage, localImage (null when
    // none).
    QVariantMap toVariantMap() const;
    // The attachment back from such a map; absent members (undefined or null from QML) are
    // none.
    static ChatAttachment fromVariantMap(const QVariantMap &map);
};
