#pragma once

class CryptoPrimitives;

// The system's crypto library is reached through a feature module (see FeatureModule): the
// program's start does not wait for it to load, the first request or update check does (and
// the TLS layer, which loads it too, usually has by then).
class CryptoModule {
public:
    // Null when the module cannot be loaded.
    static CryptoPrimitives *primitives();
};
