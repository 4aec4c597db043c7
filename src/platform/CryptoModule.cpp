#include "CryptoModule.h"

#include "CryptoPrimitives.h"
#include "FeatureModule.h"

namespace {

FeatureModule &module()
{
    static FeatureModule cryptoModule("lanternfox-crypto", CryptoPrimitives::interfaceName);
    return cryptoModule;
}

} // namespace

CryptoPrimitives *CryptoModule::primitives()
{
    return module().entryAs<CryptoPrimitives>();
}

QString CryptoModule::error()
{
    return module().error();
}
