#pragma once

#include "updates/Updater.h"

#include <QString>

namespace TestSupport {

// An updater that does nothing by itself and counts what it is asked; the test fires the
// driver's callbacks.
class ScriptedUpdater : public Updater {
public:
    bool startSucceeds = true;

    bool start(QString *) override
    {
        ++starts;
        return startSucceeds;
    }
    void setAutomaticallyChecksForUpdates(bool on) override { automaticChecks = on; }
    void setAutomaticallyDownloadsUpdates(bool on) override { automaticDownloads = on; }
    void checkForUpdatesInBackground() override { ++backgroundChecks; }
    void checkForUpdates() override { ++userChecks; }

    int starts = 0;
    int backgroundChecks = 0;
    int userChecks = 0;
    bool automaticChecks = false;
    bool automaticDownloads = true;
};

} // namespace TestSupport
