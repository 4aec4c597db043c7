#include "UpdateSignature.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>

namespace UpdateSignature {

QByteArray builtInPublicKey()
{
    // The release key; its private half signs the archives the feed names. (The local
    // stand-in backend signs with the development half of this pair.)
    return QByteArray::fromBase64("pE4mzT+ap4OpE4VNdHhpecJHSwcemiP1uP++RWO/jxU=");
}

bool verifyFile(const QString &path, const QByteArray &signature, const QByteArray &publicKey)
{
    if (signature.size() != 64 || publicKey.size() != 32)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Ed25519 signs the message in one piece; archives are bounded by the download limit.
    const QByteArray message = file.readAll();
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(),
                            reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size())) == 1;
}

} // namespace UpdateSignature
