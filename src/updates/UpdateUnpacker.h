#pragma once

#include <QString>
#include <functional>

// What the archive module does for the program (see UpdateArchive).
class UpdateUnpacker {
public:
    static constexpr const char *interfaceName = "UpdateUnpacker/1";
    using PathCheck = bool (*)(const QString &path);

    struct Limits {
        qint64 maxEntries = 0;
        qint64 maxUnpackedBytes = 0;
    };

    virtual ~UpdateUnpacker() = default;
    // As UpdateArchive::extract; isSafePath decides entry paths and link targets.
    virtual QString extract(const QString &archivePath, const QString &stagingFolder,
                            const std::function<void(double)> &progress, PathCheck isSafePath,
                            Limits limits) = 0;
};
