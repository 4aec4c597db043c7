#pragma once

#include "StandinChatBackend.h"
#include "StandinServer.h"

// A running stand-in that answers chats in bursts instead of paced streams, so tests do not wait.
struct BurstingStandin {
    StandinServer server;
    StandinChatBackend *chat = nullptr;

    BurstingStandin()
    {
        if (server.listen())
            chat = server.module<StandinChatBackend>();
        if (chat)
            chat->setChunkInterval(0);
    }

    QString address() const { return server.webSocketBase().toString() + "/prod/"; }

    int lastConnectionId() const
    {
        return chat->connections().isEmpty() ? 0 : chat->connections().last().id;
    }
};
