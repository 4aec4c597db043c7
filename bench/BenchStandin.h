#pragma once

#include "StandinChatBackend.h"
#include "StandinConfigDatabase.h"
#include "StandinServer.h"
#include "StandinUpdateFeed.h"

#include <QObject>
#include <QThread>
#include <functional>

// The in-process stand-in backend on a free port, on a thread of its own, so that the main
// thread's figures are the client's alone. Calls into it are made on its thread.
struct BenchStandin {
    QThread thread;
    QObject context;
    StandinServer *server = nullptr;
    StandinChatBackend *chat = nullptr;

    bool start()
    {
        thread.start();
        context.moveToThread(&thread);
        bool listening = false;
        run([&] {
            server = new StandinServer;
            listening = server->listen();
            chat = server->module<StandinChatBackend>();
        });
        return listening;
    }
    // The stand-in's configuration database (adverts, models), as the app's client addresses it.
    QUrl configDatabase() const
    {
        QUrl url = server->httpBase();
        url.setPath(StandinConfigDatabase::pathPrefix);
        return url;
    }
    // Every deployment address not set already points at the stand-in; the configuration at a
    // database it does not serve, so that a benchmark runs on the built-in configuration unless
    // it asks for the stand-in's.
    void aimDeployment() const
    {
        const QByteArray http = server->httpBase().toString().toUtf8();
        const std::pair<const char *, QByteArray> addresses[] = {
            {"LANTERNFOX_CHAT_WS_URL", server->webSocketBase().toString().toUtf8()},
            {"LANTERNFOX_BACKEND_URL", http},
            {"LANTERNFOX_CONFIG_DB_URL", http + "/no-configdb"},
            {"LANTERNFOX_ANALYTICS_URL", http + "/analytics"},
            {"LANTERNFOX_STORE_URL", http + "/store"},
            {"LANTERNFOX_UPDATE_FEED_URL", http + StandinUpdateFeed::feedPath.toUtf8()},
            {"LANTERNFOX_VIDEO_HOST_URL", http},
        };
        for (const auto &[name, address] : addresses)
            if (!qEnvironmentVariableIsSet(name))
                qputenv(name, address);
    }
    void run(const std::function<void()> &call)
    {
        QMetaObject::invokeMethod(&context, call, Qt::BlockingQueuedConnection);
    }
    int openConnections()
    {
        int n = 0;
        run([&] { n = chat->openConnectionCount(); });
        return n;
    }
    ~BenchStandin()
    {
        if (thread.isRunning()) {
            run([&] { delete server; });
            thread.quit();
            thread.wait();
        }
    }
};
