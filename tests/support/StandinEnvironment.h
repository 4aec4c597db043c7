#pragma once

#include "StandinConfigDatabase.h"
#include "StandinServer.h"
#include "StandinUpdateFeed.h"

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QUrl>
#include <optional>
#include <utility>

namespace TestSupport {

// Points the app's deployment addresses at a stand-in server while it lives, as the app reads
// them at run time; on leaving it puts back what was there before. Header only: the stand-in
// is linked by each test, not by the support library.
class StandinEnvironment {
public:
    enum Endpoint {
        ChatSocket = 0x1,
        ConfigDatabase = 0x2,
        Analytics = 0x4,
        Backend = 0x8,
        All = ChatSocket | ConfigDatabase | Analytics | Backend
    };

    explicit StandinEnvironment(const StandinServer &server, int endpoints = All)
    {
        if (endpoints & ChatSocket)
            set("LANTERNFOX_CHAT_WS_URL", server.webSocketBase().toString().toUtf8());
        if (endpoints & ConfigDatabase)
            set("LANTERNFOX_CONFIG_DB_URL", configDatabase(server).toString().toUtf8());
        if (endpoints & Analytics)
            set("LANTERNFOX_ANALYTICS_URL", server.httpBase().toString().toUtf8() + "/analytics");
        if (endpoints & Backend)
            set("LANTERNFOX_BACKEND_URL", server.httpBase().toString().toUtf8());
    }
    ~StandinEnvironment()
    {
        for (auto it = m_previous.crbegin(); it != m_previous.crend(); ++it) {
            if (it->second)
                qputenv(it->first, *it->second);
            else
                qunsetenv(it->first);
        }
    }
    StandinEnvironment(const StandinEnvironment &) = delete;
    StandinEnvironment &operator=(const StandinEnvironment &) = delete;

    // The stand-in's configuration database, as the app's client addresses it.
    static QUrl configDatabase(const StandinServer &server)
    {
        QUrl url = server.httpBase();
        url.setPath(StandinConfigDatabase::pathPrefix);
        return url;
    }

    // For a program started by a test: this process's environment with every deployment address
    // on the stand-in, and the headless platform. Nothing the program asks for reaches whatever
    // else listens on the built-in port (another session's stand-in offering an update, say).
    static QProcessEnvironment forProgram(const StandinServer &server)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString http = server.httpBase().toString();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LANTERNFOX_CHAT_WS_URL"), server.webSocketBase().toString());
        env.insert(QStringLiteral("LANTERNFOX_BACKEND_URL"), http);
        env.insert(QStringLiteral("LANTERNFOX_CONFIG_DB_URL"), configDatabase(server).toString());
        env.insert(QStringLiteral("LANTERNFOX_ANALYTICS_URL"), http + QStringLiteral("/analytics"));
        env.insert(QStringLiteral("LANTERNFOX_STORE_URL"), http + QStringLiteral("/store"));
        env.insert(QStringLiteral("LANTERNFOX_UPDATE_FEED_URL"),
                   http + StandinUpdateFeed::feedPath);
        env.insert(QStringLiteral("LANTERNFOX_VIDEO_HOST_URL"), http);
        return env;
    }

private:
    void set(const char *name, const QByteArray &value)
    {
        std::optional<QByteArray> previous;
        if (qEnvironmentVariableIsSet(name))
            previous = qgetenv(name);
        m_previous.append({name, previous});
        qputenv(name, value);
    }

    QList<std::pair<const char *, std::optional<QByteArray>>> m_previous;
};

} // namespace TestSupport
