#pragma once

#include "backend/RemoteImageJob.h"
#include "backend/ReplyLimits.h"

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Downloads images from http(s) addresses and keeps them: an index in memory and the
// files in the cache folder ("RemoteImages" in the XDG cache location), so a later view,
// or a later run of the app, shows them without a request. Views get a local file to show,
// and Qt Quick keeps the decoded pictures in its own memory cache.
//
// Only http and https addresses with a host are fetched. A download that fails, is not an
// image or is larger than the limit leaves nothing behind. The folder is kept under a size
// limit by deleting the files used longest ago.
class RemoteImageCache : public QObject {
    Q_OBJECT

public:
    struct Entry {
        QString filePath;
        bool animated = false; // a GIF, shown with an animated image
    };

    explicit RemoteImageCache(const QString &directory, QObject *parent = nullptr);
    ~RemoteImageCache() override;

    static RemoteImageCache &shared();
    // Forgets the memory index and downloads under way; the disk cache stays.
    static void resetForTesting();

    // The image when it is in memory or on disk; nothing is downloaded.
    std::optional<Entry> cached(const QString &url);
    // Starts the download of an allowed address not yet cached, or joins the one under way.
    // Null for an address that is not allowed.
    RemoteImageJob *fetch(const QString &url);

    QString directory() const { return m_directory; }
    int networkRequestCount() const { return m_requests; }
    void setMaxDiskBytes(qint64 bytes) { m_maxDiskBytes = bytes; }
    void setMaxDownloadBytes(qint64 bytes) { m_maxDownloadBytes = bytes; }
    // Where the whole-download limit waits (the system's timers by default).
    void setDeadlineScheduler(ReplyLimits::Scheduler scheduler)
    {
        m_deadlines = std::move(scheduler);
    }
    // How long a whole download may take, however slowly it trickles in.
    static constexpr std::chrono::milliseconds downloadDeadline{std::chrono::minutes(2)};

private:
    QString pathFor(const QString &key, bool animated) const;
    void finish(const QString &key, QNetworkReply *reply);
    void fail(const QString &key, const QString &error);
    void noteWritten(qint64 bytes);
    void trimDisk();

    QString m_directory;
    QNetworkAccessManager *m_network;
    QCache<QString, Entry> m_memory;
    QHash<QString, QPointer<RemoteImageJob>> m_jobs;
    int m_requests = 0;
    qint64 m_maxDiskBytes = 256LL * 1024 * 1024;
    qint64 m_maxDownloadBytes = 32LL * 1024 * 1024;
    qint64 m_diskBytes = -1; // unknown until the folder is first measured
    ReplyLimits::Scheduler m_deadlines = ReplyLimits::systemScheduler();
};
