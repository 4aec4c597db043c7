#pragma once

#include "StandinChatBackend.h"
#include "StandinEnvironment.h"
#include "StandinServer.h"
#include "StoredAppState.h"
#include "TestEnvironment.h"
#include "backend/AnalyticsManager.h"
#include "backend/RemoteConfigurationService.h"
#include "platform/ShareService.h"
#include "ui/ColorResource.h"

#include <memory>

namespace TestSupport {

// The chat screens' world: a stand-in that answers chats, the app's addresses pointed at it,
// and, per test, a fresh application state over an empty real store. Header only, like the
// stand-in environment: the stand-in is linked by each test.
class StandinChatApp : public StoredAppState {
public:
    // Once per test case; false when the stand-in could not listen.
    bool start(int endpoints)
    {
        m_server = std::make_unique<StandinServer>();
        if (!m_server->listen())
            return false;
        chat = m_server->module<StandinChatBackend>();
        chat->setChunkInterval(2);
        m_environment = std::make_unique<StandinEnvironment>(*m_server, endpoints);
        return true;
    }

    StandinServer &server() { return *m_server; }

    // Before each test: an empty store, the state and the services fresh, the stand-in's
    // script cleared.
    void begin()
    {
        failOnAnyWarning();
        RemoteConfigurationService::resetSharedForTesting();
        AnalyticsManager::resetForTesting();
        StoredAppState::begin();
        chat->reset();
        chat->setChunkInterval(2);
        ColorResource::instance()->resetForTesting();
    }

    // After each test, once the views over the state are gone.
    void end()
    {
        processPendingEvents();
        StoredAppState::end();
        ShareService::shared().setUrlOpener({});
        ColorResource::instance()->resetForTesting();
    }

    StandinChatBackend *chat = nullptr;

private:
    std::unique_ptr<StandinServer> m_server;
    std::unique_ptr<StandinEnvironment> m_environment;
};

} // namespace TestSupport
