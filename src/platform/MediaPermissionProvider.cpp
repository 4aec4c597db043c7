#include "MediaPermissionProvider.h"

#include "SystemMediaPermissionProvider.h"

namespace {

std::shared_ptr<MediaPermissionProvider> &sharedSlot()
{
    static std::shared_ptr<MediaPermissionProvider> provider;
    return provider;
}

} // namespace

std::shared_ptr<MediaPermissionProvider> MediaPermissionProvider::shared()
{
    std::shared_ptr<MediaPermissionProvider> &slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<SystemMediaPermissionProvider>();
    return slot;
}

void MediaPermissionProvider::setShared(std::shared_ptr<MediaPermissionProvider> provider)
{
    sharedSlot() = std::move(provider);
}
