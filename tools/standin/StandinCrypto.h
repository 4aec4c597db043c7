#pragma once

#include <QByteArray>
#include <optional>

// The stand-in's own AES-256-CBC/PKCS#7 code with the protocol's fixed key and vector,
// written apart from the client's so a fault on one side shows on the other.
namespace StandinCrypto {

std::optional<QByteArray> decryptBase64(const QByteArray &base64);
QByteArray encryptToBase64(const QByteArray &plain);

} // namespace StandinCrypto
