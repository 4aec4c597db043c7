/*
 * Hands out the crypto entry from one module object, created on the first call and kept for later
 * ones.
 */
#include "CryptoModule.h"

#include "CryptoPrimitives.h"
#include "FeatureModule.h"

CryptoPrimitives *CryptoModule::primitives()
{
    static FeatureModule module("lanternfox-crypto", CryptoPrimitives::interfaceName);
    return module.entryAs<CryptoPrimitives>();
}
