#pragma once

#include "core/ChatAttachment.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// An attached file as a stored chat keeps it: no identifier, no preview.
struct StorableAttachment {
    QString publicURL{};
    QString fileName{};
    std::optional<QString> mimeType{};
    std::optional<QString> localFileURL{};
    qint64 fileSize = 0;

    static StorableAttachment from(const ChatAttachment &attachment);
    // A new identifier and no preview.
    ChatAttachment toChatAttachment() const;

    // "publicURL", "fileName", "fileSize"; "mimeType" and "localFileURL" only when present.
    QJsonObject toJsonObject() const;
    static std::optional<StorableAttachment> fromJsonObject(const QJsonObject &object);
};
