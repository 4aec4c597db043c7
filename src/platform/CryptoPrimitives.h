#pragma once

#include <QByteArray>
#include <optional>

// What the crypto module does for the program (see CryptoModule): the cipher of the backend's
// requests and the check of an update's signature. Holds no state; safe from any thread.
class CryptoPrimitives {
public:
    static constexpr const char *interfaceName = "CryptoPrimitives/1";

    virtual ~CryptoPrimitives() = default;
    // AES-256-CBC with PKCS#7 padding under key (32 bytes) and iv (16 bytes); nullopt when the
    // cipher fails or a length is wrong.
    virtual std::optional<QByteArray>
    encryptAes256Cbc(const QByteArray &plain, const QByteArray &key, const QByteArray &iv) = 0;
    // Whether signature (64 bytes) is message's Ed25519 signature under publicKey (32 bytes).
    virtual bool verifyEd25519(const QByteArray &message, const QByteArray &signature,
                               const QByteArray &publicKey) = 0;
};
