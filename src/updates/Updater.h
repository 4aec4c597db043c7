#pragma once

#include <QString>

// The updater the update manager drives: it finds, downloads, verifies and installs updates
// and reports every step to its user driver.
class Updater {
public:
    virtual ~Updater() = default;

    // False with a reason when the updater cannot run; it is still asked to check later.
    virtual bool start(QString *error) = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    // Reports only a found update.
    virtual void checkForUpdatesInBackground() = 0;
    // Reports every outcome, starting with the user-initiated-check callback.
    virtual void checkForUpdates() = 0;
};
