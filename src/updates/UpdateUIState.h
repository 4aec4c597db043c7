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
    std::optional<quint64> expectedLength{};
    quint64 bytesReceived = 0;
    double progress = 0.0;
    QString message{};

    bool isIdle() const { return kind == Kind::Idle; }

    static UpdateUIState idle() { return {}; }
    static UpdateUIState of(Kind kind);
    static UpdateUIState updateFound(const QString &version, const QString &build,
                                     bool informationOnly, bool alreadyDownloaded);
    static UpdateUIState downloading(std::optional<quint64> expectedLength, quint64 received);
    static UpdateUIState extracting(double progress);
    static UpdateUIState error(const QString &message);

    // Same case with equal values; the fields of other cases do not count.
    bool operator==(const UpdateUIState &other) const;

    // The case name, with the values of a case that has them: `extracting(progress: 0.5)`.
    QString debugText() const;
};
