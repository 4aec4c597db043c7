#pragma once

#include "shell/MainViewModel.h"
#include "store/ChatDataService.h"
#include "store/ProjectDataService.h"

#include <functional>
#include <memory>

namespace TestSupport {

// Where each test over the real store starts and ends: begin() empties the store and makes
// the application state afresh over it as the shared instance (what QML sees), with no chat
// pinned or archived; end(), once the views over the state are gone, leaves no shared state
// behind.
class StoredAppState {
public:
    StoredAppState() = default;
    ~StoredAppState() { end(); }
    StoredAppState(const StoredAppState &) = delete;
    StoredAppState &operator=(const StoredAppState &) = delete;

    void begin(MainViewModel::Services services = MainViewModel::Services::standard())
    {
        m_services = std::move(services);
        emptyStore();
        restart();
        main->chatLists()->setPinnedChatIDs({});
        main->chatLists()->setArchivedChatIDs({});
        main->chatLists()->saveChatFlags();
    }

    // The state made afresh over the same store and settings, as at a new launch; between
    // runs after the old state is gone (a store opened again, say).
    void restart(const std::function<void()> &between = {})
    {
        MainViewModel::setShared(nullptr);
        main.reset();
        if (between)
            between();
        main = std::make_unique<MainViewModel>(m_services);
        MainViewModel::setShared(main.get());
    }

    void end()
    {
        MainViewModel::setShared(nullptr);
        main.reset();
    }

    static void emptyStore()
    {
        ChatDataService::shared().deleteAllSessions();
        for (const Project &project : ProjectDataService::shared().loadAllProjects())
            ProjectDataService::shared().deleteProject(project.id, true);
    }

    std::unique_ptr<MainViewModel> main;

private:
    MainViewModel::Services m_services;
};

} // namespace TestSupport
