#include "AESEncryption.h"

#include <QByteArray>
#include <QStringEncoder>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace {

// Fixed by the backend protocol: 32 ASCII bytes of key, 16 of IV.
constexpr char key[] = "pzk5072----wuf-6419-nib--roj----";
constexpr char iv[] = "8361-qel--dav-47";
static_assert(sizeof(key) - 1 == 32 && sizeof(iv) - 1 == 16);

constexpr int blockSize = 16;
// EVP takes int lengths; long inputs go through in chunks.
constexpr qsizetype chunkSize = 1 << 20;

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};

} // namespace

const AESEncryption &AESEncryption::shared()
{
    static const AESEncryption instance;
    return instance;
}

std::optional<QString> AESEncryption::encrypt(const QString &text) const
{
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    const QByteArray plain = toUtf8(text);
    if (toUtf8.hasError())
        return std::nullopt;

    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr,
                                       reinterpret_cast<const unsigned char *>(key),
                                       reinterpret_cast<const unsigned char *>(iv)) != 1)
        return std::nullopt;

    QByteArray cipher(plain.size() + blockSize, '\0');
    auto *out = reinterpret_cast<unsigned char *>(cipher.data());
    const auto *in = reinterpret_cast<const unsigned char *>(plain.constData());
    qsizetype written = 0;
    for (qsizetype offset = 0; offset < plain.size(); offset += chunkSize) {
        const int length = int(std::min(chunkSize, plain.size() - offset));
        int produced = 0;
        if (EVP_EncryptUpdate(context.get(), out + written, &produced, in + offset, length) != 1)
            return std::nullopt;
        written += produced;
    }
    int produced = 0;
    if (EVP_EncryptFinal_ex(context.get(), out + written, &produced) != 1)
        return std::nullopt;
    written += produced;
    cipher.truncate(written);
    return QString::fromLatin1(cipher.toBase64());
}
