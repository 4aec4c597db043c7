/*
 * Reads and replaces the shared provider through sharedSlot<Slot>(); only shared() passes it a
 * factory, which makes a SystemMediaPermissionProvider.
 */
#include "MediaPermissionProvider.h"

#include "SystemMediaPermissionProvider.h"
#include "core/SharedSlot.h"

namespace {

using Slot = std::shared_ptr<MediaPermissionProvider>;

} // namespace

std::shared_ptr<MediaPermissionProvider> MediaPermissionProvider::shared()
{
    return sharedSlot<Slot>([] { return std::make_shared<SystemMediaPermissionProvider>(); });
}

void MediaPermissionProvider::setShared(std::shared_ptr<MediaPermissionProvider> provider)
{
    sharedSlot<Slot>() = std::move(provider);
}
