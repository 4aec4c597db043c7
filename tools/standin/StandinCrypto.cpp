/*
 * Runs AES-256-CBC in both directions through one OpenSSL routine, with Base64 around it. A failed
 * decryption comes back as nullopt, a failed encryption as an empty array.
 */
#include "StandinCrypto.h"

#include <openssl/evp.h>

#include <memory>

namespace {

const unsigned char kKey[] = "pzk5072----wuf-6419-nib--roj----";
const unsigned char kIv[] = "8361-qel--dav-47";

std::optional<QByteArray> run(const QByteArray &input, bool encrypt)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    if (!ctx ||
        EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, kKey, kIv, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Padding adds at most one 16-byte block, so this is room enough: 5 input bytes encrypt to 16,
    // and 16 to 32.
    QByteArray out(input.size() + 32, '\0');
    int written = 0;
    int finalLen = 0;
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                         reinterpret_cast<const unsigned char *>(input.constData()),
                         int(input.size())) != 1)
        return std::nullopt;
    // Writes the last block behind the bytes already produced. When decrypting, bad padding or a
    // partial block is detected here.
    if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + written,
                           &finalLen) != 1)
        return std::nullopt;
    out.resize(written + finalLen);
    return out;
}

} // namespace

namespace StandinCrypto {

std::optional<QByteArray> decryptBase64(const QByteArray &base64)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    // Characters outside the Base64 alphabet make the decoding fail instead of being skipped.
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return run(decoded.decoded, false);
}

QByteArray encryptToBase64(const QByteArray &plain)
{
    return run(plain, true).value_or(QByteArray()).toBase64();
}

} // namespace StandinCrypto
