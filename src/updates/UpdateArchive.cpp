#include "UpdateArchive.h"

#include "UpdateUnpacker.h"
#include "platform/FeatureModule.h"

namespace UpdateArchive {

bool isSafeEntryPath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    const auto parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

QString extract(const QString &archivePath, const QString &stagingFolder,
                const std::function<void(double)> &progress)
{
    // The archive library is a module of its own, loaded by the first update unpacked.
    static FeatureModule unpackerModule("lanternfox-archive", UpdateUnpacker::interfaceName);
    UpdateUnpacker *unpacker = unpackerModule.entryAs<UpdateUnpacker>();
    if (!unpacker)
        return QStringLiteral("cannot unpack updates here: %1").arg(unpackerModule.error());
    // A release needs links only to its own files beside or below them: a link target with a
    // ".." component could lead out through another link ("b -> ." then "x -> b/../..").
    return unpacker->extract(archivePath, stagingFolder, progress, &isSafeEntryPath,
                             {maxEntries, maxUnpackedBytes});
}

} // namespace UpdateArchive
