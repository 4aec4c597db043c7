#pragma once

// While alive, no feature module can be found (an empty folder is the only place looked in),
// as on an install that lost them; the default folders come back after.
#include "platform/FeatureModule.h"

#include <QTemporaryDir>

namespace TestSupport {

class MissingFeatureModules {
public:
    MissingFeatureModules() { FeatureModule::setSearchFolders({m_empty.path()}); }
    ~MissingFeatureModules() { FeatureModule::setSearchFolders({}); }
    MissingFeatureModules(const MissingFeatureModules &) = delete;
    MissingFeatureModules &operator=(const MissingFeatureModules &) = delete;

private:
    QTemporaryDir m_empty;
};

} // namespace TestSupport
