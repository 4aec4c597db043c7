/*
 * Publishes an RSS update feed and the release archives it links to, each signed with an Ed25519
 * key. install() loads the development key, adds the current version and, on request, a newer one
 * packed with tar. The feed is built and signed anew for every request, so changes to the key, the
 * releases or the fault show up in the next answer. Feed faults alter the XML or the signature,
 * while body faults alter how an archive is sent; a slow body waits in m_slow until
 * releaseSlowBodies().
 */
#include "StandinUpdateFeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <memory>
#include <openssl/evp.h>

STANDIN_MODULE(StandinUpdateFeed);

namespace {

const QString archivePrefix = QStringLiteral("/updates/");

// The development key pair. Only a build configured with
// LANTERNFOX_TRUST_DEVELOPMENT_UPDATE_KEY trusts its public half; releases never do.
const char *developmentPrivateKey = "vsKrMeffIZvPaPvUY/OUShTIKphnjEAj5hV2h7VIeAH=";

QByteArray rawPublicKey(const QByteArray &privateKey)
{
    // An Ed25519 public key follows from the 32-byte private key, so only the private half is
    // stored. A key of another length makes OpenSSL return null, and the result is empty.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_private_key(
            EVP_PKEY_ED25519, nullptr,
            reinterpret_cast<const unsigned char *>(privateKey.constData()),
            size_t(privateKey.size())),
        &EVP_PKEY_free);
    QByteArray out(32, '\0');
    // Holds the buffer size going in and the number of bytes written coming out.
    size_t length = size_t(out.size());
    if (!key || EVP_PKEY_get_raw_public_key(
                    key.get(), reinterpret_cast<unsigned char *>(out.data()), &length) != 1)
        return {};
    return out;
}

QString nextVersion(const QString &version)
{
    // "1.4.9" becomes "1.4.10". A last part that is not a number is kept and extended: "1.4-beta"
    // becomes "1.4-beta.1".
    QStringList parts = version.split(QLatin1Char('.'));
    bool ok = false;
    const int last = parts.isEmpty() ? 0 : parts.last().toInt(&ok);
    if (parts.isEmpty() || !ok)
        return version + QStringLiteral(".1");
    parts.last() = QString::number(last + 1);
    return parts.join(QLatin1Char('.'));
}

bool runTar(const QStringList &arguments)
{
    QProcess tar;
    tar.start(QStringLiteral("tar"), arguments);
    // Blocks for up to 60 seconds per call. A missing tar program also ends here as false.
    return tar.waitForFinished(60000) && tar.exitStatus() == QProcess::NormalExit &&
           tar.exitCode() == 0;
}

// A release archive for version, as `make release` packs one: one folder with the release
// manifest, whose version is the one the feed offers. From a packed release (whatever version
// it was packed as) when one is given, else with a program that only exits. Empty when it
// cannot be made.
QByteArray packRelease(const QString &version, const QString &packedArchive)
{
    // The folder is deleted on return, so the finished archive has to be read into memory before
    // then.
    QTemporaryDir work;
    if (!work.isValid())
        return {};
    const QString top = QStringLiteral("lanternfox-%1").arg(version);
    const QString release = work.filePath(top);
    if (!packedArchive.isEmpty()) {
        // Unpacked apart from the release folder, because the packed folder may be named after
        // another version and is renamed below.
        const QString unpacked = work.filePath(QStringLiteral("unpacked"));
        QDir().mkpath(unpacked);
        if (!runTar({QStringLiteral("-xzf"), packedArchive, QStringLiteral("-C"), unpacked}))
            return {};
        const QStringList folders = QDir(unpacked).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Exactly one top-level folder is expected; with none or several it is unclear which is
        // the release.
        if (folders.size() != 1 ||
            !QDir().rename(QDir(unpacked).filePath(folders.first()), release))
            return {};
    } else {
        QDir().mkpath(release + QStringLiteral("/bin"));
        QFile program(release + QStringLiteral("/bin/lanternfox"));
        if (!program.open(QIODevice::WriteOnly) || program.write("#!/bin/sh\nexit 0\n") < 0)
            return {};
        program.close();
        // Mode 0755. tar records it, so the program is still executable after unpacking.
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                               QFile::ExeOther);
    }
    QFile manifest(release + QStringLiteral("/lanternfox-release.json"));
    QJsonObject fields;
    // For the generated program there is no manifest yet, so the fields start empty. A packed
    // release keeps its other fields, and only the version is replaced.
    if (manifest.open(QIODevice::ReadOnly))
        fields = QJsonDocument::fromJson(manifest.readAll()).object();
    manifest.close();
    fields.insert(QStringLiteral("version"), version);
    if (!fields.contains(QStringLiteral("executable")))
        fields.insert(QStringLiteral("executable"), QStringLiteral("bin/lanternfox"));
    // Truncating matters when the new text is shorter than the old, which would otherwise leave
    // its tail behind.
    if (!manifest.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        manifest.write(QJsonDocument(fields).toJson()) < 0)
        return {};
    manifest.close();
    const QString archive = work.filePath(QStringLiteral("release.tar.gz"));
    // Packing "top" relative to the work folder makes every entry start with
    // "lanternfox-<version>/" and leaves out the unpacked folder and the archive itself.
    if (!runTar({QStringLiteral("-czf"), archive, QStringLiteral("-C"), work.path(), top}))
        return {};
    QFile packed(archive);
    return packed.open(QIODevice::ReadOnly) ? packed.readAll() : QByteArray();
}

} // namespace

