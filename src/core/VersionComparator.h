#pragma once

#include <QString>

// Orders version strings the way update feeds do: numeric components compared in order, a
// missing component counts as 0 ("2.1" equals "2.1.0"), "2.10" is newer than "2.9", and a
// component with a suffix ("2.1b1", "2.1-beta") is a pre-release, older than the plain release.
// Components are separated by anything that is neither a letter nor a digit, so blanks around
// a version do not count.
namespace VersionComparator {

// Negative when a is older than b, 0 when they are the same version, positive when newer.
int compare(const QString &a, const QString &b);

inline bool isOlder(const QString &a, const QString &b)
{
    return compare(a, b) < 0;
}

} // namespace VersionComparator
