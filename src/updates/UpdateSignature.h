#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Ed25519 checks of downloaded update archives.
namespace UpdateSignature {

// The one public key updates may be signed with: the key this build was configured with
// (see setTrustedKeyText), or none, in which case updates are only shown, never installed.
struct TrustedKey {
    QByteArray key;  // 32 raw bytes; empty when there is none
    QString problem; // why there is none
};

// A public key given as the base64 of its 32 raw bytes, or as a PEM "PUBLIC KEY" (or the
// base64 of its DER form); nullopt (with the reason) for anything else.
std::optional<QByteArray> parsePublicKey(const QByteArray &text, QString *problem = nullptr);

// The program's entry hands over the key text its build was configured with (empty: none).
void setTrustedKeyText(const QByteArray &text);
TrustedKey trustedKey();

// Whether signature (64 bytes) is publicKey's signature of the file's whole content. A file
// that cannot be read, or one larger than maxBytes, fails.
bool verifyFile(const QString &path, const QByteArray &signature, const QByteArray &publicKey,
                qint64 maxBytes);

} // namespace UpdateSignature
