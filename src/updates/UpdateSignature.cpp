/*
 * Turns configured key text into a raw Ed25519 key and checks a file's detached signature against
 * a key. setTrustedKeyText runs its text through parsePublicKey and leaves either the key or the
 * reason for refusal in one mutex-guarded slot, which trustedKey copies out. verifyFile does not
 * read that slot: the caller passes the key in, and an empty one fails its length check.
 */
#include "UpdateSignature.h"

#include "platform/CryptoModule.h"
#include "platform/CryptoPrimitives.h"

#include <QFile>
#include <QMutex>

namespace UpdateSignature {

namespace {

// The DER prefix of an Ed25519 SubjectPublicKeyInfo; the raw key follows it.
const QByteArray spkiPrefix = QByteArray::fromHex("302a300506032b6570032100");

struct TrustedKeySlot {
    QMutex mutex;
    TrustedKey key{{}, QStringLiteral("this build was configured with no update key")};
};

TrustedKeySlot &trustedKeySlot()
{
    static TrustedKeySlot slot;
    return slot;
}

} // namespace

std::optional<QByteArray> parsePublicKey(const QByteArray &text, QString *problem)
{
    const auto refuse = [problem](const QString &why) -> std::optional<QByteArray> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    QByteArray body = text.trimmed();
    if (body.isEmpty())
        return refuse(QStringLiteral("no update key was configured"));
    if (body.startsWith("-----BEGIN")) {
        const QByteArray begin = "-----BEGIN PUBLIC KEY-----";
        const QByteArray end = "-----END PUBLIC KEY-----";
        // The begin marker has to open the trimmed text, so a PEM block of another type is refused
        // here and never reaches the base64 step.
        const qsizetype from = body.indexOf(begin);
        const qsizetype to = body.indexOf(end);
        if (from != 0 || to < 0)
            return refuse(QStringLiteral("the update key is not a PEM public key"));
        body = body.mid(begin.size(), to - begin.size());
    }
    // Line breaks become spaces and then vanish, since the strict decoding below would abort on
    // the wrapped lines of a PEM body.
    body = body.simplified().replace(' ', QByteArray());
    const auto decoded =
        QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return refuse(QStringLiteral("the update key is not base64"));
    const QByteArray raw = *decoded;
    if (raw.size() == 32)
        return raw;
    // The DER form is the 12 prefix bytes plus the 32 key bytes, 44 in all; the exact length rules
    // out trailing data.
    if (raw.size() == spkiPrefix.size() + 32 && raw.startsWith(spkiPrefix))
        return raw.mid(spkiPrefix.size());
    return refuse(QStringLiteral("the update key is not an Ed25519 public key"));
}

void setTrustedKeyText(const QByteArray &text)
{
    QString problem;
    const auto key = parsePublicKey(text, &problem);
    // Parsing is finished before the lock is taken, so the mutex covers just the assignment.
    TrustedKeySlot &slot = trustedKeySlot();
    QMutexLocker lock(&slot.mutex);
    slot.key = key ? TrustedKey{*key, {}} : TrustedKey{{}, problem};
}

TrustedKey trustedKey()
{
    TrustedKeySlot &slot = trustedKeySlot();
    QMutexLocker lock(&slot.mutex);
    // The copy is made while the lock is still held, so key and problem come from the same
    // assignment.
    return slot.key;
}

bool verifyFile(const QString &path, const QByteArray &signature, const QByteArray &publicKey,
                qint64 maxBytes)
{
    if (signature.size() != 64 || publicKey.size() != 32)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return false;
    // Ed25519 signs the message in one piece; the size was bounded above.
    const QByteArray message = file.readAll();
    // readAll reports an error only by returning less, so a short read is caught by its length.
    if (message.size() != file.size())
        return false;
    // Without the crypto library nothing is verified, so nothing is accepted.
    CryptoPrimitives *crypto = CryptoModule::primitives();
    return crypto && crypto->verifyEd25519(message, signature, publicKey);
}

} // namespace UpdateSignature
