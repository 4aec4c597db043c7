#pragma once

// While alive, no feature module can be found (an empty folder is the only place looked in),
// as on an install that lost them, or only the named ones; the default folders come back after.
#include "platform/FeatureModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

namespace TestSupport {

class MissingFeatureModules {
public:
    // hidden: the modules that are missing ("lanternfox-archive"); none named, all of them.
    explicit MissingFeatureModules(const QStringList &hidden = {})
    {
        // The others stay, through links in the one folder looked in.
        if (!hidden.isEmpty()) {
            for (const QString &folder : FeatureModule::searchFolders()) {
                const QFileInfoList files =
                    QDir(folder).entryInfoList({QStringLiteral("liblanternfox-*.so")}, QDir::Files);
                for (const QFileInfo &file : files) {
                    const QString link = m_folder.filePath(file.fileName());
                    if (!hidden.contains(file.completeBaseName().mid(3)) &&
                        !QFileInfo::exists(link))
                        QFile::link(file.absoluteFilePath(), link);
                }
            }
        }
        FeatureModule::setSearchFolders({m_folder.path()});
    }
    ~MissingFeatureModules() { FeatureModule::setSearchFolders({}); }
    MissingFeatureModules(const MissingFeatureModules &) = delete;
    MissingFeatureModules &operator=(const MissingFeatureModules &) = delete;

private:
    QTemporaryDir m_folder;
};

} // namespace TestSupport
