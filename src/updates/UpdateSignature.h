#pragma once

#include <QByteArray>
#include <QString>

// Ed25519 checks of downloaded update archives.
namespace UpdateSignature {

// The public key the releases are signed with (32 raw bytes).
QByteArray builtInPublicKey();

// Whether signature (64 bytes) is publicKey's signature of the file's whole content. A file
// that cannot be read fails.
bool verifyFile(const QString &path, const QByteArray &signature, const QByteArray &publicKey);

} // namespace UpdateSignature
