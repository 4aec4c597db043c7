#pragma once

#include <QString>
#include <functional>

// Unpacks a downloaded update (.tar.gz) into a staging folder. Entries are hostile: an
// absolute path, a ".." component, a hard link, or a symbolic link with an absolute target or
// a ".." component fails the whole extraction before anything of it is written; set-user,
// set-group and sticky bits are dropped. Runs on any thread.
namespace UpdateArchive {

inline constexpr qint64 maxEntries = 100000;
inline constexpr qint64 maxUnpackedBytes = qint64(4) * 1024 * 1024 * 1024;

// progress receives the fraction of the archive read so far. Returns an empty text on
// success, else what went wrong.
QString extract(const QString &archivePath, const QString &stagingFolder,
                const std::function<void(double)> &progress);

// Whether a relative entry path stays inside its folder (no absolute path, no "..").
bool isSafeEntryPath(const QString &path);

} // namespace UpdateArchive
