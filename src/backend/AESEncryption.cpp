/*
 * Converts text to UTF-8, encrypts those bytes through the platform's primitives and hands them
 * back as Base64. A failure in the conversion, the library lookup or the cipher ends in nullopt.
 */
#include "AESEncryption.h"

#include "platform/CryptoModule.h"
#include "platform/CryptoPrimitives.h"

#include <QByteArray>
#include <QStringEncoder>

namespace {

// Fixed by the backend protocol: 32 ASCII bytes of key, 16 of IV.
constexpr char key[] = "pzk5072----wuf-6419-nib--roj----";
constexpr char iv[] = "8361-qel--dav-47";
static_assert(sizeof(key) - 1 == 32 && sizeof(iv) - 1 == 16);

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

    CryptoPrimitives *crypto = CryptoModule::primitives();
    if (!crypto)
        return std::nullopt;
    // fromRawData wraps the static arrays without copying them. The minus one leaves out the
    // terminating zero, so 32 and 16 bytes are passed.
    const std::optional<QByteArray> cipher =
        crypto->encryptAes256Cbc(plain, QByteArray::fromRawData(key, sizeof(key) - 1),
                                 QByteArray::fromRawData(iv, sizeof(iv) - 1));
    if (!cipher)
        return std::nullopt;
    return QString::fromLatin1(cipher->toBase64());
}
