#pragma once

#include "StandinConfigDatabase.h"
#include "StandinServer.h"

#include <QByteArray>
#include <QList>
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
