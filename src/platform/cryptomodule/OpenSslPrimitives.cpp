/*
 * Encrypts with AES-256 in CBC mode and checks Ed25519 signatures through OpenSSL's EVP interface.
 * Each call makes its own context, which a unique_ptr frees on every return path, so calls share
 * no cipher or digest state. A failed encryption gives no value, never partial output. In
 * verification, an OpenSSL error and a wrong signature both give false.
 */
#include "CryptoPrimitives.h"
#include "platform/FeatureModuleEntry.h"

#include <algorithm>
#include <memory>
#include <openssl/evp.h>

namespace {

constexpr int blockSize = 16;
// EVP takes int lengths; long inputs go through in chunks.
constexpr qsizetype chunkSize = 1 << 20;

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

class OpenSslPrimitives final : public CryptoPrimitives {
public:
    std::optional<QByteArray> encryptAes256Cbc(const QByteArray &plain, const QByteArray &key,
                                               const QByteArray &iv) override
    {
        // EVP takes the key and IV as bare pointers, so a shorter array would be read past its
        // end.
        if (key.size() != 32 || iv.size() != blockSize)
            return std::nullopt;
        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
            EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
        if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, bytes(key),
                                           bytes(iv)) != 1)
            return std::nullopt;

        // Padding adds 1 to 16 bytes, so one spare block is enough: 20 bytes of input become 32,
        // and 32 become 48.
        QByteArray cipher(plain.size() + blockSize, '\0');
        auto *out = reinterpret_cast<unsigned char *>(cipher.data());
        qsizetype written = 0;
        for (qsizetype offset = 0; offset < plain.size(); offset += chunkSize) {
            const int length = int(std::min(chunkSize, plain.size() - offset));
            int produced = 0;
            if (EVP_EncryptUpdate(context.get(), out + written, &produced, bytes(plain) + offset,
                                  length) != 1)
                return std::nullopt;
            // Input and output positions are counted separately, because EVP may hold back the
            // last block until more input or the final call.
            written += produced;
        }
        int produced = 0;
        // Writes the padded last block. Empty input skips the loop and gets its single 16-byte
        // block here.
        if (EVP_EncryptFinal_ex(context.get(), out + written, &produced) != 1)
            return std::nullopt;
        written += produced;
        // Drops the unused spare bytes: 20 bytes of input reserve 36 and keep 32.
        cipher.truncate(written);
        return cipher;
    }

    bool verifyEd25519(const QByteArray &message, const QByteArray &signature,
                       const QByteArray &publicKey) override
    {
        if (signature.size() != 64 || publicKey.size() != 32)
            return false;
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
            EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey),
                                        size_t(publicKey.size())),
            &EVP_PKEY_free);
        if (!key)
            return false;
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        &EVP_MD_CTX_free);
        // The digest argument is null because Ed25519 has its hash built in, and OpenSSL refuses a
        // separate one.
        if (!context ||
            EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
            return false;
        // Ed25519 signs the message in one piece.
        return EVP_DigestVerify(context.get(), bytes(signature), size_t(signature.size()),
                                bytes(message), size_t(message.size())) == 1;
    }
};

OpenSslPrimitives primitives;

} // namespace

LANTERNFOX_FEATURE_MODULE(CryptoPrimitives::interfaceName, primitives)