void StandinUpdateFeed::install(StandinServer &server)
{
    // Must come before the first feed request, since feedXml() signs with this key.
    m_privateKey = QByteArray::fromBase64(developmentPrivateKey);
    const QString current = QStringLiteral(STANDIN_APP_VERSION);
    // A placeholder archive: a build tree only ever learns of updates, it never installs one.
    addRelease(current, QByteArray("lanternfox release ") + current.toUtf8());
    if (qEnvironmentVariable("STANDIN_OFFER_UPDATE") == QLatin1String("1")) {
        const QString next = nextVersion(current);
        // A release folder can install it: from the packed release named by
        // STANDIN_RELEASE_ARCHIVE (`make release`) when given, its manifest saying the version
        // offered.
        const QString packed = qEnvironmentVariable("STANDIN_RELEASE_ARCHIVE");
        QByteArray archive;
        // Archives of 512 MiB or more are not unpacked. A path that does not exist has size 0 and
        // passes this test, but then tar fails; both cases end with the placeholder.
        if (packed.isEmpty() || QFileInfo(packed).size() < 512 * 1024 * 1024)
            archive = packRelease(next, packed);
        if (archive.isEmpty())
            qWarning("stand-in: no release archive could be packed; offering a placeholder");
        // Added after the current version, so the feed lists both, the newer one last.
        addRelease(next,
                   archive.isEmpty() ? QByteArray("lanternfox release ") + next.toUtf8() : archive);
    }
    server.addRoute(
        "GET", archivePrefix,
        [this, &server](const StandinHttpRequest &request, StandinHttpResponder *responder) {
            // Set per request because the port is not known when install() runs; feedXml() builds
            // the archive links from it.
            m_base = server.httpBase();
            if (request.path == feedPath) {
                if (m_fault == Fault::FeedNotFound)
                    responder->respond(404, "text/plain", "not found");
                else if (m_fault == Fault::MalformedFeed)
                    responder->respond(200, "application/rss+xml", "<rss><channel><item>");
                else
                    responder->respond(200, "application/rss+xml", feedXml());
                return;
            }
            const QString name = request.path.mid(archivePrefix.size());
            for (const Release &release : std::as_const(m_releases)) {
                if (release.fileName == name) {
                    // Counts requests for known archives only, not feed requests or unknown names.
                    ++m_archiveRequests;
                    answerArchive(release, responder);
                    return;
                }
            }
            responder->respond(404, "text/plain", "not found");
        });
}

QByteArray StandinUpdateFeed::generateKeyPair()
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
    // Filled in by the key generation and owned by the smart pointer below from then on.
    EVP_PKEY *raw = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_keygen(context.get(), &raw) != 1)
        return {};
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(raw, &EVP_PKEY_free);
    QByteArray privateKey(32, '\0');
    size_t length = size_t(privateKey.size());
    if (EVP_PKEY_get_raw_private_key(
            key.get(), reinterpret_cast<unsigned char *>(privateKey.data()), &length) != 1)
        return {};
    // Replaced only once everything has succeeded; after a failure the old key stays in use.
    // Releases already added are signed with the new key from the next feed on.
    m_privateKey = privateKey;
    return publicKey();
}

