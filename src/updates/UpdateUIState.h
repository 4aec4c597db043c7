#pragma once

#include <QString>
#include <optional>

// The states of the update dialog; the fields after kind belong to the state that names them.
struct UpdateUIState {
    enum class Kind {
        Idle,
        Checking,
        UpdateFound, // version, build, informationOnly, alreadyDownloaded
        Downloading, // expectedLength, bytesReceived
        Extracting,  // progress
        ReadyToInstall,
        Installing,
        NotFound,
        Error // message
    };

    Kind kind = Kind::Idle;
    QString version{};
    QString build{};
    bool informationOnly = false;
    bool alreadyDownloaded = false;
    std::optional<qint64> expectedLength{};
    qint64 bytesReceived = 0;
    double progress = 0.0;
    QString message{};

    bool isIdle() const { return kind == Kind::Idle; }
};
