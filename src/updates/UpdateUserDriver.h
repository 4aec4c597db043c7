#pragma once

#include "UpdateError.h"

#include <QString>
#include <functional>

// The updater's reply choices, numbered as the updater knows them.
enum class UpdateChoice {
    Skip = 0,
    Install = 1,
    Dismiss = 2
};

// How far an offered update has come before the user was asked.
enum class UpdateStage {
    NotDownloaded,
    Downloaded,
    Installing
};

struct UpdateItem {
    QString displayVersion; // shown to the user
    QString version;        // compared
    bool informationOnly = false;
};

// What an updater asks of the program while it checks, downloads and installs. Every call
// arrives on the main thread; a handler handed over may be kept and called later, once.
class UpdateUserDriver {
public:
    using Reply = std::function<void(UpdateChoice)>;
    using Handler = std::function<void()>;

    virtual ~UpdateUserDriver() = default;

    // Answered with (automatic checks, send system profile).
    virtual void showUpdatePermissionRequest(std::function<void(bool, bool)> reply) = 0;
    virtual void showUserInitiatedUpdateCheck(Handler cancellation) = 0;
    virtual void showUpdateFound(const UpdateItem &item, UpdateStage stage, Reply reply) = 0;
    virtual void showUpdateReleaseNotes() = 0;
    virtual void showUpdateReleaseNotesFailedToDownload(const UpdateError &error) = 0;
    virtual void showUpdateNotFound(const UpdateError &error, Handler acknowledgement) = 0;
    virtual void showUpdaterError(const UpdateError &error, Handler acknowledgement) = 0;
    virtual void showDownloadInitiated(Handler cancellation) = 0;
    virtual void showDownloadDidReceiveExpectedContentLength(quint64 length) = 0;
    virtual void showDownloadDidReceiveData(quint64 length) = 0;
    virtual void showDownloadDidStartExtractingUpdate() = 0;
    virtual void showExtractionReceivedProgress(double progress) = 0;
    virtual void showReadyToInstallAndRelaunch(Reply reply) = 0;
    virtual void showInstallingUpdate(bool applicationTerminated, Handler retryTerminating) = 0;
    virtual void showUpdateInstalledAndRelaunched(bool relaunched, Handler acknowledgement) = 0;
    virtual void dismissUpdateInstallation() = 0;
};