QByteArray StandinUpdateFeed::publicKey() const
{
    return rawPublicKey(m_privateKey);
}

void StandinUpdateFeed::clearReleases()
{
    m_releases.clear();
}

void StandinUpdateFeed::addRelease(const QString &version, const QByteArray &archive,
                                   bool informationOnly)
{
    // The file name comes from the version alone and the route serves the first match, so versions
    // should differ.
    m_releases.append(Release{version, QStringLiteral("lanternfox-%1.tar.gz").arg(version), archive,
                              informationOnly});
}

QByteArray StandinUpdateFeed::sign(const QByteArray &data) const
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_private_key(
            EVP_PKEY_ED25519, nullptr,
            reinterpret_cast<const unsigned char *>(m_privateKey.constData()),
            size_t(m_privateKey.size())),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    // An Ed25519 signature is 64 bytes long.
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    if (!key || !context ||
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(data.constData()),
                       size_t(data.size())) != 1)
        return {};
    return signature;
}

QByteArray StandinUpdateFeed::feedXml() const
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    // Written before the first element, so the prefix is declared on "rss" and applies to all
    // items.
    writer.writeNamespace(namespaceUri, QStringLiteral("lf"));
    writer.writeStartElement(QStringLiteral("rss"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    writer.writeStartElement(QStringLiteral("channel"));
    writer.writeTextElement(QStringLiteral("title"), QStringLiteral("Mirelo"));
    for (const Release &release : m_releases) {
        writer.writeStartElement(QStringLiteral("item"));
        writer.writeTextElement(QStringLiteral("title"),
                                QStringLiteral("Version %1").arg(release.version));
        writer.writeTextElement(namespaceUri, QStringLiteral("version"), release.version);
        writer.writeTextElement(namespaceUri, QStringLiteral("shortVersionString"),
                                release.version);
        if (release.informationOnly)
            writer.writeEmptyElement(namespaceUri, QStringLiteral("informationalUpdate"));
        // The attributes that follow belong to this element; the writer leaves its tag open until
        // something other than an attribute is written.
        writer.writeEmptyElement(QStringLiteral("enclosure"));
        QUrl url = m_base;
        url.setPath(archivePrefix + release.fileName);
        writer.writeAttribute(QStringLiteral("url"), url.toString());
        writer.writeAttribute(QStringLiteral("length"), QString::number(release.archive.size()));
        writer.writeAttribute(QStringLiteral("type"), QStringLiteral("application/octet-stream"));
        // The faulty signature is well formed but covers other bytes than those served, so a
        // client fails at verification and not at decoding.
        const QByteArray signed_ = m_fault == Fault::WrongSignature
                                       ? sign(release.archive + "tampered")
                                       : sign(release.archive);
        writer.writeAttribute(namespaceUri, QStringLiteral("edSignature"),
                              QString::fromLatin1(signed_.toBase64()));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

void StandinUpdateFeed::answerArchive(const Release &release, StandinHttpResponder *responder)
{
    const QByteArray &body = release.archive;
    // Rounds down: of 7 bytes, 3 go out first and 4 remain.
    const qsizetype half = body.size() / 2;
    switch (m_fault) {
    case Fault::NoContentLength:
        responder->startStream(200, "application/octet-stream");
        responder->write(body);
        responder->close();
        return;
    case Fault::TruncatedBody:
        responder->startStream(200, "application/octet-stream");
        responder->write(body.left(half));
        // Cuts the connection after the first half, while the feed still states the full length.
        responder->abort();
        return;
    case Fault::SlowBody:
        responder->startStream(200, "application/octet-stream");
        responder->write(body.left(half));
        // The rest is copied, so it outlives clearReleases(); the responder is held weakly because
        // the client may leave in the meantime.
        m_slow.append({QPointer<StandinHttpResponder>(responder), body.mid(half)});
        return;
    // Also reached for the feed faults, including WrongSignature: the archive itself is then sent
    // unchanged.
    default:
        responder->respond(200, "application/octet-stream", body);
        return;
    }
}

void StandinUpdateFeed::releaseSlowBodies()
{
    // Taken out of the member first, so each body is finished once and m_slow is free for new
    // requests.
    const auto slow = std::move(m_slow);
    m_slow.clear();
    for (const auto &[responder, rest] : slow) {
        // Skips clients that have gone since the first half was sent.
        if (responder && responder->isOpen()) {
            responder->write(rest);
            responder->close();
        }
    }
}
