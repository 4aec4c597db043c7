#pragma once

#include "StandinAddress.h"

#include <QString>
#include <QUrl>

// Where the outside services live. Read from environment variables, then from
// "deployment.json" in the app's XDG config folder; what neither sets points at the local
// stand-in backend on 127.0.0.1, which `make run` starts.
//   LANTERNFOX_CHAT_WS_URL       chat WebSocket base (the client adds "/prod/")
//   LANTERNFOX_BACKEND_URL       HTTPS backend base (uploads, image generation)
//   LANTERNFOX_CONFIG_DB_URL     configuration database base
//   LANTERNFOX_ANALYTICS_URL     analytics intake base
//   LANTERNFOX_STORE_URL         the app store's web pages (share link, review page)
//   LANTERNFOX_UPDATE_FEED_URL   the update feed (https; http only on a loopback address)
//   LANTERNFOX_VIDEO_HOST_URL    the host of the how-to-use videos
struct DeploymentSettings {
    QUrl chatWebSocketBase;
    QUrl backendBase;
    QUrl configDatabaseBase;
    QUrl analyticsBase;
    QUrl storeBase;
    QUrl updateFeedUrl;
    QUrl videoHostBase;

    // The stand-in serves every endpoint, the chat socket included, on one port.
    static constexpr quint16 standinPort = standinDefaultPort;

    // Every address on the stand-in at standinPort (StandinAddress).
    static DeploymentSettings builtIn();
    // Reads the environment and the config file on every call; cheap enough for start-up.
    static DeploymentSettings current();
    // The same with an explicit file path, for tests.
    static DeploymentSettings load(const QString &configFilePath);
    static QString defaultConfigFilePath();

    // Whether requests with bodies may go to the address: wss and https anywhere, plain ws and
    // http only on this computer (the bodies are protected by a key the program carries).
    static bool isProtectedOrLoopback(const QUrl &url);
    static bool isLoopbackHost(const QString &host);
    // The first address that breaks that rule, with the name of its setting; empty name when
    // every address is fine. The program refuses to start with such an address.
    struct Refusal {
        QString setting; // the environment variable
        QUrl address;
    };
    Refusal firstUnprotectedAddress() const;

    // The address of a setting by its environment variable; null for a name it does not know.
    const QUrl *address(const char *setting) const;
    QUrl *address(const char *setting);

    // base + path, with exactly one slash between them.
    static QUrl join(const QUrl &base, const QString &path);
};
