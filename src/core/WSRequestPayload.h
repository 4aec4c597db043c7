#pragma once

#include "WSRequestMessage.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The request body before encryption. All six members are always written. toJson() is the
// one serializer: the connection encrypts exactly these bytes and size limits measure them.
struct WSRequestPayload {
    // The fixed client token every request carries.
    static constexpr const char *clientToken = "Rk3bTq8LmZ2dPw7vHs5NcYj4Ga1UeXo9Kf6Ei0Ml+Bn=";

    QList<WSRequestMessage> messages{}; // oldest first
    QString model{};
    bool web_search = false;
    QString user_id{};
    QString device_name{};
    QString encoded_string = QString::fromLatin1(clientToken);

    // A payload with the token set; the socket service names this computer when it sends it.
    static WSRequestPayload make(const QList<WSRequestMessage> &messages, const QString &model,
                                 bool webSearch, const QString &userID);

    QJsonObject toJsonObject() const;
    // Compact UTF-8 JSON.
    QByteArray toJson() const;
};
