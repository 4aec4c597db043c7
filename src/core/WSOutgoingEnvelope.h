#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The text frame around an encrypted request: {"action":"dudavaMessageNew","body":<Base64>}.
struct WSOutgoingEnvelope {
    static constexpr const char *messageAction = "dudavaMessageNew";

    QString action = QString::fromLatin1(messageAction);
    QString body{}; // AESEncryption of WSRequestPayload::toJson()

    QJsonObject toJsonObject() const;
    // Compact UTF-8 JSON, the frame's text.
    QByteArray toJson() const;
};
