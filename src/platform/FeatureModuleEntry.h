#pragma once

#include <QtGlobal>
#include <cstring>

// The one symbol a feature module exports (see FeatureModule): it answers the interface it was
// built for, by name and version, and nothing else.
#define LANTERNFOX_FEATURE_MODULE(interfaceName, object)                                           \
    extern "C" Q_DECL_EXPORT void *lanternfox_module_entry(const char *asked)                      \
    {                                                                                              \
        return asked && std::strcmp(asked, interfaceName) == 0 ? static_cast<void *>(&(object))    \
                                                               : nullptr;                          \
    }
