/*
 * Turns an image address into a local file, looking first in a memory index, then in the cache
 * folder, and downloading only on request. Callers ask cached() before fetch(), which does not
 * look for a stored copy itself. A finished download is checked for limits, transport errors and
 * format before it is written, indexed and announced through its shared job. The index holds only
 * paths, so the folder decides what exists.
 */
#include "RemoteImageCache.h"

#include "ReplyLimits.h"
#include "backend/WebUrlPolicy.h"
#include "core/Clock.h"
#include "platform/ApplicationTeardown.h"
#include "platform/FileWriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>

#include <algorithm>

namespace {

QPointer<RemoteImageCache> sharedCache;

QString keyFor(const QString &url)
{
    return QUrl(url.trimmed()).toString(QUrl::FullyEncoded);
}

} // namespace

RemoteImageCache::RemoteImageCache(const QString &directory, QObject *parent)
    : QObject(parent), m_directory(directory), m_network(new QNetworkAccessManager(this)),
      m_memory(1024)
{
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

RemoteImageCache::~RemoteImageCache() = default;

RemoteImageCache &RemoteImageCache::shared()
{
    if (!sharedCache) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                            QStringLiteral("/RemoteImages");
        sharedCache = new RemoteImageCache(dir, QCoreApplication::instance());
        ApplicationTeardown::deleteBeforeApplicationEnds(sharedCache);
    }
    return *sharedCache;
}

void RemoteImageCache::resetForTesting()
{
    delete sharedCache.data();
}

// The hash gives a name of fixed length without any separators from the address. The extension is
// the only lasting record of whether the image is animated.
QString RemoteImageCache::pathFor(const QString &key, bool animated) const
{
    const QByteArray hash =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_directory + QLatin1Char('/') + QString::fromLatin1(hash) +
           (animated ? QStringLiteral(".gif") : QStringLiteral(".img"));
}

std::optional<RemoteImageCache::Entry> RemoteImageCache::cached(const QString &url)
{
    if (!WebUrlPolicy::isAllowed(url))
        return std::nullopt;
    const QString key = keyFor(url);
    if (Entry *entry = m_memory.object(key)) {
        if (QFileInfo::exists(entry->filePath))
            return *entry;
        m_memory.remove(key); // trimmed away, by us or by another process
    }
    for (const bool animated : {false, true}) {
        const QString path = pathFor(key, animated);
        QFile file(path);
        if (!file.exists())
            continue;
        // Touch it, so that trimming goes by last use.
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(Clock::system().nowUtc(), QFileDevice::FileModificationTime);
        // The index owns the entry it is given and may delete it at any later insert, so the
        // caller gets a separate one.
        m_memory.insert(key, new Entry{path, animated});
        return Entry{path, animated};
    }
    return std::nullopt;
}

RemoteImageJob *RemoteImageCache::fetch(const QString &url)
{
    if (!WebUrlPolicy::isAllowed(url))
        return nullptr;
    const QString key = keyFor(url);
    if (RemoteImageJob *running = m_jobs.value(key))
        return running;

    auto *job = new RemoteImageJob(this);
    m_jobs.insert(key, job);
    QNetworkRequest request{QUrl(key)};
    // This limit starts over whenever bytes move, so it ends only a stalled transfer. A slow but
    // steady one is ended by the whole-download deadline set below.
    request.setTransferTimeout(30000);
    QNetworkReply *reply = m_network->get(request);
    ReplyLimits::limitBody(reply, m_maxDownloadBytes);
    ReplyLimits::limitDuration(reply, downloadDeadline, m_deadlines);
    ++m_requests;
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { finish(key, reply); });
    return job;
}

void RemoteImageCache::fail(const QString &key, const QString &error)
{
    // Taken out before the signal, so a handler that fetches the same address again starts a new
    // download instead of joining this ended one.
    QPointer<RemoteImageJob> job = m_jobs.take(key);
    if (job) {
        emit job->finished(false, error);
        job->deleteLater();
    }
}

void RemoteImageCache::finish(const QString &key, QNetworkReply *reply)
{
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Size and deadline are checked before error(), because both limits end the reply with abort()
    // and would otherwise be reported as a cancelled request.
    if (!ReplyLimits::bodyTooLarge(reply).isEmpty()) {
        fail(key, QStringLiteral("The image is too large"));
        return;
    }
    if (ReplyLimits::timedOut(reply)) {
        fail(key, QStringLiteral("The image took too long"));
        return;
    }
    // A 404 is reported as "HTTP 404". Without any response the status is 0, and the reply's own
    // error text is used.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        fail(key, status >= 300 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString());
        return;
    }
    const QByteArray bytes = ReplyLimits::body(reply);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format.isEmpty() || !reader.size().isValid()) {
        fail(key, QStringLiteral("Not an image"));
        return;
    }
    const bool animated = format == "gif";
    const QString path = pathFor(key, animated);
    QDir().mkpath(m_directory);
    // The file is written before the entry is indexed and the job ends, so a handler of finished()
    // can get it from cached().
    if (!FileWriter::standard()->writeFile(path, bytes)) {
        fail(key, QStringLiteral("The image could not be stored"));
        return;
    }
    m_memory.insert(key, new Entry{path, animated});
    noteWritten(bytes.size());

    QPointer<RemoteImageJob> job = m_jobs.take(key);
    if (job) {
        emit job->finished(true, QString());
        job->deleteLater();
    }
}

void RemoteImageCache::noteWritten(qint64 bytes)
{
    // The first measurement already includes the file just written, so its size is not added
    // again. Later calls only add, counting a rewritten file twice until trimDisk() measures
    // afresh.
    if (m_diskBytes < 0) {
        m_diskBytes = 0;
        const QFileInfoList files = QDir(m_directory).entryInfoList(QDir::Files);
        for (const QFileInfo &f : files)
            m_diskBytes += f.size();
    } else {
        m_diskBytes += bytes;
    }
    if (m_diskBytes > m_maxDiskBytes)
        trimDisk();
}

void RemoteImageCache::trimDisk()
{
    QFileInfoList files = QDir(m_directory).entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo &f : files)
        total += f.size();
    // Down to three quarters, so that trimming does not run on every new image.
    const qint64 goal = m_maxDiskBytes / 4 * 3;
    // Oldest modification time first. With the default limit of 256 MiB the goal is 192 MiB. A
    // file that cannot be removed still counts, and the next one is tried.
    for (const QFileInfo &f : files) {
        if (total <= goal)
            break;
        if (QFile::remove(f.absoluteFilePath()))
            total -= f.size();
    }
    m_diskBytes = total;
    // Entries whose file went are dropped when they are next looked up.
}
