#pragma once

#include <QString>
#include <optional>

// Encrypts request bodies for the backend: AES-256-CBC with PKCS#7 padding under the
// protocol's fixed key and IV, returned as standard Base64. Holds no mutable state, so
// encrypt() may run on any thread at once.
class AESEncryption {
public:
    static const AESEncryption &shared();

    // Base64 of the cipher text of text's UTF-8 bytes; nullopt when the text is not valid
    // UTF-16 (a lone surrogate) or the cipher fails (its library included).
    std::optional<QString> encrypt(const QString &text) const;

    AESEncryption(const AESEncryption &) = delete;
    AESEncryption &operator=(const AESEncryption &) = delete;

private:
    AESEncryption() = default;
};
